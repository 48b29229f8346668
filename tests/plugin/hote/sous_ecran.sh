#!/bin/sh
# Runs a command on a virtual X screen of its own.
# usage: sous_ecran.sh <command> [arguments...]
set -eu
travail=$(mktemp -d)
trap 'pkill -P $$ 2>/dev/null || true; wait; rm -rf "$travail"' EXIT
. "$(dirname "$0")/ecran_commun.sh"
export HOME="$travail"
lancerEcran
"$@"

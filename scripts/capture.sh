#!/bin/sh
# Opens the built Standalone on a virtual X screen of 1280 × 1024 and saves a screenshot of the whole
# screen (default: docs/standalone.png). Settings go to a scratch home, not yours.
set -eu
cd "$(dirname "$0")/.."
scripts/paquets.sh --captures
sortie="${1:-docs/standalone.png}"
appli="$PWD/build/plugin/Corla_artefacts/Release/Standalone/Corla"
[ -x "$appli" ] || scripts/construire.sh --target Corla_Standalone
mkdir -p "$(dirname "$sortie")"
maison="$(mktemp -d)"
trap 'rm -rf "$maison"' EXIT
HOME="$maison" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c '
    "$1" & app=$!
    # The window maps in well under a second; give its first paint time too.
    sleep 3
    import -window root "$2"
    kill $app' capture "$appli" "$PWD/$sortie"
echo "$sortie"

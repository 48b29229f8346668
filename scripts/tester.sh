#!/bin/sh
# Builds and runs the whole test suite, real hosts included.
set -eu
cd "$(dirname "$0")/.."
scripts/paquets.sh --tests
scripts/construire.sh
ctest --test-dir build --output-on-failure --no-tests=error -j2

#!/bin/sh
# Builds and runs the whole test suite, real hosts included.
set -eu
cd "$(dirname "$0")/.."
scripts/paquets.sh --tests
scripts/construire.sh
# The sanitizer lanes' build directories are made at the lowest priority while the plain suite runs (it
# leaves much of the machine idle, waiting on real-time hosts and sockets); the lanes and the fuzzers
# run afterwards, on what was built meanwhile.
sh tests/sanitizers/voie.sh "$PWD" "$PWD/build" construire >build/voies.log 2>&1 &
echec=0
ctest --test-dir build --output-on-failure --no-tests=error -j2 -LE 'sanitizer|fuzz' || echec=1
ctest --test-dir build --output-on-failure --no-tests=error -j2 -L 'sanitizer|fuzz' || echec=1
exit $echec

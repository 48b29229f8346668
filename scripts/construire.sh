#!/bin/sh
# Configures (once) and builds every target into build/. Incremental and cached by ccache.
set -eu
cd "$(dirname "$0")/.."
# Paths relative to the checkout in ccache's hashes: another clone reuses this one's cache.
export CCACHE_BASEDIR="$PWD"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" "$@"

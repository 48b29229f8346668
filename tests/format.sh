#!/bin/sh
# Fails when a C++ source of ours is not formatted as .clang-format says.
set -eu
cd "$1"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

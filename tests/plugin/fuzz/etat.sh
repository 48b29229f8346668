#!/bin/sh
# Builds the fuzz target of state restore with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own, then runs it over a fixed number of inputs.
#   etat.sh <clang++> <source dir> <build dir> <inputs to run; 0 builds only>
set -eu
CXX=$1
SOURCES=$2
TRAVAIL=$3
ENTREES=$4
export CCACHE_BASEDIR="$SOURCES"

if [ ! -f "$TRAVAIL/CMakeCache.txt" ]; then
    cmake -S "$SOURCES" -B "$TRAVAIL" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CXX" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCORLA_SANITIZERS=fuzz >/dev/null
fi
cmake --build "$TRAVAIL" -j"$(nproc)" --target corla_fuzz_etat

[ "$ENTREES" -gt 0 ] || exit 0
# From the seeds alone, with a fixed seed and a fixed number of inputs rather than a time, so that every
# run, on a machine of any speed, explores exactly as the runs that were checked; a longer, random
# exploration is run by hand (README). Inputs go a little past the processor's 64 KiB limit, so that the
# seeds at that limit reach the target whole.
rm -rf "$TRAVAIL/corpus"
mkdir -p "$TRAVAIL/corpus"
cp "$SOURCES"/tests/plugin/fuzz/graines/* "$TRAVAIL/corpus/"
cd "$TRAVAIL"
exec tests/corla_fuzz_etat -seed=1 -runs="$ENTREES" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$TRAVAIL/" corpus

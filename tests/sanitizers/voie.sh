#!/bin/sh
# One sanitizer lane of the test suite: builds the unit suites (engine, processor and Auto, the LV2
# plug-in in process, network, plug-in with leader) with the sanitizers in a build directory of its own,
# then runs them.
#   voie.sh <source dir> <build dir> <asan|tsan>
# The build directory is configured on the first run; later runs rebuild only what changed.
set -eu
SOURCES=$1
TRAVAIL=$2
VOIE=$3
export CCACHE_BASEDIR="$SOURCES"

if [ ! -f "$TRAVAIL/CMakeCache.txt" ]; then
    # Lightly optimised, with only the line numbers the reports need: the cold build is most of a lane's
    # time, and -O2 with full debug information made it about a quarter longer.
    cmake -S "$SOURCES" -B "$TRAVAIL" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCORLA_SANITIZERS="$VOIE" >/dev/null
fi
SUITES="corla_tests_moteur corla_tests_plugin corla_tests_lv2 corla_tests_reseau corla_tests_pont"
cmake --build "$TRAVAIL" -j"$(nproc)" --target $SUITES

SUPPRESSIONS="$SOURCES/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPPRESSIONS/ubsan.supp"
export LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$SUPPRESSIONS/tsan.supp"

echec=0
for suite in $SUITES; do
    binaire=$(find "$TRAVAIL/tests" -maxdepth 1 -name "$suite" -type f)
    echo "== $VOIE: $suite"
    "$binaire" --gtest_brief=1 || echec=1
done
exit $echec

#!/bin/sh
# The sanitizer lanes of the test suite, in two build directories under the main one: <build>/asan
# (AddressSanitizer and UndefinedBehaviorSanitizer; built by clang when there is one, with libFuzzer's
# coverage, so that it also holds the fuzz targets) and <build>/tsan (ThreadSanitizer).
#   voie.sh <source dir> <build dir> asan|tsan      builds the lane's unit suites if needed, then runs them
#   voie.sh <source dir> <build dir> fuzz <target> <seed folder> <inputs> <longest input>
#                                                   builds the asan tree if needed, then runs one fuzzer
#   voie.sh <source dir> <build dir> construire     builds both trees, at the lowest priority
# A directory is configured on its first use; later uses rebuild only what changed. One build at a time
# per directory: a test that needs a tree another process is building waits for it.
set -eu
SOURCES=$1
PRINCIPAL=$2
MODE=$3
shift 3
export CCACHE_BASEDIR="$SOURCES"
# The lanes keep line numbers for their reports, and with them ccache would hash the build directory:
# without it, another clone of the tree reuses these objects.
export CCACHE_NOHASHDIR=1

SUITES_FILS="corla_tests_plugin corla_tests_lv2 corla_tests_reseau corla_tests_pont"
CLANGXX=$(command -v clang++-14 || command -v clang++ || true)
CLANG=$(command -v clang-14 || command -v clang || true)

# The engine starts no thread of its own: its suite, the slowest under a sanitizer, runs under asan
# only, where its readings and tables are checked for bounds; the thread sanitizer watches the suites
# whose objects threads share.
suites() { # <lane>
    if [ "$1" = asan ]; then
        echo "corla_tests_moteur $SUITES_FILS"
    else
        echo "$SUITES_FILS"
    fi
}

cibles() { # <lane>
    if [ "$1" = asan ] && [ -n "$CLANGXX" ]; then
        echo "$(suites asan) corla_fuzz_distribution corla_fuzz_etat"
    else
        suites "$1"
    fi
}

construire() { # <lane>
    arbre="$PRINCIPAL/$1"
    mkdir -p "$arbre"
    (
        flock 9
        compilateurs=""
        if [ "$1" = asan ] && [ -n "$CLANGXX" ]; then
            compilateurs="-DCMAKE_CXX_COMPILER=$CLANGXX -DCMAKE_C_COMPILER=$CLANG"
        fi
        # A tree configured for other compilers cannot be switched over: it is made again.
        if [ "$(cat "$arbre/compilateurs" 2>/dev/null)" != "$compilateurs" ]; then
            rm -rf "$arbre"
            mkdir -p "$arbre"
            printf '%s' "$compilateurs" >"$arbre/compilateurs"
        fi
        # Lightly optimised, with only the line numbers the reports need: the cold build is most of a lane's
        # time, and -O2 with full debug information made it about a quarter longer. Configured at every use,
        # so that targets added since the last one exist.
        cmake -S "$SOURCES" -B "$arbre" -DCMAKE_BUILD_TYPE=RelWithDebInfo $compilateurs \
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCORLA_SANITIZERS="$1" >/dev/null
        cmake --build "$arbre" -j"$(nproc)" --target $(cibles "$1")
    ) 9>"$arbre.verrou"
}

SUPPRESSIONS="$SOURCES/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPPRESSIONS/ubsan.supp"
export LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$SUPPRESSIONS/tsan.supp"

case "$MODE" in
construire)
    # While the plain suite runs, its tests come first: this build takes what they leave.
    for voie in asan tsan; do nice -n 19 sh "$0" "$SOURCES" "$PRINCIPAL" "construire-$voie"; done
    ;;
construire-asan | construire-tsan)
    construire "${MODE#construire-}"
    ;;
asan | tsan)
    construire "$MODE"
    # As in the plain suite: a display that cannot exist, never the :0 a host test's Xvfb may hold.
    export DISPLAY=:65535
    echec=0
    for suite in $(suites "$MODE"); do
        echo "== $MODE: $suite"
        "$PRINCIPAL/$MODE/tests/$suite" --gtest_brief=1 || echec=1
    done
    exit $echec
    ;;
fuzz)
    CIBLE=$1
    GRAINES=$2
    ENTREES=$3
    LONGUEUR=$4
    construire asan
    # From the seeds alone, with a fixed seed and a fixed number of inputs rather than a time, so that
    # every run, on a machine of any speed, explores exactly as the runs that were checked; a longer,
    # random exploration is run by hand (README).
    travail="$PRINCIPAL/asan/$CIBLE.travail"
    rm -rf "$travail"
    mkdir -p "$travail/corpus"
    cp "$GRAINES"/* "$travail/corpus/"
    cd "$travail"
    exec "$PRINCIPAL/asan/tests/$CIBLE" -seed=1 -runs="$ENTREES" -max_len="$LONGUEUR" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$travail/" corpus
    ;;
*)
    echo "voie.sh: unknown mode $MODE" >&2
    exit 2
    ;;
esac

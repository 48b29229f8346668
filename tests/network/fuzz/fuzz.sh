#!/bin/sh
# Builds the fuzz target of the inbound message handler with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs it over a fixed number of inputs.
#   fuzz.sh <clang++> <source dir> <work dir> <inputs to run; 0 builds only> <JUCE switches as -D flags>...
# JUCE's core module is compiled once into the work dir; later runs only rebuild what changed.
set -eu
CXX=$1
SOURCES=$2
TRAVAIL=$3
ENTREES=$4
shift 4
OPTIONS_JUCE="$*"

LANCEUR=
if command -v ccache >/dev/null 2>&1; then LANCEUR=ccache; fi
DRAPEAUX="-std=c++17 -O1 -g -DNDEBUG -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_MODULE_AVAILABLE_juce_core=1 -DJUCE_STANDALONE_APPLICATION=1
 $OPTIONS_JUCE -I/usr/share/juce/modules -I$SOURCES/network"

mkdir -p "$TRAVAIL"
# Objects from other flags (another set of switches) are stale.
if [ "$(cat "$TRAVAIL/drapeaux" 2>/dev/null)" != "$DRAPEAUX" ]; then
    rm -f "$TRAVAIL"/*.o
    printf '%s' "$DRAPEAUX" > "$TRAVAIL/drapeaux"
fi
compiler() { # <source> <object> <extra flags>
    if [ ! -f "$2" ] || [ "$1" -nt "$2" ] || [ "$0" -nt "$2" ]; then
        $LANCEUR "$CXX" $DRAPEAUX $3 -c "$1" -o "$2"
    fi
}
compiler /usr/share/juce/modules/juce_core/juce_core.cpp "$TRAVAIL/juce_core.o" -fsanitize=fuzzer-no-link
compiler "$SOURCES/network/Distribution.cpp" "$TRAVAIL/Distribution.o" -fsanitize=fuzzer-no-link
compiler "$SOURCES/network/TexteJson.cpp" "$TRAVAIL/TexteJson.o" -fsanitize=fuzzer-no-link
compiler "$SOURCES/tests/network/fuzz/DistributionFuzz.cpp" "$TRAVAIL/DistributionFuzz.o" -fsanitize=fuzzer-no-link
OBJETS="$TRAVAIL/DistributionFuzz.o $TRAVAIL/Distribution.o $TRAVAIL/TexteJson.o $TRAVAIL/juce_core.o"
if [ -n "$(find $OBJETS -newer "$TRAVAIL/distribution_fuzz" 2>/dev/null)" ] || [ ! -f "$TRAVAIL/distribution_fuzz" ]; then
    "$CXX" -fsanitize=fuzzer,address,undefined $OBJETS -lz -lpthread -ldl -lrt -o "$TRAVAIL/distribution_fuzz"
fi

[ "$ENTREES" -gt 0 ] || exit 0
# From the seeds alone, with a fixed seed and a fixed number of inputs rather than a time, so that every
# run, on a machine of any speed, explores exactly as the runs that were checked; a longer, random
# exploration is run by hand (README).
rm -rf "$TRAVAIL/corpus"
mkdir -p "$TRAVAIL/corpus"
cp "$SOURCES"/tests/network/fuzz/graines/* "$TRAVAIL/corpus/"
cd "$TRAVAIL"
exec ./distribution_fuzz -seed=1 -runs="$ENTREES" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$TRAVAIL/" corpus

#!/bin/sh
# The VST3 or the LV2 in Ardour 7, headless: for the VST3, Ardour's own scanner; then a session driven by
# ardour7-lua on the dummy backend that records a test signal through a track carrying Corla at mix 0 %
# and output -6 dB, saves it (the plug-in's state with it), and an export that opens the session again and
# plays it through the plug-in: half the recorded level.
# usage: ardour.sh <VST3|LV2> <Corla.vst3 or Corla.lv2 bundle> <folder of this script>
set -eu
forme=$1
bundle=$2
ici=$3
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
export HOME="$travail/maison"
if [ "$forme" = VST3 ]; then
    mkdir -p "$HOME/.vst3"
    cp -R "$bundle" "$HOME/.vst3/"
    # Ardour keeps a scanned plug-in only while its cache file is not older than the bundle; the scanner
    # stamps the cache with whole seconds, so give the bundle whole-second times too.
    find "$HOME/.vst3" -exec touch -d @1600000000 {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -v "$HOME/.vst3/Corla.vst3" \
        >"$travail/scan.log" 2>&1 || { cat "$travail/scan.log"; exit 1; }
    grep -q "Corla" "$travail/scan.log" || { echo "scanner did not find Corla"; cat "$travail/scan.log"; exit 1; }
    # The VST3 takes normalised values.
    export CORLA_MIX=0.0 CORLA_SORTIE=0.25
else
    # Ardour reads the LV2 bundles of the usual folders through lilv, with no scan; the LV2 takes values
    # in the parameters' units.
    mkdir -p "$HOME/.lv2"
    cp -R "$bundle" "$HOME/.lv2/"
    export CORLA_MIX=0.0 CORLA_SORTIE=-6.0
fi
export CORLA_FORME="$forme"

cd "$travail"
timeout 60 ardour7-new_session -s 48000 sess corla >/dev/null 2>&1
SESS_DIR="$travail/sess" SESS_NAME=corla timeout 120 ardour7-lua "$ici/ardour_session.lua" >"$travail/lua.log" 2>&1 \
    || { cat "$travail/lua.log"; exit 1; }
grep -q "CORLA_OK" "$travail/lua.log" || { cat "$travail/lua.log"; exit 1; }
# ardour7-export writes and closes the file, prints "* Done." and then tears the session down. Under
# load, Ardour 7.3's tool now and then aborts on a corrupted heap in its own code while freeing its
# export graph, or never returns. So an export counts once it has printed "* Done." (the file is then
# checked below); a tool still running 20 s later, or a minute in without it, is stopped and its
# threads printed; an export that ended without "* Done." runs again from the saved session, three
# times at most. The plug-in's own teardown in this host is checked by the session script above,
# whose exit status counts.
exporter() {
    rm -f "$travail/sortie.wav"
    ardour7-export -b float -o "$travail/sortie.wav" "$travail/sess" corla >"$travail/export.log" 2>&1 &
    outil=$!
    secondes=0
    limite=60
    while kill -0 "$outil" 2>/dev/null && [ "$secondes" -lt "$limite" ]; do
        if [ "$limite" -eq 60 ] && grep -q '^\* Done' "$travail/export.log"; then
            limite=$((secondes + 20))
        fi
        sleep 1
        secondes=$((secondes + 1))
    done
    if kill -0 "$outil" 2>/dev/null; then
        echo "ardour7-export still running after ${secondes} s; its threads:"
        gdb -q -batch -p "$outil" -ex 'thread apply all bt' 2>/dev/null | grep -E '^(Thread|#)' || true
        kill -9 "$outil"
    fi
    wait "$outil" || echo "ardour7-export ended with status $?"
    grep -q '^\* Done' "$travail/export.log"
}
for essai in 1 2 3; do
    exporter && break
    echo "export $essai did not finish:"
    tail -c 2000 "$travail/export.log"
    [ "$essai" -lt 3 ] || exit 1
done

entree=$(for f in sess/interchange/*/audiofiles/*.wav; do sox "$f" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; done | sort -g | tail -1)
sortie=$(sox "$travail/sortie.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
echo "recorded peak $entree, exported peak $sortie (expected half)"
awk -v a="$entree" -v b="$sortie" 'BEGIN { r = b / a; exit !(a > 0.01 && r > 0.47 && r < 0.53) }'

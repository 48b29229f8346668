#!/bin/sh
# The LV2 bundle as real LV2 hosts see it: its Turtle validated against the LV2 schemas, listed and
# described by lilv, then run by jalv on a headless JACK server: parameters set by their IDs on jalv's
# command line and read back from its console, a WAV file processed, and a project saved by the build
# before our own wrapper opened.
# usage: lv2_jalv.sh <folder holding Corla.lv2> <plug-in URI> <folder of the old project>
set -eu
dossier=$1
uri=$2
ancien=$3
. "$(dirname "$0")/jalv_commun.sh"

lv2_validate "$dossier"/Corla.lv2/*.ttl >"$travail/validation.txt" 2>&1 || true
grep -q "^Found 0 errors" "$travail/validation.txt" || { grep -v "^Skipping" "$travail/validation.txt"; exit 1; }

lv2ls | grep -qx "$uri" || { echo "lv2ls does not list $uri"; exit 1; }
lv2info "$uri" > "$travail/info.txt"
for attendu in "Class: *Pitch Shifter Plugin" "Has latency: *yes" "Author Email: *mailto:"; do
    grep -q "$attendu" "$travail/info.txt" || { echo "lv2info lacks \"$attendu\""; cat "$travail/info.txt"; exit 1; }
done
# The presets lilv lists are those the bundle labels, and there are at least six.
sed -n '/Presets:/,/^$/p' "$travail/info.txt" | sed '1s/.*Presets://' | sed 's/^[[:space:]]*//' | grep . | sort \
    >"$travail/presets.txt"
sed -n 's/^[[:space:]]*rdfs:label "\(.*\)" ;$/\1/p' "$dossier/Corla.lv2/presets.ttl" | sort >"$travail/etiquettes.txt"
cmp -s "$travail/presets.txt" "$travail/etiquettes.txt" && [ "$(wc -l <"$travail/presets.txt")" -ge 6 ] ||
    { echo "lv2info lists these presets:"; cat "$travail/presets.txt"; echo "the bundle labels:";
      cat "$travail/etiquettes.txt"; exit 1; }
# 26 parameters, each a control input whose symbol is its ID.
controles=$(grep -c "Symbol: *\(tonique\|gamme\|vitesse\|humanize\|vibrato\|formant\|preserver\|transpose\|mix\|sortie\|n[0-9]\+\|sourceNotes\|canalMidi\|bend\|reference\)$" "$travail/info.txt")
[ "$controles" -eq 26 ] || { echo "expected 26 parameter ports, found $controles"; exit 1; }
echo "lv2_validate: no error; lv2info: pitch plug-in, latency port, 26 parameter ports, $(wc -l <"$travail/presets.txt") presets"

# jalv reads back what its command line set, by ID (its output line by line, to read it meanwhile).
lancerJalv "$uri" stdbuf -oL jalv -p -n corla -c vitesse=0 -c transpose=5 -c preserver=0 -c mix=50
commande controls
sleep 1
for attendu in "vitesse = 0.000000" "transpose = 5.000000" "preserver = 0.000000" "mix = 50.000000"; do
    grep -q "\(^\|> \)$attendu\$" "$travail/jalv.log" || { echo "jalv's controls lack \"$attendu\""; cat "$travail/jalv.log"; exit 1; }
done
echo "jalv: -c vitesse=0 -c transpose=5 -c preserver=0 -c mix=50 read back by its controls command"

# A factory preset, listed and loaded by jalv (which finds a preset only once it has listed them), sets
# its controls (Hard Robot Steps: speed 0, vibrato -100, mix 100).
debut=$(($(wc -l <"$travail/jalv.log") + 1))
commande presets
sleep 0.5
grep -q "$uri#hard-robot-steps (Hard Robot Steps)" "$travail/jalv.log" ||
    { echo "jalv's presets lack Hard Robot Steps"; cat "$travail/jalv.log"; exit 1; }
commande "preset $uri#hard-robot-steps"
sleep 0.5
commande controls
sleep 1
tail -n +"$debut" "$travail/jalv.log" >"$travail/apres.log"
for attendu in "vitesse = 0.000000" "vibrato = -100.000000" "mix = 100.000000" "transpose = 0.000000"; do
    grep -q "\(^\|> \)$attendu\$" "$travail/apres.log" ||
        { echo "after the preset, jalv's controls lack \"$attendu\""; cat "$travail/jalv.log"; exit 1; }
done
echo "jalv: the preset Hard Robot Steps loaded"

# Half-scale stereo 220 Hz for 2 s through the plug-in at mix 0 and output -6 dB: the input at half
# level. <label>: what set those two values.
demiNiveau() { # <label>
    jack-record -p 'corla:audio_out_%d' -n 2 -t 3.5 "$travail/sortie.wav" &
    enregistreur=$!
    sleep 0.3
    JACK_PLAY_CONNECT_TO='corla:audio_in_%d' jack-play "$travail/entree.wav"
    wait "$enregistreur"
    pic=$(sox "$travail/sortie.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    echo "$1: output peak $pic (input 0.5, expected 0.25)"
    awk -v p="$pic" 'BEGIN { exit !(p > 0.23 && p < 0.27) }' || { cat "$travail/jalv.log"; exit 1; }
}
sox -q -n -r 48000 -c 2 -b 16 "$travail/entree.wav" synth 2 sine 220 vol 0.5
commande "mix = 0"
commande "sortie = -6"
demiNiveau "jalv's console"
arreterJalv

# The old project holds mix 0 and output -6 dB in the state JUCE's wrapper saved; jalv's ports do not
# know them (they keep their defaults, as its controls show) and do not undo them.
lancerJalv "$uri" stdbuf -oL jalv -p -n corla -l "$ancien"
demiNiveau "the project saved before our wrapper"
commande controls
sleep 0.5
grep "\(^\|> \)\(mix\|sortie\) = " "$travail/jalv.log" | sed 's/^> //' | tr '\n' ' '
echo "(jalv's own ports, stale until a window writes them)"

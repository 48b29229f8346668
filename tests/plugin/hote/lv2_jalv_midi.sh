#!/bin/sh
# The LV2's MIDI in a real LV2 host: jalv on a headless JACK server, Note Source MIDI and Retune Speed 0
# set by ID on its command line, D4 held on its MIDI input by a JACK sequencer while a tone 30 cents
# above C4 plays through it. The output sits on D4 and the plug-in's MIDI output plays D4 on channel 1.
# usage: lv2_jalv_midi.sh <folder holding Corla.lv2> <plug-in URI> <corla-render>
set -eu
dossier=$1
uri=$2
rendu=$3
. "$(dirname "$0")/jalv_commun.sh"

# A bright steady tone at 266.18 Hz, C4 + 30 cents, for 3 s.
sox -q -n -r 48000 -c 2 -b 16 "$travail/entree.wav" synth 3 sawtooth 266.18 vol 0.3 lowpass 3000
lancerJalv "$uri" stdbuf -oL jalv -p -n corla -c sourceNotes=1 -c vitesse=0
# D4 held for all but the last 2 ms of every half second, over and over.
jack_midiseq clavier 24000 0 62 23900 &
sequenceur=$!
stdbuf -oL jack_midi_dump corla-ecoute >"$travail/midi.txt" 2>&1 &
ecoute=$!
for i in $(seq 50); do jack_lsp | grep -q "corla-ecoute:" && jack_lsp | grep -q "clavier:" && break; sleep 0.1; done
jack_connect clavier:out corla:midi_in
jack_connect corla:midi_out corla-ecoute:input
jack-record -p 'corla:audio_out_%d' -n 2 -t 3.5 "$travail/sortie.wav" &
enregistreur=$!
sleep 0.3
JACK_PLAY_CONNECT_TO='corla:audio_in_%d' jack-play "$travail/entree.wav"
wait "$enregistreur"
# Neither ends on a plain kill once its port is connected.
kill -9 "$sequenceur" "$ecoute"

# The output's pitch every 10 ms, as the renderer's own detector hears it (its input column).
"$rendu" "$travail/sortie.wav" "$travail/analyse.wav" --mix 0 --courbe-csv "$travail/courbe.csv"
awk -F, 'NR > 1 && $2 > 0 { n++; if ($2 > 61.95 && $2 < 62.05) d++ }
         END { printf "jalv: %d of %d voiced frames of the output within 5 cents of D4\n", d, n;
               exit !(n > 200 && d >= 0.9 * n) }' "$travail/courbe.csv" || exit 1
grep -q ": 90 3e .. note on  (channel  0): pitch  62" "$travail/midi.txt" ||
    { echo "no D4 on the MIDI output:"; head "$travail/midi.txt"; exit 1; }
echo "jalv: the MIDI output plays D4 on channel 1 ($(grep -c "note on" "$travail/midi.txt") note-ons)"

#!/bin/sh
# The LV2 bundle as real LV2 hosts see it: listed and described by lilv, then run by jalv on a headless
# JACK server, processing a WAV file with two parameters set.
# usage: lv2_jalv.sh <folder holding Corla.lv2> <plug-in URI>
set -eu
dossier=$1
uri=$2
. "$(dirname "$0")/jalv_commun.sh"

lv2ls | grep -qx "$uri" || { echo "lv2ls does not list $uri"; exit 1; }
lv2info "$uri" > "$travail/info.txt"
grep -q "Has latency: *yes" "$travail/info.txt" || { echo "no latency port"; cat "$travail/info.txt"; exit 1; }
# JUCE publishes parameters as writable patch properties, which lv2info does not list: count them in the
# bundle's data, the same statements a host reads.
parametres=$(sordi "$dossier/Corla.lv2/dsp.ttl" "file://$dossier/Corla.lv2/dsp.ttl" 2>/dev/null | grep -c 'patch#writable')
[ "$parametres" -eq 22 ] || { echo "expected 22 writable parameters, found $parametres"; exit 1; }
echo "lv2info: listed, latency port; 22 parameters"

# Half-scale stereo 220 Hz for 2 s; mix 0 and output -6 dB: the result is the input at half level.
sox -q -n -r 48000 -c 2 -b 16 "$travail/entree.wav" synth 2 sine 220 vol 0.5
lancerJalv "$uri" jalv -s -p -n corla -c corla_mix=0 -c corla_sortie=-6.0
jack-record -p 'corla:audio_out_%d' -n 2 -t 3.5 "$travail/sortie.wav" &
enregistreur=$!
sleep 0.3
JACK_PLAY_CONNECT_TO='corla:audio_in_%d' jack-play "$travail/entree.wav"
wait "$enregistreur"

pic=$(sox "$travail/sortie.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
echo "output peak $pic (input 0.5, expected 0.25)"
awk -v p="$pic" 'BEGIN { exit !(p > 0.23 && p < 0.27) }' || { cat "$travail/jalv.log"; exit 1; }

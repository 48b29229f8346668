#!/bin/sh
# Soak run, not part of the test suite: the built LV2 in jalv at real time on a headless JACK server for
# ten minutes (or the given seconds), fed a voice-like tone, while a leader connects and disconnects
# every few seconds and sends requests. Prints the host's resident size and CPU time at the start, every
# minute and at the end, and fails when the host dies.
# usage: endurance.sh <folder holding Corla.lv2> <plug-in URI> <corla-chef> [seconds]
set -eu
dossier=$1
uri=$2
chef=$3
duree=${4:-600}
. "$(dirname "$0")/jalv_commun.sh"
export BRENVIK_PORT_ESSAI=${BRENVIK_PORT_ESSAI:-47960}

lancerJalv "$uri" jalv -s -p -n corla
# Its own jalv: other jalv processes may run on this computer.
hote=$pidJalv

# A sung-like tone with vibrato, looped for the whole run.
sox -q -n -r 48000 -c 2 -b 16 "$travail/voix.wav" synth 10 sine 220 vol 0.3 tremolo 5.5 20
( while kill -0 "$hote" 2>/dev/null; do
      JACK_PLAY_CONNECT_TO='corla:audio_in_%d' jack-play "$travail/voix.wav" >/dev/null 2>&1 || sleep 1
  done ) &

releve() { # <label>
    echo "$1: RSS $(ps -o rss= -p "$hote") kB, CPU time $(ps -o cputime= -p "$hote")"
}
sleep 5
releve "start"
debut=$(date +%s)
tour=0
minute=0
while [ $(($(date +%s) - debut)) -lt "$duree" ]; do
    # A reading a minute: memory flat and CPU time growing evenly.
    if [ $(($(date +%s) - debut)) -ge $((60 * (minute + 1))) ]; then
        minute=$((minute + 1))
        releve "after $minute min"
    fi
    tour=$((tour + 1))
    "$chef" --duree 4 "regler mix brut $((tour % 100))" "regler vitesse valeur 0.$((tour % 10))" \
        "ecoute-chef $tour" >/dev/null 2>&1 || true
    kill -0 "$hote" 2>/dev/null || { echo "the host died after $tour leaders"; cat "$travail/jalv.log"; exit 1; }
    sleep 1
done
releve "end after $tour leaders"

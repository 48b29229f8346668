#!/bin/sh
# Soak run, not part of the test suite: the built LV2 in jalv at real time on a headless JACK server for
# ten minutes (or the given seconds), fed a voice-like tone, while a leader connects and disconnects
# every few seconds and sends requests. Prints the host's resident size and CPU time at the start and
# at the end, and fails when the host dies.
# usage: endurance.sh <folder holding Corla.lv2> <plug-in URI> <corla-chef> [seconds]
set -eu
dossier=$1
uri=$2
chef=$3
duree=${4:-600}
travail=$(mktemp -d)
serveur="corla-essais"
trap 'pkill -P $$ 2>/dev/null; wait; rm -rf "$travail"' EXIT
export LV2_PATH="$dossier:/usr/lib/lv2"
export JACK_DEFAULT_SERVER="$serveur"
export JACK_NO_AUDIO_RESERVATION=1
export BRENVIK_PORT_ESSAI=${BRENVIK_PORT_ESSAI:-47960}

if ! pgrep jackd >/dev/null; then
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-*
fi
jackd --no-realtime -n "$serveur" -d dummy -r 48000 -p 256 >"$travail/jackd.log" 2>&1 &
sleep 1
tail -f /dev/null | jalv -s -p -n corla "$uri" >"$travail/jalv.log" 2>&1 &
for i in $(seq 50); do jack_lsp 2>/dev/null | grep -q "corla:" && break; sleep 0.1; done
hote=$(pgrep -n -x jalv) || { echo "jalv did not start"; cat "$travail/jalv.log"; exit 1; }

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
while [ $(($(date +%s) - debut)) -lt "$duree" ]; do
    tour=$((tour + 1))
    "$chef" --duree 4 "regler mix brut $((tour % 100))" "regler vitesse valeur 0.$((tour % 10))" \
        "ecoute-chef $tour" >/dev/null 2>&1 || true
    kill -0 "$hote" 2>/dev/null || { echo "the host died after $tour leaders"; cat "$travail/jalv.log"; exit 1; }
    sleep 1
done
releve "end after $tour leaders"

#!/bin/sh
# What an idle open window costs: starts the built Standalone on a virtual X screen, its audio running
# on a headless JACK server whose dummy inputs are silent, lets it settle, then prints the CPU its
# process used (every thread; the X and JACK servers are other processes) over a few seconds, in % of
# one core. Settings go to a scratch home, not yours.
#   scripts/cpu-repos.sh [Standalone] [seconds]
#   default: build/assembly/Corla_artefacts/Release/Standalone/Corla over 10 s
set -eu
cd "$(dirname "$0")/.."
appli="$(realpath "${1:-build/assembly/Corla_artefacts/Release/Standalone/Corla}")"
duree="${2:-10}"
[ -x "$appli" ] || { echo "no Standalone at $appli (build Corla_Standalone first)" >&2; exit 1; }
scripts/paquets.sh --captures

maison="$(mktemp -d)"
pidJack=""
nettoyer() {
    [ -n "$pidJack" ] && kill "$pidJack" 2>/dev/null && wait "$pidJack" 2>/dev/null
    rm -rf "$maison"
}
trap nettoyer EXIT

# A server name of its own, so that it never meets the test suite's or the screenshots' server.
export JACK_DEFAULT_SERVER="corla-cpu-repos" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$maison/jackd.log" 2>&1 &
pidJack=$!
sleep 1

HOME="$maison" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c '
    appli=$1 duree=$2
    "$appli" >/dev/null 2>&1 & app=$!
    for i in $(seq 50); do jack_lsp 2>/dev/null | grep -q "^Corla:" && break; sleep 0.1; done
    jack_lsp 2>/dev/null | grep -q "^Corla:" || { echo "the Standalone did not reach JACK" >&2; kill $app; exit 1; }
    # The window maps, decodes its background and settles its display first.
    sleep 3
    tics() { awk "{ print \$14 + \$15 }" "/proc/$app/stat"; }
    avant=$(tics)
    sleep "$duree"
    apres=$(tics)
    kill $app
    wait $app 2>/dev/null || true
    awk -v t=$((apres - avant)) -v hz="$(getconf CLK_TCK)" -v s="$duree" \
        "BEGIN { printf \"Standalone idle, silence in, window open: %.1f %% of a core over %s s\\n\", 100 * t / hz / s, s }"
' cpu-repos "$appli" "$duree"

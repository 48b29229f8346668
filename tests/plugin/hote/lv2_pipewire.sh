#!/bin/sh
# The LV2 in PipeWire's filter chain, where people put a plug-in on their voice for calls and streams:
# a PipeWire daemon of its own with its session manager (on a session bus of its own), a filter chain
# holding Corla with its controls set by symbol (mix 0, output -6 dB) and its MIDI ports left
# unconnected, a player into the chain and a recorder after it: the input comes out at half level.
# usage: lv2_pipewire.sh <folder holding Corla.lv2> <plug-in URI>
set -eu
dossier=$1
uri=$2
if [ -z "${CORLA_BUS_PROPRE:-}" ]; then
    CORLA_BUS_PROPRE=1 exec dbus-run-session -- sh "$0" "$@"
fi
travail=$(mktemp -d)
pids=""
nettoyer() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait
    rm -rf "$travail"
}
trap nettoyer EXIT
export XDG_RUNTIME_DIR="$travail/run" HOME="$travail" LV2_PATH="$dossier:/usr/lib/lv2"
mkdir -m 700 "$XDG_RUNTIME_DIR"

cat >"$travail/chaine.conf" <<FIN
context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert  support.* = support/libspa-support }
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-filter-chain
        args = {
            node.description = "Corla"
            filter.graph = {
                nodes = [ { type = lv2 name = corla plugin = "$uri" control = { "mix" = 0 "sortie" = -6 } } ]
            }
            audio.channels = 2
            audio.position = [ FL FR ]
            capture.props = { node.name = "corla_entree" media.class = Audio/Sink }
            playback.props = { node.name = "corla_sortie" }
        }
    }
]
FIN

pipewire >"$travail/pipewire.log" 2>&1 &
pids="$!"
sleep 1
wireplumber >"$travail/wireplumber.log" 2>&1 &
pids="$! $pids"
sleep 2
pipewire -c "$travail/chaine.conf" >"$travail/chaine.log" 2>&1 &
pids="$! $pids"
for i in $(seq 50); do pw-cli ls Node 2>/dev/null | grep -q '"corla_sortie"' && break; sleep 0.1; done
pw-cli ls Node | grep -q '"corla_sortie"' || { echo "the filter chain did not start"; cat "$travail/chaine.log"; exit 1; }

sox -q -n -r 48000 -c 2 -b 16 "$travail/entree.wav" synth 2 sine 220 vol 0.5
pw-record --target corla_sortie "$travail/sortie.wav" >"$travail/enregistrement.log" 2>&1 &
enregistreur=$!
pids="$enregistreur $pids"
sleep 0.5
pw-play --target corla_entree "$travail/entree.wav" || echo "pw-play could not play into the filter chain"
sleep 0.5
kill "$enregistreur"
wait "$enregistreur" || true
pic=$(sox "$travail/sortie.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
echo "PipeWire's filter chain, controls set by symbol: output peak $pic (input 0.5, expected 0.25)"
awk -v p="$pic" 'BEGIN { exit !(p > 0.23 && p < 0.27) }' || { cat "$travail/chaine.log" "$travail/wireplumber.log"; exit 1; }

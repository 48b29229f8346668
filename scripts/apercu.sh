#!/bin/sh
# Renders the Corla window without a display, from a fixed processor state, at 1× and 2×:
# docs/fenetre.png (shown in the README) and docs/fenetre@2x.png; docs/fenetre-midi.png with the notes
# taken from MIDI.
set -eu
cd "$(dirname "$0")/.."
scripts/construire.sh --target corla-apercu
mkdir -p docs
build/tools/corla-apercu docs/fenetre.png docs/fenetre@2x.png docs/fenetre-midi.png
echo "docs/fenetre.png docs/fenetre@2x.png docs/fenetre-midi.png"

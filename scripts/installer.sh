#!/bin/sh
# The main job: packages, build, install the plug-ins and the tools for this user, then correct the
# bundled demo voice.
set -eu
cd "$(dirname "$0")/.."
scripts/paquets.sh
scripts/construire.sh

artefacts=build/assembly/Corla_artefacts/Release
mkdir -p "$HOME/.lv2" "$HOME/.vst3" "$HOME/.local/bin"
rm -rf "$HOME/.lv2/Corla.lv2" "$HOME/.vst3/Corla.vst3"
cp -R build/lv2/Corla.lv2 "$HOME/.lv2/"
cp -R "$artefacts/VST3/Corla.vst3" "$HOME/.vst3/"
cp "$artefacts/Standalone/Corla" "$HOME/.local/bin/corla"
cp build/tools/corla-render build/tools/corla-chef "$HOME/.local/bin/"
echo "Installed: ~/.lv2/Corla.lv2, ~/.vst3/Corla.vst3, ~/.local/bin/corla (Standalone), corla-render, corla-chef"
# Debian's ~/.profile puts ~/.local/bin on the PATH of login shells once the folder exists.
case ":$PATH:" in
*":$HOME/.local/bin:"*) ;;
*) echo "~/.local/bin is not on this shell's PATH yet: log in again, or run: export PATH=\"\$HOME/.local/bin:\$PATH\"" ;;
esac

mkdir -p demo/sortie
"$HOME/.local/bin/corla-render" demo/voix-demo.wav demo/sortie/voix-demo-corrigee.wav \
    --tonique A --gamme Minor --vitesse 0 --courbe-png demo/sortie/voix-demo-hauteur.png
echo "Demo: demo/sortie/voix-demo-corrigee.wav and demo/sortie/voix-demo-hauteur.png"

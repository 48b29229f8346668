#!/bin/sh
# Builds the Debian package build/corla_<version>_<architecture>.deb: the LV2 bundle in /usr/lib/lv2, the
# VST3 in /usr/lib/vst3, the Standalone (corla), corla-render and corla-chef in /usr/bin.
# Install it with: sudo apt install ./build/corla_*.deb
set -eu
cd "$(dirname "$0")/.."
scripts/paquets.sh
scripts/construire.sh
cd build
cpack

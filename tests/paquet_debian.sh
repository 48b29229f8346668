#!/bin/sh
# The Debian package as a user gets it: built by CPack, unpacked into a scratch root (dpkg -x), where
# every form is in its place, lilv lists the plug-in, the copyright file names the licence and
# corla-render runs.
# usage: paquet_debian.sh <build dir> <plug-in URI>
set -eu
construction=$1
uri=$2
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

cpack --config "$construction/CPackConfig.cmake" -B "$travail/paquet" > "$travail/cpack.txt" 2>&1 ||
    { cat "$travail/cpack.txt"; exit 1; }
deb=$(ls "$travail"/paquet/corla_*.deb)
racine="$travail/racine"
dpkg -x "$deb" "$racine"

for chemin in usr/lib/lv2/Corla.lv2/manifest.ttl usr/lib/lv2/Corla.lv2/dsp.ttl usr/lib/lv2/Corla.lv2/ui.ttl \
    usr/lib/lv2/Corla.lv2/presets.ttl usr/lib/lv2/Corla.lv2/libCorla.so usr/bin/corla usr/bin/corla-render \
    usr/bin/corla-chef usr/share/doc/corla/copyright; do
    [ -e "$racine/$chemin" ] || { echo "the package lacks /$chemin"; exit 1; }
done
ls "$racine"/usr/lib/vst3/Corla.vst3/Contents/*-linux/Corla.so >/dev/null 2>&1 ||
    { echo "the package lacks the VST3 binary"; exit 1; }

LV2_PATH="$racine/usr/lib/lv2" lv2ls | grep -qx "$uri" || { echo "lv2ls does not list $uri from the package"; exit 1; }
# The licence is named where Debian looks for it, with the fonts' own.
for licence in "^License: GPL-3.0-or-later" "/usr/share/common-licenses/GPL-3" "^License: bitstream-vera"; do
    grep -q "$licence" "$racine/usr/share/doc/corla/copyright" ||
        { echo "the copyright file lacks \"$licence\""; cat "$racine/usr/share/doc/corla/copyright"; exit 1; }
done
"$racine/usr/bin/corla-render" --help > "$travail/aide.txt" || { echo "corla-render --help failed"; exit 1; }
grep -q "^Usage: corla-render" "$travail/aide.txt" || { echo "corla-render --help printed no usage"; exit 1; }

# Its runtime needs are declared: the linked libraries and those JUCE opens itself.
depend=$(dpkg-deb -f "$deb" Depends)
for paquet in libc6 libstdc++6 libfreetype6 libpng16-16 libflac12 libx11-6; do
    echo "$depend" | grep -q "$paquet" || { echo "Depends lacks $paquet: $depend"; exit 1; }
done
echo "$(basename "$deb"): installs, lv2ls lists $uri, names its licence, corla-render --help runs"

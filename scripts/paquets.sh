#!/bin/sh
# Installs the Debian packages Corla needs. Quick when everything is already there.
#   scripts/paquets.sh            build packages
#   scripts/paquets.sh --tests    also the real hosts and tools the test suite drives
#   scripts/paquets.sh --captures also what scripts/capture.sh needs for a screenshot of the Standalone
set -eu

paquets="cmake g++ make pkg-config ccache dpkg-dev
juce-modules-source juce-modules-source-data juce-tools
libflac-dev libjack-jackd2-dev lv2-dev liblilv-dev
googletest libgtest-dev libbenchmark-dev fonts-dejavu-core"
if [ "${1:-}" = "--tests" ]; then
    paquets="$paquets lilv-utils sordi jalv jackd2 jack-tools sox ardour xvfb xauth x11-utils imagemagick gdb clang clang-format libclang-rt-14-dev valgrind git x42-plugins xdotool iproute2
        pipewire pipewire-bin wireplumber dbus"
fi
if [ "${1:-}" = "--captures" ]; then
    paquets="$paquets xvfb xauth imagemagick xdotool jackd2 jack-tools"
fi

manquants=""
for p in $paquets; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants="$manquants $p"
done
[ -z "$manquants" ] && exit 0

echo "Installing:$manquants"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
# jackd2 asks about real-time priority; the dummy backend used here does not need it.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $manquants

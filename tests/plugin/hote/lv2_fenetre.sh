#!/bin/sh
# The LV2's window as a real LV2 host opens it: jalv's GTK front end on a virtual X screen embeds the
# plug-in's X11 window (suil's X11-in-GTK wrapper). The embedded window must be 1040 × 740 and show
# what only Corla's window draws: the accent arc of RETUNE SPEED and the light status text.
# usage: lv2_fenetre.sh <folder holding Corla.lv2> <plug-in URI>
set -eu
dossier=$1
uri=$2
. "$(dirname "$0")/jalv_commun.sh"
. "$(dirname "$0")/ecran_commun.sh"
export HOME="$travail" NO_AT_BRIDGE=1
lancerEcran

lancerJalv "$uri" jalv.gtk3 --jack-name corla

# Pixels of the picture <png> inside <w>x<h>+<x>+<y> within <ecart> of the colour <r> <g> <b> on every
# channel.
pixelsProches() { # <png> <zone> <r> <g> <b> <ecart>
    /usr/bin/convert "$1" -crop "$2" +repage -depth 8 txt:- | awk -v r="$3" -v g="$4" -v b="$5" -v e="$6" '
        function ecart(a, c) { return a > c ? a - c : c - a }
        NR > 1 { split(substr($2, 2, length($2) - 2), p, ",")
                 n += ecart(p[1], r) <= e && ecart(p[2], g) <= e && ecart(p[3], b) <= e }
        END { print n + 0 }'
}

# The plug-in's own window, child of the host's: its id, once it is mapped at its size.
fenetre=""
for i in $(seq 100); do
    fenetre=$(xwininfo -root -tree | awk '/ 1040x740\+/ { print $1; exit }')
    [ -n "$fenetre" ] && break
    sleep 0.1
done
[ -n "$fenetre" ] || { echo "no 1040x740 window"; xwininfo -root -tree; cat "$travail/jalv.log"; exit 1; }
xwininfo -root -tree | grep -B1 -F "$fenetre" | head -2

# The first paint follows the mapping; under load it may take a few seconds.
for i in $(seq 20); do
    sleep 0.5
    import -window "$fenetre" "$travail/fenetre.png"
    arc=$(pixelsProches "$travail/fenetre.png" 12x40+90+470 255 138 76 24)
    etat=$(pixelsProches "$travail/fenetre.png" 400x18+22+658 255 255 255 104)
    [ "$arc" -gt 10 ] && [ "$etat" -gt 100 ] && break
done
echo "window $fenetre: $arc accent pixels on the RETUNE SPEED arc, $etat light pixels on the status line"
[ "$arc" -gt 10 ] && [ "$etat" -gt 100 ] || { cat "$travail/jalv.log"; exit 1; }

#!/bin/sh
# Our Standalone on a virtual X screen, as a desktop meets it. A setting changed through a leader
# (corla-chef, on test ports of its own), then SIGTERM (a logout, a service stop), SIGINT (Ctrl-C) or a
# click on the window's close button: the settings file must hold it, and the next start must show it to
# the leader. A settings file that JUCE's readers cannot be given is set aside as it was, and the
# Standalone starts from its defaults. The window keeps one size, at 1× and 2×, whatever size is forced
# on it, with no banner above the plug-in; a first start hears its input (through a JACK server of its
# own), and muting it in the settings silences it.
# usage: autonome.sh <Standalone> <corla-chef>
set -eu
appli=$1
chef=$2
voix="$(cd "$(dirname "$0")/../../.." && pwd)/demo/voix-demo.wav"
travail=$(mktemp -d)
maison="$travail/maison"
reglages="$maison/.config/Corla.settings"
mkdir -p "$maison/.config"
pidAppli=""
pidJack=""
vivant() { etat=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${etat#Z}" = "$etat" ]; }
nettoyer() {
    [ -z "$pidAppli" ] || kill -KILL "$pidAppli" 2>/dev/null || true
    [ -z "$pidJack" ] || kill "$pidJack" 2>/dev/null || true
    pkill -P $$ 2>/dev/null || true
    wait
    rm -rf "$travail"
}
trap nettoyer EXIT
# Without any JACK server, started or found: the Standalone runs without sound, which is all it needs here.
export HOME="$maison" NO_AT_BRIDGE=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=corla-autonome-sans-serveur

# A virtual screen of its own (its Xvfb arguments), on DISPLAY. It keeps what is set on it while no client
# is connected, as a desktop's screen does.
ecran() { # <Xvfb arguments>...
    rm -f "$travail/ecran"
    Xvfb -displayfd 3 -noreset -nolisten tcp "$@" 3>"$travail/ecran" >"$travail/xvfb.log" 2>&1 &
    for i in $(seq 50); do [ -s "$travail/ecran" ] && break; sleep 0.1; done
    [ -s "$travail/ecran" ] || { echo "Xvfb did not start"; cat "$travail/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$travail/ecran")"
}
ecran -screen 0 1280x1024x24

# Six consecutive ports nobody listens on: the Standalone finds this leader and no other.
base=$((20000 + $$ % 30000))
while ss -ltnH | awk -v b="$base" '{ n = split($4, a, ":"); if (a[n] >= b && a[n] < b + 6) t = 1 } END { exit !t }'; do
    base=$((base + 6))
done
export BRENVIK_PORT_ESSAI=$base

echec() { # <message>
    echo "$1"
    echo "--- Standalone:"
    tail -n 20 "$travail/appli.log"
    echo "--- leader:"
    cat "$travail/chef.jsonl" "$travail/chef.log" 2>/dev/null | tail -n 20
    exit 1
}

demarrer() {
    "$appli" >>"$travail/appli.log" 2>&1 &
    pidAppli=$!
    for i in $(seq 100); do
        xwininfo -root -tree 2>/dev/null | grep -q '"Corla"' && return 0
        vivant "$pidAppli" || break
        sleep 0.1
    done
    echec "the Standalone did not open its window"
}

# Sends the Standalone <signal>, or clicks its close button for "close", and waits for it to end by
# itself; sets $statut to its exit status.
arreter() { # SIG<name>|close
    if [ "$1" = close ]; then
        # JUCE draws the title bar itself: the close button is 16 pixels in from the right, 13 down.
        eval "$(xdotool search --name '^Corla$' getwindowgeometry --shell | head -n 4)"
        xdotool mousemove --sync $((X + WIDTH - 16)) $((Y + 13)) click 1
    else
        kill -s "${1#SIG}" "$pidAppli"
    fi
    for i in $(seq 100); do vivant "$pidAppli" || break; sleep 0.1; done
    vivant "$pidAppli" && echec "the Standalone did not end on $1"
    statut=0
    wait "$pidAppli" || statut=$?
    pidAppli=""
}

# The leader, giving the Standalone the commands given as it connects, until a message of type <type>
# has come; prints Retune Speed's raw value as the last such message reported it.
piloter() { # <type> [commands...]
    type=$1
    shift
    "$chef" --duree 20 "$@" >"$travail/chef.jsonl" 2>"$travail/chef.log" &
    pidChef=$!
    for i in $(seq 150); do
        grep -q "\"type\": \"$type\"" "$travail/chef.jsonl" && break
        sleep 0.1
    done
    kill "$pidChef" 2>/dev/null || true
    wait "$pidChef" 2>/dev/null || true
    grep "\"type\": \"$type\"" "$travail/chef.jsonl" | tail -n 1 |
        sed -n 's/.*"id": "vitesse"[^}]*"brut": \([-+0-9.e]*\).*/\1/p'
}

egal() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a + 0 == b + 0) }'; }

for fin in SIGTERM SIGINT close; do
    rm -f "$reglages"
    demarrer
    # The greeting reports the default, 20 ms; the change comes back in the next parameter list.
    vitesse=$(piloter parametres "regler vitesse brut 0")
    egal "$vitesse" 0 || echec "the leader did not see Retune Speed set to 0 (got '$vitesse')"
    arreter "$fin"
    [ "$statut" -eq 0 ] || echec "the Standalone ended with status $statut on $fin"
    grep -q 'name="filterState"' "$reglages" 2>/dev/null || echec "no plug-in state saved on $fin"

    demarrer
    vitesse=$(piloter bonjour)
    egal "$vitesse" 0 || echec "after $fin, the next start has Retune Speed at '$vitesse', not 0"
    arreter SIGTERM
    echo "$fin: exit status 0, Retune Speed 0 saved and restored"
done

# Two files that crashed JUCE's Standalone on every start: XML nested 50,000 levels deep (its reader
# recurses once per level), and a plug-in state whose written size is negative (JUCE reserved it).
awk 'BEGIN { printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"x\">"
             for (i = 0; i < 50000; i++) printf "<a>"
             for (i = 0; i < 50000; i++) printf "</a>"
             print "</VALUE></PROPERTIES>" }' >"$travail/profond.settings"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="filterState" val="-1.AAAA"/>\n</PROPERTIES>\n' \
    >"$travail/negatif.settings"
for hostile in profond negatif; do
    rm -f "$reglages" "$reglages.illisible"
    cp "$travail/$hostile.settings" "$reglages"
    demarrer
    cmp -s "$travail/$hostile.settings" "$reglages.illisible" || echec "$hostile: the file was not set aside as it was"
    vitesse=$(piloter bonjour)
    egal "$vitesse" 20 || echec "$hostile: Retune Speed is '$vitesse', not its default 20"
    arreter SIGTERM
    grep -q 'name="filterState"' "$reglages" || echec "$hostile: no fresh settings file written"
    echo "$hostile: started from the defaults, the file set aside as Corla.settings.illisible"
done

# The window's place and size (WINDOW, X, Y, WIDTH, HEIGHT), and the limits it gives the window manager
# ("<minimum> <maximum>", each WxH; empty when it gives none).
geometrie() { eval "$(xdotool search --name '^Corla$' getwindowgeometry --shell | head -n 5)"; }
limites() {
    xprop -id "$WINDOW" WM_NORMAL_HINTS |
        awk '/minimum size/ { m = $(NF - 2) "x" $NF } /maximum size/ { M = $(NF - 2) "x" $NF } END { print m " " M }'
}
# The window is the plug-in's 1040 × 740 under JUCE's title bar (26 pixels) in a 1-pixel border, times the
# screen's scale, and tells the window manager that it can be neither smaller nor larger.
taille() { # <scale> <what>
    l=$((1042 * $1)) h=$((768 * $1))
    geometrie
    [ "${WIDTH}x$HEIGHT" = "${l}x$h" ] || echec "$2: the window is ${WIDTH}x$HEIGHT, not ${l}x$h"
    [ "$(limites)" = "${l}x$h ${l}x$h" ] || echec "$2: size limits '$(limites)', not ${l}x$h both"
}
# The plug-in's pixels in a capture of the window: its 1040 × 740, or the part that the window shows.
editeur() { # <capture> <cropped>
    convert "$1" -crop "$((WIDTH < 1042 ? WIDTH - 2 : 1040))x$((HEIGHT < 768 ? HEIGHT - 28 : 740))+1+27" +repage "$2"
}
# Pixels that differ by more than a rounding. JUCE's renderer draws the same picture a few levels apart
# when it paints it in other pieces (the edges of thin lines move with the piece's origin): a few dozen
# pixels; a stretched or shifted picture differs in hundreds of thousands.
differents() { compare -fuzz 1% -metric AE "$1" "$2" null: 2>&1 || true; }

rm -f "$reglages"
demarrer
# Out of the window, where the pointer raises no tooltip and no hover.
xdotool mousemove 0 0
sleep 1
taille 1 "first start"
# JUCE writes the window's hints again at its first paint after a few idle seconds; a hover repaints.
sleep 4
xdotool mousemove --sync $((X + 400)) $((Y + 500))
sleep 0.5
xdotool mousemove 0 0
sleep 0.5
taille 1 "a repaint after an idle while"
import -window "$WINDOW" "$travail/tel.png"
editeur "$travail/tel.png" "$travail/editeur.png"
for force in 800x600 1100x800; do
    xdotool windowsize "$WINDOW" "${force%x*}" "${force#*x}"
    sleep 1
    geometrie
    [ "${WIDTH}x$HEIGHT" = "$force" ] || echec "the window was not forced to $force"
    import -window "$WINDOW" "$travail/force.png"
    editeur "$travail/force.png" "$travail/editeur-force.png"
    convert "$travail/editeur.png" -crop "$(identify -format %wx%h "$travail/editeur-force.png")+0+0" +repage \
        "$travail/attendu.png"
    n=$(differents "$travail/attendu.png" "$travail/editeur-force.png")
    [ "$n" -lt 200 ] || echec "forced to $force, $n pixels of the plug-in differ from its own size"
    echo "forced to $force: the plug-in at its own size in the top-left corner"
done
arreter SIGTERM
grep -q 'name="shouldMuteInput" val="0"' "$reglages" || echec "the first start muted the input"
echo "first start: 1042x768 with limits of 1042x768, no banner, the input heard"

# Muted in the settings: still no banner, the window keeps its size.
muet="$travail/muet.settings"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="shouldMuteInput" val="1"/>\n</PROPERTIES>\n' \
    >"$muet"
cp "$muet" "$reglages"
demarrer
sleep 1
taille 1 "input muted"
arreter SIGTERM
echo "input muted: the window keeps its size"

# Through a JACK server of its own: the demo voice played into a fresh Standalone comes out corrected;
# muted, nothing comes out.
export JACK_DEFAULT_SERVER="corla-autonome-$$"
unset JACK_NO_START_SERVER
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$travail/jackd.log" 2>&1 &
pidJack=$!
# The Standalone looks for the server once, as it starts.
for i in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$travail/jackd.log"; echec "the JACK server did not start"; }
# Sets $crete to the output's peak while the demo voice plays into a Standalone started from <settings>
# (none: a first start).
ecouter() { # [settings]
    rm -f "$reglages" "$travail/sortie.wav"
    [ -z "${1:-}" ] || cp "$1" "$reglages"
    demarrer
    for i in $(seq 50); do jack_lsp 2>/dev/null | grep -q '^Corla:out_2$' && break; sleep 0.1; done
    jack_lsp 2>/dev/null | grep -q '^Corla:out_2$' || echec "the Standalone did not reach JACK"
    jack-record -p 'Corla:out_%d' -n 2 -t 4 "$travail/sortie.wav" >/dev/null 2>&1 &
    enregistreur=$!
    JACK_PLAY_CONNECT_TO='Corla:in_%d' timeout 10 jack-play "$voix" >/dev/null 2>&1 || true
    wait "$enregistreur" || true
    arreter SIGTERM
    crete=$(sox "$travail/sortie.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
}
ecouter
entendu=$crete
awk -v c="$entendu" 'BEGIN { exit !(c > 0.05) }' || echec "a first start let out a peak of '$entendu' only"
ecouter "$muet"
awk -v c="$crete" 'BEGIN { exit !(c != "" && c < 0.001) }' || echec "muted, the output peaked at '$crete'"
echo "through JACK: peak $entendu from a first start, $crete muted"

# At 2× (the desktop's scaling factor 2, as GNOME gives it; and 192 dpi for a desktop without one): twice
# the pixels, drawn at the screen's pixels rather than enlarged.
mkdir -p "$travail/xdg/glib-2.0/settings"
printf '[org/gnome/desktop/interface]\nscaling-factor=uint32 2\n' >"$travail/xdg/glib-2.0/settings/keyfile"
export XDG_CONFIG_HOME="$travail/xdg" GSETTINGS_BACKEND=keyfile JACK_NO_START_SERVER=1
ecran -screen 0 2400x1700x24 -dpi 192
# JUCE reads a screen's scale only where a window manager gave the screen its work area.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 2400, 1700"
rm -f "$reglages"
demarrer
xdotool mousemove 0 0
sleep 2
taille 2 "at 2x"
import -window "$WINDOW" "$travail/double.png"
# A picture enlarged from half as many pixels is unchanged by keeping one pixel in four and enlarging that;
# drawn at the screen's pixels, the edges of every text and line change (about 2.5 % of the window's
# pixels; an enlarged window changes none).
convert "$travail/double.png" -sample 50% -sample 200% "$travail/agrandi.png"
n=$(differents "$travail/double.png" "$travail/agrandi.png")
[ "$n" -gt $((2084 * 1536 / 100)) ] || echec "at 2x, only $n pixels are finer than an enlargement"
arreter SIGTERM
echo "at 2x: 2084x1536 with limits of 2084x1536, $n pixels finer than an enlargement"

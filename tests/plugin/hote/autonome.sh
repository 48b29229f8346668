#!/bin/sh
# Our Standalone on a virtual X screen, as a desktop meets it. A setting changed through a leader
# (corla-chef, on test ports of its own), then SIGTERM (a logout, a service stop), SIGINT (Ctrl-C) or a
# click on the window's close button: the settings file must hold it, and the next start must show it to
# the leader. A settings file that JUCE's readers cannot be given is set aside as it was, and the
# Standalone starts from its defaults.
# usage: autonome.sh <Standalone> <corla-chef>
set -eu
appli=$1
chef=$2
travail=$(mktemp -d)
maison="$travail/maison"
reglages="$maison/.config/Corla.settings"
mkdir -p "$maison/.config"
pidAppli=""
vivant() { etat=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${etat#Z}" = "$etat" ]; }
nettoyer() {
    [ -z "$pidAppli" ] || kill -KILL "$pidAppli" 2>/dev/null || true
    pkill -P $$ 2>/dev/null || true
    wait
    rm -rf "$travail"
}
trap nettoyer EXIT
# Without any JACK server, started or found: the Standalone runs without sound, which is all it needs here.
export HOME="$maison" NO_AT_BRIDGE=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=corla-autonome-sans-serveur

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$travail/ecran" >"$travail/xvfb.log" 2>&1 &
for i in $(seq 50); do [ -s "$travail/ecran" ] && break; sleep 0.1; done
[ -s "$travail/ecran" ] || { echo "Xvfb did not start"; cat "$travail/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$travail/ecran")"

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

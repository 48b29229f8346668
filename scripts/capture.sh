#!/bin/sh
# Opens the built Standalone on a virtual X screen of 1280 × 1024 and saves a screenshot of the whole
# screen. Settings go to a scratch home, not yours.
#   scripts/capture.sh [picture.png]         the window as it opens (default docs/standalone.png)
#   scripts/capture.sh --auto [picture.png]  the demo voice played through a headless JACK server, one
#                                            click on Auto, the screen once Auto has answered
#                                            (default docs/standalone-auto.png)
#   scripts/capture.sh --chant [picture.png] the demo voice through the same server, the screen
#                                            mid-phrase (default docs/standalone-chant.png)
set -eu
cd "$(dirname "$0")/.."
scripts/paquets.sh --captures
mode=""
case "${1:-}" in
--auto | --chant)
    mode="${1#--}"
    shift
    ;;
esac
sortie="${1:-docs/standalone${mode:+-$mode}.png}"
appli="$PWD/build/assembly/Corla_artefacts/Release/Standalone/Corla"
[ -x "$appli" ] || scripts/construire.sh --target Corla_Standalone
mkdir -p "$(dirname "$sortie")"
sortie="$(realpath "$(dirname "$sortie")")/$(basename "$sortie")"
maison="$(mktemp -d)"
trap 'pkill -P $$ 2>/dev/null; wait; rm -rf "$maison"' EXIT

if [ -z "$mode" ]; then
    HOME="$maison" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c '
        "$1" & app=$!
        # The window maps in well under a second; give its first paint time too.
        sleep 3
        import -window root "$2"
        kill $app' capture "$appli" "$sortie"
    echo "$sortie"
    exit 0
fi

# A first start hears its input: Auto and the display hear the demo voice.
export JACK_DEFAULT_SERVER="corla-capture" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$maison/jackd.log" 2>&1 &
sleep 1
HOME="$maison" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c '
    "$1" & app=$!
    for i in $(seq 50); do jack_lsp 2>/dev/null | grep -q "^Corla:in_1" && break; sleep 0.1; done
    sleep 2
    # The Auto button is 926, 30 inside the window, whose content starts under a 27-pixel title bar.
    eval "$(xdotool search --name "^Corla\$" getwindowgeometry --shell | head -n 4)"
    JACK_PLAY_CONNECT_TO="Corla:in_%d" jack-play "$3" >/dev/null 2>&1 &
    if [ "$4" = auto ]; then
        sleep 0.7
        xdotool mousemove $((X + 926)) $((Y + 57)) click 1
        # Six seconds of listening, then the key search.
        sleep 10
    else
        # Mid-phrase: both curves on the pitch display, a target note on its meter. The pointer goes to
        # a corner, where it raises no tooltip.
        xdotool mousemove 0 0
        sleep 5
    fi
    import -window root "$2"
    kill $app' capture "$appli" "$sortie" "$PWD/demo/voix-demo.wav" "$mode"
echo "$sortie"

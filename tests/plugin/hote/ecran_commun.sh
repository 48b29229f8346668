# Sourced by the scripts that need a virtual X screen. Needs $travail (a scratch folder); starts Xvfb,
# which names its free display itself, and exports DISPLAY. The caller's exit trap ends it with the
# script's other children.
lancerEcran() {
    # The 1040 × 740 window needs a screen larger than 1024 × 768.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$travail/ecran" >"$travail/xvfb.log" 2>&1 &
    for i in $(seq 50); do [ -s "$travail/ecran" ] && break; sleep 0.1; done
    [ -s "$travail/ecran" ] || { echo "Xvfb did not start"; cat "$travail/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$travail/ecran")"
}

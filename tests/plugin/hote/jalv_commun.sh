# Sourced by the scripts that run the LV2 in jalv on a headless JACK server. Needs $dossier (the folder
# holding Corla.lv2); sets $travail, a scratch folder removed on exit.
travail=$(mktemp -d)
# One fixed server name: JACK keeps a small table of servers in shared memory, and a name per run
# would fill it with the entries of runs that were killed. A soak run beside the test suite takes
# another (CORLA_SERVEUR_JACK), so that the suite's server never meets it.
serveur="${CORLA_SERVEUR_JACK:-corla-essais}"
# jalv goes first, alone: a JACK client closing while its server shuts down can wait for ever. If jalv
# itself does not end, the final wait holds the script until the test's time limit reports it.
vivant() { etat=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${etat#Z}" = "$etat" ]; }
nettoyer() {
    if [ -n "${pidJalv:-}" ]; then
        kill "$pidJalv" 2>/dev/null || true
        for i in $(seq 100); do vivant "$pidJalv" || break; sleep 0.1; done
    fi
    pkill -P $$ 2>/dev/null || true
    wait
    rm -rf "$travail"
}
trap nettoyer EXIT
export LV2_PATH="$dossier:/usr/lib/lv2"
export JACK_DEFAULT_SERVER="$serveur"
export JACK_NO_AUDIO_RESERVATION=1

# Starts the JACK server, then the jalv command given (a front end and its options, naming the JACK
# client "corla") on the plug-in <uri>, and waits for its ports; sets $pidJalv. Its standard input stays
# open until the script ends (jalv exits when it closes): `commande` types a line on jalv's console.
lancerJalv() { # <uri> <jalv front end> [options...]
    uriJalv=$1
    shift
    rm -f "$travail/console"
    mkfifo "$travail/console"
    exec 9<>"$travail/console"
    if [ -z "${jackLance:-}" ]; then
        # With no JACK server running, whatever JACK left in shared memory is stale (killed runs): clear
        # it, or jackd refuses to start once its table of servers is full.
        if ! pgrep jackd >/dev/null; then
            rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-*
        fi
        jackd --no-realtime -n "$serveur" -d dummy -r 48000 -p 256 >"$travail/jackd.log" 2>&1 &
        jackLance=1
        sleep 1
    fi
    "$@" "$uriJalv" <"$travail/console" >"$travail/jalv.log" 2>&1 &
    pidJalv=$!
    for i in $(seq 50); do jack_lsp 2>/dev/null | grep -q "corla:" && break; sleep 0.1; done
    jack_lsp | grep -q "corla:" || { echo "jalv did not start"; cat "$travail/jalv.log"; exit 1; }
}

commande() { # <line>
    echo "$1" >&9
}

# Stops the jalv started by lancerJalv, before another starts on the same server.
arreterJalv() {
    kill "$pidJalv" 2>/dev/null || true
    for i in $(seq 100); do vivant "$pidJalv" || break; sleep 0.1; done
    pidJalv=""
}

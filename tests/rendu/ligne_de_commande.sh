#!/bin/sh
# corla-render as a user meets it: exit codes, one-line errors on stderr, output only on success and
# no stray files.
# Usage: ligne_de_commande.sh CORLA_RENDER VOICE.wav
set -u
rendu=$(realpath "$1")
voix=$(realpath "$2")
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
mkdir "$dossier/sorties"
cd "$dossier/sorties"
erreur="$dossier/erreur.txt"

echec() {
    echo "FAILED: $*" >&2
    exit 1
}

# One line on stderr, starting with the program's name and containing $1, and exit code $2.
refuse() {
    attendu=$1
    code=$2
    shift 2
    "$rendu" "$@" 2>"$erreur" >/dev/null
    rc=$?
    [ "$rc" -eq "$code" ] || echec "$* exits $rc, not $code"
    [ "$(wc -l <"$erreur")" -eq 1 ] || echec "$*: not one line on stderr: $(cat "$erreur")"
    grep -q "^corla-render: .*$attendu" "$erreur" || echec "$*: $(cat "$erreur")"
    [ -z "$(ls -A)" ] || echec "$* left: $(ls -A)"
}

"$rendu" --help >"$dossier/aide.txt" 2>"$erreur" || echec "--help exits $?"
grep -q '^Usage: corla-render INPUT OUTPUT' "$dossier/aide.txt" || echec "--help prints no usage"
[ -s "$erreur" ] && echec "--help writes to stderr"

refuse "expected an input file and an output file" 2
refuse "cannot find absent.wav" 1 absent.wav sortie.wav
refuse "unknown option or parameter --inconnu" 2 "$voix" sortie.wav --inconnu 1
refuse "out of range (0 to 400 ms)" 2 "$voix" sortie.wav --"Retune Speed" 500
refuse "unsupported output format" 1 "$voix" sortie.mp3

# The demo, corrected hard in A minor, as FLAC with its pitch track. stderr is not a terminal here, so
# a successful run prints nothing at all.
"$rendu" "$voix" sortie.flac --tonique A --gamme Minor --retune-speed 0 --courbe-csv courbe.csv \
    --courbe-png courbe.png >"$dossier/sortie.txt" 2>"$erreur" || echec "rendering the voice exits $?: $(cat "$erreur")"
[ -s "$erreur" ] || [ -s "$dossier/sortie.txt" ] && echec "a successful run printed something"
[ "$(ls -A | tr '\n' ' ')" = "courbe.csv courbe.png sortie.flac " ] || echec "files after rendering: $(ls -A)"
[ "$(head -n 1 courbe.csv)" = "time_s,input_midi,output_midi,target_midi" ] || echec "CSV header: $(head -n 1 courbe.csv)"
[ "$(wc -l <courbe.csv)" -gt 100 ] || echec "CSV too short"
echo "ok"

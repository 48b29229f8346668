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
# A melody that is no MIDI file is refused with the command line, before any audio is read or written.
printf 'MThd\0\0\0\6\0\2\0\1\1\340' >"$dossier/format2.mid"
refuse "--midi-cible $dossier/format2.mid: format 2 (only formats 0 and 1 are read)" 2 \
    "$voix" sortie.wav --midi-cible "$dossier/format2.mid" --midi-notes notes.mid
refuse "--midi-cible absent.mid: cannot be read" 2 "$voix" sortie.wav --midi-cible absent.mid
refuse "--midi-notes notes.wav is the same file as the output" 2 "$voix" notes.wav --midi-notes notes.wav

# The demo, corrected hard in A minor, as FLAC with its pitch track. stderr is not a terminal here, so
# a successful run prints nothing at all.
"$rendu" "$voix" sortie.flac --tonique A --gamme Minor --retune-speed 0 --courbe-csv courbe.csv \
    --courbe-png courbe.png >"$dossier/sortie.txt" 2>"$erreur" || echec "rendering the voice exits $?: $(cat "$erreur")"
[ -s "$erreur" ] || [ -s "$dossier/sortie.txt" ] && echec "a successful run printed something"
[ "$(ls -A | tr '\n' ' ')" = "courbe.csv courbe.png sortie.flac " ] || echec "files after rendering: $(ls -A)"
[ "$(head -n 1 courbe.csv)" = "time_s,input_midi,output_midi,target_midi" ] || echec "CSV header: $(head -n 1 courbe.csv)"
[ "$(wc -l <courbe.csv)" -gt 100 ] || echec "CSV too short"
rm courbe.csv courbe.png sortie.flac

# Auto alone: the key's name on the first line of stdout, then the rest of the report; no file.
"$rendu" --auto "$voix" >"$dossier/auto.txt" 2>"$erreur" || echec "--auto exits $?: $(cat "$erreur")"
[ -s "$erreur" ] && echec "--auto wrote to stderr: $(cat "$erreur")"
# The demo is written in A minor, its notes sung 10 to 40 cents sharp or flat.
[ "$(head -n 1 "$dossier/auto.txt")" = "A Minor" ] || echec "--auto first line: $(head -n 1 "$dossier/auto.txt")"
[ "$(wc -l <"$dossier/auto.txt")" -eq 8 ] || echec "--auto report: $(cat "$dossier/auto.txt")"
grep -q '^vitesse 50$' "$dossier/auto.txt" || echec "--auto report has no Retune Speed"
[ -z "$(ls -A)" ] || echec "--auto alone left: $(ls -A)"

# With an output it renders too, after the same report.
"$rendu" --auto "$voix" auto.wav --vitesse 0 >"$dossier/auto-rendu.txt" 2>"$erreur" || echec "--auto with an output exits $?: $(cat "$erreur")"
cmp -s "$dossier/auto.txt" "$dossier/auto-rendu.txt" || echec "--auto with an output reports: $(cat "$dossier/auto-rendu.txt")"
[ "$(ls -A)" = "auto.wav" ] || echec "files after --auto with an output: $(ls -A)"
rm auto.wav
refuse "--all goes with --auto" 2 "$voix" sortie.wav --all

# One second of digital silence (16-bit mono WAV): Auto's own reason, one line, status 1, no file.
# Each argument as a little-endian 32-bit word.
octets() {
    for n in "$@"; do
        printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))"
    done
}
{
    printf 'RIFF'; octets 96036; printf 'WAVEfmt '; octets 16 65537 48000 96000 1048578
    printf 'data'; octets 96000; head -c 96000 /dev/zero
} >"$dossier/silence.wav"
refuse "heard nothing" 1 --auto "$dossier/silence.wav" sortie.wav
[ "$(cat "$erreur")" = "corla-render: --auto heard nothing: no 20 ms span of the input peaks at -60 dBFS or more" ] ||
    echec "silence: $(cat "$erreur")"

# An output that is the input, here through a link, is a mistake on the command line: status 2, and the
# input as it was.
cp "$voix" "$dossier/entree.wav"
ln -s "$dossier/entree.wav" "$dossier/lien.wav"
refuse "is the input file: refusing to write over it" 2 "$dossier/entree.wav" sortie.wav --courbe-csv "$dossier/lien.wav"
cmp -s "$voix" "$dossier/entree.wav" || echec "the input was changed"

# A header that promises audio the file does not hold: a warning and status 0 when some is there, status 1
# when none is. 32-bit integers, which WAV output cannot hold, come with a note.
{
    printf 'RIFF'; octets 96036; printf 'WAVEfmt '; octets 16 65537 48000 96000 1048578
    printf 'data'; octets 192000; head -c 96000 /dev/zero
} >"$dossier/coupe.wav"
head -c 44 "$dossier/coupe.wav" >"$dossier/entete.wav"
{
    printf 'RIFF'; octets 19236; printf 'WAVEfmt '; octets 16 65537 48000 192000 2097156
    printf 'data'; octets 19200; head -c 19200 /dev/zero
} >"$dossier/entier32.wav"
# Status 0, the output, and one line on stderr starting with $1.
previent() {
    attendu=$1
    shift
    "$rendu" "$@" 2>"$erreur" >/dev/null || echec "$* exits $?: $(cat "$erreur")"
    [ "$(wc -l <"$erreur")" -eq 1 ] && grep -q "^corla-render: $attendu" "$erreur" || echec "$*: $(cat "$erreur")"
    [ "$(ls -A)" = "sortie.wav" ] || echec "$* left: $(ls -A)"
    rm sortie.wav
}
previent "warning: .*coupe.wav is cut short: it holds 1.00 s of audio where its header promises 2.00 s" \
    "$dossier/coupe.wav" sortie.wav
refuse "the file is cut short before its first sample" 1 "$dossier/entete.wav" sortie.wav
previent "note: sortie.wav is written with 32-bit float samples" "$dossier/entier32.wav" sortie.wav
echo "ok"

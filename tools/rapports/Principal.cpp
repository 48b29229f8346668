// corla-rapports: the measurement tables of the engine on the test voice.

#include "Rapports.h"

#include <cstdio>
#include <cstring>

namespace
{

// A report as the command line knows it: the name to type, the function that prints its tables,
// and its line in the help.
struct Rapport
{
    const char* nom;
    void (*imprimer)();
    const char* description;
};

// The order here is that of the help; reports run in the order of the arguments. Names must
// differ, since main runs every row that matches an argument.
const Rapport RAPPORTS[] = {
    {"attaques", corla::rapports::rapportAttaques,
     "notes sung off pitch after silence, a consonant or a breath, and legato: the settle time of the "
     "correction at Retune Speed 0, beside fat1"},
    {"dc", corla::rapports::rapportDc,
     "the demo phrase with a DC offset or a rumble: Transpose +3 as on the clean phrase, the offset kept in "
     "the output, Auto's key"},
    {"justesse", corla::rapports::rapportJustesse,
     "melodies in known keys and the demo phrase corrected with Key and Scale set: frames heard on the "
     "right scale note or a wrong one, beside fat1"},
    {"octaves", corla::rapports::rapportOctaves,
     "held notes, MIDI 40 to 84, two singers, five vowels: voiced frames an octave or more than 50 cents "
     "off, for the detector, the engine's input pitch and the corrected output"},
    {"tonalite", corla::rapports::rapportTonalite,
     "the key found in melodies in 36 known keys, by performance (in tune, scattered, wide vibrato, sharp, "
     "flat)"},
    {"vibrato", corla::rapports::rapportVibrato,
     "frames whose target is not the sung note under a wide vibrato, and the target's settle time after a "
     "step"},
};

// The caller picks the stream: standard output when help was asked for, standard error when the
// arguments are missing.
void aide (std::FILE* sortie)
{
    std::fprintf (sortie, "usage: corla-rapports <report>...\nreports (under a minute each):\n");
    for (const Rapport& r : RAPPORTS)
        std::fprintf (sortie, "  %-9s %s\n", r.nom, r.description);
}

} // namespace

// Returns 0 once the reports or the help are printed, 2 when no report is named or a name is
// unknown.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        aide (stderr);
        return 2;
    }
    // Recognised as the first argument only; further on, --help is looked up as a report name and
    // refused.
    if (std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0)
    {
        aide (stdout);
        return 0;
    }
    // Every name is checked before any report runs, so a typing mistake in the last one does not
    // surface after minutes of measuring.
    for (int i = 1; i < argc; ++i)
    {
        const Rapport* choisi = nullptr;
        for (const Rapport& r : RAPPORTS)
            if (std::strcmp (argv[i], r.nom) == 0)
                choisi = &r;
        if (choisi == nullptr)
        {
            std::fprintf (stderr, "corla-rapports: unknown report '%s' (try --help)\n", argv[i]);
            return 2;
        }
    }
    for (int i = 1; i < argc; ++i)
        for (const Rapport& r : RAPPORTS)
            if (std::strcmp (argv[i], r.nom) == 0)
            {
                r.imprimer();
                // Pushes each finished table out before the next long report starts, even when the
                // output goes to a file or a pipe.
                std::fflush (stdout);
            }
    return 0;
}

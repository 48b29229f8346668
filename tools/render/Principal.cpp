// corla-render: corrects an audio file offline with the plug-in's own processor.

#include "Rendu.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{

// Drawn on stderr for someone watching a long render; pipes and logs get nothing.
class BarreProgression
{
public:
    void afficher (double faitS, double totalS)
    {
        if (!active || totalS < dureeMinimaleS)
            return;
        const int pourcent = static_cast<int> (100.0 * faitS / totalS);
        if (pourcent == dernier)
            return;
        dernier = pourcent;
        const int plein = pourcent * largeur / 100;
        std::fprintf (stderr, "\r[%.*s%*s] %3d%%", plein, "########################################",
                      largeur - plein, "", pourcent);
        std::fflush (stderr);
    }

    // Leaves the line for whatever is printed next.
    void terminer()
    {
        if (dernier >= 0)
            std::fputc ('\n', stderr);
        dernier = -1;
    }

private:
    static constexpr int largeur = 40;
    static constexpr double dureeMinimaleS = 60.0;
    const bool active = isatty (STDERR_FILENO) != 0;
    int dernier = -1;
};

// Ctrl-C or a kill ends the render at the next block, through the normal failure path, so the temporary
// files are removed as after any other failure.
volatile std::sig_atomic_t interrompu = 0;

void intercepterArret()
{
    struct sigaction action = {};
    action.sa_handler = [] (int) { interrompu = 1; };
    sigemptyset (&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction (signal, &action, nullptr);
}

void dire (const juce::String& ligne)
{
    std::fprintf (stderr, "corla-render: %s\n", ligne.toRawUTF8());
}

int echouer (const juce::Result& resultat, int code)
{
    dire (resultat.getErrorMessage());
    return code;
}

} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI initialiseur;
    corla::Processeur processeur;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    corla::rendu::Commande commande;
    if (const auto lu = corla::rendu::analyserArguments (arguments, processeur, commande); lu.failed())
        return echouer (lu, 2);
    if (commande.aide)
    {
        std::fputs (corla::rendu::texteAide (processeur).toRawUTF8(), stdout);
        return 0;
    }

    intercepterArret();
    BarreProgression barre;
    const auto rendu = corla::rendu::rendre (
        processeur, commande,
        [&barre] (double fait, double total)
        {
            barre.afficher (fait, total);
            return interrompu == 0;
        },
        [&processeur] (const corla::rendu::Analyse& analyse)
        {
            std::fputs (corla::rendu::texteAnalyse (analyse, processeur.getParametres()).toRawUTF8(), stdout);
            std::fflush (stdout);
        },
        dire);
    barre.terminer();
    return rendu.failed() ? echouer (rendu, 1) : 0;
}

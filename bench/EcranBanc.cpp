#include "Ecran.h"
#include "Fenetre.h"
#include "Processeur.h"
#include "Typographie.h"
#include "VoixConnue.h"

#include <benchmark/benchmark.h>

namespace
{

// One whole paint of the pitch display into an image, at the scale range(0) (1 or 2), over a full
// history of the known phrase: the work of one of the editor's 30 frames a second. The time column
// reads milliseconds per frame.
void peindreEcran (benchmark::State& etat)
{
    const auto echelle = static_cast<int> (etat.range (0));
    corla::editeur::theme::installerPolices();
    corla::Processeur processeur;
    corla::apercu::chanterConnu (processeur.getHistorique(), corla::Historique::taille);
    corla::editeur::Fenetre::Ecran ecran (processeur);
    ecran.setSize (1008, 226);
    for (int tick = 0; tick < 60; ++tick)
        ecran.actualiser();

    juce::Image image (juce::Image::ARGB, 1008 * echelle, 226 * echelle, true);
    for (auto _ : etat)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (echelle)));
        ecran.paintEntireComponent (g, false);
    }
}

// The whole window in the same state, background, panels, controls and display, as a host's first paint
// or a move to another screen asks for it.
void peindreFenetre (benchmark::State& etat)
{
    const auto echelle = static_cast<int> (etat.range (0));
    corla::Processeur processeur;
    corla::apercu::chanterConnu (processeur.getHistorique(), corla::Historique::taille);
    corla::editeur::Fenetre fenetre (processeur);
    for (int tick = 0; tick < 60; ++tick)
        fenetre.rafraichir();

    juce::Image image (juce::Image::ARGB, corla::editeur::Fenetre::largeur * echelle,
                       corla::editeur::Fenetre::hauteur * echelle, true);
    for (auto _ : etat)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (echelle)));
        fenetre.paintEntireComponent (g, false);
    }
}

} // namespace

BENCHMARK (peindreEcran)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (peindreFenetre)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

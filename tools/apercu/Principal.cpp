// corla-apercu: the Corla window rendered without a display, to PNG files at 1× and 2×, from a fixed
// processor state (prepared at 48 kHz, A Minor, a few knobs off their defaults) and a known pitch
// history, so that the pictures change only when the window's drawing does. The third picture, when
// asked for, shows the notes taken from MIDI (D, F# and A held) and A tuned to 432 Hz.
//
//   corla-apercu fenetre.png fenetre@2x.png [fenetre-midi.png]

#include "Fenetre.h"
#include "Parametres.h"
#include "Processeur.h"
#include "VoixConnue.h"

#include <iostream>

namespace
{

void regler (juce::AudioProcessorValueTreeState& arbre, const char* id, float brut)
{
    corla::reglerBrut (*arbre.getParameter (id), brut);
}

bool ecrire (const juce::Image& image, const char* chemin)
{
    const auto fichier = juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
    fichier.deleteFile();
    juce::FileOutputStream flux (fichier);
    return flux.openedOk() && juce::PNGImageFormat().writeImageToStream (image, flux);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::cerr << "usage: corla-apercu <1x.png> <2x.png> [midi.png]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    corla::Processeur processeur;
    processeur.prepareToPlay (48000.0, 512);
    auto& arbre = processeur.getParametres();
    regler (arbre, "tonique", 9);
    regler (arbre, "gamme", 2);
    processeur.appliquerGamme();
    regler (arbre, "vitesse", 35);
    regler (arbre, "humanize", 20);
    regler (arbre, "vibrato", -30);
    regler (arbre, "sortie", 1.5f);
    regler (arbre, "formant", 0.8f);

    // Two phrases: the display's four seconds hold exactly the second one.
    corla::apercu::chanterConnu (processeur.getHistorique(), 800);

    corla::editeur::Fenetre fenetre (processeur);
    // Enough ticks for the display's range to settle on the voice.
    for (int tick = 0; tick < 60; ++tick)
        fenetre.rafraichir();
    const auto bornes = fenetre.getLocalBounds();
    const auto simple = fenetre.createComponentSnapshot (bornes, true, 1.0f);
    const auto agrandie = fenetre.createComponentSnapshot (bornes, true, 2.0f);
    juce::Image midi;
    if (argc == 4)
    {
        regler (arbre, "sourceNotes", 1);
        regler (arbre, "reference", 432);
        juce::MidiBuffer touches;
        for (const int note : {62, 66, 69})
            touches.addEvent (juce::MidiMessage::noteOn (1, note, juce::uint8 (100)), 0);
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        processeur.processBlock (silence, touches);
        fenetre.rafraichir();
        midi = fenetre.createComponentSnapshot (bornes, true, 1.0f);
    }
    if (!ecrire (simple, argv[1]) || !ecrire (agrandie, argv[2]) || (argc == 4 && !ecrire (midi, argv[3])))
    {
        std::cerr << "corla-apercu: cannot write the pictures\n";
        return 1;
    }
    return 0;
}

/*
 * Draws one octave of keys from a cached copy of the processor's state and lets clicks flip the
 * note switches. actualiser fills that copy and paint draws from it; a click changes the
 * parameter, then calls actualiser to read the result back instead of editing the copy. touche
 * supplies the geometry for both painting and hit testing, so the two agree at any size.
 */
#include "Clavier.h"

#include "Gammes.h"
#include "Palette.h"
#include "Parametres.h"
#include "Typographie.h"

#include <cmath>

namespace corla::editeur
{

using theme::police;
using theme::UNIQUE;

namespace
{
// Rank of each white key, −1 for the black ones.
constexpr int rangBlanche[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
constexpr int noires[5] = {1, 3, 6, 8, 10};
constexpr int blanches[7] = {0, 2, 4, 5, 7, 9, 11};

bool estNoire (int i)
{
    return rangBlanche[i] < 0;
}
} // namespace

Fenetre::Clavier::Clavier (corla::Processeur& processeurSuivi) : processeur (processeurSuivi)
{
    // Set before actualiser, which touches the cursor only when the source differs from midi,
    // initially false; the other order would put the hand back over a MIDI keyboard.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A reopened window shows the notes at once, not after its first refresh.
    actualiser();
}

Fenetre::Clavier::~Clavier() = default;

juce::Rectangle<float> Fenetre::Clavier::touche (int i) const
{
    const float h = static_cast<float> (getHeight());
    const float k = static_cast<float> (getWidth()) / 7;
    // With a width of 700, k is 100 and key 4, of rank 2, spans 201 to 299, which leaves a 2-pixel
    // gap between neighbours.
    if (!estNoire (i))
        return {static_cast<float> (rangBlanche[i]) * k + 1, 0, k - 2, h};
    // Centred on the boundary after white key i - 1: at the same width, key 1 spans 69 to 131
    // around 100. Each black key has a white one just before it, so the rank read here is never
    // -1.
    return {static_cast<float> (rangBlanche[i - 1] + 1) * k - 0.31f * k, 0, 0.62f * k, 0.6f * h};
}

int Fenetre::Clavier::zoneSous (juce::Point<float> p) const
{
    if (midi || p.y < 0)
        return -1;
    // Black keys overlap the white ones, so they must be tried first: at width 700, a point at x =
    // 80 near the top lies in both key 0 and key 1.
    for (const int i : noires)
        if (touche (i).contains (p))
            return i;
    for (const int i : blanches)
        if (touche (i).contains (p))
            return i;
    return -1;
}

void Fenetre::Clavier::actualiser()
{
    const auto& historique = processeur.getHistorique();
    // The acquire load keeps the relaxed read of the slot below from moving ahead of it. The
    // newest point is at c - 1, and 0 means nothing has been written yet.
    const int c = historique.position.load (std::memory_order_acquire);
    int note = -1;
    if (c >= 1)
    {
        // The mask wraps the index round the ring, which requires taille to be a power of two.
        const float cible =
            historique.noteCible[static_cast<size_t> ((c - 1) & (Historique::taille - 1))].load (
                std::memory_order_relaxed);
        // A target of 0 or less leaves note at -1, so no ring is drawn; 69.2 rounds to 69 and
        // gives pitch class 9.
        if (cible > 0)
            note = static_cast<int> (std::lround (cible) % 12);
    }

    const auto montrees = notesMontrees (processeur);
    if (montrees.masque == masque && montrees.tonique == tonique && montrees.midi == midi &&
        note == noteCourante)
        return;
    if (montrees.midi != midi)
    {
        midi = montrees.midi;
        setMouseCursor (midi ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
        // Otherwise the key under the pointer at the moment of the switch would stay highlighted.
        zoneSurvolee = -1;
    }
    masque = montrees.masque;
    tonique = montrees.tonique;
    noteCourante = note;
    repaint();
}

void Fenetre::Clavier::mouseDown (const juce::MouseEvent& e)
{
    const int i = zoneSous (e.position);
    if (i < 0)
        return;
    // Relies on a parameter being registered under idNote (i) for each of the twelve keys.
    auto& interrupteur = *processeur.getParametres().getParameter (corla::idNote (i));
    corla::reglerNormalise (interrupteur, interrupteur.getValue() > 0.5f ? 0.0f : 1.0f);
    actualiser();
}

void Fenetre::Clavier::paint (juce::Graphics& g)
{
    const auto& p = UNIQUE;
    const auto peindre = [&] (int i)
    {
        const bool noire = estNoire (i);
        // Bit i stands for pitch class i: a mask of 5 lights keys 0 and 2.
        const bool allumee = (masque >> i) & 1;
        const auto r = touche (i);
        const float coin = noire ? 3.0f : 4.0f;

        if (allumee)
            g.setGradientFill (
                juce::ColourGradient::vertical (noire ? p.degradeMoyen : p.degradeClair, r.getY(),
                                                noire ? p.degradeFonce : p.degradeMoyen, r.getBottom()));
        else
            g.setColour (noire ? p.toucheNoire : p.toucheBlanche);
        g.fillRoundedRectangle (r, coin);
        if (i == zoneSurvolee)
        {
            g.setColour (p.toucheSurvolee);
            g.fillRoundedRectangle (r, coin);
        }
        g.setColour (noire ? p.contourNoire : p.contourBlanche);
        g.drawRoundedRectangle (r, coin, 1);

        if (i == noteCourante)
        {
            g.setColour (p.toucheVisee);
            // Inset by 1.5, the 2-pixel ring covers 0.5 to 2.5 pixels inside the edge, so it stays
            // within its own key.
            g.drawRoundedRectangle (r.reduced (1.5f), coin - 0.5f, 2);
        }

        g.setColour (allumee ? identite::texteSurAccent : noire ? p.nomToucheNoire : p.texteSecondaire);
        g.setFont (police (noire ? 9.0f : 11.0f, true));
        g.drawText (
            corla::moteur::NOMS_NOTES[i],
            juce::Rectangle<float> (r.getX(), r.getBottom() - (noire ? 15.0f : 18.0f), r.getWidth(), 13),
            juce::Justification::centred, false);

        // The dot sits just above the name: on a black key it spans 24 to 18 pixels from the
        // bottom, and the name's box starts at 15.
        if (i == tonique)
        {
            g.setColour (allumee ? identite::texteSurAccent : p.accent);
            g.fillEllipse (juce::Rectangle<float> (6, 6).withCentre (
                {r.getCentreX(), r.getBottom() - (noire ? 21.0f : 26.0f)}));
        }
    };
    // White keys go first so that the black ones cover them where they overlap, matching the
    // priority in zoneSous.
    for (const int i : blanches)
        peindre (i);
    for (const int i : noires)
        peindre (i);
}

} // namespace corla::editeur

/*
 * Drives a button from the state of the processor's Auto workflow. majEtat takes a snapshot of
 * state, text and progress, and paint draws from that snapshot alone, so nothing is shown until
 * majEtat has run once and the label, light and bar always agree. A click goes to the workflow
 * first, then the snapshot is refreshed, then the owner's callback runs. The pulse is computed
 * from the clock at paint time, so it advances only as often as majEtat is called.
 */
#include "BoutonAuto.h"

#include "Palette.h"
#include "Typographie.h"

#include <cmath>

namespace corla::editeur
{

namespace
{
using theme::UNIQUE;
namespace ea = corla::autoreglage;

// Share of the listening buffer: a smaller change of the progress moves its bar by under a pixel.
constexpr float pasProgression = 0.004f;
// Radians per second of the light's pulse while listening or computing: a period of about a second.
constexpr float pulsation = 6.0f;

// Picks the label from the state; b is the filled share of the buffer and n the count written.
// States not tested here, failure included, fall through to the plain label.
juce::String texteAuto (int etat, float b, int n, bool sansTransport)
{
    if (etat == ea::applique)
        return juce::String::fromUTF8 ("ANNULER L'AUTO");
    if (etat == ea::calcul)
        return juce::String::fromUTF8 ("CALCUL…");
    if (etat == ea::ecoute)
    {
        // Rounded up, so the countdown shows 1 until the buffer is full: at b = 0.25, three
        // quarters of secondesEcoute remain.
        const int s =
            static_cast<int> (std::ceil ((1.0f - b) * static_cast<float> (ea::Auto::secondesEcoute)));
        // A full buffer gives 0 while the state still says listening; showing the computing text
        // avoids a "0 s".
        if (s < 1)
            return juce::String::fromUTF8 ("CALCUL…");
        if (n > 0)
            return juce::String::fromUTF8 ("ÉCOUTE… ") + juce::String (s) + " s";
        return juce::String::fromUTF8 (sansTransport ? "CHANTE OU JOUE…" : "LANCE LA LECTURE…");
    }
    return "AUTO";
}
} // namespace

// Only a reference is kept, so the processor must outlive the button.
Fenetre::BoutonAuto::BoutonAuto (corla::Processeur& processeurSuivi) : processeur (processeurSuivi) {}

Fenetre::BoutonAuto::~BoutonAuto() = default;

void Fenetre::BoutonAuto::majEtat()
{
    const auto& workflow = processeur.getAutoReglage();
    const int e = workflow.etatActuel();
    const int n = workflow.nbEcrits();
    // The capacity is read under the workflow's lock: prepareToPlay may resize the buffer meanwhile.
    const int cap = workflow.capacite();
    // A buffer without capacity counts as empty, which avoids dividing by zero.
    const float b = cap < 1 ? 0.0f : static_cast<float> (n) / static_cast<float> (cap);

    const auto nouveau = texteAuto (e, b, n, workflow.sansTransport);
    const bool anime = e == ea::ecoute || e == ea::calcul;
    const bool inchange = nouveau == texte && e == etatVu && std::abs (b - progressionVue) <= pasProgression;
    texte = nouveau;
    etatVu = e;
    progressionVue = b;
    if (!inchange || anime)
        repaint();
}

void Fenetre::BoutonAuto::mouseUp (const juce::MouseEvent& e)
{
    // Releasing the mouse outside the button cancels the click.
    if (!getLocalBounds().contains (e.getPosition()))
        return;
    processeur.getAutoReglage().cliquer (processeur.getParametres());
    // Refreshed before surClic, so the callback already sees the new text.
    majEtat();
    if (surClic)
        surClic();
}

void Fenetre::BoutonAuto::paint (juce::Graphics& g)
{
    const auto& p = UNIQUE;
    const int e = etatVu;
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const bool anime = e == ea::ecoute || e == ea::calcul;
    // q swings between 0 and 1 while active and stays 0 otherwise.
    const float q =
        anime
            ? 0.5f + 0.5f * std::sin (pulsation *
                                      static_cast<float> (juce::Time::getMillisecondCounterHiRes() / 1000.0))
            : 0.0f;
    // The half-pixel inset keeps the one-pixel outline sharp and inside the bounds.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (0.0f, w - 1), std::max (0.0f, h - 1));

    if (e == ea::applique)
    {
        g.setGradientFill (
            juce::ColourGradient (p.degradeClair, 0.5f, 0.5f, p.degradeFonce, w - 0.5f, h - 0.5f, false));
        g.fillRoundedRectangle (r, 7);
        if (survol)
        {
            g.setColour (juce::Colours::white.withAlpha (juce::uint8 (0x26)));
            g.fillRoundedRectangle (r, 7);
        }
    }
    else
    {
        g.setColour (survol ? p.contour : p.fondControle);
        g.fillRoundedRectangle (r, 7);
        // The outline's opacity pulses from 0.55 to 0.95, so alpha runs from 140 to 242.
        const float alpha = anime ? 0.55f + 0.4f * q : 0.7f;
        g.setColour (e == ea::echec
                         ? p.alerte.withAlpha (juce::uint8 (0xcc))
                         : p.accent.withAlpha (static_cast<juce::uint8> (std::nearbyint (255 * alpha))));
        g.drawRoundedRectangle (r, 7, 1);
    }

    const juce::Point<float> voyant (18.5f, h / 2);
    if (anime)
    {
        g.setColour (p.accent.withAlpha (0.15f + 0.25f * q));
        g.fillEllipse (juce::Rectangle<float> (18, 18).withCentre (voyant));
    }
    g.setColour (e == ea::applique ? identite::texteSurAccent
                 : anime           ? p.accent.interpolatedWith (p.accentClair, q)
                                   : p.voyantEteint);
    g.fillEllipse (juce::Rectangle<float> (9, 9).withCentre (voyant));

    g.setColour (e == ea::applique ? identite::texteSurAccent : p.textePrincipal);
    g.setFont (theme::police (11.5f, true).withExtraKerningFactor (theme::crenageCapitales));
    g.drawFittedText (texte, juce::Rectangle<int> (34, 0, std::max (0, getWidth() - 43), getHeight() - 1),
                      juce::Justification::centred, 1, 0.8f);

    if (e == ea::ecoute)
    {
        const float longueur = w - 45;
        g.setColour (p.contour);
        g.fillRoundedRectangle (34.5f, h - 6.5f, longueur, 2, 1.2f);
        g.setColour (p.accent);
        // Clamped because the count and the capacity are read separately, so their ratio may pass
        // 1. At w = 200 the track is 155 px, and half progress fills 77.5.
        g.fillRoundedRectangle (34.5f, h - 6.5f, longueur * juce::jlimit (0.0f, 1.0f, progressionVue), 2,
                                1.2f);
    }
}

} // namespace corla::editeur

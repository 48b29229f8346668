/*
 * Paints everything in the window that is not a child component: background, logo, labels, panels,
 * grooves and the status line. paint works from back to front and takes its positions from the
 * zones and from the children's bounds, so the layout has to be done before it runs. peindreEtat
 * comes last and chooses between the standing sentence, an Auto message and a notice. Nothing here
 * changes the window's state.
 */
#include "Fenetre.h"

#include "Bouton.h"
#include "Clavier.h"
#include "Logo.h"
#include "Palette.h"
#include "Pilule.h"
#include "Ports.h"
#include "Source.h"
#include "Typographie.h"

namespace corla::editeur
{

namespace
{
using theme::police;
using theme::UNIQUE;

juce::Font capitales (float hauteur)
{
    return police (hauteur, true).withExtraKerningFactor (theme::crenageCapitales);
}

// Rounded to the nearest pixel, so it can fall just short of the real width; callers add a few
// pixels of margin.
int largeurTexte (const juce::Font& font, const juce::String& texte)
{
    return juce::roundToInt (font.getStringWidthFloat (texte));
}
} // namespace

juce::String Fenetre::texteLatence() const
{
    // The processor's reported latency, not the engine's delay: that one is written by prepareToPlay on
    // another thread. Until the host prepares the plug-in there is no latency yet: show the one it will have.
    const double frequence = processeur.getSampleRate();
    const int latence = processeur.getLatencySamples();
    // 512 samples at 44100 Hz give 11.6 ms, shown as "11,6". A zero rate would divide by zero, and
    // with either value at 0 the text is "10,0".
    const double ms = frequence > 0 && latence > 0 ? latence * 1000.0 / frequence : 10.0;
    return juce::String (ms, 1).replaceCharacter ('.', ',');
}

// Fills the panel, adds the optional glow, then strokes the border and the top highlight over
// both. The glow is placed from the first entry of boutons, so that list must not be empty when
// lueur is true.
void Fenetre::peindrePanneau (juce::Graphics& g, juce::Rectangle<int> zone, bool lueur) const
{
    const auto p = zone.toFloat();
    g.setGradientFill (
        juce::ColourGradient::vertical (UNIQUE.panneauHaut, p.getY(), UNIQUE.panneauBas, p.getBottom()));
    g.fillRoundedRectangle (p, 10);

    if (lueur)
    {
        // The clip keeps the glow inside the panel and is undone at the end of this block, before
        // the border is drawn.
        const juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (zone);
        const auto v = boutons.front()->getBounds().toFloat();
        const juce::Point<float> centre (v.getX() + v.getWidth() / 2, v.getY() + 96);
        // Radial gradient whose second point lies 130 px from the centre, the radius of the 260 px
        // circle filled below: the glow reaches zero alpha right at its edge.
        g.setGradientFill (juce::ColourGradient (UNIQUE.accent.withAlpha (juce::uint8 (0x12)), centre,
                                                 UNIQUE.accent.withAlpha (juce::uint8 (0)),
                                                 centre.translated (130, 0), true));
        g.fillEllipse (juce::Rectangle<float> (260, 260).withCentre (centre));
    }

    g.setColour (UNIQUE.bordure);
    // The half-pixel inset puts the 1 px stroke on whole pixels, which keeps the line sharp.
    g.drawRoundedRectangle (p.getX() + 0.5f, p.getY() + 0.5f, std::max (0.0f, p.getWidth() - 1),
                            std::max (0.0f, p.getHeight() - 1), 10, 1);
    // The highlight stops 10 px short of both sides, the corner radius, so it stays on the
    // straight part of the edge. Up to a width of 20 nothing is left to draw.
    if (zone.getWidth() > 20)
    {
        g.setColour (UNIQUE.reflet);
        g.fillRect (zone.getX() + 10, zone.getY() + 1, zone.getWidth() - 20, 1);
    }
}

void Fenetre::paint (juce::Graphics& g)
{
    // Beyond the window's own size (a host that forced a larger one), a plain dark surround.
    if (getWidth() > largeur || getHeight() > hauteur)
        g.fillAll (UNIQUE.horsCadre);
    // Drawn at the window's own size rather than the current one, which is why a larger window
    // needs the fill above.
    fond->dessiner (g, largeur, hauteur);

    const auto& e = zoneEntete;
    dessinerLogo (g, {static_cast<float> (e.getX()), e.getY() + e.getHeight() / 2.0f}, 15, UNIQUE.logoTexte,
                  1, UNIQUE.logoDebut, UNIQUE.logoFin);
    g.setColour (UNIQUE.texteDiscret);
    g.setFont (police (12));
    const auto s = source->getBounds();
    g.drawText (juce::String::fromUTF8 ("la correction de justesse : du naturel transparent à l'effet robot"),
                juce::Rectangle<int> (e.getX() + 113, e.getY(), std::max (0, s.getX() - 80 - e.getX() - 113),
                                      e.getHeight()),
                juce::Justification::centredLeft, false);
    g.setColour (UNIQUE.textePrincipal);
    g.setFont (capitales (11.5f));
    g.drawText ("SOURCE", juce::Rectangle<int> (s.getX() - 72, s.getY(), 64, s.getHeight()),
                juce::Justification::centredRight, true);

    peindrePanneau (g, zoneNotes, false);
    g.setColour (UNIQUE.textePrincipal);
    g.setFont (capitales (11.5f));
    const bool midi = clavier->estMidi();
    g.drawText (midi ? "MIDI" : "NOTES",
                juce::Rectangle<int> (clavier->getX() - 52, zoneNotes.getY() + 12, 46, 16),
                juce::Justification::centredRight, true);
    const auto toutes = piluleToutes->getBounds();
    g.setColour (UNIQUE.texteDiscret);
    g.setFont (police (10.5f));
    g.drawFittedText (
        juce::String::fromUTF8 (midi ? "allumée = tenue sur l'entrée MIDI\nKEY et SCALE servent en SCALE"
                                     : "allumée = permise\nun clic : allumer / éteindre"),
        juce::Rectangle<int> (toutes.getX() - 4, toutes.getBottom() + 6, 208, 30),
        juce::Justification::centred, 2, 0.9f);

    peindrePanneau (g, zoneReglages, true);
    const auto& r = zoneReglages;
    const int x = r.getX() + 276;
    // A dark line beside a light one reads as an engraved groove. The test skips it when the panel
    // is 40 px high or less, where the height would be zero or negative.
    if (r.getBottom() - 20 > r.getY() + 20)
    {
        g.setColour (UNIQUE.rainureSombre);
        g.fillRect (x, r.getY() + 20, 1, r.getHeight() - 40);
        g.setColour (UNIQUE.rainureClaire);
        g.fillRect (x + 1, r.getY() + 20, 1, r.getHeight() - 40);
    }
    const int y = r.getY() + 136;
    // The same guard across: the groove starts at 300 and ends 24 px before the right edge, so the
    // panel must be wider than 324.
    if (r.getRight() - 24 > r.getX() + 300)
    {
        g.setColour (UNIQUE.rainureMoyenne);
        g.fillRect (r.getX() + 300, y, r.getWidth() - 324, 1);
        g.setColour (UNIQUE.rainureClaire);
        g.fillRect (r.getX() + 300, y + 1, r.getWidth() - 324, 1);
    }

    peindreEtat (g);
}

// Without a message, one sentence fills the whole line. Otherwise the latency is placed first, at
// the right, and the message gets the width that remains.
void Fenetre::peindreEtat (juce::Graphics& g) const
{
    const auto& z = zoneEtat;
    const auto latence = texteLatence();
    // A mistyped test port leaves the plug-in without a link for the whole process: it says so.
    const juce::String suffixe = corla::reseau::premierPort() == corla::reseau::aucunPort
                                     ? juce::String::fromUTF8 (" · port d'essai invalide : aucun lien")
                                 : processeur.getMembre().connecte.load()
                                     ? juce::String::fromUTF8 (" · relié à Orbimix")
                                     : juce::String();
    // On a band of its own: towards the right the background turns bright orange, where light text
    // would not read.
    g.setColour (UNIQUE.fondControle);
    g.fillRoundedRectangle (z.toFloat().expanded (6, 2), 6);

    const auto corps = police (11);
    g.setColour (UNIQUE.texteDiscret);
    g.setFont (corps);

    // A notice shows as a failure of Auto does, where Auto's message goes, and gives way to it.
    const bool messageDAuto = messageAuto.isNotEmpty();
    if (!messageDAuto && avis.isEmpty())
    {
        g.drawFittedText (
            juce::String::fromUTF8 ("Les consonnes et les souffles ne sont jamais corrigés · latence ") +
                latence + juce::String::fromUTF8 (" ms (compensée par le logiciel)") + suffixe,
            z, juce::Justification::centredLeft, 1, 0.85f);
        return;
    }

    const auto droite = "latence " + latence + " ms" + suffixe;
    // The 4 px margin absorbs the rounding of largeurTexte; this text is drawn without an
    // ellipsis, so a short box would cut it.
    const int wr = std::min (z.getWidth(), largeurTexte (corps, droite) + 4);
    g.drawText (droite, juce::Rectangle<int> (z.getRight() - wr, z.getY(), wr, z.getHeight()),
                juce::Justification::centredRight, false);
    int reste = z.getWidth() - wr;
    // Leaves a gap of up to 16 px without letting reste go negative. With 400 px and wr = 154, 246
    // remain and then 230; with wr = 400, reste stays 0.
    reste -= std::min (16, reste);

    // A notice counts as a failure here: it gets the alert colour and no AUTO label. An Auto
    // message does so only when Auto's state is echec.
    const bool echec = !messageDAuto || processeur.getAutoReglage().etatActuel() == corla::autoreglage::echec;
    int debut = z.getX();
    if (!echec)
    {
        const auto etiquette = capitales (10.5f);
        // The two trailing spaces are measured with the word and form the gap before the message.
        // The min stops the label from taking more than is left.
        const int wp = std::min (reste, largeurTexte (etiquette, "AUTO  ") + 2);
        g.setColour (UNIQUE.etiquetteAuto);
        g.setFont (etiquette);
        g.drawText ("AUTO  ", juce::Rectangle<int> (z.getX(), z.getY(), wp, z.getHeight()),
                    juce::Justification::centredLeft, false);
        reste -= wp;
        debut += wp;
    }
    g.setColour (echec ? UNIQUE.alerte : UNIQUE.textePrincipal);
    g.setFont (police (11.5f, !echec));
    g.drawFittedText (messageDAuto ? messageAuto : avis,
                      juce::Rectangle<int> (debut, z.getY(), reste, z.getHeight()),
                      juce::Justification::centredLeft, 1, 0.8f);
}

} // namespace corla::editeur

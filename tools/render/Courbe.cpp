/*
 * Writes a pitch track as CSV or draws it as a picture of MIDI pitch against time. dessinerCourbe
 * fills one Repere with the plot area, the duration and the pitch range, and the grid and the
 * curves are all placed through it, which keeps them aligned. The layers are then painted from
 * back to front: note rows, time grid, target, input, output, frame and legend. A pitch of zero or
 * less means none: it leaves a gap in the drawing, while the CSV writes the number as it is.
 */
#include "Courbe.h"

#include "Gammes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corla::rendu
{

namespace
{

const juce::Colour FOND{0xff17131c};
const juce::Colour ZONE{0xff221b29};
const juce::Colour TOUCHE_NOIRE{0xff1c1622};
// The alpha byte comes first: both grid colours are faint white, so the shaded rows show through,
// and the lines on C are the stronger.
const juce::Colour GRILLE{0x1effffff};
const juce::Colour GRILLE_DO{0x48ffffff};
const juce::Colour TEXTE{0xffd9d0c7};
const juce::Colour COULEUR_ENTREE{0xff7fb2e5};
const juce::Colour COULEUR_SORTIE{0xffff8a2a};
const juce::Colour COULEUR_CIBLE{0xff72d28b};

constexpr int LARGEUR = 1600;
constexpr int HAUTEUR = 600;

juce::String nomNote (int midi)
{
    // MIDI 69 gives index 69 % 12 = 9 and octave 69 / 12 - 1 = 4.
    return juce::String (corla::moteur::NOMS_NOTES[((midi % 12) + 12) % 12]) + juce::String (midi / 12 - 1);
}

// The smallest "round" step that puts at most `maximum` ticks on `etendue`.
double pasRond (double etendue, int maximum)
{
    // For 40 s and 16 ticks, a step of 2 would give 20, so 5 is chosen and gives 8. Past the end
    // of the list the step is an hour, however many ticks that makes.
    for (double pas :
         {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1200.0, 1800.0})
        if (etendue / pas <= maximum)
            return pas;
    return 3600.0;
}

// Where a time and a pitch are drawn: time across `zone`, pitch up from `bas` to `haut`.
struct Repere
{
    // In pixels of the image. `duree` must not be zero and `haut` must differ from `bas` before x
    // or y is called, as both divide by them.
    juce::Rectangle<float> zone;
    double duree = 0.0;
    double bas = 0.0;
    double haut = 0.0;

    float x (double t) const { return zone.getX() + static_cast<float> (t / duree) * zone.getWidth(); }
    float y (double m) const
    {
        // Pixels count downwards, so the height is taken off the bottom edge. With `bas` 58 and
        // `haut` 70, pitch 64 falls at half height.
        return zone.getBottom() - static_cast<float> ((m - bas) / (haut - bas)) * zone.getHeight();
    }
};

// Everything drawn, two semitones of air, at least an octave.
void cadrerHauteurs (const std::vector<PointCourbe>& courbe, Repere& repere)
{
    // The two limits start the wrong way round, so they are still crossed after the loop if no
    // point has a pitch.
    float plusBas = std::numeric_limits<float>::max();
    float plusHaut = std::numeric_limits<float>::lowest();
    for (const auto& p : courbe)
        for (float m : {p.entree, p.sortie, p.cible})
            if (m > 0.0f)
            {
                plusBas = std::min (plusBas, m);
                plusHaut = std::max (plusHaut, m);
            }
    // Without any pitch the picture centres on 60: 58 to 62 at first, then 54 to 66 once widened
    // to an octave.
    if (plusBas > plusHaut)
        plusBas = plusHaut = 60.0f;
    repere.bas = std::floor (plusBas) - 2.0;
    repere.haut = std::ceil (plusHaut) + 2.0;
    // Both limits stay whole numbers, which dessinerNotes relies on when it casts them to int. A
    // range of 58 to 63 lacks 7 semitones: 3 go below and 4 above, giving 55 to 67.
    if (repere.haut - repere.bas < 12.0)
    {
        repere.bas -= std::floor ((12.0 - (repere.haut - repere.bas)) / 2.0);
        repere.haut = repere.bas + 12.0;
    }
}

// Semitone rows shaded like a piano roll; a label every `pasEtiquette` semitones, always on C.
void dessinerNotes (juce::Graphics& g, const Repere& r)
{
    const double pixelsParDemiTon = r.zone.getHeight() / (r.haut - r.bas);
    // Each step tried divides 12, so the labels always include C. Over 48 semitones the 504-pixel
    // plot leaves 10.5 pixels per row, too few for a label on each, so the step becomes 2.
    int pasEtiquette = 12;
    for (int pas : {1, 2, 3, 4, 6})
        if (pas * pixelsParDemiTon >= 14.0)
        {
            pasEtiquette = pas;
            break;
        }
    g.setFont (juce::Font (13.0f));
    // The rows at both limits are skipped, so a band reaching half a semitone either side stays
    // inside the plot.
    for (int m = static_cast<int> (r.bas) + 1; m < static_cast<int> (r.haut); ++m)
    {
        // Bit n of the mask stands for n semitones above C: 61 % 12 = 1 finds a set bit, 60 finds
        // bit 0 clear.
        const bool noire = (0x54a >> (m % 12)) & 1; // C#, D#, F#, G#, A#
        if (noire)
        {
            g.setColour (TOUCHE_NOIRE);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (r.zone.getX(), r.y (m + 0.5),
                                                                    r.zone.getRight(), r.y (m - 0.5)));
        }
        g.setColour (m % 12 == 0 ? GRILLE_DO : GRILLE);
        g.drawHorizontalLine (juce::roundToInt (r.y (m)), r.zone.getX(), r.zone.getRight());
        if (m % pasEtiquette == 0)
        {
            g.setColour (TEXTE);
            g.drawText (nomNote (m),
                        juce::Rectangle<float> (4.0f, r.y (m) - 8.0f, r.zone.getX() - 10.0f, 16.0f),
                        juce::Justification::centredRight);
        }
    }
}

void dessinerTemps (juce::Graphics& g, const Repere& r)
{
    const double pasTemps = pasRond (r.duree, 16);
    // Adding 0.1 again and again is not exact; the small margin keeps a tick due right at the end
    // from being lost.
    for (double t = 0.0; t <= r.duree + 1e-9; t += pasTemps)
    {
        g.setColour (GRILLE);
        g.drawVerticalLine (juce::roundToInt (r.x (t)), r.zone.getY(), r.zone.getBottom());
        g.setColour (TEXTE);
        // Steps under a second are 0.1, 0.2 or 0.5, so one decimal tells their labels apart.
        const auto texte =
            (pasTemps < 1.0 ? juce::String (t, 1) : juce::String (juce::roundToInt (t))) + " s";
        g.drawText (texte, juce::Rectangle<float> (r.x (t) - 40.0f, r.zone.getBottom() + 6.0f, 80.0f, 16.0f),
                    juce::Justification::centred);
    }
}

// A point lasts until the next one; the last one as long as the one before it.
double finPoint (const std::vector<PointCourbe>& courbe, size_t i, double duree)
{
    if (i + 1 < courbe.size())
        return courbe[i + 1].temps;
    // A track of one point has no spacing to copy and takes 10 ms. The last point is cut at
    // `duree` so that it does not run past the plot.
    const double pas = i > 0 ? courbe[i].temps - courbe[i - 1].temps : 0.01;
    return std::min (duree, courbe[i].temps + pas);
}

// The target as steps: flat over each point, vertical where the note changes, broken where none.
void dessinerCible (juce::Graphics& g, const Repere& r, const std::vector<PointCourbe>& courbe)
{
    juce::Path cible;
    float precedente = 0.0f;
    for (size_t i = 0; i < courbe.size(); ++i)
    {
        const float note = courbe[i].cible;
        if (note > 0.0f)
        {
            // The previous step ended at this very time, so the line to the new pitch is vertical.
            // From 60 to 62, the path runs flat at 60, rises here, then runs flat at 62.
            if (precedente > 0.0f)
                cible.lineTo (r.x (courbe[i].temps), r.y (note));
            else
                cible.startNewSubPath (r.x (courbe[i].temps), r.y (note));
            cible.lineTo (r.x (finPoint (courbe, i, r.duree)), r.y (note));
        }
        // Also stores a missing note, which makes the next one start a new sub-path instead of
        // joining across the gap.
        precedente = note;
    }
    // Wide and translucent, so it still shows under an output that sits right on it.
    g.setColour (COULEUR_CIBLE.withAlpha (0.45f));
    g.strokePath (cible, juce::PathStrokeType (6.0f));
}

// A pitch through the middle of each point, broken where there is none.
void dessinerLigne (juce::Graphics& g, const Repere& r, const std::vector<PointCourbe>& courbe,
                    float PointCourbe::*champ, juce::Colour couleur, float epaisseur)
{
    juce::Path chemin;
    bool ouvert = false;
    for (size_t i = 0; i < courbe.size(); ++i)
    {
        // `champ` selects the member to draw, so the input and the output share this code.
        const float m = courbe[i].*champ;
        if (m <= 0.0f)
        {
            ouvert = false;
            continue;
        }
        const juce::Point<float> p (r.x (0.5 * (courbe[i].temps + finPoint (courbe, i, r.duree))), r.y (m));
        if (ouvert)
            chemin.lineTo (p);
        else
            chemin.startNewSubPath (p);
        ouvert = true;
    }
    g.setColour (couleur);
    g.strokePath (chemin, juce::PathStrokeType (epaisseur, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
}

void dessinerLegende (juce::Graphics& g, const juce::Rectangle<float>& zone, const juce::String& titre)
{
    g.setColour (TEXTE);
    g.setFont (juce::Font (16.0f));
    g.drawText (titre, juce::Rectangle<float> (zone.getX(), 14.0f, zone.getWidth() * 0.6f, 24.0f),
                juce::Justification::centredLeft);
    g.setFont (juce::Font (14.0f));
    // Three entries of 120 pixels end at the plot's right edge; a fourth would need this count
    // changed.
    float gauche = zone.getRight() - 3 * 120.0f;
    for (auto [texte, couleur] : {std::pair{"input", COULEUR_ENTREE}, std::pair{"output", COULEUR_SORTIE},
                                  std::pair{"target", COULEUR_CIBLE}})
    {
        g.setColour (couleur);
        g.fillRect (juce::Rectangle<float> (gauche, 24.0f, 22.0f, 4.0f));
        g.setColour (TEXTE);
        g.drawText (texte, juce::Rectangle<float> (gauche + 30.0f, 16.0f, 86.0f, 20.0f),
                    juce::Justification::centredLeft);
        gauche += 120.0f;
    }
}

} // namespace

void ecrireCsv (const std::vector<PointCourbe>& courbe, juce::OutputStream& flux)
{
    // The column order here must match the order of the fields written below. Three decimals give
    // the time to the millisecond.
    flux << "time_s,input_midi,output_midi,target_midi\n";
    for (const auto& p : courbe)
        flux << juce::String (p.temps, 3) << ',' << juce::String (p.entree, 3) << ','
             << juce::String (p.sortie, 3) << ',' << juce::String (p.cible, 3) << '\n';
}

juce::Image dessinerCourbe (const std::vector<PointCourbe>& courbe, double dureeS, const juce::String& titre)
{
    juce::Image image (juce::Image::RGB, LARGEUR, HAUTEUR, true);
    juce::Graphics g (image);
    g.fillAll (FOND);
    Repere repere;
    // Margins of 64 left, 52 top, 24 right and 44 bottom leave a plot of 1512 by 504 pixels; the
    // title, labels and legend are drawn in these margins.
    repere.zone = {64.0f, 52.0f, LARGEUR - 64.0f - 24.0f, HAUTEUR - 52.0f - 44.0f};
    // The floor keeps Repere::x from dividing by zero on an empty input.
    repere.duree = std::max (dureeS, 0.01);
    // Must come before any drawing, as it sets the pitch limits that Repere::y uses.
    cadrerHauteurs (courbe, repere);
    g.setColour (ZONE);
    g.fillRect (repere.zone);

    dessinerNotes (g, repere);
    dessinerTemps (g, repere);
    dessinerCible (g, repere, courbe);
    dessinerLigne (g, repere, courbe, &PointCourbe::entree, COULEUR_ENTREE, 1.6f);
    dessinerLigne (g, repere, courbe, &PointCourbe::sortie, COULEUR_SORTIE, 2.2f);
    // Drawn after the curves, so that they do not cover the frame.
    g.setColour (TEXTE.withAlpha (0.5f));
    g.drawRect (repere.zone, 1.0f);
    dessinerLegende (g, repere.zone, titre);
    return image;
}

} // namespace corla::rendu

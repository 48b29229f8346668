#include "Ecran.h"

#include "Gammes.h"
#include "Palette.h"
#include "Typographie.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace corla::editeur
{

using theme::chasse;
using theme::police;
using theme::UNIQUE;

namespace
{

// Semitones: closer than this to its aim, the range lands on it (a hundredth of a semitone is a fraction
// of a pixel at any height the plot takes).
constexpr float ecartRepos = 0.01f;
// The share of the way to its aim the range moves per refresh (about 33 ms): 95 % of it in half a second.
constexpr float pasLissage = 0.18f;
// Voiced values (both curves count): fewer say too little of the voice, a blip would move the range.
constexpr int minimumValeurs = 11;
// Semitones: the range shows at least an octave, at most two (note lines stay 7 px apart), with this
// margin above and below the voice.
constexpr float demiHauteurMin = 6.5f;
constexpr float demiHauteurMax = 12.0f;
constexpr float margeVoix = 1.5f;
// Pixels: a grid line this far outside the plot still rounds onto its edge; a curve point this far
// outside is still drawn (the clip allows 2 px), beyond it the curve breaks; labels of the grid at
// least this far apart (their font is 10 px high).
constexpr float margeGrille = 0.5f;
constexpr float margeCourbe = 3.0f;
constexpr float ecartEtiquettes = 11.0f;
// Cents: the meter runs over half a semitone either way, as far as a voice gets from the nearest of the
// twelve notes.
constexpr double centsMetre = 50.0;

// Shown in place of the note name and the cents readings while there is no voice.
const juce::String tiret (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

juce::Colour alpha (juce::Colour c, int a)
{
    return c.withAlpha (static_cast<juce::uint8> (a));
}

// Pitch class and octave of a MIDI note, for every note number including negative ones: the class is a
// non-negative modulo and the octave a floor division, so the pair stays continuous below C-1.
int classeDe (int note)
{
    // C++'s % keeps the sign of the dividend, hence the added 12: −1 gives −1, then 11, while 60
    // gives 0.
    return ((note % 12) + 12) % 12;
}

int octaveDe (int note)
{
    // Taking the class away first makes the division exact, so truncation towards zero does no
    // harm: 60 gives 4, and −1 gives −12 / 12 − 1 = −2.
    return (note - classeDe (note)) / 12 - 1;
}

// "C4" for 60.
juce::String nomDe (int note)
{
    return juce::String (corla::moteur::NOMS_NOTES[classeDe (note)]) + juce::String (octaveDe (note));
}

// Moves `valeur` one easing step towards `visee`, landing on it once within the rest tolerance.
void lisser (float& valeur, float visee)
{
    // From 0 towards 10 the steps reach 1.8, then 3.28, and so on. Easing alone would approach the
    // goal without arriving, hence the snap.
    valeur += (visee - valeur) * pasLissage;
    if (std::abs (visee - valeur) < ecartRepos)
        valeur = visee;
}

// The outline is inset by half a pixel so that its 1 px stroke stays inside the filled area.
void cadre (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour fond, juce::Colour bord, float coin)
{
    g.setColour (fond);
    g.fillRoundedRectangle (zone, coin);
    g.setColour (bord);
    g.drawRoundedRectangle (zone.reduced (0.5f), coin, 1.0f);
}

juce::Font capitales (float hauteur)
{
    return police (hauteur, true).withExtraKerningFactor (theme::crenageCapitales);
}

} // namespace

Fenetre::Ecran::Releve Fenetre::Ecran::relever (const Historique& historique, int32_t position) noexcept
{
    Releve r;
    const int64_t debut = static_cast<int64_t> (position) - points;
    for (int k = 0; k < points; ++k)
    {
        const int64_t i = debut + k;
        if (i < 0)
            continue;
        const auto j = static_cast<std::size_t> (i & (Historique::taille - 1));
        const auto u = static_cast<std::size_t> (k);
        const float sortie = historique.hauteurSortie[j].load (std::memory_order_relaxed);
        r.entree[u] = historique.hauteurEntree[j].load (std::memory_order_relaxed);
        r.cible[u] = historique.noteCible[j].load (std::memory_order_relaxed);
        r.transposition[u] = historique.transposition[j].load (std::memory_order_relaxed);
        r.corrigee[u] = sortie > 0.0f ? sortie - r.transposition[u] : 0.0f;
    }

    // The writer stores point p + taille over point p while its counter reads p + taille. Any value read
    // above that came from such a write is ordered before this counter load, so the counter tells which
    // points may be torn: they are dropped rather than shown half old, half new.
    std::atomic_thread_fence (std::memory_order_acquire);
    const int32_t apres = historique.position.load (std::memory_order_relaxed);
    // At the top of its range the writer's counter jumps back to taille; count the distance across it.
    const int64_t avance = apres >= position ? static_cast<int64_t> (apres) - position
                                             : static_cast<int64_t> (std::numeric_limits<int32_t>::max()) -
                                                   position + apres - Historique::taille + 1;
    const int64_t premierIntact = static_cast<int64_t> (position) + avance - (Historique::taille - 1);
    for (int64_t k = 0; k < points && debut + k < premierIntact; ++k)
    {
        const auto u = static_cast<std::size_t> (k);
        r.entree[u] = r.corrigee[u] = r.cible[u] = r.transposition[u] = 0.0f;
    }
    return r;
}

Fenetre::Ecran::Ecran (corla::Processeur& processeurAffiche) : processeur (processeurAffiche) {}

bool Fenetre::Ecran::actualiser()
{
    const bool enMouvement =
        std::abs (centre - centreVise) > ecartRepos || std::abs (demiHauteur - demiHauteurVisee) > ecartRepos;
    const auto& historique = processeur.getHistorique();
    const auto notes = notesMontrees (processeur);
    const auto releve = relever (historique, historique.position.load (std::memory_order_acquire));
    const bool autresPoints = !(releve == releveVu);
    const bool change = autresPoints || notes.masque != masqueVu || notes.tonique != toniqueVue;
    masqueVu = notes.masque;
    toniqueVue = notes.tonique;
    if (autresPoints)
    {
        releveVu = releve;
        noteVue = noteDe (releveVu);
    }
    majCentre();
    if (change || enMouvement)
        repaint();
    return change || enMouvement;
}

void Fenetre::Ecran::majCentre()
{
    int n = 0;
    float haut = std::numeric_limits<float>::lowest();
    float bas = std::numeric_limits<float>::max();
    for (const auto* courbe : {&releveVu.entree, &releveVu.corrigee})
        for (const float v : *courbe)
            if (v > 0.0f)
            {
                ++n;
                haut = std::max (haut, v);
                bas = std::min (bas, v);
            }

    if (n >= minimumValeurs)
    {
        centreVise = std::round (haut + bas) / 2.0f;
        demiHauteurVisee =
            juce::jlimit (demiHauteurMin, demiHauteurMax, std::ceil ((haut - bas) / 2.0f + margeVoix));
    }
    lisser (centre, centreVise);
    lisser (demiHauteur, demiHauteurVisee);
}

Fenetre::Ecran::Note Fenetre::Ecran::noteDe (const Releve& releve) noexcept
{
    int voisees = 0;
    double sommeEntree = 0.0, sommeCorrigee = 0.0;
    Note note;
    for (int k = points - pointsNote; k < points; ++k)
    {
        const auto u = static_cast<std::size_t> (k);
        if (releve.entree[u] > 0.0f)
        {
            ++voisees;
            sommeEntree += releve.entree[u];
            sommeCorrigee += releve.corrigee[u];
            note.cible = releve.cible[u];
            note.transposition = releve.transposition[u];
        }
    }
    note.voix = voisees > 0 && note.cible > 0.0f;
    if (note.voix)
    {
        note.ecartEntree = (sommeEntree / voisees - note.cible) * 100.0;
        note.ecartSortie = (sommeCorrigee / voisees - note.cible) * 100.0;
    }
    return note;
}

void Fenetre::Ecran::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    zoneCourbes = {52.0f, 34.0f, w - 308.0f, h - 48.0f};
    zoneNote = {w - 232.0f, 12.0f, 216.0f, h - 24.0f};
}

float Fenetre::Ecran::yDe (float hauteur) const noexcept
{
    return zoneCourbes.getBottom() -
           zoneCourbes.getHeight() * (hauteur - (centre - demiHauteur)) / (2.0f * demiHauteur);
}

float Fenetre::Ecran::xDe (int k) const noexcept
{
    return zoneCourbes.getX() + (static_cast<float> (k) + 0.5f) * zoneCourbes.getWidth() / points;
}

void Fenetre::Ecran::paint (juce::Graphics& g)
{
    const auto zone = getLocalBounds().toFloat();
    g.setGradientFill (
        juce::ColourGradient::vertical (UNIQUE.ecranHaut, 0, UNIQUE.ecranBas, zone.getHeight()));
    g.fillRoundedRectangle (zone, 10);
    g.setColour (UNIQUE.bordure);
    g.drawRoundedRectangle (zone.reduced (0.5f), 10, 1);

    dessinerGrille (g);
    dessinerCourbes (g);
    dessinerNote (g);
    dessinerLegende (g);
    const auto voisee = [] (float v) { return v > 0.0f; };
    if (std::none_of (releveVu.entree.begin(), releveVu.entree.end(), voisee) &&
        std::none_of (releveVu.corrigee.begin(), releveVu.corrigee.end(), voisee))
        dessinerConseil (g);
}

void Fenetre::Ecran::dessinerGrille (juce::Graphics& g) const
{
    static constexpr float tirets[] = {2.0f, 4.0f};
    const auto bas = static_cast<int> (std::floor (centre - demiHauteur));
    const auto haut = static_cast<int> (std::ceil (centre + demiHauteur));
    const float x = zoneCourbes.getX();
    const float largeur = zoneCourbes.getWidth();
    float derniereEtiquette = std::numeric_limits<float>::max();

    for (int n = bas; n <= haut; ++n)
    {
        const float y = yDe (static_cast<float> (n));
        if (y < zoneCourbes.getY() - margeGrille || y > zoneCourbes.getBottom() + margeGrille)
            continue;
        const int pc = classeDe (n);
        if ((masqueVu & (1u << pc)) == 0)
        {
            g.setColour (UNIQUE.noteInterdite);
            g.drawDashedLine ({x, y, x + largeur, y}, tirets, 2, 1.0f);
            continue;
        }

        const bool tonique = pc == toniqueVue;
        g.setColour (tonique ? alpha (UNIQUE.accent, 0x4c) : UNIQUE.notePermise);
        g.fillRect (x, std::round (y), largeur, 1.0f);
        if (!tonique && derniereEtiquette - y < ecartEtiquettes)
            continue;
        derniereEtiquette = y;
        g.setFont (chasse (10.0f, tonique));
        g.setColour (tonique ? UNIQUE.accentClair : UNIQUE.texteDiscret);
        g.drawText (nomDe (n), juce::Rectangle<float> (x - 48.0f, y - 7.0f, 42.0f, 14.0f),
                    juce::Justification::centredRight, true);
    }
}

void Fenetre::Ecran::dessinerCourbes (juce::Graphics& g) const
{
    const auto trace = [this] (const std::array<float, points>& valeurs)
    {
        juce::Path p;
        bool ouvert = false;
        for (int k = 0; k < points; ++k)
        {
            const float v = valeurs[static_cast<std::size_t> (k)];
            const float y = yDe (v);
            if (v <= 0.0f || y < zoneCourbes.getY() - margeCourbe ||
                y > zoneCourbes.getBottom() + margeCourbe)
            {
                ouvert = false;
                continue;
            }
            if (ouvert)
                p.lineTo (xDe (k), y);
            else
                p.startNewSubPath (xDe (k), y);
            ouvert = true;
        }
        return p;
    };
    const auto trait = [] (float epaisseur)
    { return juce::PathStrokeType (epaisseur, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

    const juce::Graphics::ScopedSaveState etat (g);
    g.reduceClipRegion (zoneCourbes.toNearestInt().expanded (0, 2));

    const auto entree = trace (releveVu.entree);
    if (!entree.isEmpty())
    {
        g.setColour (alpha (UNIQUE.courbeEntree, 0xbf));
        g.strokePath (entree, trait (1.4f));
    }
    const auto sortie = trace (releveVu.corrigee);
    if (!sortie.isEmpty())
    {
        g.setColour (alpha (UNIQUE.accent, 0x38));
        g.strokePath (sortie, trait (6.0f));
        g.setColour (UNIQUE.accent);
        g.strokePath (sortie, trait (2.2f));
    }
}

void Fenetre::Ecran::dessinerNote (juce::Graphics& g) const
{
    cadre (g, zoneNote, alpha (identite::verre, 0xb2), UNIQUE.bordure, 9.0f);
    const float y0 = zoneNote.getY() + 24.0f;
    dessinerCible (g, y0);
    const juce::Rectangle<float> piste (zoneNote.getX() + 18.0f, y0 + 84.0f, zoneNote.getWidth() - 36.0f,
                                        8.0f);
    dessinerMetre (g, piste);
    dessinerLectures (g, piste.getY());
}

// The caption, then the target note in large letters with its octave, or a dash without a voice.
void Fenetre::Ecran::dessinerCible (juce::Graphics& g, float y0) const
{
    const float x = zoneNote.getX(), largeur = zoneNote.getWidth();
    g.setFont (capitales (9.0f));
    g.setColour (UNIQUE.texteDiscret);
    g.drawText ("TARGET NOTE",
                juce::Rectangle<float> (x + 14.0f, zoneNote.getY() + 10.0f, largeur - 28.0f, 12.0f),
                juce::Justification::centredLeft, true);

    if (!noteVue.voix)
    {
        g.setFont (police (46.0f, true));
        g.setColour (UNIQUE.texteDiscret);
        g.drawText (tiret, juce::Rectangle<float> (x, y0, largeur, 62.0f), juce::Justification::centred,
                    true);
        return;
    }
    const auto note = static_cast<int> (std::nearbyint (noteVue.cible));
    const juce::String nom (corla::moteur::NOMS_NOTES[classeDe (note)]);
    const juce::String octave (octaveDe (note));
    const auto fonteNom = police (50.0f, true);
    const auto fonteOctave = police (20.0f, true);
    const float wN = fonteNom.getStringWidthFloat (nom);
    const float wO = fonteOctave.getStringWidthFloat (octave);
    const float x0 = x + largeur / 2.0f - (wN + 4.0f + wO) / 2.0f;
    g.setFont (fonteNom);
    g.setColour (UNIQUE.accent);
    g.drawText (nom, juce::Rectangle<float> (x0, y0, wN + 2.0f, 62.0f), juce::Justification::centredLeft,
                false);
    g.setFont (fonteOctave);
    g.setColour (alpha (UNIQUE.accentClair, 0xcc));
    g.drawText (octave, juce::Rectangle<float> (x0 + wN + 4.0f, y0 + 22.0f, wO + 2.0f, 30.0f),
                juce::Justification::centredLeft, false);
}

// The cents meter on `piste`: its in-tune zone, ticks and labels, and the markers of both deviations.
void Fenetre::Ecran::dessinerMetre (juce::Graphics& g, juce::Rectangle<float> piste) const
{
    const float tx = piste.getX(), ty = piste.getY(), tw = piste.getWidth();
    const auto xCents = [&] (double cents)
    {
        return tx + tw * static_cast<float> (juce::jlimit (-centsMetre, centsMetre, cents) + centsMetre) /
                        static_cast<float> (2 * centsMetre);
    };
    g.setColour (UNIQUE.piste);
    g.fillRoundedRectangle (piste, 4.0f);
    g.setColour (alpha (UNIQUE.accent, 0x2e));
    g.fillRoundedRectangle (tx + tw * 0.45f, ty, tw * 0.1f, 8.0f, 3.0f);

    g.setFont (police (9.5f));
    for (const int cents : {-50, -25, 0, 25, 50})
    {
        const float xt = std::round (xCents (cents));
        g.setColour (cents == 0 ? UNIQUE.texteSecondaire : alpha (UNIQUE.textePrincipal, 0x99));
        g.fillRect (xt, ty + 10.0f, 1.0f, cents == 0 ? 5.0f : 3.0f);
        g.setColour (alpha (UNIQUE.textePrincipal, 0x99));
        g.drawText (theme::signe (cents, 0), juce::Rectangle<float> (xt - 16.0f, ty + 15.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    if (!noteVue.voix)
        return;
    const float xi = xCents (noteVue.ecartEntree);
    juce::Path triangle;
    triangle.addTriangle (xi - 5.0f, ty - 9.0f, xi + 5.0f, ty - 9.0f, xi, ty - 1.0f);
    g.setColour (UNIQUE.textePrincipal);
    g.fillPath (triangle);
    g.drawLine (xi, ty - 1.0f, xi, ty + 9.0f, 1.5f);

    const float xo = xCents (noteVue.ecartSortie);
    g.setColour (alpha (UNIQUE.accent, 0x4c));
    g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre ({xo, ty + 4.0f}));
    g.setColour (UNIQUE.accent);
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({xo, ty + 4.0f}));
}

// The two deviations as numbers under the meter whose track starts at height `y`; at the bottom, the
// note heard when Transpose moves it off the target, or that no voice is heard.
void Fenetre::Ecran::dessinerLectures (juce::Graphics& g, float y) const
{
    const float x = zoneNote.getX(), largeur = zoneNote.getWidth();
    const auto lecture = [&] (const char* libelle, float ligne, double ecart, juce::Colour couleur)
    {
        const juce::Rectangle<float> rangee (x + 14.0f, ligne, largeur - 28.0f, 16.0f);
        g.setFont (police (11.5f));
        g.setColour (UNIQUE.texteDiscret);
        g.drawText (libelle, rangee, juce::Justification::centredLeft, true);
        g.setFont (chasse (12.5f, true));
        g.setColour (couleur);
        g.drawText (noteVue.voix ? theme::signe (ecart, 0) + " c" : tiret, rangee,
                    juce::Justification::centredRight, true);
    };
    lecture ("Input", y + 34.0f, noteVue.ecartEntree, UNIQUE.textePrincipal);
    lecture ("Output", y + 53.0f, noteVue.ecartSortie, UNIQUE.accent);

    const juce::Rectangle<float> bas (x, zoneNote.getBottom() - 24.0f, largeur, 14.0f);
    g.setFont (police (11.0f));
    if (!noteVue.voix)
    {
        g.setColour (alpha (UNIQUE.textePrincipal, 0x8c));
        g.drawText ("pas de chant en ce moment", bas, juce::Justification::centred, true);
    }
    else if (noteVue.transposition != 0.0f)
    {
        const auto entendue = static_cast<int> (std::nearbyint (noteVue.cible + noteVue.transposition));
        g.setColour (UNIQUE.texteSecondaire);
        g.drawText ("on entend " + nomDe (entendue) + " (Transpose " +
                        theme::signe (noteVue.transposition, 0) + ")",
                    bas, juce::Justification::centred, true);
    }
}

void Fenetre::Ecran::dessinerLegende (juce::Graphics& g) const
{
    const juce::Rectangle<float> bande (zoneCourbes.getX(), 10.0f, zoneCourbes.getWidth(), 16.0f);
    const auto fonte = police (11.5f);
    g.setFont (fonte);
    float gauche = bande.getX();
    for (const auto& [texte, couleur] : {std::pair (juce::String ("Input Pitch"), UNIQUE.courbeEntree),
                                         std::pair (juce::String ("Output Pitch"), UNIQUE.accent)})
    {
        g.setColour (couleur);
        g.fillRoundedRectangle (gauche, bande.getCentreY() - 2.0f, 14.0f, 4.0f, 2.0f);
        g.setColour (UNIQUE.texteSecondaire);
        g.drawText (texte, bande.withLeft (gauche + 19.0f), juce::Justification::centredLeft, true);
        gauche += fonte.getStringWidthFloat (texte) + 39.0f;
    }
    g.setFont (capitales (9.0f));
    g.setColour (alpha (UNIQUE.textePrincipal, 0x99));
    g.drawText ("4 SEC", bande.withTrimmedRight (2.0f), juce::Justification::centredRight, true);
}

void Fenetre::Ecran::dessinerConseil (juce::Graphics& g) const
{
    const juce::String texte ("Chante (ou joue une voix) : sa hauteur s'affiche ici.");
    const auto fonte = police (13.0f);
    const auto pilule = juce::Rectangle<float> (fonte.getStringWidthFloat (texte) + 36.0f, 30.0f)
                            .withCentre (zoneCourbes.getCentre());
    cadre (g, pilule, UNIQUE.ecranHaut, UNIQUE.contour, 15.0f);
    g.setFont (fonte);
    g.setColour (UNIQUE.texteSecondaire);
    g.drawText (texte, pilule, juce::Justification::centred, true);
}

} // namespace corla::editeur

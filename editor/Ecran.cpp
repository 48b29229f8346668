#include "Ecran.h"

#include "Gammes.h"
#include "Palette.h"
#include "Typographie.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

using brenvik::theme::chasse;
using brenvik::theme::police;
using brenvik::theme::UNIQUE;

namespace
{

constexpr float ecartRepos = 0.01f;
constexpr float pasLissage = 0.18f;
constexpr int minimumValeurs = 11;

const juce::String tiret (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

juce::Colour alpha (juce::Colour c, int a)
{
    return c.withAlpha (static_cast<juce::uint8> (a));
}

// Pitch class and octave of a MIDI note, for every note number including negative ones: the class is a
// non-negative modulo and the octave a floor division, so the pair stays continuous below C-1.
int classeDe (int note)
{
    return ((note % 12) + 12) % 12;
}

int octaveDe (int note)
{
    return (note - classeDe (note)) / 12 - 1;
}

// Moves `valeur` one easing step towards `visee`, landing on it once within the rest tolerance.
void lisser (float& valeur, float visee)
{
    valeur += (visee - valeur) * pasLissage;
    if (std::abs (visee - valeur) < ecartRepos)
        valeur = visee;
}

void cadre (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour fond, juce::Colour bord, float coin)
{
    g.setColour (fond);
    g.fillRoundedRectangle (zone, coin);
    g.setColour (bord);
    g.drawRoundedRectangle (zone.reduced (0.5f), coin, 1.0f);
}

juce::Font capitales (float hauteur)
{
    return police (hauteur, true).withExtraKerningFactor (brenvik::theme::crenageCapitales);
}

} // namespace

RazaduvaRezovu::Ecran::Releve RazaduvaRezovu::Ecran::relever (const Historique& historique,
                                                              int32_t position) noexcept
{
    Releve r;
    const int64_t debut = static_cast<int64_t> (position) - points;
    for (int k = 0; k < points; ++k)
    {
        const int64_t i = debut + k;
        if (i < 0)
            continue;
        const auto j = static_cast<std::size_t> (i & (Historique::taille - 1));
        r.entree[static_cast<std::size_t> (k)] = historique.hauteurEntree[j].load (std::memory_order_relaxed);
        r.sortie[static_cast<std::size_t> (k)] = historique.hauteurSortie[j].load (std::memory_order_relaxed);
        r.cible[static_cast<std::size_t> (k)] = historique.noteCible[j].load (std::memory_order_relaxed);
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
        r.entree[u] = r.sortie[u] = r.cible[u] = 0.0f;
    }
    return r;
}

RazaduvaRezovu::Ecran::Ecran (DevodozoDezorazad& processeurAffiche) : processeur (processeurAffiche) {}

bool RazaduvaRezovu::Ecran::actualiser()
{
    const bool enMouvement =
        std::abs (centre - centreVise) > ecartRepos || std::abs (demiHauteur - demiHauteurVisee) > ecartRepos;
    const auto position = processeur.getHistorique().position.load (std::memory_order_acquire);
    const auto reglages = processeur.reglagesActuels();
    const bool change =
        position != positionVue || reglages.notes != masqueVu || reglages.tonique != toniqueVue;
    positionVue = position;
    masqueVu = reglages.notes;
    toniqueVue = reglages.tonique;
    majCentre();
    if (change || enMouvement)
        repaint();
    return change || enMouvement;
}

void RazaduvaRezovu::Ecran::majCentre()
{
    const auto releve = relever (processeur.getHistorique(), positionVue);
    int n = 0;
    float haut = std::numeric_limits<float>::lowest();
    float bas = std::numeric_limits<float>::max();
    for (const auto* courbe : {&releve.entree, &releve.sortie})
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
        demiHauteurVisee = juce::jlimit (6.5f, 12.0f, std::ceil ((haut - bas) / 2.0f + 1.5f));
    }
    lisser (centre, centreVise);
    lisser (demiHauteur, demiHauteurVisee);
}

void RazaduvaRezovu::Ecran::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    zoneCourbes = {52.0f, 34.0f, w - 308.0f, h - 48.0f};
    zoneNote = {w - 232.0f, 12.0f, 216.0f, h - 24.0f};
}

float RazaduvaRezovu::Ecran::yDe (float hauteur) const noexcept
{
    return zoneCourbes.getBottom() -
           zoneCourbes.getHeight() * (hauteur - (centre - demiHauteur)) / (2.0f * demiHauteur);
}

float RazaduvaRezovu::Ecran::xDe (int k) const noexcept
{
    return zoneCourbes.getX() + (static_cast<float> (k) + 0.5f) * zoneCourbes.getWidth() / points;
}

void RazaduvaRezovu::Ecran::paint (juce::Graphics& g)
{
    const auto zone = getLocalBounds().toFloat();
    g.setGradientFill (
        juce::ColourGradient::vertical (UNIQUE.ecranHaut, 0, UNIQUE.ecranBas, zone.getHeight()));
    g.fillRoundedRectangle (zone, 10);
    g.setColour (UNIQUE.bordure);
    g.drawRoundedRectangle (zone.reduced (0.5f), 10, 1);

    const auto releve = relever (processeur.getHistorique(), positionVue);
    dessinerGrille (g);
    dessinerCourbes (g, releve);
    dessinerNote (g, releve);
    dessinerLegende (g);
    const auto voisee = [] (float v) { return v > 0.0f; };
    if (std::none_of (releve.entree.begin(), releve.entree.end(), voisee) &&
        std::none_of (releve.sortie.begin(), releve.sortie.end(), voisee))
        dessinerConseil (g);
}

void RazaduvaRezovu::Ecran::dessinerGrille (juce::Graphics& g) const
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
        if (y < zoneCourbes.getY() - 0.5f || y > zoneCourbes.getBottom() + 0.5f)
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
        if (!tonique && derniereEtiquette - y < 11.0f)
            continue;
        derniereEtiquette = y;
        g.setFont (chasse (10.0f, tonique));
        g.setColour (tonique ? UNIQUE.accentClair : UNIQUE.texteDiscret);
        g.drawText (juce::String (justesse::NOMS_NOTES[pc]) + juce::String (octaveDe (n)),
                    juce::Rectangle<float> (x - 48.0f, y - 7.0f, 42.0f, 14.0f),
                    juce::Justification::centredRight, true);
    }
}

void RazaduvaRezovu::Ecran::dessinerCourbes (juce::Graphics& g, const Releve& releve) const
{
    const auto trace = [this] (const std::array<float, points>& valeurs)
    {
        juce::Path p;
        bool ouvert = false;
        for (int k = 0; k < points; ++k)
        {
            const float v = valeurs[static_cast<std::size_t> (k)];
            const float y = yDe (v);
            if (v <= 0.0f || y < zoneCourbes.getY() - 3.0f || y > zoneCourbes.getBottom() + 3.0f)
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

    const auto entree = trace (releve.entree);
    if (!entree.isEmpty())
    {
        g.setColour (alpha (UNIQUE.courbeEntree, 0xbf));
        g.strokePath (entree, trait (1.4f));
    }
    const auto sortie = trace (releve.sortie);
    if (!sortie.isEmpty())
    {
        g.setColour (alpha (UNIQUE.accent, 0x38));
        g.strokePath (sortie, trait (6.0f));
        g.setColour (UNIQUE.accent);
        g.strokePath (sortie, trait (2.2f));
    }
}

void RazaduvaRezovu::Ecran::dessinerNote (juce::Graphics& g, const Releve& releve) const
{
    const float x = zoneNote.getX(), y = zoneNote.getY();
    const float largeur = zoneNote.getWidth(), hauteur = zoneNote.getHeight();
    cadre (g, zoneNote, alpha (identite::verre, 0xb2), UNIQUE.bordure, 9.0f);

    // The last hops, voiced ones only: their mean pitches and the newest one's target.
    int voisees = 0;
    double sommeEntree = 0.0, sommeSortie = 0.0;
    float cible = 0.0f;
    for (int k = points - std::min<int> (positionVue, pointsNote); k < points; ++k)
    {
        const auto u = static_cast<std::size_t> (k);
        if (releve.entree[u] > 0.0f)
        {
            ++voisees;
            sommeEntree += releve.entree[u];
            sommeSortie += releve.sortie[u];
            cible = releve.cible[u];
        }
    }
    const bool voix = voisees > 0 && cible > 0.0f;
    const double transpose = std::round (processeur.reglagesActuels().transposeDemiTons);

    g.setFont (capitales (9.0f));
    g.setColour (UNIQUE.texteDiscret);
    g.drawText (transpose != 0.0 ? "TARGET NOTE (TRANSPOSED)" : "TARGET NOTE",
                juce::Rectangle<float> (x + 14.0f, y + 10.0f, largeur - 28.0f, 12.0f),
                juce::Justification::centredLeft, true);

    const float y0 = y + 24.0f;
    if (voix)
    {
        const auto note = static_cast<int> (std::nearbyint (transpose + cible));
        const juce::String nom (justesse::NOMS_NOTES[classeDe (note)]);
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
    else
    {
        g.setFont (police (46.0f, true));
        g.setColour (alpha (UNIQUE.textePrincipal, 0x66));
        g.drawText (tiret, juce::Rectangle<float> (x, y0, largeur, 62.0f), juce::Justification::centred,
                    true);
    }

    // The cents meter.
    const float tx = x + 18.0f, ty = y0 + 84.0f, tw = largeur - 36.0f;
    const auto xCents = [&] (double cents)
    { return tx + tw * static_cast<float> (juce::jlimit (-50.0, 50.0, cents) + 50.0) / 100.0f; };
    g.setColour (UNIQUE.piste);
    g.fillRoundedRectangle (tx, ty, tw, 8.0f, 4.0f);
    g.setColour (alpha (UNIQUE.accent, 0x2e));
    g.fillRoundedRectangle (tx + tw * 0.45f, ty, tw * 0.1f, 8.0f, 3.0f);

    g.setFont (police (9.5f));
    for (const int cents : {-50, -25, 0, 25, 50})
    {
        const float xt = std::round (xCents (cents));
        g.setColour (cents == 0 ? UNIQUE.texteSecondaire : alpha (UNIQUE.textePrincipal, 0x99));
        g.fillRect (xt, ty + 10.0f, 1.0f, cents == 0 ? 5.0f : 3.0f);
        g.setColour (alpha (UNIQUE.textePrincipal, 0x99));
        g.drawText (brenvik::theme::signe (cents, 0),
                    juce::Rectangle<float> (xt - 16.0f, ty + 15.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
    }

    const double ecartEntree = voix ? (sommeEntree / voisees - cible) * 100.0 : 0.0;
    const double ecartSortie = voix ? (sommeSortie / voisees - cible - transpose) * 100.0 : 0.0;
    if (voix)
    {
        const float xi = xCents (ecartEntree);
        juce::Path triangle;
        triangle.addTriangle (xi - 5.0f, ty - 9.0f, xi + 5.0f, ty - 9.0f, xi, ty - 1.0f);
        g.setColour (UNIQUE.textePrincipal);
        g.fillPath (triangle);
        g.drawLine (xi, ty - 1.0f, xi, ty + 9.0f, 1.5f);

        const float xo = xCents (ecartSortie);
        g.setColour (alpha (UNIQUE.accent, 0x4c));
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre ({xo, ty + 4.0f}));
        g.setColour (UNIQUE.accent);
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre ({xo, ty + 4.0f}));
    }

    const auto lecture = [&] (const char* libelle, float ligne, double ecart, juce::Colour couleur)
    {
        const juce::Rectangle<float> rangee (x + 14.0f, ligne, largeur - 28.0f, 16.0f);
        g.setFont (police (11.5f));
        g.setColour (UNIQUE.texteDiscret);
        g.drawText (libelle, rangee, juce::Justification::centredLeft, true);
        g.setFont (chasse (12.5f, true));
        g.setColour (couleur);
        g.drawText (voix ? brenvik::theme::signe (ecart, 0) + " c" : tiret, rangee,
                    juce::Justification::centredRight, true);
    };
    lecture ("Input", ty + 34.0f, ecartEntree, UNIQUE.textePrincipal);
    lecture ("Output", ty + 53.0f, ecartSortie, UNIQUE.accent);

    if (!voix)
    {
        g.setFont (police (11.0f));
        g.setColour (alpha (UNIQUE.textePrincipal, 0x8c));
        g.drawText ("pas de chant en ce moment",
                    juce::Rectangle<float> (x, y + hauteur - 24.0f, largeur, 14.0f),
                    juce::Justification::centred, true);
    }
}

void RazaduvaRezovu::Ecran::dessinerLegende (juce::Graphics& g) const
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

void RazaduvaRezovu::Ecran::dessinerConseil (juce::Graphics& g) const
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

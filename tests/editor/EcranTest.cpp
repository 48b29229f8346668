// The pitch display over histories whose content is known: the range it aims at and how it eases, when
// it asks for repaints, what a torn ring read gives, and pixel probes of the grid, curves and note panel.
#include "Ecran.h"
#include "EssaiParametres.h"
#include "Gammes.h"
#include "Palette.h"
#include "Pixels.h"
#include "Processeur.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{

using Ecran = corla::editeur::Fenetre::Ecran;

struct Affichage : testing::Test
{
    Affichage()
    {
        processeur.prepareToPlay (48000.0, 512);
        ecran.setSize (1008, 226);
    }

    // `n` history points of the same values.
    void tenir (int n, float entree, float sortie, float cible, float transpose = 0.0f)
    {
        for (int i = 0; i < n; ++i)
            processeur.getHistorique().ecrire (entree, sortie, cible, transpose);
    }
    void tenir (int n, float hauteur) { tenir (n, hauteur, hauteur, std::round (hauteur)); }

    void regler (const char* id, float brut) { corla::essais::regler (processeur, id, brut); }

    juce::Image instantane() { return ecran.createComponentSnapshot (ecran.getLocalBounds(), true, 1.0f); }

    corla::Processeur processeur;
    Ecran ecran{processeur};
};

// Luminance-ish brightness, enough to tell a drawn line from the plot background.
int clarte (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

struct CasCadrage
{
    const char* nom;
    std::vector<std::pair<int, float>> voix; // runs of (points, pitch); 0 = unvoiced
    float centreVise, demiHauteurVisee;
};

TEST_F (Affichage, TheRangeAimsAtTheVoicedPointsAndEasesEighteenPercentATick)
{
    const CasCadrage cas[] = {
        {"empty history", {}, 60.0f, 7.5f},
        {"A3 held for 4 s", {{400, 57.0f}}, 57.0f, 6.5f},
        {"two octaves", {{200, 48.0f}, {200, 72.0f}}, 60.0f, 12.0f},
        {"middle on a quarter tone", {{200, 57.0f}, {200, 57.5f}}, 57.5f, 6.5f},
        {"ten values leave it", {{5, 40.0f}, {395, 0.0f}}, 60.0f, 7.5f},
        {"twelve values move it", {{6, 40.0f}, {394, 0.0f}}, 40.0f, 6.5f},
        {"only the last 4 s count", {{300, 80.0f}, {400, 57.0f}}, 57.0f, 6.5f},
    };
    for (const auto& c : cas)
    {
        corla::Processeur p;
        Ecran e (p);
        for (const auto& [n, hauteur] : c.voix)
            for (int i = 0; i < n; ++i)
                p.getHistorique().ecrire (hauteur, hauteur, std::round (hauteur));
        e.actualiser();
        EXPECT_FLOAT_EQ (e.getCentreVise(), c.centreVise) << c.nom;
        EXPECT_FLOAT_EQ (e.getDemiHauteurVisee(), c.demiHauteurVisee) << c.nom;
        EXPECT_NEAR (e.getCentre(), 60.0f + (c.centreVise - 60.0f) * 0.18f, 1e-4f) << c.nom;
        EXPECT_NEAR (e.getDemiHauteur(), 7.5f + (c.demiHauteurVisee - 7.5f) * 0.18f, 1e-4f) << c.nom;
    }
}

TEST_F (Affichage, RepaintsOnlyWhileSomethingShownChangesThenStaysIdle)
{
    tenir (400, 57.0f);
    int ticks = 0;
    while (ecran.actualiser())
        ASSERT_LT (++ticks, 100) << "the range never comes to rest";
    EXPECT_EQ (ecran.getCentre(), 57.0f);
    EXPECT_EQ (ecran.getDemiHauteur(), 6.5f);
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE (ecran.actualiser()) << "idle tick " << i;

    tenir (1, 57.2f);
    EXPECT_TRUE (ecran.actualiser()) << "a new pitch";
    EXPECT_FALSE (ecran.actualiser());

    // The host plays silence: three points a tick. The voice scrolls out, a repaint per tick, then the
    // empty plot scrolls on and nothing is repainted.
    int repeints = 0;
    for (int i = 0; i < 200; ++i)
    {
        tenir (3, 0.0f);
        repeints += ecran.actualiser();
    }
    EXPECT_EQ (repeints, 134) << "400 voiced points leave in 134 ticks";
    tenir (1, 0.0f);
    EXPECT_FALSE (ecran.actualiser());

    regler ("n1", 0.0f);
    EXPECT_TRUE (ecran.actualiser()) << "a note switch";
    EXPECT_FALSE (ecran.actualiser());
    regler ("tonique", 4.0f);
    EXPECT_TRUE (ecran.actualiser()) << "the key";
    EXPECT_FALSE (ecran.actualiser());
}

TEST (Releve, PointsTheWriterMayHaveOverwrittenAreDroppedTheOthersKept)
{
    corla::Historique h;
    // Each point holds its own index, so a point read from the wrong lap shows.
    const auto valeur = [] (int64_t i) { return static_cast<float> (i % 4096 + 1); };
    const auto ecrireIndex = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            h.ecrire (valeur (h.position.load()), valeur (h.position.load()) + 0.5f, 0.0f);
    };

    // Short history: only the right-hand points exist.
    ecrireIndex (100);
    auto r = Ecran::relever (h, 100);
    EXPECT_EQ (r.entree[299], 0.0f);
    EXPECT_EQ (r.entree[300], 1.0f);
    EXPECT_EQ (r.corrigee[399], 100.5f);

    // The writer runs 700 points past the counter the display took: the oldest points of its window
    // are being or have been written over; from the 77th on they are intact. The same holds across the
    // counter's jump back to 1024 at the top of its range.
    for (const int64_t depart : {int64_t{1100}, int64_t{std::numeric_limits<int32_t>::max() - 500}})
    {
        h.position.store (static_cast<int32_t> (depart));
        ecrireIndex (500);
        const int32_t vue = h.position.load();
        ecrireIndex (700);
        r = Ecran::relever (h, vue);
        for (int k = 0; k < Ecran::points; ++k)
            ASSERT_EQ (r.entree[static_cast<size_t> (k)], k < 77 ? 0.0f : valeur (depart + 500 - 400 + k))
                << "hop " << k << " from " << depart;
    }
}

TEST (Releve, AReaderRacingAWriterThatLapsItNeverSeesAMixedPoint)
{
    corla::Historique h;
    std::atomic<bool> fin{false};
    // Each point holds its own index: a torn read shows an index that does not match its place.
    std::thread ecrivain (
        [&]
        {
            while (!fin.load())
            {
                const auto v = static_cast<float> (h.position.load (std::memory_order_relaxed) % 8192 + 1);
                h.ecrire (v, v, v);
            }
        });
    int lus = 0;
    for (int essai = 0; essai < 20000; ++essai)
    {
        const int32_t vue = h.position.load (std::memory_order_acquire);
        const auto r = Ecran::relever (h, vue);
        for (int k = 0; k < Ecran::points; ++k)
        {
            const auto u = static_cast<size_t> (k);
            const int64_t i = static_cast<int64_t> (vue) - Ecran::points + k;
            if (r.entree[u] == 0.0f)
                continue;
            ++lus;
            ASSERT_EQ (r.entree[u], static_cast<float> (i % 8192 + 1)) << "point " << i;
            ASSERT_EQ (r.corrigee[u], r.entree[u]);
            ASSERT_EQ (r.cible[u], r.entree[u]);
        }
    }
    fin = true;
    ecrivain.join();
    EXPECT_GT (lus, 0);
}

// Grid style of note `n` in the plot's left part (away from the hint pill): the share of columns where
// the note's row is brighter than the background just above it, and whether a label is drawn.
struct Ligne
{
    double couverture;
    int etiquette;
    int rougeur; // red minus green on the line: the tonic is in the stronger accent colour
};

Ligne ligne (const juce::Image& image, const Ecran& e, int n)
{
    const auto y = static_cast<int> (std::round (e.yDe (static_cast<float> (n))));
    const int x0 = static_cast<int> (e.getZoneCourbes().getX()) + 8;
    int allumees = 0, rougeur = 0;
    for (int x = x0; x < x0 + 120; ++x)
    {
        const int fond = clarte (image.getPixelAt (x, y - 5));
        int ligne = 0;
        for (int dy = -1; dy <= 1; ++dy)
            ligne = std::max (ligne, clarte (image.getPixelAt (x, y + dy)));
        allumees += ligne > fond + 12;
        const auto c = image.getPixelAt (x, y);
        rougeur += c.getRed() - c.getGreen();
    }
    const auto etiquette = juce::Rectangle<int> (x0 - 8 - 48, y - 6, 42, 12);
    return {allumees / 120.0, pixelsClairs (image, etiquette, 120), rougeur / 120};
}

TEST_F (Affichage, GridLinesAreSolidForAllowedNotesDashedAndUnlabelledForTheOthersTonicInAccent)
{
    struct Cas
    {
        const char* nom;
        int tonique, gamme;
        bool midi; // then E, G and B held on the MIDI input: those lines allowed, no tonic
    };
    for (const Cas c : {Cas{"C Chromatic", 0, 0, false}, Cas{"D Major", 2, 1, false},
                        Cas{"D Major, notes from MIDI", 2, 1, true}})
    {
        regler ("tonique", static_cast<float> (c.tonique));
        regler ("gamme", static_cast<float> (c.gamme));
        processeur.appliquerGamme();
        regler ("sourceNotes", c.midi ? 1.0f : 0.0f);
        if (c.midi)
        {
            juce::MidiBuffer touches;
            for (const int note : {64, 67, 71})
                touches.addEvent (juce::MidiMessage::noteOn (1, note, juce::uint8 (90)), 0);
            juce::AudioBuffer<float> silence (2, 512);
            silence.clear();
            processeur.processBlock (silence, touches);
        }
        ecran.actualiser();
        const auto image = instantane();
        const int tonique = c.midi ? -1 : c.tonique;
        const int masque =
            c.midi ? (1 << 4) | (1 << 7) | (1 << 11) : corla::moteur::masqueGamme (c.tonique, c.gamme);
        for (int n = 53; n <= 66; ++n)
        {
            const auto l = ligne (image, ecran, n);
            const bool permise = (masque >> (n % 12)) & 1;
            if (permise)
            {
                EXPECT_GT (l.couverture, 0.95) << c.nom << " note " << n;
                EXPECT_GT (l.etiquette, 8) << c.nom << " note " << n;
            }
            else
            {
                EXPECT_GT (l.couverture, 0.15) << c.nom << " note " << n;
                EXPECT_LT (l.couverture, 0.7) << c.nom << " note " << n;
                EXPECT_EQ (l.etiquette, 0) << c.nom << " note " << n;
            }
            if (permise && n % 12 != tonique && tonique >= 0)
            {
                EXPECT_LT (l.rougeur + 10, ligne (image, ecran, tonique == 0 ? 60 : 62).rougeur)
                    << c.nom << " note " << n;
            }
        }
    }
}

// Pixels of the output curve's colour in the column of hop k, between rows `haut` and `bas`.
int orangeEnColonne (const juce::Image& image, const Ecran& e, int k, int haut, int bas)
{
    const auto x = static_cast<int> (e.xDe (k));
    return pixelsProches (image, {x - 1, haut, 3, bas - haut}, corla::editeur::theme::UNIQUE.accent, 40);
}

TEST_F (Affichage, CurvesBreakAtUnvoicedHopsAndOutsideThePlotAndStartWithTheHistory)
{
    // A held A3, a consonant, the A3 again, then a leap far above the range.
    tenir (150, 57.0f);
    tenir (20, 0.0f);
    tenir (150, 57.0f);
    tenir (5, 81.0f);
    ecran.actualiser();
    const auto image = instantane();
    const auto y = static_cast<int> (std::round (ecran.yDe (57.0f)));
    const int debut = Ecran::points - 325;

    EXPECT_EQ (orangeEnColonne (image, ecran, debut - 20, y - 4, y + 4), 0) << "before the history";
    EXPECT_GT (orangeEnColonne (image, ecran, debut + 60, y - 4, y + 4), 0) << "the first A3";
    EXPECT_EQ (orangeEnColonne (image, ecran, debut + 160, y - 4, y + 4), 0) << "the consonant";
    EXPECT_GT (orangeEnColonne (image, ecran, debut + 250, y - 4, y + 4), 0) << "the second A3";
    const auto haut = static_cast<int> (ecran.getZoneCourbes().getY());
    for (int k = debut + 320; k < Ecran::points; ++k)
        EXPECT_EQ (orangeEnColonne (image, ecran, k, haut - 2, y - 6), 0) << "no jump drawn at hop " << k;
}

// Note panel geometry, as the display lays it out in its 1008 × 226 box.
constexpr int panneauX = 776, pisteX = panneauX + 18, pisteY = 12 + 24 + 84, pisteL = 180;

int xCents (int cents)
{
    return pisteX + pisteL * (cents + 50) / 100;
}

TEST_F (Affichage, WithoutAVoiceThePanelShowsDashesAndThePlotShowsTheHint)
{
    ecran.actualiser();
    const auto vide = instantane();
    const auto& p = corla::editeur::theme::UNIQUE;
    const auto plot = ecran.getZoneCourbes().toNearestInt();
    const juce::Rectangle<int> conseil (plot.getCentreX() - 100, plot.getCentreY() - 8, 200, 16);
    const juce::Rectangle<int> grandeNote (panneauX + 60, 36, 100, 62);
    const juce::Rectangle<int> pasDeChant (panneauX + 40, 12 + 202 - 24, 140, 14);

    EXPECT_GT (pixelsProches (vide, conseil, p.texteSecondaire, 40), 60);
    EXPECT_EQ (pixelsProches (vide, grandeNote, p.accent, 40), 0);
    EXPECT_GT (pixelsClairs (vide, pasDeChant, 110), 30);

    tenir (400, 57.2f, 57.0f, 57.0f);
    ecran.actualiser();
    const auto chant = instantane();
    EXPECT_EQ (pixelsProches (chant, conseil, p.texteSecondaire, 40), 0);
    EXPECT_GT (pixelsProches (chant, grandeNote, p.accent, 40), 100);
    EXPECT_EQ (pixelsClairs (chant, pasDeChant, 110), 0);
}

// Centre of the light pixels of a row band between x0 and x1: where a label sits.
double centreClair (const juce::Image& image, int x0, int x1, int y0, int y1)
{
    double somme = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (clarte (image.getPixelAt (x, y)) > 330)
            {
                somme += x;
                ++n;
            }
    return n > 0 ? somme / n : -1.0;
}

TEST_F (Affichage, CentMeterLabelsSitUnderTheirTicks)
{
    const auto image = instantane();
    for (const int cents : {-50, -25, 0, 25, 50})
    {
        const int xt = xCents (cents);
        EXPECT_NEAR (centreClair (image, xt - 20, xt + 21, pisteY + 15, pisteY + 27), xt + 0.5, 2.5) << cents;
    }
}

// G4 held, sung 20 cents sharp, through the processor in C major at Retune Speed 0 with Transpose
// `transpose`: what the display shows of it once its range has settled.
juce::Image chanterTranspose (float transpose)
{
    corla::Processeur p;
    p.prepareToPlay (48000.0, 512);
    corla::essais::regler (p, "gamme", 1.0f);
    p.appliquerGamme();
    corla::essais::regler (p, "vitesse", 0.0f);
    corla::essais::regler (p, "transpose", transpose);
    // The display is taken while the note still sounds.
    const auto chant =
        corla::voix::chanter (corla::voix::Partition().note (67.2, 2.0), corla::voix::Voix(), 48000.0).signal;
    juce::AudioBuffer<float> bloc (2, 512);
    juce::MidiBuffer midi;
    for (size_t debut = 0; debut + 512 <= 3 * chant.size() / 4; debut += 512)
    {
        for (int c = 0; c < 2; ++c)
            bloc.copyFrom (c, 0, chant.data() + debut, 512);
        p.processBlock (bloc, midi);
    }
    Ecran e (p);
    e.setSize (1008, 226);
    for (int tick = 0; tick < 60; ++tick)
        e.actualiser();
    return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
}

// Pixels of `zone` that differ between two pictures by more than a trace of antialiasing.
int differences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> zone)
{
    int n = 0;
    for (int y = zone.getY(); y < zone.getBottom(); ++y)
        for (int x = zone.getX(); x < zone.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            n += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                     std::abs (p.getBlue() - q.getBlue()) >
                 60;
        }
    return n;
}

TEST (AffichageTranspose, TheDisplayShowsTheNotesTheSingerIsPulledToAndNamesTheNoteHeard)
{
    // G4 + 3 = A#4, outside C major: the output curve would run along a dashed line.
    const auto naturel = chanterTranspose (0.0f);
    const auto transpose = chanterTranspose (3.0f);
    const juce::Rectangle<int> plot (52, 34, 700, 178);
    const juce::Rectangle<int> grandeNote (panneauX, 36, 216, 62);
    const juce::Rectangle<int> basDuPanneau (panneauX, 12 + 202 - 24, 216, 14);

    EXPECT_LT (differences (naturel, transpose, plot), 30) << "grid and curves in the same frame";
    EXPECT_LT (differences (naturel, transpose, grandeNote), 10) << "the target, G4, in both";
    EXPECT_EQ (pixelsClairs (naturel, basDuPanneau, 110), 0);
    EXPECT_GT (pixelsClairs (transpose, basDuPanneau, 110), 60) << "the note heard, labelled";
}

TEST_F (Affichage, TheOutputMarkerMeasuresTheCorrectionWithoutTheTransposeItsPointsHold)
{
    const auto& p = corla::editeur::theme::UNIQUE;
    const auto marqueSortie = [&] (int cents, const juce::Image& image) {
        return pixelsProches (image, {xCents (cents) - 2, pisteY + 2, 5, 5}, p.accent, 30);
    };

    // Sung 30 cents sharp of A3 and put out three semitones up: with no Transpose, a correction 300
    // cents off its target, pinned to the end of the meter.
    tenir (400, 57.3f, 60.0f, 57.0f);
    ecran.actualiser();
    EXPECT_GT (marqueSortie (50, instantane()), 10);

    // The same output heard through Transpose +3: on the target.
    tenir (400, 57.3f, 60.0f, 57.0f, 3.0f);
    ecran.actualiser();
    const auto transpose = instantane();
    EXPECT_GT (marqueSortie (0, transpose), 10);
    EXPECT_EQ (marqueSortie (50, transpose), 0);
    // The input marker stays 30 cents sharp of the target.
    EXPECT_GT (pixelsProches (transpose, {xCents (30) - 1, pisteY - 8, 3, 6}, p.textePrincipal, 30), 4);
}

} // namespace

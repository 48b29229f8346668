// The window as the user meets it: layout, knobs under the mouse, the Auto button, the ALL pill, the
// timer's status-line rules, and pixel probes on headless snapshots.
#include "Fenetre.h"
#include "Interrupteur.h"
#include "Palette.h"
#include "Parametres.h"
#include "Pilule.h"
#include "Souris.h"

#include <algorithm>
#include <memory>

namespace
{

namespace ea = brenvik::autoreglage;

const juce::Rectangle<int> vitesse{40, 394, 226, 246};
const juce::Rectangle<int> humanize{312, 392, 175, 124};
const juce::Rectangle<int> transpose{312, 522, 175, 124};

// Auto clicked, then nothing heard for 30 s: the run ends in failure, with its message. Returns the
// state the run ended in.
int echouerAuto (DevodozoDezorazad& processeur)
{
    auto& workflow = processeur.getAutoReglage();
    auto maintenant = std::make_shared<double> (0.0);
    workflow.horloge = [maintenant] { return *maintenant; };
    workflow.cliquer (processeur.getParametres());
    *maintenant = 30000;
    workflow.timerCallback();
    return workflow.etatActuel();
}

TEST_F (Fenetre, LayoutAtTheFixedSize)
{
    ASSERT_EQ (editeur->getBounds(), juce::Rectangle<int> (0, 0, 1040, 740));
    EXPECT_EQ (editeur->getZoneEntete(), juce::Rectangle<int> (16, 12, 1008, 36));
    EXPECT_EQ (editeur->getZoneEcran(), juce::Rectangle<int> (16, 56, 1008, 226));
    EXPECT_EQ (editeur->getZoneNotes(), juce::Rectangle<int> (16, 290, 1008, 84));
    EXPECT_EQ (editeur->getZoneReglages(), juce::Rectangle<int> (16, 382, 1008, 270));
    EXPECT_EQ (editeur->getZoneEtat(), juce::Rectangle<int> (22, 658, 996, 18));

    // Every child at its place, in creation order: display, seven knobs, keyboard, KEY, SCALE, ALL,
    // SCALE pill, switch, Auto.
    const juce::Rectangle<int> attendus[] = {{16, 56, 1008, 226},
                                             vitesse,
                                             humanize,
                                             {487, 392, 175, 124},
                                             {662, 392, 175, 124},
                                             {837, 392, 175, 124},
                                             transpose,
                                             {487, 522, 175, 124},
                                             {448, 300, 336, 64},
                                             {36, 302, 150, 58},
                                             {204, 302, 210, 58},
                                             {804, 306, 96, 24},
                                             {908, 306, 96, 24},
                                             {672, 542, 330, 80},
                                             {828, 14, 196, 32}};
    std::vector<juce::Rectangle<int>> places;
    for (auto* c : editeur->getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            places.push_back (c->getBounds());
    EXPECT_EQ (places, std::vector<juce::Rectangle<int>> (std::begin (attendus), std::end (attendus)));
}

TEST_F (Fenetre, DraggingTheFullDistanceCoversTheRangeAndDoubleClickOrAltClickRestoresTheDefault)
{
    const struct
    {
        juce::Rectangle<int> bornes;
        const char* id;
        float distance, debut, fin, defaut;
    } cas[] = {{vitesse, "vitesse", 320, 0, 400, 20},
               {humanize, "humanize", 240, 0, 100, 0},
               {transpose, "transpose", 240, -12, 12, 0}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.id);
        auto& molette = bouton (c.bornes).getMolette();
        corla::reglerBrut (*processeur.getParametres().getParameter (c.id), c.debut);
        const juce::Point<float> centre (molette.getWidth() / 2.0f, molette.getHeight() / 2.0f);
        molette.mouseDown (evenement (molette, centre, juce::ModifierKeys::leftButtonModifier, centre));
        molette.mouseDrag (evenement (molette, centre.translated (0, -c.distance / 2),
                                      juce::ModifierKeys::leftButtonModifier, centre));
        EXPECT_GT (brut (c.id), c.debut);
        EXPECT_LT (brut (c.id), c.fin);
        molette.mouseDrag (evenement (molette, centre.translated (0, -c.distance),
                                      juce::ModifierKeys::leftButtonModifier, centre));
        molette.mouseUp (evenement (molette, centre.translated (0, -c.distance),
                                    juce::ModifierKeys::leftButtonModifier, centre));
        EXPECT_FLOAT_EQ (brut (c.id), c.fin);

        molette.mouseDoubleClick (
            evenement (molette, centre, juce::ModifierKeys::leftButtonModifier, centre, 2));
        EXPECT_FLOAT_EQ (brut (c.id), c.defaut);

        corla::reglerBrut (*processeur.getParametres().getParameter (c.id), c.fin);
        const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier |
                                      juce::ModifierKeys::altModifier);
        molette.mouseDown (evenement (molette, centre, alt, centre));
        molette.mouseUp (evenement (molette, centre, alt, centre));
        EXPECT_FLOAT_EQ (brut (c.id), c.defaut);
    }
}

TEST_F (Fenetre, TheKnobPassesItsTooltipToItsSliderAndLeavesClicksOutsideItToTheWindow)
{
    auto& b = bouton (vitesse);
    editeur->setVisible (true);
    EXPECT_TRUE (b.getTooltip().startsWith ("Retune Speed : "));
    EXPECT_EQ (b.getMolette().getTooltip(), b.getTooltip());
    // The caption strip: nothing of the knob takes the click.
    EXPECT_EQ (editeur->getComponentAt (vitesse.getX() + 20, vitesse.getY() + 5), editeur.get());
    EXPECT_EQ (editeur->getComponentAt (vitesse.getCentreX(), vitesse.getY() + 104), &b.getMolette());
}

TEST_F (Fenetre, AutoButtonClickedInsideStartsListeningAndShowsItsStateAlsoInAReopenedWindow)
{
    auto& bouton = boutonAuto();
    EXPECT_EQ (bouton.getTexte(), "AUTO");

    // Pressed inside, released outside: nothing.
    bouton.mouseUp (evenement (bouton, {250, 16}));
    EXPECT_EQ (processeur.getAutoReglage().etatActuel(), ea::repos);

    bouton.mouseUp (evenement (bouton, {100, 16}));
    EXPECT_EQ (processeur.getAutoReglage().etatActuel(), ea::ecoute);
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("LANCE LA LECTURE…"));

    // Three seconds of sound: half the listening buffer, three seconds left.
    juce::AudioBuffer<float> bloc (2, 48000 * 3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bloc.getNumSamples(); ++i)
            bloc.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i)));
    processeur.getAutoReglage().ecouter (bloc);
    editeur->timerCallback();
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("ÉCOUTE… 3 s"));

    // The host closes and reopens the window: the new button shows the run at once, before any tick.
    editeur = std::make_unique<RazaduvaRezovu> (processeur);
    EXPECT_EQ (boutonAuto().getTexte(), juce::String::fromUTF8 ("ÉCOUTE… 3 s"));

    boutonAuto().mouseUp (evenement (boutonAuto(), {100, 16}));
    EXPECT_NE (processeur.getAutoReglage().etatActuel(), ea::ecoute);
}

TEST_F (Fenetre, AutoButtonThroughASuccessfulRunComputingThenUndoOnTheAccentGradient)
{
    auto& workflow = processeur.getAutoReglage();
    juce::WaitableEvent libere;
    workflow.mesure = [&libere] (const juce::AudioBuffer<float>&, double)
    {
        libere.wait (10000);
        return ea::Resultat{{{"tonique", 2.0f}}, "D Major", {}};
    };
    auto& bouton = boutonAuto();
    const juce::Rectangle<int> hautDuBouton (868, 16, 150, 4);
    EXPECT_EQ (pixelsProches (instantane(), hautDuBouton, brenvik::theme::UNIQUE.accent, 60), 0);

    bouton.mouseUp (evenement (bouton, {100, 16}));
    juce::AudioBuffer<float> bloc (2, 48000 * 6);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bloc.getNumSamples(); ++i)
            bloc.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i)));
    processeur.getAutoReglage().ecouter (bloc);
    workflow.timerCallback();
    ASSERT_EQ (workflow.etatActuel(), ea::calcul);
    editeur->timerCallback();
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("CALCUL…"));

    libere.signal();
    for (int essai = 0; essai < 1000 && workflow.etatActuel() == ea::calcul; ++essai)
    {
        juce::Thread::sleep (5);
        workflow.timerCallback();
    }
    ASSERT_EQ (workflow.etatActuel(), ea::applique);
    EXPECT_EQ (brut ("tonique"), 2.0f);
    editeur->timerCallback();
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("ANNULER L'AUTO"));
    EXPECT_GT (pixelsProches (instantane(), hautDuBouton, brenvik::theme::UNIQUE.accent, 60), 300);

    // A second click puts the key back.
    bouton.mouseUp (evenement (bouton, {100, 16}));
    EXPECT_EQ (brut ("tonique"), 0.0f);
    EXPECT_EQ (bouton.getTexte(), "AUTO");
}

TEST_F (Fenetre, AllTurnsOnOnlyTheSwitchesThatAreOffOneGestureEach)
{
    auto& toutes = enfant<RazaduvaRezovu::Pilule> ({804, 306, 96, 24});
    // C major: the five notes outside the scale are off.
    corla::reglerBrut (*processeur.getParametres().getParameter ("gamme"), 1);
    processeur.appliquerGamme();
    Gestes gestes (processeur);
    toutes.mouseUp (evenement (toutes, {10, 10}));
    EXPECT_EQ (gestes.journal,
               (std::vector<std::string>{"+n1", "n1=1", "-n1", "+n3", "n3=1", "-n3", "+n6", "n6=1", "-n6",
                                         "+n8", "n8=1", "-n8", "+n10", "n10=1", "-n10"}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (brut (corla::idNote (i).toRawUTF8()), 1.0f) << i;

    gestes.journal.clear();
    toutes.mouseUp (evenement (toutes, {10, 10}));
    EXPECT_TRUE (gestes.journal.empty());
}

TEST_F (Fenetre, TheSwitchTogglesOnAReleaseInsideItsBoxOnly)
{
    auto& interrupteur = enfant<RazaduvaRezovu::Interrupteur> ({672, 542, 330, 80});
    ASSERT_EQ (brut ("preserver"), 1.0f);
    for (const juce::Point<float> dehors : {juce::Point<float> (165, 8), {165, 70}, {79, 40}, {250, 40}})
        interrupteur.mouseUp (evenement (interrupteur, dehors));
    EXPECT_EQ (brut ("preserver"), 1.0f);
    interrupteur.mouseUp (evenement (interrupteur, {80, 40}));
    EXPECT_EQ (brut ("preserver"), 0.0f);
}

TEST_F (Fenetre, LatencyTextReadsTenMillisecondsAtEveryRateAndBeforePreparation)
{
    for (const double frequence : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0})
    {
        processeur.prepareToPlay (frequence, 512);
        EXPECT_EQ (editeur->texteLatence(), "10,0") << frequence;
    }
    DevodozoDezorazad neuf;
    EXPECT_EQ (RazaduvaRezovu (neuf).texteLatence(), "10,0");
}

TEST_F (Fenetre, SnapshotShowsALitArcANeutralPointerAtZeroAndTheStatusText)
{
    const auto image = instantane();
    const auto& p = brenvik::theme::UNIQUE;
    // RETUNE SPEED at 20 ms: an accent arc on the left of its track (centre 153, 498, radius 58).
    EXPECT_GT (pixelsProches (image, {90, 470, 12, 40}, p.accent), 10);
    // TRANSPOSE at 0: no arc, and the pointer straight up in the neutral colour.
    EXPECT_EQ (pixelsProches (image, {312 + 52, 522 + 25, 70, 40}, p.accent, 30), 0);
    EXPECT_GT (pixelsProches (image, {312 + 85, 522 + 40, 5, 14}, juce::Colour (0xfff6f2ea), 30), 10);
    // OUTPUT draws its value in the main text colour, the others in accent.
    EXPECT_GT (pixelsProches (image, {837 + 50, 392 + 96, 75, 16}, p.textePrincipal, 40), 10);
    EXPECT_GT (pixelsProches (image, {312 + 50, 392 + 96, 75, 16}, p.accent, 40), 10);
    // The status line's light text over the dark background.
    EXPECT_GT (pixelsClairs (image, {22, 658, 400, 18}), 100);
}

TEST_F (Fenetre, TheStatusLineFollowsTheLinkAndTheAutoMessageWithinOneTick)
{
    const juce::Rectangle<int> finDeLigne (480, 658, 200, 18);
    const auto avant = instantane();
    auto& connecte = const_cast<std::atomic<bool>&> (processeur.getMembre().connecte);
    connecte = true;
    editeur->timerCallback();
    const auto relie = instantane();
    connecte = false;
    EXPECT_GT (pixelsClairs (relie, finDeLigne), pixelsClairs (avant, finDeLigne) + 50)
        << "the link suffix is drawn";

    // A failed run: nothing was heard in 25 s. Its message is amber, without the AUTO label.
    ASSERT_EQ (echouerAuto (processeur), ea::echec);
    editeur->timerCallback();
    const auto echec = instantane();
    const auto& p = brenvik::theme::UNIQUE;
    EXPECT_GT (pixelsProches (echec, {22, 658, 300, 18}, p.alerte, 40), 20);
    EXPECT_EQ (pixelsProches (echec, {22, 658, 40, 18}, p.etiquetteAuto, 20), 0);
    EXPECT_EQ (boutonAuto().getTexte(), "AUTO");
}

TEST_F (Fenetre, ANoticeShowsOnceForAboutTenSecondsAndGivesWayToAuto)
{
    const auto& p = brenvik::theme::UNIQUE;
    const juce::Rectangle<int> debutDeLigne (22, 658, 300, 18);
    const auto texte = juce::String::fromUTF8 ("Réglages illisibles, mis de côté : Corla.settings.illisible");
    const auto ticks = [this] (int n)
    {
        for (int i = 0; i < n; ++i)
            editeur->timerCallback();
    };

    processeur.poserAvis (texte);
    ticks (1);
    EXPECT_EQ (editeur->getAvis(), texte);
    // Amber, where Auto's messages go, without the AUTO label.
    const auto avecAvis = instantane();
    EXPECT_GT (pixelsProches (avecAvis, debutDeLigne, p.alerte, 40), 20);
    EXPECT_EQ (pixelsProches (avecAvis, {22, 658, 40, 18}, p.etiquetteAuto, 20), 0);
    ticks (290);
    EXPECT_EQ (editeur->getAvis(), texte) << "9.6 s";
    ticks (20);
    EXPECT_TRUE (editeur->getAvis().isEmpty()) << "10.2 s";
    EXPECT_EQ (pixelsProches (instantane(), debutDeLigne, p.alerte, 40), 0);

    // Shown once: the window the host opens next does not show it again.
    processeur.poserAvis (texte);
    ticks (1);
    editeur = std::make_unique<RazaduvaRezovu> (processeur);
    ticks (1);
    EXPECT_TRUE (editeur->getAvis().isEmpty());

    processeur.poserAvis (texte);
    ticks (1);
    ASSERT_EQ (echouerAuto (processeur), ea::echec);
    ticks (1);
    EXPECT_TRUE (editeur->getAvis().isEmpty()) << "Auto's message replaces it";
}

// Every repaint the window asks for, its children's included: JUCE hands each area to the window's
// cached image before anything reaches a screen. Nothing is drawn.
struct Repeints final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++fenetresEntieres;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& zone) override
    {
        zones.push_back (zone);
        return false;
    }
    void releaseResources() override {}

    // Requests that touch `zone`, whole-window ones included; then forgets them all.
    int touchant (juce::Rectangle<int> zone)
    {
        const auto n = fenetresEntieres + std::count_if (zones.begin(), zones.end(),
                                                         [zone] (auto z) { return z.intersects (zone); });
        zones.clear();
        fenetresEntieres = 0;
        return static_cast<int> (n);
    }

    std::vector<juce::Rectangle<int>> zones;
    int fenetresEntieres = 0;
};

TEST_F (Fenetre, TheTimerRepaintsTheStatusLineOnlyWhenItsTextChanges)
{
    auto* repeints = new Repeints;
    editeur->setCachedComponentImage (repeints);
    editeur->setVisible (true);
    const auto etat = editeur->getZoneEtat();
    // Sixty ticks span two appearance polls.
    const auto ticks = [this]
    {
        for (int i = 0; i < 60; ++i)
            editeur->timerCallback();
    };

    ASSERT_GT (repeints->touchant (etat), 0) << "showing the window repaints it: the count is live";

    ticks();
    EXPECT_EQ (repeints->touchant (etat), 0) << "nothing changed";

    auto& connecte = const_cast<std::atomic<bool>&> (processeur.getMembre().connecte);
    connecte = true;
    editeur->timerCallback();
    EXPECT_EQ (repeints->touchant (etat), 1) << "the link came";
    ticks();
    EXPECT_EQ (repeints->touchant (etat), 0) << "still linked";
    connecte = false;
    editeur->timerCallback();
    EXPECT_EQ (repeints->touchant (etat), 1) << "the link went";

    ASSERT_EQ (echouerAuto (processeur), ea::echec);
    editeur->timerCallback();
    EXPECT_EQ (repeints->touchant (etat), 1) << "a message came";
    ticks();
    EXPECT_EQ (repeints->touchant (etat), 0) << "the same message";
}

TEST_F (Fenetre, OnA2xScreenTheBackgroundIsThePictureAtItsOwnSize)
{
    instantane (2.0f);
    EXPECT_EQ (editeur->getFond().cache().getWidth(), 2080);
    EXPECT_EQ (editeur->getFond().cache().getHeight(), 1480);
    instantane (1.0f);
    EXPECT_EQ (editeur->getFond().cache().getWidth(), 1040);
}

} // namespace

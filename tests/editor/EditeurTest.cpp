// The window as the user meets it: layout, knobs under the mouse, the Auto button, the ALL pill, the
// timer's status-line rules, and pixel probes on headless snapshots.
#include "Fenetre.h"
#include "Interrupteur.h"
#include "Palette.h"
#include "Parametres.h"
#include "Pilule.h"
#include "Reference.h"
#include "Souris.h"

#include <algorithm>
#include <memory>

namespace
{

namespace ea = corla::autoreglage;

// Auto clicked, then nothing heard for 30 s: the run ends in failure, with its message. Returns the
// workflow's clock (ms), for the test to move on.
std::shared_ptr<double> echouerAuto (corla::Processeur& processeur)
{
    auto& workflow = processeur.getAutoReglage();
    auto maintenant = std::make_shared<double> (0.0);
    // The lambda keeps its own share of the counter, so the clock stays valid even when the test
    // drops the returned pointer.
    workflow.horloge = [maintenant] { return *maintenant; };
    workflow.cliquer (processeur.getParametres());
    *maintenant = 30000;
    // The click is made at 0 and this tick at 30000. The clock has to move between the two, or the
    // run would see no time pass.
    workflow.timerCallback();
    return maintenant;
}

TEST_F (Fenetre, ControlsLieInOnePanelEachOverlapNothingAndTakeTheMouseWhereTheyShow)
{
    // JUCE's getComponentAt finds nothing in a hidden component, so the mouse checks at the end
    // need the window visible.
    editeur->setVisible (true);
    const auto fenetre = editeur->getLocalBounds();
    ASSERT_EQ (fenetre, juce::Rectangle<int> (0, 0, 1040, 740));
    const juce::Rectangle<int> zones[] = {editeur->getZoneEntete(), editeur->getZoneEcran(),
                                          editeur->getZoneNotes(), editeur->getZoneReglages(),
                                          editeur->getZoneEtat()};
    // The inner loop starts at i + 1, so each of the ten pairs of the five zones is compared once
    // and no zone is compared with itself.
    for (size_t i = 0; i < std::size (zones); ++i)
    {
        EXPECT_TRUE (fenetre.contains (zones[i])) << zones[i].toString();
        for (size_t j = i + 1; j < std::size (zones); ++j)
            EXPECT_FALSE (zones[i].intersects (zones[j]))
                << zones[i].toString() << " " << zones[j].toString();
    }

    const auto liste = controles();
    // A control added to the window or taken out of it changes this count, which has to be updated
    // with it.
    EXPECT_EQ (liste.size(), 17u)
        << "display, seven knobs, keyboard, two boxes, two pills, switch, Auto, note source, reference";
    for (auto* c : liste)
    {
        SCOPED_TRACE (c->getComponentID());
        const auto bornes = c->getBounds();
        EXPECT_FALSE (bornes.isEmpty());
        // A count of 1 means the control lies wholly inside one zone. One that straddles a border
        // is contained by none and gives 0.
        EXPECT_EQ (std::count_if (std::begin (zones), std::end (zones),
                                  [bornes] (auto z) { return z.contains (bornes); }),
                   1)
            << bornes.toString();
        EXPECT_FALSE (bornes.intersects (editeur->getZoneEtat())) << "the status line is the window's own";
        for (auto* autre : liste)
            EXPECT_TRUE (autre == c || !bornes.intersects (autre->getBounds())) << autre->getComponentID();

        // The mouse at the middle of what takes the clicks (a knob's slider) reaches that control.
        auto* bouton = dynamic_cast<corla::editeur::Fenetre::Bouton*> (c);
        // Knobs and the reference are composites whose inner slider receives the mouse.
        // getComponentAt returns the innermost component, so the slider is the expected answer for
        // these and the control itself for the others.
        auto* reference = dynamic_cast<corla::editeur::Fenetre::Reference*> (c);
        juce::Component& cible = bouton != nullptr      ? bouton->getMolette()
                                 : reference != nullptr ? reference->getMolette()
                                                        : *c;
        // The target may sit a level below the window's own children, so its centre is converted
        // from its own coordinates to the window's.
        const auto milieu = editeur->getLocalPoint (&cible, cible.getLocalBounds().getCentre());
        EXPECT_EQ (editeur->getComponentAt (milieu), &cible);
    }
}

TEST_F (Fenetre, DraggingTheFullDistanceCoversTheRangeAndDoubleClickOrAltClickRestoresTheDefault)
{
    // Distances are in pixels and the other columns in the parameter's own unit. RETUNE SPEED, for
    // example, goes from 0 to 400 over 320 px and comes back to 20.
    const struct
    {
        const char* id;
        float distance, debut, fin, defaut;
    } cas[] = {{"vitesse", 320, 0, 400, 20}, {"humanize", 240, 0, 100, 0}, {"transpose", 240, -12, 12, 0}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.id);
        auto& molette = bouton (c.id).getMolette();
        // Starting from the bottom of the range leaves the whole of it to cover by dragging up.
        corla::reglerBrut (*processeur.getParametres().getParameter (c.id), c.debut);
        const juce::Point<float> centre (molette.getWidth() / 2.0f, molette.getHeight() / 2.0f);
        molette.mouseDown (evenement (molette, centre, juce::ModifierKeys::leftButtonModifier, centre));
        // Screen y grows downwards, so a negative offset is an upward drag. Half the distance, 160
        // px for RETUNE SPEED, only has to land strictly between the ends; the exact value there
        // is left open.
        molette.mouseDrag (evenement (molette, centre.translated (0, -c.distance / 2),
                                      juce::ModifierKeys::leftButtonModifier, centre));
        EXPECT_GT (brut (c.id), c.debut);
        EXPECT_LT (brut (c.id), c.fin);
        molette.mouseDrag (evenement (molette, centre.translated (0, -c.distance),
                                      juce::ModifierKeys::leftButtonModifier, centre));
        molette.mouseUp (evenement (molette, centre.translated (0, -c.distance),
                                    juce::ModifierKeys::leftButtonModifier, centre));
        // The second drag position is measured from the press and not from the half-way point, so
        // the total travel is the full distance, once.
        EXPECT_FLOAT_EQ (brut (c.id), c.fin);

        // The parameter still stands at its maximum from the drag, so reaching the default is a
        // real change: 400 to 20 for RETUNE SPEED.
        molette.mouseDoubleClick (
            evenement (molette, centre, juce::ModifierKeys::leftButtonModifier, centre, 2));
        EXPECT_FLOAT_EQ (brut (c.id), c.defaut);

        // The double click has already restored the default. Moving to the maximum again gives the
        // Alt click something to undo.
        corla::reglerBrut (*processeur.getParametres().getParameter (c.id), c.fin);
        const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier |
                                      juce::ModifierKeys::altModifier);
        molette.mouseDown (evenement (molette, centre, alt, centre));
        molette.mouseUp (evenement (molette, centre, alt, centre));
        EXPECT_FLOAT_EQ (brut (c.id), c.defaut);
    }
}

// Pixels that differ between two pictures of the same size.
int ecarts (const juce::Image& a, const juce::Image& b)
{
    // Each comparison adds 0 or 1, so a pixel counts once however large its difference. The loops
    // follow the first picture's size.
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y);
    return n;
}

TEST_F (Fenetre, OneSizeTheHostIsToldOfAndKeptInTheTopLeftCornerWhateverSizeItForces)
{
    // Besides not being resizable, the window carries a constrainer whose minimum and maximum are
    // equal, which leaves 1040 x 740 as the one size it allows.
    EXPECT_FALSE (editeur->isResizable());
    auto* contrainte = editeur->getConstrainer();
    ASSERT_NE (contrainte, nullptr);
    EXPECT_EQ (contrainte->getMinimumWidth(), 1040);
    EXPECT_EQ (contrainte->getMaximumWidth(), 1040);
    EXPECT_EQ (contrainte->getMinimumHeight(), 740);
    EXPECT_EQ (contrainte->getMaximumHeight(), 740);

    // Lists the five zones and then the controls, in the same order at each call, so two lists can
    // be compared element by element.
    const auto places = [this]
    {
        std::vector<juce::Rectangle<int>> liste{editeur->getZoneEntete(), editeur->getZoneEcran(),
                                                editeur->getZoneNotes(), editeur->getZoneReglages(),
                                                editeur->getZoneEtat()};
        for (auto* c : controles())
            liste.push_back (c->getBounds());
        return liste;
    };
    // The reference layout and picture are taken before any forced size, while the window still
    // has its own.
    const auto avant = places();
    const auto image = instantane();
    // One size is smaller than the window in both directions and the other larger. The area
    // compared is the overlap less one pixel: 799 x 599 for the first, 1039 x 739 for the second.
    for (const auto taille : {juce::Point<int> (800, 600), juce::Point<int> (1400, 900)})
    {
        SCOPED_TRACE (taille.toString());
        // As a host's wrapper does it: past the constrainer.
        editeur->setSize (taille.x, taille.y);
        EXPECT_EQ (places(), avant) << "laid out at its own size";
        const auto forcee = instantane();
        // The last column and row are left out: there the background's blit blends with what lies
        // beyond its edge.
        const auto commun =
            image.getBounds().getIntersection (forcee.getBounds()).withTrimmedRight (1).withTrimmedBottom (1);
        EXPECT_EQ (ecarts (forcee.getClippedImage (commun), image.getClippedImage (commun)), 0)
            << "drawn at its own size from the top-left corner";
    }
}

TEST_F (Fenetre, ShiftOrCtrlDragMovesATenthAsFarFromWhereverTheDragHasGot)
{
    // HUMANIZE: 0 to 100 % over 240 px, so 24 px is 10 % plainly and 1 % fine.
    const auto shift =
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto ctrl =
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto simple = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Each case starts from 50 and drags 48 px in two halves. Plain gives 50 + 10 + 10 = 70, fine
    // gives 50 + 1 + 1 = 52, and a change of key half-way gives 50 + 10 + 1 or 50 + 1 + 10, both
    // 61.
    const struct
    {
        const char* nom;
        juce::ModifierKeys premier, second; // held over the first 24 px, then over the next 24
        float apres;
    } cas[] = {{"plain", simple, simple, 70},
               {"Shift", shift, shift, 52},
               {"Ctrl", ctrl, ctrl, 52},
               {"Shift pressed mid-drag", simple, shift, 61},
               {"Ctrl released mid-drag", ctrl, simple, 61}};
    auto& molette = bouton ("humanize").getMolette();
    const juce::Point<float> centre (molette.getWidth() / 2.0f, molette.getHeight() / 2.0f);
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // Each case starts from 50 again, and the gesture log is created after this write so that
        // it holds the drag alone.
        corla::reglerBrut (*processeur.getParametres().getParameter ("humanize"), 50);
        Gestes gestes (processeur);
        molette.mouseDown (evenement (molette, centre, c.premier, centre));
        molette.mouseDrag (evenement (molette, centre.translated (0, -24), c.premier, centre));
        // The position is still relative to the press, 48 px away, but the new modifier may apply
        // only to the last 24 px. Rescaling the whole travel when Shift goes down would give 52
        // instead of 61.
        molette.mouseDrag (evenement (molette, centre.translated (0, -48), c.second, centre));
        molette.mouseUp (evenement (molette, centre.translated (0, -48), c.second, centre));
        EXPECT_FLOAT_EQ (brut ("humanize"), c.apres);
        // An assertion and not an expectation, because front() and back() on an empty list are
        // undefined.
        ASSERT_FALSE (gestes.de ("humanize").empty());
        // The log must open with the start of the gesture and close with its end. How many values
        // are written in between is left free.
        EXPECT_EQ (gestes.de ("humanize").front(), "+humanize");
        EXPECT_EQ (gestes.de ("humanize").back(), "-humanize");
    }
}

TEST_F (Fenetre, AValueTypedUnderTheKnobAppliesOnEnterAsOneGestureAndNothingElseChangesIt)
{
    enum class Touche
    {
        entree,
        echap,
        ailleurs // a click elsewhere takes the focus
    };
    // The cases cover a unit after the number, a typographic minus with a decimal comma, a plus
    // sign, a value beyond the range (20 becomes 12), and text that is no number, which leaves the
    // value alone. The minus is a separate literal because the 3 after it would otherwise be read
    // as part of the hexadecimal escape.
    const struct
    {
        const char* id;
        const char* texte;
        Touche touche;
        float avant, apres;
    } cas[] = {{"vitesse", "35", Touche::entree, 20, 35},
               {"vitesse", "120 ms", Touche::entree, 20, 120},
               {"sortie",
                "\xe2\x88\x92"
                "3,5",
                Touche::entree, 0, -3.5f},
               {"sortie", "+2.5 dB", Touche::entree, 0, 2.5f},
               {"transpose", "20", Touche::entree, 0, 12},
               {"mix", "beaucoup", Touche::entree, 100, 100},
               {"mix", "", Touche::entree, 100, 100},
               {"mix", "1.2.3", Touche::entree, 100, 100},
               {"vitesse", "35", Touche::echap, 20, 20},
               {"vitesse", "35", Touche::ailleurs, 20, 20}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (std::string (c.id) + " \"" + c.texte + "\"");
        // The value is set before the field opens and before the log exists, so the log holds what
        // the typing causes and nothing of the set-up.
        corla::reglerBrut (*processeur.getParametres().getParameter (c.id), c.avant);
        auto& saisie = bouton (c.id).getSaisie();
        const auto milieu = saisie.getLocalBounds().getCentre().toFloat();
        // Through Component: the label's own override is protected.
        static_cast<juce::Component&> (saisie).mouseUp (
            evenement (saisie, milieu, juce::ModifierKeys::leftButtonModifier, milieu));
        auto* champ = saisie.getCurrentTextEditor();
        ASSERT_NE (champ, nullptr) << "a click on the value opens the field";
        Gestes gestes (processeur);
        // Without its change message: away from a screen the field has no keyboard focus, and a change
        // it hears without one counts as a click elsewhere.
        champ->setText (juce::String::fromUTF8 (c.texte), false);
        // Enter is the one ending that applies the text. Escape and the loss of focus both close
        // the field with the old value kept.
        if (c.touche == Touche::entree)
            champ->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else if (c.touche == Touche::echap)
            champ->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            champ->focusLost (juce::Component::focusChangedByMouseClick);
        // JUCE's text editor posts its Enter, Escape and focus-loss notices as messages, so the
        // field closes and the value changes once those have been delivered.
        distribuerMessages();
        EXPECT_EQ (saisie.getCurrentTextEditor(), nullptr);
        EXPECT_FLOAT_EQ (brut (c.id), c.apres);
        const auto id = std::string (c.id);
        // A change must be logged as exactly a start, one value and an end, for example +vitesse,
        // vitesse=35, -vitesse. When the value stays the same there must be no entry, not even an
        // empty start and end.
        if (c.apres != c.avant)
            EXPECT_EQ (gestes.de (id),
                       (std::vector<std::string>{
                           "+" + id, id + "=" + std::to_string (juce::roundToInt (c.apres)), "-" + id}));
        else
            EXPECT_TRUE (gestes.de (id).empty());
    }
}

TEST_F (Fenetre, AKnobLightsUpUnderTheMouseItsBodyOrItsValue)
{
    auto& b = bouton ("mix");
    // Draws the knob alone, so nothing else in the window can add to the differences counted
    // below.
    const auto image = [&b] { return b.createComponentSnapshot (b.getLocalBounds()); };
    const auto repos = image();
    // The body and the value field are separate components that receive their own enter and exit
    // events, so each has to light the knob by itself.
    for (juce::Component* partie :
         {static_cast<juce::Component*> (&b.getMolette()), static_cast<juce::Component*> (&b.getSaisie())})
    {
        const auto milieu = partie->getLocalBounds().getCentre().toFloat();
        partie->mouseEnter (evenement (*partie, milieu));
        EXPECT_GT (ecarts (image(), repos), 40) << partie->getBounds().toString();
        // The mouse leaves before the next part is tried, so both parts are compared with the same
        // picture at rest.
        partie->mouseExit (evenement (*partie, milieu));
        EXPECT_EQ (ecarts (image(), repos), 0) << "as it was once the mouse has left";
    }
}

TEST_F (Fenetre, TheKnobPassesItsTooltipToItsSliderAndLeavesClicksOutsideItToTheWindow)
{
    auto& b = bouton ("vitesse");
    const auto vitesse = b.getBounds();
    // getComponentAt needs a visible window to find anything.
    editeur->setVisible (true);
    EXPECT_TRUE (b.getTooltip().startsWith ("Retune Speed : "));
    EXPECT_EQ (b.getMolette().getTooltip(), b.getTooltip());
    // The caption strip: nothing of the knob takes the click.
    EXPECT_EQ (editeur->getComponentAt (vitesse.getX() + 20, vitesse.getY() + 5), editeur.get());
    // 104 px below the knob's top, on its vertical axis, is the middle of the dial, the point the
    // snapshot test below takes as the arc's centre.
    EXPECT_EQ (editeur->getComponentAt (vitesse.getCentreX(), vitesse.getY() + 104), &b.getMolette());
}

TEST_F (Fenetre, AutoButtonClickedInsideStartsListeningAndShowsItsStateAlsoInAReopenedWindow)
{
    auto& bouton = boutonAuto();
    EXPECT_EQ (bouton.getTexte(), "AUTO");

    // Pressed inside, released outside: nothing.
    bouton.mouseUp (evenement (bouton, {250, 16}));
    // The release at x = 250 falls outside the button, so the workflow must not have left its rest
    // state.
    EXPECT_EQ (processeur.getAutoReglage().etatActuel(), ea::repos);

    bouton.mouseUp (evenement (bouton, {100, 16}));
    EXPECT_EQ (processeur.getAutoReglage().etatActuel(), ea::ecoute);
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("LANCE LA LECTURE…"));

    // Three seconds of sound: half the listening buffer, three seconds left.
    juce::AudioBuffer<float> bloc (2, 48000 * 3);
    // A sine of amplitude 0.3, the same in both channels. At 48 kHz, 0.05 radian a sample is about
    // 382 Hz.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bloc.getNumSamples(); ++i)
            bloc.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i)));
    processeur.getAutoReglage().ecouter (bloc);
    // The sound goes straight to the workflow. The label is read after a tick of the window, which
    // brings it up to date.
    editeur->rafraichir();
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("ÉCOUTE… 3 s"));

    // The host closes and reopens the window: the new button shows the run at once, before any tick.
    editeur = std::make_unique<corla::editeur::Fenetre> (processeur);
    // The earlier button reference belonged to the window just destroyed, so the button is looked
    // up again from here on.
    EXPECT_EQ (boutonAuto().getTexte(), juce::String::fromUTF8 ("ÉCOUTE… 3 s"));

    boutonAuto().mouseUp (evenement (boutonAuto(), {100, 16}));
    // A click during listening ends the listening. The test asks for no particular state
    // afterwards.
    EXPECT_NE (processeur.getAutoReglage().etatActuel(), ea::ecoute);
}

TEST_F (Fenetre, AutoButtonThroughASuccessfulRunComputingThenUndoOnTheAccentGradient)
{
    auto& workflow = processeur.getAutoReglage();
    juce::WaitableEvent libere;
    // The measurement is replaced by one that waits for the test's signal, which holds the
    // computing state long enough to look at it. The wait ends after 10 s at the latest, so a
    // failed test cannot block it for good.
    workflow.mesure = [&libere] (const juce::AudioBuffer<float>&, double)
    {
        libere.wait (10000);
        return ea::Resultat{{{"tonique", 2.0f}}, "D Major", {}};
    };
    auto& bouton = boutonAuto();
    // A strip 150 px wide and 4 px high just under the button's top edge. The same strip is probed
    // at rest and after the run, so the gradient alone explains the change.
    const auto hautDuBouton = juce::Rectangle<int> (40, 2, 150, 4) + bouton.getPosition();
    EXPECT_EQ (pixelsProches (instantane(), hautDuBouton, corla::editeur::theme::UNIQUE.accent, 60), 0);

    bouton.mouseUp (evenement (bouton, {100, 16}));
    // Six seconds, 288000 samples, fill the listening buffer in one go.
    juce::AudioBuffer<float> bloc (2, 48000 * 6);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bloc.getNumSamples(); ++i)
            bloc.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i)));
    processeur.getAutoReglage().ecouter (bloc);
    // The tick that finds the buffer full moves the run from listening to computing. It returns
    // while the measurement is still waiting, so that work is not done on this thread.
    workflow.timerCallback();
    ASSERT_EQ (workflow.etatActuel(), ea::calcul);
    editeur->rafraichir();
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("CALCUL…"));

    libere.signal();
    // The result is picked up by a tick, made here by hand. A thousand tries 5 ms apart leave
    // about 5 s before the assertion below fails.
    for (int essai = 0; essai < 1000 && workflow.etatActuel() == ea::calcul; ++essai)
    {
        juce::Thread::sleep (5);
        workflow.timerCallback();
    }
    ASSERT_EQ (workflow.etatActuel(), ea::applique);
    EXPECT_EQ (brut ("tonique"), 2.0f);
    editeur->rafraichir();
    EXPECT_EQ (bouton.getTexte(), juce::String::fromUTF8 ("ANNULER L'AUTO"));
    // The strip holds 600 pixels, so more than half of them must be near the accent colour.
    EXPECT_GT (pixelsProches (instantane(), hautDuBouton, corla::editeur::theme::UNIQUE.accent, 60), 300);

    // A second click puts the key back.
    bouton.mouseUp (evenement (bouton, {100, 16}));
    // The undo brings back 0, the value the parameter had before the run wrote 2.
    EXPECT_EQ (brut ("tonique"), 0.0f);
    EXPECT_EQ (bouton.getTexte(), "AUTO");
}

TEST_F (Fenetre, AllTurnsOnOnlyTheSwitchesThatAreOffOneGestureEach)
{
    auto& toutes = enfant<corla::editeur::Fenetre::Pilule> ("toutes");
    // C major: the five notes outside the scale are off.
    corla::reglerBrut (*processeur.getParametres().getParameter ("gamme"), 1);
    // Choosing the scale does not suffice for this test: this call brings the note switches in
    // line with it. The log starts afterwards, so these changes stay out of it.
    processeur.appliquerGamme();
    Gestes gestes (processeur);
    toutes.mouseUp (evenement (toutes, {10, 10}));
    // With C as note 0, the notes missing from C major are 1, 3, 6, 8 and 10. The seven switches
    // already on must get no gesture, since a host could record one as automation.
    EXPECT_EQ (gestes.journal,
               (std::vector<std::string>{"+n1", "n1=1", "-n1", "+n3", "n3=1", "-n3", "+n6", "n6=1", "-n6",
                                         "+n8", "n8=1", "-n8", "+n10", "n10=1", "-n10"}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (brut (corla::idNote (i).toRawUTF8()), 1.0f) << i;

    // With the twelve switches on, a further click has nothing to change and must leave the log
    // empty.
    gestes.journal.clear();
    toutes.mouseUp (evenement (toutes, {10, 10}));
    EXPECT_TRUE (gestes.journal.empty());
}

TEST_F (Fenetre, TheSwitchTogglesOnAReleaseInsideItsBoxOnly)
{
    auto& interrupteur = enfant<corla::editeur::Fenetre::Interrupteur> ("preserver");
    // The box is 170 px wide, centred.
    const float gauche = (static_cast<float> (interrupteur.getWidth()) - 170) / 2, milieu = gauche + 85;
    ASSERT_EQ (brut ("preserver"), 1.0f);
    // Four releases just off the box: above, below, one pixel to the left and at the right edge.
    // The left edge belongs to the box and the right edge, 170 px further, does not.
    for (const juce::Point<float> dehors :
         {juce::Point<float> (milieu, 8), {milieu, 70}, {gauche - 1, 40}, {gauche + 170, 40}})
        interrupteur.mouseUp (evenement (interrupteur, dehors));
    EXPECT_EQ (brut ("preserver"), 1.0f);
    interrupteur.mouseUp (evenement (interrupteur, {gauche, 40}));
    EXPECT_EQ (brut ("preserver"), 0.0f);
}

TEST_F (Fenetre, LatencyTextReadsTenMillisecondsAtEveryRateAndBeforePreparation)
{
    // At 22050 Hz, 10 ms is 220.5 samples. A whole count of 220 or 221 makes 9.98 or 10.02 ms, and
    // both read 10,0 with one decimal.
    for (const double frequence : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0})
    {
        processeur.prepareToPlay (frequence, 512);
        EXPECT_EQ (editeur->texteLatence(), "10,0") << frequence;
    }
    // This processor never gets prepareToPlay, so the text has to be right without a sample rate
    // from the host.
    corla::Processeur neuf;
    EXPECT_EQ (corla::editeur::Fenetre (neuf).texteLatence(), "10,0");
}

TEST_F (Fenetre, SnapshotShowsALitArcANeutralPointerAtZeroAndTheStatusText)
{
    // One picture serves all the probes below. They rely on the values of a fresh processor: 20 ms
    // for RETUNE SPEED and 0 for TRANSPOSE.
    const auto image = instantane();
    const auto& p = corla::editeur::theme::UNIQUE;
    // Places inside a knob's bounds.
    const auto dans = [this] (const char* id, int x, int y, int w, int h)
    { return juce::Rectangle<int> (x, y, w, h) + bouton (id).getPosition(); };
    // RETUNE SPEED at 20 ms: an accent arc on the left of its track (centre 113, 104, radius 58).
    EXPECT_GT (pixelsProches (image, dans ("vitesse", 50, 76, 12, 40), p.accent), 10);
    // TRANSPOSE at 0: no arc, and the pointer straight up in the neutral colour.
    EXPECT_EQ (pixelsProches (image, dans ("transpose", 52, 25, 70, 40), p.accent, 30), 0);
    // Zero is the middle of the range from -12 to 12, hence a pointer straight up. The probe is a
    // narrow column, 5 px by 14, above the dial's centre.
    EXPECT_GT (pixelsProches (image, dans ("transpose", 85, 40, 5, 14), juce::Colour (0xfff6f2ea), 30), 10);
    // OUTPUT draws its value in the main text colour, the others in accent.
    EXPECT_GT (pixelsProches (image, dans ("sortie", 50, 96, 75, 16), p.textePrincipal, 40), 10);
    EXPECT_GT (pixelsProches (image, dans ("humanize", 50, 96, 75, 16), p.accent, 40), 10);
    // The status line's light text over the dark background.
    EXPECT_GT (pixelsClairs (image, editeur->getZoneEtat().withWidth (400)), 100);
}

TEST_F (Fenetre, TheStatusLineFollowsTheLinkAndTheAutoMessageWithinOneTick)
{
    // The strip from 458 to 658 px along the status line, where the link suffix appears. Light
    // pixels are compared with the same strip before the link.
    const auto finDeLigne = editeur->getZoneEtat().withTrimmedLeft (458).withWidth (200);
    const auto avant = instantane();
    // The processor gives read-only access to its link state. Casting the const away lets the test
    // set the flag itself, with no second instance to connect to.
    auto& connecte = const_cast<std::atomic<bool>&> (processeur.getMembre().connecte);
    connecte = true;
    editeur->rafraichir();
    const auto relie = instantane();
    // The flag is put back as soon as the linked picture is taken, so the Auto message below is
    // drawn without the suffix.
    connecte = false;
    EXPECT_GT (pixelsClairs (relie, finDeLigne), pixelsClairs (avant, finDeLigne) + 50)
        << "the link suffix is drawn";

    // A failed run: nothing was heard in 25 s. Its message is amber, without the AUTO label.
    echouerAuto (processeur);
    ASSERT_EQ (processeur.getAutoReglage().etatActuel(), ea::echec);
    editeur->rafraichir();
    const auto echec = instantane();
    const auto& p = corla::editeur::theme::UNIQUE;
    const auto etat = editeur->getZoneEtat();
    EXPECT_GT (pixelsProches (echec, etat.withWidth (300), p.alerte, 40), 20);
    // The first 40 px are where the AUTO label would stand.
    EXPECT_EQ (pixelsProches (echec, etat.withWidth (40), p.etiquetteAuto, 20), 0);
    EXPECT_EQ (boutonAuto().getTexte(), "AUTO");
}

TEST_F (Fenetre, AnAutoFailureLeavesTheWindowTenSecondsOnOrOnceAVoiceIsHeard)
{
    enum class Fin
    {
        temps,
        voix
    };
    // The failure dates from 30000 ms. In the first case the message is still there at 39900 and
    // gone at 40000; in the second the voice comes at 31000, well before the time limit.
    const struct
    {
        const char* nom;
        double attenteMs; // before the end, nothing changes
        Fin fin;
    } cas[] = {{"ten seconds of silence", 9900, Fin::temps}, {"a voice", 1000, Fin::voix}};
    auto& workflow = processeur.getAutoReglage();
    auto& historique = processeur.getHistorique();
    const auto ambre = [this] {
        return pixelsProches (instantane(), editeur->getZoneEtat(), corla::editeur::theme::UNIQUE.alerte, 40);
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // Each case installs a new clock that starts at 0 again, so the time spent in the first
        // does not count in the second.
        const auto maintenant = echouerAuto (processeur);
        ASSERT_EQ (workflow.etatActuel(), ea::echec);
        editeur->rafraichir();
        EXPECT_GT (ambre(), 20);

        // Silent points and the time before the end keep the message.
        for (int i = 0; i < 30; ++i)
            historique.ecrire (0.0f, 0.0f, 0.0f);
        *maintenant += c.attenteMs;
        editeur->rafraichir();
        EXPECT_EQ (workflow.etatActuel(), ea::echec);

        // Either the last 100 ms complete the ten seconds, or one non-zero point in the history
        // stands for a voice.
        if (c.fin == Fin::temps)
            *maintenant += 100;
        else
            historique.ecrire (57.0f, 57.0f, 57.0f);
        // The workflow's own timer is not called here: it is the window's tick that clears the
        // failure and brings the button back to rest.
        editeur->rafraichir();
        EXPECT_EQ (workflow.etatActuel(), ea::repos) << "the button is back at rest";
        EXPECT_EQ (workflow.messageActuel(), "");
        EXPECT_EQ (ambre(), 0);
    }
}

TEST_F (Fenetre, WithoutATransportTheWindowAsksForAVoiceInsteadOfPlayback)
{
    // The French word for playback tells the two wordings apart. It must appear in the tooltip,
    // the button and the failure message when there is a transport, and in none of them otherwise.
    const auto lecture = [] (const juce::String& texte) { return texte.containsIgnoreCase ("lecture"); };
    auto& workflow = processeur.getAutoReglage();
    for (const bool sansTransport : {false, true})
    {
        SCOPED_TRACE (sansTransport ? "the Standalone" : "a plug-in");
        // Set before the window is rebuilt, because the tooltip is read straight after
        // construction, without a tick.
        workflow.sansTransport = sansTransport;
        editeur = std::make_unique<corla::editeur::Fenetre> (processeur);
        EXPECT_EQ (lecture (boutonAuto().getTooltip()), !sansTransport);

        const auto maintenant = std::make_shared<double> (0.0);
        workflow.horloge = [maintenant] { return *maintenant; };
        boutonAuto().mouseUp (evenement (boutonAuto(), {100, 16}));
        ASSERT_EQ (workflow.etatActuel(), ea::ecoute);
        EXPECT_EQ (lecture (boutonAuto().getTexte()), !sansTransport) << boutonAuto().getTexte();

        *maintenant = 30000;
        workflow.timerCallback();
        ASSERT_EQ (workflow.etatActuel(), ea::echec);
        EXPECT_EQ (lecture (workflow.messageActuel()), !sansTransport) << workflow.messageActuel();
        // Clears the failure, so the click of the next round starts from rest.
        workflow.oublierEchec();
    }
}

TEST_F (Fenetre, ANoticeShowsOnceForAboutTenSecondsAndGivesWayToAuto)
{
    const auto& p = corla::editeur::theme::UNIQUE;
    const auto debutDeLigne = editeur->getZoneEtat().withWidth (300);
    const auto texte = juce::String::fromUTF8 ("Réglages illisibles, mis de côté : Corla.settings.illisible");
    // Calls the window's refresh by hand. Time is counted in ticks here, about 30 to the second,
    // and no real waiting takes place.
    const auto ticks = [this] (int n)
    {
        for (int i = 0; i < n; ++i)
            editeur->rafraichir();
    };

    // The notice is left with the processor, and the window takes it at its next tick.
    processeur.poserAvis (texte);
    ticks (1);
    EXPECT_EQ (editeur->getAvis(), texte);
    // Amber, where Auto's messages go, without the AUTO label.
    const auto avecAvis = instantane();
    EXPECT_GT (pixelsProches (avecAvis, debutDeLigne, p.alerte, 40), 20);
    EXPECT_EQ (pixelsProches (avecAvis, editeur->getZoneEtat().withWidth (40), p.etiquetteAuto, 20), 0);
    // The notice is still there after 291 ticks in all and gone after 311, which frames the 300
    // ticks that make ten seconds.
    ticks (290);
    EXPECT_EQ (editeur->getAvis(), texte) << "9.6 s";
    ticks (20);
    EXPECT_TRUE (editeur->getAvis().isEmpty()) << "10.2 s";
    EXPECT_EQ (pixelsProches (instantane(), debutDeLigne, p.alerte, 40), 0);

    // Shown once: the window the host opens next does not show it again.
    processeur.poserAvis (texte);
    // This tick lets the first window take the notice. Without it the next window would be the
    // first to show it, and rightly so.
    ticks (1);
    editeur = std::make_unique<corla::editeur::Fenetre> (processeur);
    ticks (1);
    EXPECT_TRUE (editeur->getAvis().isEmpty());

    processeur.poserAvis (texte);
    // The notice has to be on display before Auto fails, for its replacement to be seen.
    ticks (1);
    echouerAuto (processeur);
    ASSERT_EQ (processeur.getAutoReglage().etatActuel(), ea::echec);
    ticks (1);
    EXPECT_TRUE (editeur->getAvis().isEmpty()) << "Auto's message replaces it";
}

// Every repaint the window asks for, its children's included: JUCE hands each area to the window's
// cached image before anything reaches a screen. Nothing is drawn.
struct Repeints final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Returning false stops the request here, so JUCE passes it no further up. Requests for the
    // whole window come without an area and are counted apart.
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
        // Counts requests, not pixels. A whole-window request touches any zone, so those are added
        // as they are.
        const auto n = fenetresEntieres + std::count_if (zones.begin(), zones.end(),
                                                         [zone] (auto z) { return z.intersects (zone); });
        // Clearing here makes each call report on the time since the previous one.
        zones.clear();
        fenetresEntieres = 0;
        return static_cast<int> (n);
    }

    std::vector<juce::Rectangle<int>> zones;
    int fenetresEntieres = 0;
};

TEST_F (Fenetre, TheTimerRepaintsTheStatusLineOnlyWhenItsTextChanges)
{
    // The window takes ownership of this object through setCachedComponentImage. The raw pointer
    // is good for reading as long as the window lives, and must not be deleted here.
    auto* repeints = new Repeints;
    editeur->setCachedComponentImage (repeints);
    // JUCE drops the repaints of a hidden component, so the counts would stay at zero without
    // this.
    editeur->setVisible (true);
    const auto etat = editeur->getZoneEtat();
    // Two seconds of ticks.
    const auto ticks = [this]
    {
        for (int i = 0; i < 60; ++i)
            editeur->rafraichir();
    };

    // Proves that the counter works before zeros are trusted, and empties it for the quiet ticks
    // that follow.
    ASSERT_GT (repeints->touchant (etat), 0) << "showing the window repaints it: the count is live";

    ticks();
    EXPECT_EQ (repeints->touchant (etat), 0) << "nothing changed";

    auto& connecte = const_cast<std::atomic<bool>&> (processeur.getMembre().connecte);
    connecte = true;
    editeur->rafraichir();
    // Exactly one request: the tick that sees the link change asks for the line once, and not for
    // the window on top of it.
    EXPECT_EQ (repeints->touchant (etat), 1) << "the link came";
    ticks();
    EXPECT_EQ (repeints->touchant (etat), 0) << "still linked";
    connecte = false;
    editeur->rafraichir();
    EXPECT_EQ (repeints->touchant (etat), 1) << "the link went";

    echouerAuto (processeur);
    ASSERT_EQ (processeur.getAutoReglage().etatActuel(), ea::echec);
    editeur->rafraichir();
    EXPECT_EQ (repeints->touchant (etat), 1) << "a message came";
    // The workflow's clock stands still at 30000, so the message cannot expire during these ticks.
    ticks();
    EXPECT_EQ (repeints->touchant (etat), 0) << "the same message";
}

TEST_F (Fenetre, OnA2xScreenTheBackgroundIsThePictureAtItsOwnSize)
{
    // Drawing at scale 2 must make the background cache 1040 x 2 by 740 x 2 pixels, not a
    // stretched copy of the smaller one.
    instantane (2.0f);
    EXPECT_EQ (editeur->getFond().cache().getWidth(), 2080);
    EXPECT_EQ (editeur->getFond().cache().getHeight(), 1480);
    // Going back to scale 1 must rebuild the cache at 1040 and not keep the larger picture.
    instantane (1.0f);
    EXPECT_EQ (editeur->getFond().cache().getWidth(), 1040);
}

} // namespace

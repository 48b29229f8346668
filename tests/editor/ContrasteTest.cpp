// Every text of the window readable against what is behind it, a contrast ratio of at least 4.5, in the
// states a user meets: at rest, singing, through Auto's run, each control under the mouse, a value being
// typed; and the menus and tooltips, drawn in the window's palette, the tooltips beside what they explain.
#include "Contraste.h"
#include "Choix.h"
#include "Fenetre.h"
#include "Habillage.h"
#include "Palette.h"
#include "Parametres.h"
#include "Reference.h"
#include "Souris.h"

#include <memory>

namespace
{

namespace ea = corla::autoreglage;

// Paints the window, menu items and tooltips, gathers the glyphs drawn and reports each text that
// contrasts too little with its background. The window tests first put the processor or a control
// into a state, refresh the editor where it has to take that state up, and then have the whole
// window painted and measured. Hover checks wrap that measurement between a mouse entry and a
// mouse exit, so that one control's highlight does not leak into the next check. Menus and
// tooltips are drawn straight through their look-and-feel, with no popup opened.
struct Lisible : Fenetre
{
    // Fails with every place of the window whose text reads below 4.5 in the state `etat`.
    void verifier (const std::string& etat)
    {
        SCOPED_TRACE (etat);
        // Paints the editor with its children into the recorder; the true flag ignores the
        // component's own alpha level.
        const auto liste = contraste::glyphes (editeur->getLocalBounds(), [this] (juce::Graphics& g)
                                               { editeur->paintEntireComponent (g, true); });
        // An empty list would hold no unreadable text and pass, hence a minimum count. The
        // assertion leaves only this method: the calling test goes on to its next state.
        ASSERT_GT (liste.size(), 300u) << "the window's texts are seen";
        // One non-fatal failure per text, so a single run lists them all.
        for (const auto& l : contraste::illisibles (liste))
            ADD_FAILURE() << l;
    }

    // `controle` (or the part of it at `ou`) under the mouse while `verifier` runs.
    void survoler (juce::Component& controle, juce::Point<float> ou, const std::string& etat)
    {
        // The handlers are called directly, entry before move as JUCE delivers them. The move
        // matters for controls that choose the lit zone from the position, as the KEY and SCALE
        // boxes do.
        controle.mouseEnter (evenement (controle, ou));
        controle.mouseMove (evenement (controle, ou));
        verifier (etat);
        controle.mouseExit (evenement (controle, ou));
    }
};

TEST_F (Lisible, AtRestAndWithEveryControlUnderTheMouse)
{
    verifier ("at rest");
    for (auto* c : controles())
    {
        // The component ID both selects the branch below and labels the failures.
        const auto id = c->getComponentID().toStdString();
        if (auto* b = dynamic_cast<corla::editeur::Fenetre::Bouton*> (c))
        {
            // The knob and the value field are components of their own with their own mouse
            // events, so each is hovered separately, in its own coordinates.
            survoler (b->getMolette(), b->getMolette().getLocalBounds().getCentre().toFloat(), id + " knob");
            survoler (b->getSaisie(), b->getSaisie().getLocalBounds().getCentre().toFloat(), id + " value");
        }
        else if (dynamic_cast<corla::editeur::Fenetre::Choix*> (c) != nullptr)
        {
            // Each zone of the box row: the arrows and the middle.
            for (const float x : {10.0f, static_cast<float> (c->getWidth()) / 2, c->getWidth() - 10.0f})
                survoler (*c, {x, 39}, id + " at " + std::to_string (x));
        }
        else if (auto* r = dynamic_cast<corla::editeur::Fenetre::Reference*> (c))
            survoler (r->getMolette(), r->getMolette().getLocalBounds().getCentre().toFloat(), id);
        else if (id == "sourceNotes")
        {
            // The half not lit, then the lit one.
            for (const float x : {c->getWidth() * 0.75f, c->getWidth() * 0.25f})
                survoler (*c, {x, c->getHeight() / 2.0f}, id + " at " + std::to_string (x));
        }
        else if (id == "clavier")
        {
            // A lit white key and a lit black one.
            for (const juce::Point<float> touche : {juce::Point<float> (24, 50), {48, 10}})
                survoler (*c, touche, id + " key");
        }
        else
            survoler (*c, c->getLocalBounds().getCentre().toFloat(), id);
    }
}

TEST_F (Lisible, WithAVoiceTransposedTheLinkAndAValueBeingTyped)
{
    // Sung 30 cents sharp of A3, heard three semitones up.
    for (int i = 0; i < 400; ++i)
        processeur.getHistorique().ecrire (57.3f, 60.0f, 57.0f, 3.0f);
    // The flag is set by hand through a const_cast, which puts the window in the linked state
    // without a real connection.
    auto& connecte = const_cast<std::atomic<bool>&> (processeur.getMembre().connecte);
    connecte = true;
    // The pitch range covers 18 percent of its remaining way per tick; after 60 ticks 0.82^60,
    // less than a hundred-thousandth, is left, so the picture is at rest.
    for (int tick = 0; tick < 60; ++tick)
        editeur->rafraichir();
    verifier ("singing");

    auto& saisie = bouton ("transpose").getSaisie();
    saisie.showEditor();
    // Without an open field the next check would only measure the resting label again.
    ASSERT_NE (saisie.getCurrentTextEditor(), nullptr);
    verifier ("typing a value");
    // True discards the field's content, so the parameter keeps its value.
    saisie.hideEditor (true);
    connecte = false;
}

TEST_F (Lisible, WithNotesFromMidiKeysHeldAndTheReferenceOffItsDefaultOrBeingTyped)
{
    // Index 1 is the MIDI source; the three notes then held are D, F# and A.
    corla::reglerBrut (*processeur.getParametres().getParameter ("sourceNotes"), 1);
    for (const int note : {62, 66, 69})
        toucher (note, true);
    editeur->rafraichir();
    verifier ("MIDI keys held");
    // The point lies on the C key, which is not held; with the MIDI source the keyboard takes no
    // hover.
    survoler (enfant<juce::Component> ("clavier"), {24, 50}, "MIDI keyboard under the mouse");

    corla::reglerBrut (*processeur.getParametres().getParameter ("reference"), 432);
    verifier ("reference at 432 Hz");
    auto& reference = enfant<corla::editeur::Fenetre::Reference> ("reference");
    // Opens the field directly, without the wait for a possible double-click that a real click
    // goes through.
    reference.ouvrirSaisie();
    ASSERT_NE (reference.getSaisie().getCurrentTextEditor(), nullptr);
    verifier ("typing a reference");
    reference.getSaisie().hideEditor (true);
}

TEST_F (Lisible, ThroughAutosRunListeningAppliedAndFailed)
{
    auto& workflow = processeur.getAutoReglage();
    // The workflow belongs to the fixture's processor and outlives this test body, so the clock
    // lambda shares ownership of the time instead of referring to a local.
    auto maintenant = std::make_shared<double> (0.0);
    workflow.horloge = [maintenant] { return *maintenant; };
    // A fixed result replaces the measurement: the key parameter goes to 2, which is D, whatever
    // the audio holds.
    workflow.mesure = [] (const juce::AudioBuffer<float>&, double) {
        return ea::Resultat{{{"tonique", 2.0f}}, "D Major : la tonalité trouvée", {}};
    };

    auto& bouton = boutonAuto();
    bouton.mouseUp (evenement (bouton, {100, 16}));
    editeur->rafraichir();
    survoler (bouton, {100, 16}, "listening");

    // Six seconds of stereo at 48 kHz, filled with a steady sine of amplitude 0.3 at about 382 Hz
    // (0.05 × 48000 / 2π).
    juce::AudioBuffer<float> bloc (2, 48000 * 6);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bloc.getNumSamples(); ++i)
            bloc.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i)));
    workflow.ecouter (bloc);
    workflow.timerCallback();
    // The result does not come at once, so the timer callback is called by hand every 2 ms, at
    // most 1000 times; the assertion after the loop reports a run that never finished.
    for (int essai = 0; essai < 1000 && workflow.etatActuel() != ea::applique; ++essai)
    {
        juce::Thread::sleep (2);
        workflow.timerCallback();
    }
    ASSERT_EQ (workflow.etatActuel(), ea::applique);
    editeur->rafraichir();
    verifier ("applied");
    survoler (bouton, {100, 16}, "applied");

    // Undone, then a run that hears nothing for 30 s.
    bouton.mouseUp (evenement (bouton, {100, 16}));
    // The new run must start while the clock still reads 0: moving it to 30000 ms afterwards makes
    // 30 s pass at once, with no audio given to the run.
    bouton.mouseUp (evenement (bouton, {100, 16}));
    *maintenant = 30000;
    workflow.timerCallback();
    ASSERT_EQ (workflow.etatActuel(), ea::echec);
    editeur->rafraichir();
    verifier ("failed");
}

TEST (Habillage, MenuItemsReadAtRestTickedAndHighlightedWhoseHighlightShows)
{
    auto& habillage = corla::editeur::theme::habillageMenus();
    const juce::Rectangle<int> article (0, 0, 210, 24);
    for (const bool surligne : {false, true})
        for (const bool coche : {false, true})
        {
            SCOPED_TRACE (std::string (surligne ? "highlighted" : "plain") + (coche ? ", ticked" : ""));
            // The background is drawn before the item, because the text is measured against what
            // already lies under it.
            const auto liste = contraste::glyphes (article,
                                                   [&] (juce::Graphics& g)
                                                   {
                                                       habillage.drawPopupMenuBackground (g, 210, 24);
                                                       habillage.drawPopupMenuItem (
                                                           g, article, false, true, surligne, coche, false,
                                                           "Harmonic Minor", {}, nullptr, nullptr);
                                                   });
            // "Harmonic Minor" has 13 letters, and the space draws no glyph.
            ASSERT_GE (liste.size(), 13u);
            for (const auto& l : contraste::illisibles (liste))
                ADD_FAILURE() << l;
        }
    // The highlight stands out from the menu: at least the 3 to 1 a control's outline needs.
    EXPECT_GE (contraste::rapport (habillage.findColour (juce::PopupMenu::highlightedBackgroundColourId),
                                   habillage.findColour (juce::PopupMenu::backgroundColourId)),
               3.0);
    // This compares JUCE's placeholder name for the default sans serif font, not the name of an
    // installed typeface.
    EXPECT_EQ (habillage.getPopupMenuFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST_F (Fenetre, TooltipsReadAreOfAReadableWidthAndNeverCoverTheControlTheyExplain)
{
    juce::TooltipWindow* bulles = nullptr;
    for (auto* c : editeur->getChildren())
        if (auto* t = dynamic_cast<juce::TooltipWindow*> (c))
            bulles = t;
    ASSERT_NE (bulles, nullptr);
    // The tooltip window's own look-and-feel, so that sizes and colours are those of the tips the
    // user sees.
    auto& habillage = bulles->getLookAndFeel();
    for (auto* c : controles())
    {
        SCOPED_TRACE (c->getComponentID());
        const auto texte = dynamic_cast<juce::SettableTooltipClient*> (c)->getTooltip();
        ASSERT_TRUE (texte.isNotEmpty());
        // The mouse at the top, the middle and the bottom of the control.
        for (const float part : {0.1f, 0.5f, 0.9f})
        {
            // Three heights, since a tip placed relative to the mouse could clear the control from
            // one end and cover it from the other.
            const auto souris = c->getBounds().getRelativePoint (0.5f, part);
            const auto bulle = habillage.getTooltipBounds (texte, souris, editeur->getLocalBounds());
            EXPECT_TRUE (editeur->getLocalBounds().contains (bulle)) << bulle.toString();
            EXPECT_FALSE (bulle.intersects (c->getBounds())) << bulle.toString();
            EXPECT_LE (bulle.getWidth(), 360) << "lines of about 50 characters at most";
        }

        const auto bulle =
            habillage.getTooltipBounds (texte, c->getBounds().getCentre(), editeur->getLocalBounds());
        // Only the tip's size counts here: drawTooltip paints from the origin, so the position is
        // dropped.
        const auto liste =
            contraste::glyphes (bulle.withZeroOrigin(), [&] (juce::Graphics& g)
                                { habillage.drawTooltip (g, texte, bulle.getWidth(), bulle.getHeight()); });
        EXPECT_GT (liste.size(), 10u) << "the tip is drawn";
        for (const auto& l : contraste::illisibles (liste))
            ADD_FAILURE() << l;
    }
}

} // namespace

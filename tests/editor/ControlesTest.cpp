// The KEY and SCALE boxes and the keyboard under synthetic mouse events, as the host hears them.
#include "Choix.h"
#include "Clavier.h"
#include "Fenetre.h"
#include "Gammes.h"
#include "Interrupteur.h"
#include "Palette.h"
#include "Parametres.h"
#include "Pilule.h"
#include "Reference.h"
#include "Source.h"
#include "Souris.h"

namespace
{

using corla::editeur::theme::UNIQUE;
using Journal = std::vector<std::string>;

// Drives the boxes, the keyboard, the note source and the reference by calling their mouse
// handlers with made-up events, then checks the parameters, the gestures and the picture. The
// journal of a Gestes object notes "+id" when a gesture begins, "id=value" when the value changes
// and "-id" when it ends, so one list proves both the order and the absence of extra changes.
// State set outside a control, such as a sung target, held MIDI notes or switches, reaches the
// keyboard on the editor's next refresh, so those tests refresh before they read it. Any
// preparation that moves parameters has to come before the journal starts, or the journal must be
// cleared after it.
struct Controles : Fenetre
{
    corla::editeur::Fenetre::Choix& tonique() { return enfant<corla::editeur::Fenetre::Choix> ("tonique"); }
    corla::editeur::Fenetre::Choix& gamme() { return enfant<corla::editeur::Fenetre::Choix> ("gamme"); }
    corla::editeur::Fenetre::Clavier& clavier()
    {
        return enfant<corla::editeur::Fenetre::Clavier> ("clavier");
    }

    // Takes the value in the parameter's own units, such as 5 for the sixth scale or 432 for the
    // reference, not the 0 to 1 range.
    void regler (const char* id, float valeur)
    {
        corla::reglerBrut (*processeur.getParametres().getParameter (id), valeur);
    }
    // Brings the mask to 0, so that a scale applied again afterwards shows and cannot be mistaken
    // for switches left on.
    void eteindreToutes()
    {
        for (int i = 0; i < 12; ++i)
            corla::reglerNormalise (*processeur.getParametres().getParameter (corla::idNote (i)), 0);
    }
    // Bit i is the switch of pitch class i, from C at 0: 0xFFF is all twelve on, 0xFFD all but C#.
    int masque() const { return processeur.reglagesActuels().notes; }
    // A history point whose target note is `cible`, as the audio thread writes it.
    void viser (float cible)
    {
        // Sung and output pitch stay at 60; only the target differs from call to call.
        const_cast<corla::Historique&> (processeur.getHistorique()).ecrire (60, 60, cible);
    }
};

TEST_F (Controles, ArrowsWrapBothWaysEachStepOneGestureThenTheScaleIsReapplied)
{
    // Both lists wrap: a step right from key 11 gives 0, and a step left from scale 0 gives 9, the
    // last of ten.
    const struct
    {
        const char* id;
        float avant;
        bool droite;
        int apres;
    } cas[] = {{"tonique", 11, true, 0},
               {"tonique", 0, false, 11},
               {"tonique", 4, true, 5},
               {"gamme", 0, false, 9},
               {"gamme", 9, true, 0}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (std::string (c.id) + (c.droite ? " right from " : " left from ") +
                      std::to_string (c.avant));
        auto& choix = std::string (c.id) == "tonique" ? tonique() : gamme();
        // The start value and the cleared switches come before the journal, which then holds
        // nothing but the click.
        regler (c.id, c.avant);
        eteindreToutes();
        Gestes gestes (processeur);
        // Ten pixels from either end falls on an arrow, and 39 is in the row below the caption.
        choix.mouseDown (evenement (choix, {c.droite ? choix.getWidth() - 10.0f : 10.0f, 39}));
        EXPECT_EQ (choix.getIndex(), c.apres);
        const auto valeur = std::string (c.id) + "=" + std::to_string (c.apres);
        // Filtered by ID, because applying the scale again also moves note switches and these
        // would show in the full journal.
        EXPECT_EQ (gestes.de (c.id), (Journal{std::string ("+") + c.id, valeur, std::string ("-") + c.id}));
        // surChoix ran: the switches are back on the notes of the new key and scale.
        const auto r = processeur.reglagesActuels();
        EXPECT_EQ (masque(), corla::moteur::masqueGamme (r.tonique, r.gamme));
    }

    // The caption strip takes no click.
    Gestes gestes (processeur);
    int menus = 0;
    // The counter replaces the real menu, so a click that wrongly opened it would be counted and
    // no popup would appear.
    gamme().montrerMenu = [&menus] (juce::PopupMenu&, const juce::PopupMenu::Options&,
                                    std::function<void (int)>) { ++menus; };
    gamme().mouseDown (evenement (gamme(), {105, 8}));
    EXPECT_TRUE (gestes.journal.empty());
    EXPECT_EQ (menus, 0);
}

TEST_F (Controles, TheMenuTicksTheCurrentChoiceAndItsAnswerCountsOnlyWhileTheBoxExists)
{
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    std::function<void (int)> reponse;
    auto& choix = gamme();
    // Keeps the menu, its options and the answer callback, so the test can inspect what would be
    // shown and then answer in the user's place.
    choix.montrerMenu =
        [&] (juce::PopupMenu& m, const juce::PopupMenu::Options& o, std::function<void (int)> r)
    {
        menu = m;
        options = o;
        reponse = std::move (r);
    };
    regler ("gamme", 2);
    choix.mouseDown (evenement (choix, {105, 39}));
    // Calling an empty std::function throws, so the test stops here if the middle of the box
    // opened no menu.
    ASSERT_TRUE (reponse);

    std::vector<std::pair<int, juce::String>> articles;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& article = it.getItem();
        EXPECT_TRUE (article.isEnabled);
        // Item IDs are the index plus one, since JUCE returns 0 for a dismissed menu: scale 2 is
        // therefore item 3.
        EXPECT_EQ (article.isTicked, article.itemID == 3) << article.itemID;
        articles.emplace_back (article.itemID, article.text);
    }
    // Fatal, because the loop below indexes ten entries.
    ASSERT_EQ (articles.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (articles[static_cast<size_t> (i)],
                   std::make_pair (i + 1, juce::String (corla::moteur::NOMS_GAMMES[i])));
    EXPECT_GE (options.getMinimumWidth(), choix.getWidth());
    EXPECT_EQ (options.getTargetComponent(), &choix);

    // Dismissed: nothing. The ticked item again: one gesture without a change, and the scale is reapplied.
    Gestes gestes (processeur);
    reponse (0);
    EXPECT_TRUE (gestes.journal.empty());
    // The journal is already listening here, so the entries of these switches are cleared before
    // the answer.
    eteindreToutes();
    gestes.journal.clear();
    reponse (3);
    EXPECT_EQ (gestes.de ("gamme"), (Journal{"+gamme", "-gamme"}));
    // The key is still C, so the switches go from none to the notes of scale 2 on C, although the
    // scale itself did not change.
    EXPECT_EQ (masque(), corla::moteur::masqueGamme (0, 2));

    gestes.journal.clear();
    reponse (6);
    EXPECT_EQ (gestes.de ("gamme"), (Journal{"+gamme", "gamme=5", "-gamme"}));

    // The window closes while the menu is open: its late answer changes nothing.
    editeur.reset();
    // From here on `choix` refers to a destroyed box and must not be used. The journal is cleared
    // after the closing, so only the late answer could fill it.
    gestes.journal.clear();
    reponse (8);
    EXPECT_TRUE (gestes.journal.empty());
    // The last accepted answer, item 6, left index 5; item 8 would have made it 7.
    EXPECT_EQ (brut ("gamme"), 5.0f);
}

TEST_F (Controles, TheMouseZonesOfTheBoxAndOnlyTheHoveredArrowLights)
{
    auto& choix = gamme();
    // A fixed size, because the cases below are exact pixel limits.
    choix.setSize (210, 58);
    // Zones include their first edge and exclude their last: the left arrow covers x from 0 up to
    // 30, the middle up to 180, the right arrow the rest, and the row y from 22 up to 56. Anywhere
    // else is -1.
    const struct
    {
        float x, y;
        int zone;
    } cas[] = {{0, 22, 0},      {29.9f, 39, 0},   {30, 39, 1},   {179.9f, 55.9f, 1}, {180, 39, 2},
               {209.9f, 39, 2}, {105, 21.9f, -1}, {105, 56, -1}, {105, 8, -1}};
    for (const auto& c : cas)
    {
        choix.mouseMove (evenement (choix, {c.x, c.y}));
        EXPECT_EQ (choix.getZoneSurvolee(), c.zone) << c.x << ", " << c.y;
    }

    // Arrow tips: left at (10..19, 39), right at (191..200, 39).
    const auto fleches = [&choix] (juce::Colour couleur)
    {
        // Counts, in a 6 by 6 square inside each arrow, the pixels close to the given colour.
        const auto image = choix.createComponentSnapshot (choix.getLocalBounds());
        return std::make_pair (pixelsProches (image, {12, 36, 6, 6}, couleur, 12),
                               pixelsProches (image, {192, 36, 6, 6}, couleur, 12));
    };
    choix.mouseMove (evenement (choix, {200, 39}));
    const auto [gaucheAccent, droiteAccent] = fleches (UNIQUE.accent);
    EXPECT_EQ (gaucheAccent, 0);
    EXPECT_GT (droiteAccent, 10);
    // With the mouse gone neither arrow keeps the accent, so the colour comes from the hover
    // alone.
    choix.mouseExit (evenement (choix, {300, 39}));
    EXPECT_EQ (fleches (UNIQUE.accent), std::make_pair (0, 0));
}

TEST_F (Controles, KeyboardGeometryAndHitTest)
{
    auto& c = clavier();
    // Seven white keys share 336 px, 48 px each, with 1 px left free on both sides: C runs from 1
    // to 47, and B, the seventh, starts at 6 × 48 + 1 = 289.
    c.setSize (336, 64);
    EXPECT_EQ (c.touche (0), juce::Rectangle<float> (1, 0, 46, 64));
    EXPECT_EQ (c.touche (11), juce::Rectangle<float> (289, 0, 46, 64));
    const auto noire = c.touche (1);
    // A black key is centred on the boundary between two white ones and is 0.62 of their 48 px
    // wide: 48 - 29.76 / 2 = 33.12. Its height is 0.6 of 64.
    EXPECT_NEAR (noire.getX(), 33.12f, 1e-4f);
    EXPECT_NEAR (noire.getWidth(), 29.76f, 1e-4f);
    EXPECT_NEAR (noire.getHeight(), 38.4f, 1e-4f);

    // Black keys win where they overlap white ones. A# is centred on 288 and ends at 302.88, so x
    // = 288 gives 10 and x = 303 already gives B. The gaps between white keys belong to no note.
    const struct
    {
        float x, y;
        int note;
    } cas[] = {{48, 10, 1},  // C#, over the C–D boundary
               {48, 50, -1}, // the gap between C and D under it
               {46.9f, 50, 0},  {47, 50, -1},  {49, 50, 2},   {34, 38.3f, 1},
               {34, 38.4f, 0}, // the black key's bottom edge is not its own
               {0.5f, 30, -1},  {1, 0, 0},     {1, 63.9f, 0}, {1, 64, -1},
               {24, -0.1f, -1}, {288, 20, 10}, {303, 20, 11}, {334.9f, 50, 11},
               {335, 50, -1},   {240, 10, 8},  {250, 50, 9}};
    for (const auto& k : cas)
        EXPECT_EQ (c.zoneSous ({k.x, k.y}), k.note) << k.x << ", " << k.y;
}

TEST_F (Controles, AKeyClickSwitchesItsNoteInOneGestureAndTheKeyChangesAtOnce)
{
    auto& c = clavier();
    // The bit checks below start from all twelve switches on.
    ASSERT_EQ (c.getMasque(), 0xFFF);
    Gestes gestes (processeur);
    c.mouseDown (evenement (c, {48, 10}));
    // The whole journal is compared, not one ID: a click may move no other parameter.
    EXPECT_EQ (gestes.journal, (Journal{"+n1", "n1=0", "-n1"}));
    // Read without a refresh in between, so the keyboard has to take up its own click at once.
    EXPECT_EQ (c.getMasque(), 0xFFD);
    c.mouseDown (evenement (c, {48, 10}));
    EXPECT_EQ (brut ("n1"), 1.0f);
    EXPECT_EQ (c.getMasque(), 0xFFF);

    gestes.journal.clear();
    c.mouseDown (evenement (c, {48, 50}));
    EXPECT_TRUE (gestes.journal.empty());
}

TEST_F (Controles, TheRingFollowsTheRoundedTargetAndTheDotFollowsKeyWithinOneTick)
{
    auto& c = clavier();
    EXPECT_EQ (c.getNoteCourante(), -1) << "nothing sung yet";
    // The target is rounded to a semitone before its pitch class is taken: 71.5 becomes 72 and
    // gives C, while 45.49 becomes 45 and gives A. A target of 0 means no voice and gives -1.
    const struct
    {
        float cible;
        int note;
    } cas[] = {{61, 1}, {62.4f, 2}, {71.5f, 0}, {0, -1}, {45.49f, 9}};
    for (const auto& k : cas)
    {
        viser (k.cible);
        editeur->rafraichir();
        EXPECT_EQ (c.getNoteCourante(), k.note) << k.cible;
    }

    // KEY from C to D with two steps of its arrow, in C major: the dot and the lit keys follow on the
    // next tick.
    regler ("gamme", 1);
    tonique().mouseDown (evenement (tonique(), {140, 39}));
    tonique().mouseDown (evenement (tonique(), {140, 39}));
    editeur->rafraichir();
    EXPECT_EQ (c.getTonique(), 2);
    // Two steps from C reach D, and each one applied the scale again, so the switches hold D
    // major.
    EXPECT_EQ (c.getMasque(), corla::moteur::masqueGamme (2, 1));

    // Switches changed elsewhere show on the next tick too.
    eteindreToutes();
    editeur->rafraichir();
    // The lit keys follow the switches themselves, not the key and scale, which still say D major.
    EXPECT_EQ (c.getMasque(), 0);
}

TEST_F (Controles, SnapshotShowsLitAndUnlitKeysTheTonicDotAndTheRing)
{
    // C major with D off and C# on; the voice aims at E.
    regler ("gamme", 1);
    // Applying the scale writes the switches, so it has to come before the two changes by hand,
    // which it would overwrite.
    processeur.appliquerGamme();
    corla::reglerNormalise (*processeur.getParametres().getParameter ("n2"), 0);
    corla::reglerNormalise (*processeur.getParametres().getParameter ("n1"), 1);
    viser (64);
    editeur->rafraichir();
    const auto image = instantane();
    // Shifts a rectangle from keyboard coordinates to those of the window, where the picture is
    // taken.
    const auto ici = [this] (int x, int y, int w, int h)
    { return juce::Rectangle<int> (x, y, w, h) + clavier().getPosition(); };
    const auto& p = UNIQUE;
    // Each probe of a key's face is 10 by 4 pixels, and all 40 must match.
    const int tout = 40;

    // White keys below the black ones, between the dot and the name (rows 42 … 45).
    const auto blancheAllumee = p.degradeClair.interpolatedWith (p.degradeMoyen, 43.5f / 64);
    EXPECT_EQ (pixelsProches (image, ici (5, 42, 10, 4), blancheAllumee), tout) << "C lit";
    EXPECT_EQ (pixelsProches (image, ici (53, 42, 10, 4), p.toucheBlanche), tout) << "D unlit";
    // Black keys near their top.
    const auto noireAllumee = p.degradeMoyen.interpolatedWith (p.degradeFonce, 8.5f / 38.4f);
    // A lit black key has its own gradient over its 38.4 px height, so the expected colour is
    // taken at row 8.5 of that height.
    EXPECT_EQ (pixelsProches (image, ici (40, 6, 10, 4), noireAllumee), tout) << "C# lit";
    EXPECT_EQ (pixelsProches (image, ici (88, 6, 10, 4), p.toucheNoire), tout) << "D# unlit";

    // The tonic dot on lit C, centred at (24, 38), in the dark text colour.
    EXPECT_GT (pixelsProches (image, ici (22, 36, 4, 4), corla::editeur::identite::texteSurAccent, 40), 8);
    // The ring on E: near-white strokes along its left edge, none on D's.
    EXPECT_GT (pixelsClairs (image, ici (97, 42, 4, 4), 200), 3);
    // D's left edge is at 49 and E's at 97, so the same probe moved one key to the left must find
    // nothing.
    EXPECT_EQ (pixelsClairs (image, ici (49, 42, 4, 4), 200), 0);

    // Every switch off: no key lit, the dot stays visible in accent.
    eteindreToutes();
    editeur->rafraichir();
    const auto eteint = instantane();
    EXPECT_EQ (pixelsProches (eteint, ici (5, 42, 10, 4), p.toucheBlanche), tout);
    // The dark dot suits only a lit key; on an unlit C it has to change colour to stay visible.
    EXPECT_GT (pixelsProches (eteint, ici (22, 36, 4, 4), p.accent, 40), 8);
}

TEST_F (Controles, NoteSourceChangesOnAClickOfTheHalfNotLitAndTheKeyboardThenShowsTheKeysHeldOnMidi)
{
    auto& source = enfant<corla::editeur::Fenetre::Source> ("sourceNotes");
    auto& c = clavier();
    // The quarter points are the middles of the two halves: scale on the left, MIDI on the right.
    const juce::Point<float> scale (source.getWidth() * 0.25f, source.getHeight() / 2.0f);
    const juce::Point<float> midi (source.getWidth() * 0.75f, source.getHeight() / 2.0f);
    Gestes gestes (processeur);
    source.mouseDown (evenement (source, scale));
    EXPECT_TRUE (gestes.journal.empty()) << "the half lit already";
    source.mouseDown (evenement (source, midi));
    EXPECT_EQ (gestes.journal, (Journal{"+sourceNotes", "sourceNotes=1", "-sourceNotes"}));
    EXPECT_EQ (source.getIndex(), 1);

    toucher (62, true);
    toucher (69, true);
    editeur->rafraichir();
    EXPECT_TRUE (c.estMidi());
    // Held notes are reduced to pitch classes: 62 gives bit 2 and 69 gives bit 9.
    EXPECT_EQ (c.getMasque(), (1 << 2) | (1 << 9)) << "D and A held";
    EXPECT_EQ (c.getTonique(), -1) << "no tonic: Key does not apply";
    EXPECT_TRUE (c.getTooltip().contains ("MIDI"));
    // The ordinary arrow, because the keys take no click in this mode.
    EXPECT_TRUE (c.getMouseCursor() == juce::MouseCursor::NormalCursor);

    gestes.journal.clear();
    c.mouseMove (evenement (c, {48, 10}));
    c.mouseDown (evenement (c, {48, 10}));
    EXPECT_EQ (c.getZoneSurvolee(), -1) << "no hover";
    EXPECT_TRUE (gestes.journal.empty()) << "a click switches nothing";
    // The switches keep their values under the MIDI source, which is why they can come back
    // unchanged below.
    EXPECT_EQ (masque(), 0xFFF);

    toucher (62, false);
    editeur->rafraichir();
    EXPECT_EQ (c.getMasque(), 1 << 9) << "D released";

    source.mouseDown (evenement (source, scale));
    editeur->rafraichir();
    EXPECT_FALSE (c.estMidi());
    // A is still held on MIDI at this point, so a full mask shows that the held notes no longer
    // count.
    EXPECT_EQ (c.getMasque(), 0xFFF) << "the switches again";
    EXPECT_EQ (c.getTonique(), 0);
    EXPECT_FALSE (c.getTooltip().contains ("MIDI"));
}

TEST_F (Controles, TheReferenceDragsWheelsReturnsTo440OnADoubleClickAndTakesATypedValue)
{
    auto& reference = enfant<corla::editeur::Fenetre::Reference> ("reference");
    auto& molette = reference.getMolette();
    EXPECT_EQ (reference.texte(), "A = 440,0 Hz");
    const juce::Point<float> centre (molette.getWidth() / 2.0f, molette.getHeight() / 2.0f);
    const auto bouton = juce::ModifierKeys::leftButtonModifier;
    const juce::ModifierKeys fin (bouton | juce::ModifierKeys::shiftModifier);
    // Makes a whole drag from the centre, `dy` pixels upwards; screen y grows downwards, hence the
    // minus sign.
    const auto glisser = [&] (float dy, juce::ModifierKeys touches)
    {
        molette.mouseDown (evenement (molette, centre, touches, centre));
        molette.mouseDrag (evenement (molette, centre.translated (0, -dy), touches, centre));
        molette.mouseUp (evenement (molette, centre.translated (0, -dy), touches, centre));
    };

    regler ("reference", 400);
    glisser (200, bouton);
    // The range from 400 to 480 Hz over 400 px is 0.2 Hz a pixel: 200 px add 40 Hz. With Shift,
    // 100 px at 0.02 Hz add the 2 Hz checked below.
    EXPECT_NEAR (brut ("reference"), 440, 0.01) << "400 px cover the range";
    glisser (100, fin);
    EXPECT_NEAR (brut ("reference"), 442, 0.01) << "a tenth as far with Shift";
    EXPECT_EQ (reference.texte(), "A = 442,0 Hz");

    juce::MouseWheelDetails molettePas{};
    molettePas.deltaY = 50.0f / 256.0f;
    molette.mouseWheelMove (evenement (molette, centre, {}), molettePas);
    const float apresMolette = brut ("reference");
    EXPECT_GT (apresMolette, 442);
    // Keeps the two wheel steps at least 5 ms apart.
    juce::Thread::sleep (5);
    molettePas.deltaY = -molettePas.deltaY;
    molette.mouseWheelMove (evenement (molette, centre, {}), molettePas);
    // Only the direction of each wheel step is checked, not its size.
    EXPECT_LT (brut ("reference"), apresMolette);

    // A double-click: back to 440 Hz, and no field opens.
    molette.mouseDown (evenement (molette, centre, bouton, centre, 1));
    molette.mouseUp (evenement (molette, centre, bouton, centre, 1));
    molette.mouseDown (evenement (molette, centre, bouton, centre, 2));
    molette.mouseUp (evenement (molette, centre, bouton, centre, 2));
    // JUCE reports a double-click after the second release, with the two ordinary clicks before
    // it, so the first click has already asked for the field by then.
    molette.mouseDoubleClick (evenement (molette, centre, bouton, centre, 2));
    EXPECT_FLOAT_EQ (brut ("reference"), 440);
    // A field wrongly left pending would open only once this time has passed; checking earlier
    // would prove nothing.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 100);
    distribuerMessages();
    EXPECT_EQ (reference.getSaisie().getCurrentTextEditor(), nullptr);

    // A single click opens the field once a double-click's time has passed.
    const struct
    {
        const char* texte;
        float apres;
    } cas[] = {{"432", 432}, {"431,5 Hz", 431.5f}, {"500", 480}, {"la", 480}};
    // Each case starts from the value the one before left. The comma and the unit are accepted,
    // 500 is held to the maximum of 480, and "la" is no number, so the 480 stays.
    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.texte);
        molette.mouseDown (evenement (molette, centre, bouton, centre, 1));
        molette.mouseUp (evenement (molette, centre, bouton, centre, 1));
        juce::TextEditor* champ = nullptr;
        // Polls for up to 40 × 50 ms, about 2 s, and dispatches messages each time, since the test
        // has no running message loop to open the field.
        for (int i = 0; i < 40 && champ == nullptr; ++i)
        {
            juce::Thread::sleep (50);
            distribuerMessages();
            champ = reference.getSaisie().getCurrentTextEditor();
        }
        ASSERT_NE (champ, nullptr);
        champ->setText (juce::String::fromUTF8 (k.texte), false);
        // Return commits the text, unlike hiding the editor with its content discarded.
        champ->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        distribuerMessages();
        EXPECT_EQ (reference.getSaisie().getCurrentTextEditor(), nullptr);
        EXPECT_FLOAT_EQ (brut ("reference"), k.apres);
    }
}

TEST_F (Controles, EveryClickableControlShowsThePointingHand)
{
    int cliquables = 0;
    for (auto* c : editeur->getChildren())
        if (dynamic_cast<corla::editeur::Fenetre::Choix*> (c) != nullptr ||
            dynamic_cast<corla::editeur::Fenetre::Clavier*> (c) != nullptr ||
            dynamic_cast<corla::editeur::Fenetre::Interrupteur*> (c) != nullptr ||
            dynamic_cast<corla::editeur::Fenetre::Pilule*> (c) != nullptr ||
            dynamic_cast<corla::editeur::Fenetre::Source*> (c) != nullptr ||
            dynamic_cast<corla::editeur::Fenetre::BoutonAuto*> (c) != nullptr)
        {
            ++cliquables;
            EXPECT_TRUE (c->getMouseCursor() == juce::MouseCursor::PointingHandCursor)
                << c->getBounds().toString();
        }
    // The loop skips types it does not know and would pass on an empty window; the count fails if
    // a control goes missing or one of these types is added.
    EXPECT_EQ (cliquables, 8);
}

} // namespace

/*
 * Builds the plug-in's editor window, wires its controls to the processor and keeps them current
 * while it is open. The constructor creates the controls, then setSize() leads to resized(), which
 * lays out fixed zones and hands the shadowed ones to the background. After that, display frames
 * drive surImage(), which thins them out and calls rafraichir() to poll the processor. The link
 * state, Auto message, notice and failure time seen earlier are kept as members, so a change shows
 * up as a difference between two refreshes and leads to a repaint of the zone concerned.
 */
#include "Fenetre.h"

#include "Bouton.h"
#include "BoutonAuto.h"
#include "Choix.h"
#include "Clavier.h"
#include "DecorClair.h"
#include "Ecran.h"
#include "Gammes.h"
#include "Interrupteur.h"
#include "Parametres.h"
#include "Pilule.h"
#include "Reference.h"
#include "Source.h"
#include "Typographie.h"

namespace corla::editeur
{

namespace
{

using theme::signe;
using Couleur = Fenetre::Bouton::Couleur;

// Needed for the accented texts in this code: juce::String's plain const char* constructor expects
// ASCII, so UTF-8 bytes have to be decoded explicitly.
juce::String utf8 (const char* texte)
{
    return juce::String::fromUTF8 (texte);
}

// nearbyint follows the current rounding mode, by default nearest with ties to even: 49.6 gives
// "50 ms", and 2.5 gives "2 ms". The unit brings its own leading space.
juce::String arrondi (double v, const char* unite)
{
    return juce::String (static_cast<int> (std::nearbyint (v))) + unite;
}

// The literal is split on purpose: a \x escape swallows each hex digit that follows it, so joined
// to "12" the last escape would read as \x9212, which does not fit in a char.
const char* const MOINS_12 = "\xe2\x88\x92"
                             "12";

// Where a knob sits in the knob panel: the large one on the left, or a column of one of the two rows of
// small ones to its right.
enum class Rangee
{
    grande,
    haute,
    basse
};

// One knob of the window: what it shows, its tooltip and its place.
struct Reglage
{
    // Its id serves twice: it is part of what the knob is built from, and poser() sets it as the
    // component ID.
    Fenetre::Bouton::Description bouton;
    const char* bulle;
    Rangee rangee;
    // Counted from 0 within the row; it has no effect on the large knob's place. The bottom row
    // stops at column 1 because the Preserve switch fills the space of columns 2 and 3.
    int colonne;
};

// RETUNE SPEED, the large knob, comes first: the knob panel's glow is centred on it.
const Reglage REGLAGES[] = {
    {{"vitesse", "RETUNE SPEED", true, Couleur::accent, [] (double v) { return arrondi (v, " ms"); }, "ROBOT",
      "400", "0 : effet robot · 400 : naturel"},
     "Retune Speed : le temps que met la voix pour rejoindre la note juste. 0 ms : d'un coup, la note saute "
     "d'une marche à l'autre — l'effet robot du rap et de la trap. 20 à 80 ms : une correction nette mais "
     "naturelle. 150 à 400 ms : très douce, on ne l'entend pas.",
     Rangee::grande,
     0},
    {{"humanize", "HUMANIZE", false, Couleur::accent, [] (double v) { return arrondi (v, " %"); }, "0", "100",
      nullptr},
     "Humanize : laisse vivre les notes tenues. Le début de chaque note est corrigé à la vitesse réglée, "
     "puis la correction se relâche si la note dure : ses petites variations naturelles restent.",
     Rangee::haute,
     0},
    {{"vibrato", "VIBRATO", false, Couleur::accent, [] (double v) { return signe (v, 0) + " %"; }, "SMOOTH",
      "KEEP", nullptr},
     "Vibrato : vers SMOOTH, le vibrato chanté est lissé (même avec une correction lente) ; vers KEEP, il "
     "est gardé tel quel (même en effet robot). Au milieu : il suit Retune Speed.",
     Rangee::haute,
     1},
    {{"mix", "MIX", false, Couleur::accent, [] (double v) { return arrondi (v, " %"); }, "DRY", "WET",
      nullptr},
     "Mix : le mélange avec la voix d'origine. DRY = la voix sans correction, WET = tout corrigé.",
     Rangee::haute,
     2},
    {{"sortie", "OUTPUT", false, Couleur::clair, [] (double v) { return signe (v, 1) + " dB"; }, MOINS_12,
      "+12", nullptr},
     "Output : le volume de sortie.",
     Rangee::haute,
     3},
    {{"transpose", "TRANSPOSE", false, Couleur::accent, [] (double v) { return signe (v, 0) + " st"; },
      MOINS_12, "+12", nullptr},
     "Transpose : décale toute la voix, en demi-tons (12 = une octave), après la correction. Les consonnes "
     "ne bougent pas.",
     Rangee::basse,
     0},
    {{"formant", "FORMANT", false, Couleur::accent, [] (double v) { return signe (v, 1) + " st"; }, MOINS_12,
      "+12", nullptr},
     "Formant : le timbre de la voix, sans changer la note. Vers le haut : une voix plus petite, plus "
     "claire ; vers le bas : plus grande, plus sombre. À 0 avec Preserve allumé, la voix garde son timbre "
     "naturel.",
     Rangee::basse,
     1}};

// The knob panel's columns: the large knob's, then four of width `colonne` from x = 296.
juce::Rectangle<int> placeDe (const Reglage& reglage, juce::Rectangle<int> panneau, int colonne)
{
    // With the panel at x = 16 and columns 175 wide, column 3 starts at 16 + 296 + 3 × 175 = 837
    // and ends at 1012, 12 pixels short of the panel's right edge at 1024.
    const int x = panneau.getX() + 296 + reglage.colonne * colonne;
    switch (reglage.rangee)
    {
    case Rangee::grande:
        return {panneau.getX() + 24, panneau.getY() + 12, 226, 246};
    case Rangee::haute:
        return {x, panneau.getY() + 10, colonne, 124};
    case Rangee::basse:
        break;
    }
    // The bottom row starts 6 pixels under the top one, which spans 10 to 134 in the panel.
    return {x, panneau.getY() + 140, colonne, 124};
}

const char* const AIDE_ECRAN =
    "La hauteur de la voix, les 4 dernières secondes : en gris Input Pitch (la voix chantée), en orange "
    "Output Pitch (la voix corrigée, avant Transpose). Les lignes marquées sont les notes permises (Key, "
    "Scale, clavier). À droite : Target Note (la note visée), et l'écart de la voix chantée en cents (100 "
    "cents = un demi-ton) ; le point orange, c'est ce qui sort.";
const char* const AIDE_CLAVIER =
    "Les notes permises : la voix est ramenée sur la plus proche des notes allumées. Clique une touche pour "
    "l'allumer ou l'éteindre (changer de Key ou de Scale rallume les notes de la gamme). Le point marque la "
    "tonique ; la touche cerclée est la note visée en ce moment.";
const char* const AIDE_CLAVIER_MIDI =
    "Les notes permises viennent de l'entrée MIDI : la voix est ramenée sur la plus proche des touches "
    "tenues, allumées ici. Sans touche tenue, la voix reste telle que chantée. La touche cerclée est la note "
    "visée en ce moment.";
const char* const AIDE_SOURCE =
    "D'où viennent les notes permises. SCALE : de Key, Scale et du clavier ci-dessous. MIDI : des touches "
    "tenues sur l'entrée MIDI (un clavier, une piste MIDI), sur le canal choisi par MIDI Channel.";
const char* const AIDE_REFERENCE =
    "La hauteur du La (A4) sur laquelle la grille des notes est accordée, de 400 à 480 Hz. Glisse vers le "
    "haut ou le bas (Maj : plus fin) ou tourne la molette ; double-clic : 440 Hz ; un clic pour taper une "
    "valeur.";
const char* const AIDE_TONIQUE =
    "Key : la tonalité (la note de base de la gamme). Pas sûr ? Clique sur AUTO en haut : il l'écoute et la "
    "trouve.";
const char* const AIDE_GAMME =
    "Scale : la gamme. Chromatic = les 12 notes (la plus proche gagne) ; Major / Minor = majeure / mineure "
    "; Harmonic Minor, Dorian, Phrygian… les couleurs du rap ; Pentatonic = 5 notes seulement (très sûr).";
const char* const AIDE_TOUTES = "All : allume les 12 notes (la note la plus proche gagne, sans gamme).";
const char* const AIDE_PILULE_GAMME = "Scale : remet les notes de la gamme choisie (Key, Scale).";
const char* const AIDE_PRESERVER =
    "Preserve : allumé, le timbre de la voix (ses formants) reste en place quand la note change — pas de "
    "voix de « Mickey » ni de « géant ». Éteint, le timbre suit la note (un effet assumé).";
const char* const AIDE_AUTO =
    "Auto : lance la lecture et clique. Il écoute ta voix 6 secondes, trouve sa tonalité et règle Key, "
    "Scale (et les notes du clavier) avec une correction naturelle (Retune Speed 50 ms). Clique encore pour "
    "revenir aux réglages d'avant.";
// The same where there is no playback to start (the Standalone).
const char* const AIDE_AUTO_SANS_TRANSPORT =
    "Auto : clique, puis chante (ou joue une voix) dans l'entrée. Il écoute ta voix 6 secondes, trouve sa "
    "tonalité et règle Key, Scale (et les notes du clavier) avec une correction naturelle (Retune Speed 50 "
    "ms). Clique encore pour revenir aux réglages d'avant.";

// The shortest time between two refreshes: every second frame at 60 Hz, every third at 100 Hz.
constexpr double periodeMinMs = 30.0;

// Milliseconds an Auto failure stays on show at most: time to read its advice twice.
constexpr double dureeEchecMs = 10000.0;

// A control of the window, shown, with its tooltip and a component ID that names it (the tests find
// controls by it).
template <typename Controle>
void poser (juce::Component& parent, Controle& controle, const char* id, const char* bulle)
{
    controle.setComponentID (id);
    controle.setTooltip (utf8 (bulle));
    // The parent does not take ownership: the window's unique_ptr members keep the controls alive,
    // and the caller must do the same for anything passed here.
    parent.addAndMakeVisible (controle);
}
// About 10 s of refreshes: how long a notice stays on show.
constexpr int ticksAvisAffiche = 300;

} // namespace

// The order matters: the controls and the background must exist before setSize(), and the frame
// callback is attached last because a refresh uses nearly all of them.
Fenetre::Fenetre (corla::Processeur& processeurAffiche)
    : juce::AudioProcessorEditor (processeurAffiche), processeur (processeurAffiche), bulles (this, 500),
      fond (std::make_unique<decor::Fond> (decorclair::decor_jpg, decorclair::decor_jpgSize))
{
    theme::installerPolices();
    const auto pointeur = juce::MouseCursor::PointingHandCursor;

    ecran = std::make_unique<Ecran> (processeur);
    poser (*this, *ecran, "ecran", AIDE_ECRAN);

    auto& arbre = processeur.getParametres();
    // Knobs are created in table order, and resized() pairs boutons[i] with REGLAGES[i]. Adding
    // one outside this loop would break that pairing.
    for (const auto& reglage : REGLAGES)
    {
        boutons.push_back (std::make_unique<Bouton> (arbre, reglage.bouton));
        poser (*this, *boutons.back(), reglage.bouton.id, reglage.bulle);
    }

    clavier = std::make_unique<Clavier> (processeur);
    // Picks the tooltip for the note source at opening; rafraichir() swaps it when the source
    // changes later.
    poser (*this, *clavier, "clavier", clavier->estMidi() ? AIDE_CLAVIER_MIDI : AIDE_CLAVIER);

    // The id must name a parameter of the tree, since the result is dereferenced at once. The same
    // goes for the menus and the Preserve switch below.
    source = std::make_unique<Source> (*arbre.getParameter ("sourceNotes"));
    poser (*this, *source, "sourceNotes", AIDE_SOURCE);
    reference = std::make_unique<Reference> (arbre);
    poser (*this, *reference, "reference", AIDE_REFERENCE);

    // Shared by the two menus and the SCALE pill, so choosing a key, choosing a scale and asking
    // for the scale's notes again end in the same call.
    const auto gamme = [this] { processeur.appliquerGamme(); };
    // The index is held within 0 to 11, so 12 would show entry 11 instead of reading past the
    // names. The scale menu does the same with 0 to 9.
    choixTonique = std::make_unique<Choix> (
        *arbre.getParameter ("tonique"), "KEY",
        [] (int i) { return juce::String (corla::moteur::NOMS_NOTES[juce::jlimit (0, 11, i)]); }, gamme);
    choixGamme = std::make_unique<Choix> (
        *arbre.getParameter ("gamme"), "SCALE",
        [] (int i) { return juce::String (corla::moteur::NOMS_GAMMES[juce::jlimit (0, 9, i)]); }, gamme);
    poser (*this, *choixTonique, "tonique", AIDE_TONIQUE);
    poser (*this, *choixGamme, "gamme", AIDE_GAMME);

    piluleToutes = std::make_unique<Pilule> ("ALL", true);
    piluleToutes->surClic = [this] { allumerToutes(); };
    piluleGamme = std::make_unique<Pilule> ("SCALE", true);
    piluleGamme->surClic = gamme;
    poser (*this, *piluleToutes, "toutes", AIDE_TOUTES);
    poser (*this, *piluleGamme, "notesGamme", AIDE_PILULE_GAMME);

    interrupteurPreserver = std::make_unique<Interrupteur> (*arbre.getParameter ("preserver"));
    interrupteurPreserver->setMouseCursor (pointeur);
    poser (*this, *interrupteurPreserver, "preserver", AIDE_PRESERVER);

    boutonAuto = std::make_unique<BoutonAuto> (processeur);
    boutonAuto->setMouseCursor (pointeur);
    // Brings the display and the Auto button up to date once now, instead of leaving them as built
    // until the first refresh.
    ecran->actualiser();
    boutonAuto->majEtat();
    // Captures the window, not the rectangle: zoneEtat is still empty here and is read at the
    // click, after resized() has filled it.
    boutonAuto->surClic = [this] { repeindre (zoneEtat); };
    poser (*this, *boutonAuto, "auto",
           processeur.getAutoReglage().sansTransport ? AIDE_AUTO_SANS_TRANSPORT : AIDE_AUTO);

    // One size everywhere: the host is told the minimum and the maximum are this size. A host that
    // forces another gets the window at this size in its top-left corner (resized() and paint() keep to
    // it), never stretched.
    setResizable (false, false);
    setResizeLimits (largeur, hauteur, largeur, hauteur);
    // Calls resized() synchronously, which dereferences the controls and the background, so each
    // of them has to be created above this line.
    setSize (largeur, hauteur);

    // Lets the tooltip look find the control being explained. The tooltip window is a child of
    // this window, so the points it passes are already in window coordinates.
    habillageBulles.controleSous = [this] (juce::Point<int> p) { return controleSous (p); };
    bulles.setLookAndFeel (&habillageBulles);

    images = juce::VBlankAttachment (this, [this] { surImage(); });
}

std::unique_ptr<juce::AudioProcessorEditor> Fenetre::ouvrir (corla::Processeur& processeurAffiche)
{
    return std::make_unique<Fenetre> (processeurAffiche);
}

Fenetre::~Fenetre()
{
    // JUCE requires a LookAndFeel to outlive its use by a component. Detaching it here keeps that
    // true whatever order the members are destroyed in.
    bulles.setLookAndFeel (nullptr);
}

// The settings are read once, so the mode, mask and tonic in scale mode come from the same
// reading. In MIDI mode the mask comes from the held keys instead, and the tonic of −1 means none.
Fenetre::NotesMontrees Fenetre::notesMontrees (const corla::Processeur& processeurLu)
{
    const auto reglages = processeurLu.reglagesActuels();
    if (reglages.notesMidi)
        return {processeurLu.notesMidiTenues(), -1, true};
    return {reglages.notes, reglages.tonique, false};
}

juce::Rectangle<int> Fenetre::controleSous (juce::Point<int> p) const
{
    // The tooltip window is itself a child and has to be skipped, or a visible tip could be found
    // under the mouse and placed relative to itself.
    for (auto* c : getChildren())
        if (c != &bulles && c->getBounds().contains (p))
            return c->getBounds();
    // Over bare background the result is an empty rectangle at the point, so the tip is placed
    // relative to the mouse.
    return {p, p};
}

// Writes only the notes that are off (normalised value under 0.5), so those already on get no
// parameter change. Key and Scale are not written here.
void Fenetre::allumerToutes()
{
    for (int i = 0; i < 12; ++i)
    {
        auto* note = processeur.getParametres().getParameter (corla::idNote (i));
        if (note != nullptr && note->getValue() < 0.5f)
            corla::reglerNormalise (*note, 1.0f);
    }
}

void Fenetre::resized()
{
    // The zones are stacked with 8 pixel gaps: the header ends at 48, the display runs from 56 to
    // 282, the notes from 290 to 374 and the knobs from 382 to 652. The status line follows at
    // 662.
    const int w = largeur;
    zoneEntete = {16, 12, w - 32, 36};
    zoneEcran = {16, 56, w - 32, 226};
    zoneNotes = {16, 290, w - 32, 84};
    zoneReglages = {16, 382, w - 32, 270};
    zoneEtat = {22, 662, w - 44, 18};

    const auto& e = zoneEntete;
    const auto& n = zoneNotes;
    const auto& r = zoneReglages;
    // 308 is the 296 pixels before the first small column plus 12 at the right edge: (1008 − 308)
    // / 4 = 175 per column.
    const int b = (r.getWidth() - 308) / 4;

    // The header is filled from the right, each control placed from the left edge of the one
    // before, so these three calls must keep their order: Auto at x = 828, the reference at 690,
    // the source at 562.
    boutonAuto->setBounds (e.getRight() - 196, e.getY() + e.getHeight() / 2 - 16, 196, 32);
    reference->setBounds (boutonAuto->getX() - 14 - 124, e.getY() + e.getHeight() / 2 - 13, 124, 26);
    source->setBounds (reference->getX() - 12 - 116, reference->getY(), 116, 26);
    ecran->setBounds (zoneEcran);
    choixTonique->setBounds (n.getX() + 20, n.getY() + 12, 150, 58);
    choixGamme->setBounds (n.getX() + 188, n.getY() + 12, 210, 58);
    clavier->setBounds (n.getX() + 432, n.getY() + 10, 336, n.getHeight() - 20);
    piluleToutes->setBounds (n.getRight() - 220, n.getY() + 16, 96, 24);
    piluleGamme->setBounds (n.getRight() - 116, n.getY() + 16, 96, 24);
    for (size_t i = 0; i < boutons.size(); ++i)
        boutons[i]->setBounds (placeDe (REGLAGES[i], r, b));
    // Covers the bottom row's two free columns with 10 pixels spare on each side: they start at
    // 296 + 2 × 175 = 646 in the panel, the switch at 656, and its width is 350 − 20 = 330.
    interrupteurPreserver->setBounds (r.getX() + 2 * b + 306, r.getY() + 160, 2 * b - 20, 80);

    // Has to follow the setBounds() calls, because three of the zones are read back from the
    // controls. The second value of each pair is the corner radius.
    fond->poserZones ({{zoneEcran.toFloat(), 10.0f},
                       {zoneNotes.toFloat(), 10.0f},
                       {zoneReglages.toFloat(), 10.0f},
                       {boutonAuto->getBounds().toFloat(), 7.0f},
                       {source->getBounds().toFloat(), 13.0f},
                       {reference->getBounds().toFloat(), 7.0f}});
}

void Fenetre::surImage()
{
    const double maintenant = juce::Time::getMillisecondCounterHiRes();
    // At 60 Hz, a frame 16.7 ms after the last refresh is dropped and the one at 33.3 ms passes.
    // The limit of 30 leaves some 3 ms of slack, so a slightly early frame does not push the
    // refresh to the next one.
    if (maintenant - derniereImageMs < periodeMinMs)
        return;
    // Stores the actual time rather than adding a fixed period, so a stall is followed by one
    // refresh and not by a burst to catch up.
    derniereImageMs = maintenant;
    rafraichir();
}

void Fenetre::rafraichir()
{
    if (processeur.getMembre().connecte.load() != lienVu)
    {
        // Flips the stored value instead of loading the atomic again: a second load could differ
        // from the one compared. If the link changes again meanwhile, the next refresh sees it.
        lienVu = !lienVu;
        repeindre (zoneEtat);
    }

    ecran->actualiser();
    // Read before actualiser(), which can change the mode; the comparison after it detects the
    // switch.
    const bool etaitMidi = clavier->estMidi();
    clavier->actualiser();
    if (clavier->estMidi() != etaitMidi)
    {
        clavier->setTooltip (utf8 (clavier->estMidi() ? AIDE_CLAVIER_MIDI : AIDE_CLAVIER));
        repeindre (zoneNotes);
    }
    // Runs before the button and the message are read, so a failure dropped here can leave both in
    // the same refresh.
    oublierEchecPasse();
    boutonAuto->majEtat();

    const auto message = processeur.getAutoReglage().messageActuel();
    if (message != messageAuto)
    {
        messageAuto = message;
        repeindre (zoneEtat);
    }

    // A new notice replaces the one on show and restarts its count. If Auto has a message at that
    // moment, the notice is still stored, then cleared at the next refresh by the branch below.
    if (auto nouvel = processeur.prendreAvis(); nouvel.isNotEmpty())
    {
        avis = nouvel;
        ticksAvis = 0;
        repeindre (zoneEtat);
    }
    else if (avis.isNotEmpty() && (messageAuto.isNotEmpty() || ++ticksAvis >= ticksAvisAffiche))
    {
        // Reached at once when Auto has a message, otherwise at the 300th refresh after the notice
        // arrived: 300 × 33.3 ms is about 10 s.
        avis.clear();
        repeindre (zoneEtat);
    }
}

void Fenetre::oublierEchecPasse()
{
    auto& workflow = processeur.getAutoReglage();
    const auto& historique = processeur.getHistorique();
    // Loaded before the history entries: the acquire makes entries written ahead of a release
    // store of this counter visible to the relaxed loads below.
    const int32_t position = historique.position.load (std::memory_order_acquire);
    if (workflow.etatActuel() != corla::autoreglage::echec)
    {
        // Rearms the tracking, so the next failure gets its own start time and its own full delay.
        debutEchecMs = -1.0;
        return;
    }
    // The first refresh that sees the failure only records the time and the history position.
    // Pitches heard before it therefore do not count as the voice coming back.
    if (debutEchecMs < 0.0)
    {
        debutEchecMs = workflow.horloge();
        positionSuivie = position;
        return;
    }
    bool voix = false;
    // Looks only at entries added since the last refresh, and at no more than `taille` of them,
    // since older ones have been overwritten. The mask wraps the counter into the ring and needs a
    // power of two: with a size of 1024, position 1030 would be slot 6. An entry above 0 counts as
    // a voice.
    for (int32_t i = std::max (positionSuivie, position - Historique::taille); i < position; ++i)
        voix = voix || historique.hauteurEntree[static_cast<size_t> (i & (Historique::taille - 1))].load (
                           std::memory_order_relaxed) > 0.0f;
    positionSuivie = position;
    if (voix || workflow.horloge() - debutEchecMs >= dureeEchecMs)
        workflow.oublierEchec();
}

// The clipping matters when a host has made the window smaller than its layout: a zone may then
// lie partly or wholly outside.
void Fenetre::repeindre (juce::Rectangle<int> zone)
{
    const auto visible = zone.getIntersection (getLocalBounds());
    if (!visible.isEmpty())
        repaint (visible);
}

} // namespace corla::editeur

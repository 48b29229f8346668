/*
 * Builds the plug-in's editor, lays it out and keeps it current. The constructor creates the child
 * components, connects them to the processor and its parameters, and sets the size, which triggers
 * resized; it then starts a 33 ms timer. From there on the timer polls the processor, refreshes
 * the children and stores the status texts, asking for a repaint of the status zone when one of
 * them changes. Closing undoes the timer and the tooltip look first.
 */
#include "RazaduvaRezovu.h"

#include "Bouton.h"
#include "BoutonAuto.h"
#include "Choix.h"
#include "Clavier.h"
#include "DecorClair.h"
#include "Ecran.h"
#include "Gammes.h"
#include "Interrupteur.h"
#include "Palette.h"
#include "Parametres.h"
#include "Pilule.h"
#include "Typographie.h"

namespace
{

using brenvik::theme::signe;
using brenvik::theme::UNIQUE;
using Couleur = RazaduvaRezovu::Bouton::Couleur;

// The texts in this file hold accented letters, and juce::String's plain const char* constructor
// expects ASCII, so they must go through fromUTF8.
juce::String utf8 (const char* texte)
{
    return juce::String::fromUTF8 (texte);
}

juce::String arrondi (double v, const char* unite)
{
    return juce::String (static_cast<int> (std::nearbyint (v))) + unite;
}

const char* const AIDE_ECRAN =
    "La hauteur de la voix, les 4 dernières secondes : en gris Input Pitch (la voix chantée), en jaune "
    "Output "
    "Pitch (la voix corrigée). Les lignes marquées sont les notes permises (Key, Scale, clavier). À droite : "
    "Target Note (la note visée), et l'écart de la voix chantée en cents (100 cents = un demi-ton) ; le "
    "point "
    "jaune, c'est ce qui sort.";
// Matched by position with the boutons array in the constructor: a knob added, removed or moved
// there needs the same change here.
const char* const AIDES_BOUTONS[7] = {
    "Retune Speed : le temps que met la voix pour rejoindre la note juste. 0 ms : d'un coup, la note saute "
    "d'une "
    "marche à l'autre — l'effet robot du rap et de la trap. 20 à 80 ms : une correction nette mais "
    "naturelle. 150 "
    "à 400 ms : très douce, on ne l'entend pas.",
    "Humanize : laisse vivre les notes tenues. Le début de chaque note est corrigé à la vitesse réglée, puis "
    "la "
    "correction se relâche si la note dure : ses petites variations naturelles restent.",
    "Vibrato : vers SMOOTH, le vibrato chanté est lissé (même avec une correction lente) ; vers KEEP, il est "
    "gardé tel quel (même en effet robot). Au milieu : il suit Retune Speed.",
    "Mix : le mélange avec la voix d'origine. DRY = la voix sans correction, WET = tout corrigé.",
    "Output : le volume de sortie.",
    "Transpose : décale toute la voix, en demi-tons (12 = une octave), après la correction. Les consonnes ne "
    "bougent pas.",
    "Formant : le timbre de la voix, sans changer la note. Vers le haut : une voix plus petite, plus claire "
    "; "
    "vers le bas : plus grande, plus sombre. À 0 avec Preserve allumé, la voix garde son timbre naturel."};
const char* const AIDE_CLAVIER =
    "Les notes permises : la voix est ramenée sur la plus proche des notes allumées. Clique une touche pour "
    "l'allumer ou l'éteindre (changer de Key ou de Scale rallume les notes de la gamme). Le point marque la "
    "tonique ; la touche cerclée est la note visée en ce moment.";
const char* const AIDE_TONIQUE =
    "Key : la tonalité (la note de base de la gamme). Pas sûr ? Clique sur AUTO en haut : il l'écoute et la "
    "trouve.";
const char* const AIDE_GAMME =
    "Scale : la gamme. Chromatic = les 12 notes (la plus proche gagne) ; Major / Minor = majeure / mineure ; "
    "Harmonic Minor, Dorian, Phrygian… les couleurs du rap ; Pentatonic = 5 notes seulement (très sûr).";
const char* const AIDE_TOUTES = "All : allume les 12 notes (la note la plus proche gagne, sans gamme).";
const char* const AIDE_PILULE_GAMME = "Scale : remet les notes de la gamme choisie (Key, Scale).";
const char* const AIDE_PRESERVER =
    "Preserve : allumé, le timbre de la voix (ses formants) reste en place quand la note change — pas de "
    "voix de "
    "« Mickey » ni de « géant ». Éteint, le timbre suit la note (un effet assumé).";
const char* const AIDE_AUTO = "Auto : lance la lecture et clique. Il écoute ta voix 6 secondes, trouve sa "
                              "tonalité et règle Key, Scale (et "
                              "les notes du clavier) avec une correction naturelle (Retune Speed 50 ms). "
                              "Clique encore pour revenir aux "
                              "réglages d'avant.";

// Every 30th tick of 33 ms: about once a second.
constexpr int ticksEntreSondages = 28;
// About 10 s of ticks.
constexpr int ticksAvisAffiche = 300;

} // namespace

// The order matters: fonts, then children, then setSize, then the timer. The later steps use what
// the earlier ones made. The lambdas capture this and are held by members, so they do not outlive
// the editor.
RazaduvaRezovu::RazaduvaRezovu (DevodozoDezorazad& processeurAffiche)
    : juce::AudioProcessorEditor (processeurAffiche), processeur (processeurAffiche), bulles (this, 500),
      suivi (
          [this] (bool)
          {
              appliquerCouleursBulles();
              repaint();
          }),
      fond (std::make_unique<brenvik::decor::Fond> (decorclair::decor_jpg, decorclair::decor_jpgSize))
{
    brenvik::theme::installerPolices();
    const auto pointeur = juce::MouseCursor::PointingHandCursor;

    ecran = std::make_unique<Ecran> (processeur);
    ecran->setTooltip (utf8 (AIDE_ECRAN));
    addAndMakeVisible (*ecran);

    auto& arbre = processeur.getParametres();
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, \x92 would run on into the 12.
    const auto moins12 = "\xe2\x88\x92"
                         "12";
    // The lambda turns the parameter's value into the displayed text. The ids passed to these
    // seven knobs are looked up in arbre, so they must match the processor's parameter ids.
    boutonVitesse = std::make_unique<Bouton> (
        arbre, "vitesse", "RETUNE SPEED", true, Couleur::accent, [] (double v) { return arrondi (v, " ms"); },
        "ROBOT", "400", "0 : effet robot · 400 : naturel");
    boutonHumanize = std::make_unique<Bouton> (
        arbre, "humanize", "HUMANIZE", false, Couleur::accent, [] (double v) { return arrondi (v, " %"); },
        "0", "100", nullptr);
    boutonVibrato = std::make_unique<Bouton> (
        arbre, "vibrato", "VIBRATO", false, Couleur::accent, [] (double v) { return signe (v, 0) + " %"; },
        "SMOOTH", "KEEP", nullptr);
    boutonMix = std::make_unique<Bouton> (
        arbre, "mix", "MIX", false, Couleur::accent, [] (double v) { return arrondi (v, " %"); }, "DRY",
        "WET", nullptr);
    boutonSortie = std::make_unique<Bouton> (
        arbre, "sortie", "OUTPUT", false, Couleur::clair, [] (double v) { return signe (v, 1) + " dB"; },
        moins12, "+12", nullptr);
    boutonTranspose = std::make_unique<Bouton> (
        arbre, "transpose", "TRANSPOSE", false, Couleur::accent,
        [] (double v) { return signe (v, 0) + " st"; }, moins12, "+12", nullptr);
    boutonFormant = std::make_unique<Bouton> (
        arbre, "formant", "FORMANT", false, Couleur::accent, [] (double v) { return signe (v, 1) + " st"; },
        moins12, "+12", nullptr);
    // Plain pointers for the two loops below; the unique_ptr members keep ownership. The order is
    // that of AIDES_BOUTONS.
    Bouton* const boutons[] = {boutonVitesse.get(), boutonHumanize.get(), boutonVibrato.get(),
                               boutonMix.get(),     boutonSortie.get(),   boutonTranspose.get(),
                               boutonFormant.get()};
    // 7 is the length of both arrays and must follow them.
    for (size_t i = 0; i < 7; ++i)
        boutons[i]->setTooltip (utf8 (AIDES_BOUTONS[i]));
    for (auto* bouton : boutons)
        addAndMakeVisible (*bouton);

    clavier = std::make_unique<Clavier> (processeur);
    clavier->setMouseCursor (pointeur);
    clavier->setTooltip (utf8 (AIDE_CLAVIER));
    addAndMakeVisible (*clavier);

    // Shared by the two choices and the SCALE button, so picking a key, picking a scale and
    // pressing SCALE all end in the same processor call.
    const auto gamme = [this] { processeur.appliquerGamme(); };
    // getParameter returns null for an unknown id and is dereferenced at once, so "tonique" must
    // exist in the tree; the same goes for "gamme" and "preserver" below.
    choixTonique = std::make_unique<Choix> (
        *arbre.getParameter ("tonique"), "KEY",
        [] (int i) { return juce::String (justesse::NOMS_NOTES[juce::jlimit (0, 11, i)]); }, gamme);
    choixGamme = std::make_unique<Choix> (
        *arbre.getParameter ("gamme"), "SCALE",
        [] (int i) { return juce::String (justesse::NOMS_GAMMES[juce::jlimit (0, 9, i)]); }, gamme);
    choixTonique->setTooltip (utf8 (AIDE_TONIQUE));
    choixGamme->setTooltip (utf8 (AIDE_GAMME));
    addAndMakeVisible (*choixTonique);
    addAndMakeVisible (*choixGamme);

    piluleToutes = std::make_unique<Pilule> ("ALL", true);
    piluleToutes->setTooltip (utf8 (AIDE_TOUTES));
    piluleToutes->surClic = [this] { allumerToutes(); };
    piluleGamme = std::make_unique<Pilule> ("SCALE", true);
    piluleGamme->setTooltip (utf8 (AIDE_PILULE_GAMME));
    piluleGamme->surClic = gamme;
    addAndMakeVisible (*piluleToutes);
    addAndMakeVisible (*piluleGamme);

    interrupteurPreserver = std::make_unique<Interrupteur> (*arbre.getParameter ("preserver"));
    interrupteurPreserver->setMouseCursor (pointeur);
    interrupteurPreserver->setTooltip (utf8 (AIDE_PRESERVER));
    addAndMakeVisible (*interrupteurPreserver);

    boutonAuto = std::make_unique<BoutonAuto> (processeur);
    boutonAuto->setMouseCursor (pointeur);
    boutonAuto->setTooltip (utf8 (AIDE_AUTO));
    // The timer makes these two calls as well; making them here gives both components their state
    // before the first tick.
    ecran->actualiser();
    boutonAuto->majEtat();
    boutonAuto->surClic = [this] { repeindre (zoneEtat); };
    addAndMakeVisible (*boutonAuto);

    // Runs resized at once, and that method dereferences the children and fond without testing
    // them. Anything it places must therefore be created above this line.
    setSize (largeur, hauteur);

    bulles.setLookAndFeel (&lookBulles);
    appliquerCouleursBulles();
    repaint();

    // Last, because timerCallback uses the children. 33 ms is about 30 ticks a second.
    startTimer (33);
}

// Makes a new editor and hands its ownership to the caller. The processor is held by reference and
// must outlive the editor.
std::unique_ptr<juce::AudioProcessorEditor> RazaduvaRezovu::ouvrir (DevodozoDezorazad& processeurAffiche)
{
    return std::make_unique<RazaduvaRezovu> (processeurAffiche);
}

RazaduvaRezovu::~RazaduvaRezovu()
{
    // Stopped first, so that no tick can reach children that are being destroyed.
    stopTimer();
    // The tooltip window holds a bare pointer to lookBulles. Clearing it here means neither
    // member's destruction order matters, and JUCE asserts when a look is destroyed while still in
    // use.
    bulles.setLookAndFeel (nullptr);
}

// Run at construction and again when suivi reports a change of appearance.
void RazaduvaRezovu::appliquerCouleursBulles()
{
    lookBulles.setColour (juce::TooltipWindow::backgroundColourId, UNIQUE.bulleFond);
    lookBulles.setColour (juce::TooltipWindow::textColourId, UNIQUE.textePrincipal);
    lookBulles.setColour (juce::TooltipWindow::outlineColourId, UNIQUE.contour);
    // The colours are set on the look, not on the tooltip window, so the window has to be told
    // that they changed.
    bulles.sendLookAndFeelChange();
}

void RazaduvaRezovu::allumerToutes()
{
    for (int i = 0; i < 12; ++i)
    {
        auto* note = processeur.getParametres().getParameter (corla::idNote (i));
        // Notes that are already on are left alone, so they produce no parameter change. An id
        // without a parameter is skipped.
        if (note != nullptr && note->getValue() < 0.5f)
            corla::reglerNormalise (*note, 1.0f);
    }
}

// Stacks five zones at fixed heights, then places the children inside them. Just the horizontal
// measures follow the window's width. The panels are 8 px apart: the screen ends at 56 + 226 = 282
// and the notes start at 290.
void RazaduvaRezovu::resized()
{
    const int w = getWidth();
    zoneEntete = {16, 12, w - 32, 36};
    zoneEcran = {16, 56, w - 32, 226};
    zoneNotes = {16, 290, w - 32, 84};
    zoneReglages = {16, 382, w - 32, 270};
    // Inset 6 px more than the panels on both sides: 22 against 16.
    zoneEtat = {22, 658, w - 44, 18};

    const auto& e = zoneEntete;
    const auto& n = zoneNotes;
    const auto& r = zoneReglages;
    // Width of one of four equal columns: 296 px are taken at the left by the large knob and 12
    // stay free at the right. A panel 1068 wide gives (1068 - 308) / 4 = 190. The division drops
    // up to 3 px.
    const int b = (r.getWidth() - 308) / 4;

    boutonAuto->setBounds (e.getRight() - 196, e.getY() + e.getHeight() / 2 - 16, 196, 32);
    ecran->setBounds (zoneEcran);
    choixTonique->setBounds (n.getX() + 20, n.getY() + 12, 150, 58);
    choixGamme->setBounds (n.getX() + 188, n.getY() + 12, 210, 58);
    // The keyboard ends 768 px from the panel's left edge and the two buttons start 220 px before
    // its right edge, so they stay apart while the panel is at least 988 wide.
    clavier->setBounds (n.getX() + 432, n.getY() + 10, 336, n.getHeight() - 20);
    piluleToutes->setBounds (n.getRight() - 220, n.getY() + 16, 96, 24);
    piluleGamme->setBounds (n.getRight() - 116, n.getY() + 16, 96, 24);
    boutonVitesse->setBounds (r.getX() + 24, r.getY() + 12, 226, 246);
    Bouton* const premiereRangee[] = {boutonHumanize.get(), boutonVibrato.get(), boutonMix.get(),
                                      boutonSortie.get()};
    for (int k = 0; k < 4; ++k)
        premiereRangee[k]->setBounds (r.getX() + 296 + k * b, r.getY() + 10, b, 124);
    boutonTranspose->setBounds (r.getX() + 296, r.getY() + 140, b, 124);
    boutonFormant->setBounds (r.getX() + 296 + b, r.getY() + 140, b, 124);
    // Spans the third and fourth columns with 10 px free at either side: it starts at 296 + 2b +
    // 10 and ends at 296 + 4b - 10.
    interrupteurPreserver->setBounds (r.getX() + 2 * b + 306, r.getY() + 160, 2 * b - 20, 80);

    // Must follow the setBounds calls, since it reads the Auto button's new bounds. The number
    // beside a rectangle is its corner radius.
    fond->poserZones ({{zoneEcran.toFloat(), 10.0f},
                       {zoneNotes.toFloat(), 10.0f},
                       {zoneReglages.toFloat(), 10.0f},
                       {boutonAuto->getBounds().toFloat(), 7.0f}});
}

// The Auto message is refreshed before the notice is handled, so a message that arrives in this
// tick can already dismiss a notice on display.
void RazaduvaRezovu::timerCallback()
{
    // The test sees the value before the increment. Counting from 0, it first passes at 29, the
    // 30th tick, so the appearance is polled every 30 * 33 = 990 ms.
    if (compteurTicks++ > ticksEntreSondages)
    {
        compteurTicks = 0;
        suivi.changer (juce::Desktop::getInstance().isDarkModeActive());
    }

    if (processeur.getMembre().connecte.load() != lienVu)
    {
        // Flipping gives the value just read, because the two differed. Loading the atomic again
        // could return a newer one.
        lienVu = !lienVu;
        repeindre (zoneEtat);
    }

    ecran->actualiser();
    clavier->actualiser();
    boutonAuto->majEtat();

    const auto message = processeur.getAutoReglage().messageActuel();
    if (message != messageAuto)
    {
        messageAuto = message;
        repeindre (zoneEtat);
    }

    // A new notice replaces the current one and restarts its count.
    if (auto nouvel = processeur.prendreAvis(); nouvel.isNotEmpty())
    {
        avis = nouvel;
        ticksAvis = 0;
        repeindre (zoneEtat);
    }
    else if (avis.isNotEmpty() && (messageAuto.isNotEmpty() || ++ticksAvis >= ticksAvisAffiche))
    {
        avis.clear();
        repeindre (zoneEtat);
    }
}

// Limits the repaint to the part of the zone inside the editor; a zone that is empty or wholly
// outside causes none.
void RazaduvaRezovu::repeindre (juce::Rectangle<int> zone)
{
    const auto visible = zone.getIntersection (getLocalBounds());
    if (!visible.isEmpty())
        repaint (visible);
}

/*
 * Sets up the processor around the engine: it declares the parameters, connects the leader and the
 * Auto measurements, serves the factory programs and prepares everything for a sample rate.
 * Parameters reach the engine as a snapshot of raw values condensed into settings. A timer links
 * key and scale to the twelve note switches by comparing the live values with those last noted as
 * applied. Code that sets key, scale and switches together must note them afterwards, or the timer
 * may take them for a new choice.
 */
#include "Processeur.h"

#include "FilMesures.h"
#include "Gammes.h"
#include "Hauteur.h"
#include "Mesures.h"
#include "Objet.h"
#include "Parametres.h"
#include "Pont.h"
#include "Prereglages.h"

#include <cstring>

namespace corla
{

namespace
{

// Builds the parameter list in the order hosts see it, so new parameters go at the end.
juce::AudioProcessorValueTreeState::ParameterLayout reglages()
{
    using Float = juce::AudioParameterFloat;
    using Attributs = juce::AudioParameterFloatAttributes;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto continu = [&layout] (const char* id, const char* nom, juce::NormalisableRange<float> plage,
                              float defaut, const char* unite, juce::String (*texte) (float))
    {
        // The text function is captured by value because the parameter keeps this lambda long
        // after the helper has returned.
        layout.add (std::make_unique<Float> (juce::ParameterID{id, versionHint}, nom, plage, defaut,
                                             Attributs().withLabel (unite).withStringFromValueFunction (
                                                 [texte] (float v, int) { return texte (v); })));
    };

    juce::StringArray notes;
    for (auto* nom : moteur::NOMS_NOTES)
        notes.add (nom);
    juce::StringArray gammes;
    for (auto* nom : moteur::NOMS_GAMMES)
        gammes.add (nom);

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"tonique", versionHint},
                                                              "Key", notes, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"gamme", versionHint},
                                                              "Scale", gammes, 0));
    // The last number of the range is its skew, which gives the short times more of the travel:
    // the middle position is 400 * 0.5^(1/0.3653681), about 60 ms instead of 200.
    continu ("vitesse", "Retune Speed", {0.0f, 400.0f, 1.0f, 0.3653681f}, 20.0f, "ms", texteEntier);
    continu ("humanize", "Humanize", {0.0f, 100.0f, 1.0f}, 0.0f, "%", texteEntier);
    continu ("vibrato", "Vibrato", {-100.0f, 100.0f, 1.0f}, 0.0f, "%", texteEntierSigne);
    continu ("formant", "Formant", {-12.0f, 12.0f, 0.1f}, 0.0f, "st", texteDixiemeSigne);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"preserver", versionHint},
                                                            "Preserve Formants", true));
    continu ("transpose", "Transpose", {-12.0f, 12.0f, 1.0f}, 0.0f, "st", texteEntierSigne);
    continu ("mix", "Mix", {0.0f, 100.0f, 1.0f}, 100.0f, "%", texteEntier);
    continu ("sortie", "Output", {-12.0f, 12.0f, 0.1f}, 0.0f, "dB", texteDixiemeSigne);
    // All switches start on, which matches the default scale, index 0, Chromatic.
    for (int i = 0; i < 12; ++i)
        layout.add (std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID{idNote (i), versionHint}, juce::String ("Note ") + moteur::NOMS_NOTES[i],
            true));
    // Added after the first release, after all the others (tousLesIds()).
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{"sourceNotes", versionHint}, "Note Source", juce::StringArray{"Scale", "MIDI"}, 0));
    layout.add (std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID{"canalMidi", versionHint}, "MIDI Channel", 0, 16, 0,
        juce::AudioParameterIntAttributes().withStringFromValueFunction ([] (int canal, int)
                                                                         { return texteCanal (canal); })));
    continu ("bend", "Bend Range", {0.0f, 12.0f, 1.0f}, 2.0f, "st", texteEntier);
    continu ("reference", "Reference A", {400.0f, 480.0f, 0.1f}, 440.0f, "Hz", texteDixieme);
    return layout;
}

} // namespace

// The member order in the class matters here: the tree must exist before the links look up their
// parameters in it, and the zeroed snapshot before the settings made from it. That last step makes
// the snapshot and its settings agree before the first block compares them.
Processeur::Processeur()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true)),
      parametres (*this, nullptr, typeEtat, reglages()),
      membre ("Reseau Brenvik", "Corla", "plugin", "1.0.0"), liens (parametres),
      reglagesDernierBloc (instantaneDernierBloc.reglages())
{
    // Without this the noted mask would be 0 while the twelve switches read 4095, and a key chosen
    // before the first tick would look as if the switches had been moved too, leaving the scale
    // unapplied.
    noterReglagesPoses();

    filMesures = std::make_unique<FilMesures> (*this);
    filMesures->startThread (juce::Thread::Priority::low);
    membre.logiciel = juce::PluginHostType().getHostDescription();
    brancher (membre, parametres);
    // Installed before the member thread starts, so no connection callback can see it half-written.
    membre.surMessage = [this] (const juce::var& message)
    {
        if (message["type"].toString() == "ecoute-chef")
            ecouteChef.demander (message, parametres);
    };
    membre.startThread (juce::Thread::Priority::low);

    // The key is found on the grid of the reference set when the measurement runs.
    const auto grille = [this] { return moteur::decalageGrille (reglagesActuels().referenceHz); };
    autoReglage.mesure = [grille] (const juce::AudioBuffer<float>& audio, double frequence)
    { return mesurerTonalite (audio, frequence, grille()); };
    autoReglage.apresPose = [this] { noterReglagesPoses(); };
    ecouteChef.mesure = [grille] (const juce::AudioBuffer<float>& audio, double frequence, const juce::var&)
    { return mesurerPourMix (audio, frequence, grille()); };

    startTimer (50);
}

Processeur::~Processeur()
{
    stopTimer();
    // Allows up to 2 seconds for the measurement thread, which was built on this processor, to
    // finish before the members are destroyed.
    filMesures->stopThread (2000);
    // Hosts may destroy the processor off the message thread while a leader's message is being
    // delivered there: the members that deliveries call go after this.
    membre.arreter();
}

const juce::String Processeur::getName() const
{
    return "Corla";
}
void Processeur::releaseResources() {}
void Processeur::reset()
{
    // Only raises a flag, since the note's end must travel in a block's MIDI output and there is
    // no block here.
    couperNotes = true;
}
double Processeur::getTailLengthSeconds() const
{
    return 0.0;
}
bool Processeur::acceptsMidi() const
{
    return true;
}
bool Processeur::producesMidi() const
{
    // The sung notes go out as MIDI.
    return true;
}
bool Processeur::isMidiEffect() const
{
    return false;
}
bool Processeur::hasEditor() const
{
    return true;
}
int Processeur::getNumPrograms()
{
    return static_cast<int> (prereglages().size());
}
int Processeur::getCurrentProgram()
{
    return programme.load();
}
void Processeur::setCurrentProgram (int numero)
{
    const auto& liste = prereglages();
    // A number outside the table changes neither the settings nor the current program.
    if (numero < 0 || numero >= static_cast<int> (liste.size()))
        return;
    // Touches only the parameters the preset lists, so key, scale and note switches keep their
    // values.
    for (const auto& [id, valeur] : liste[static_cast<size_t> (numero)].reglages)
        if (auto* parametre = parametres.getParameter (id))
            reglerBrut (*parametre, valeur);
    programme = numero;
}
const juce::String Processeur::getProgramName (int numero)
{
    const auto& liste = prereglages();
    if (numero < 0 || numero >= static_cast<int> (liste.size()))
        return {};
    return liste[static_cast<size_t> (numero)].nom;
}
void Processeur::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* Processeur::createEditor()
{
    // JUCE expects a raw pointer that the caller will delete, hence the release.
    if (fabriqueEditeur)
        return fabriqueEditeur (*this).release();
    return new juce::GenericAudioProcessorEditor (*this);
}

bool Processeur::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto entree = layouts.getMainInputChannelSet();
    // Input and output must match: mono to mono or stereo to stereo, never one to the other.
    return entree == layouts.getMainOutputChannelSet() &&
           (entree == juce::AudioChannelSet::mono() || entree == juce::AudioChannelSet::stereo());
}

int Processeur::nbCanauxTraites() const
{
    return juce::jlimit (1, 2, getMainBusNumInputChannels());
}

void Processeur::prepareToPlay (double sampleRate, int)
{
    const int n = nbCanauxTraites();
    // Preparing forgets the note on: its end goes out with the next block.
    noteInterrompue = moteur.noteSortante();
    moteur.preparer (sampleRate, n);
    setLatencySamples (moteur.delai());
    // Ten milliseconds in whole samples: 480 at 48000 Hz, and 221 at 22050 Hz, where 220.5 rounds
    // up. The floor of 1 keeps the hop from ever being zero.
    reduction.pas = juce::jmax (1, static_cast<int> (std::lround (sampleRate * 0.01)));
    msParEchantillon = 1000.0 / sampleRate;
    reduction.reinitialiserPas();
    autoReglage.preparer (sampleRate, n);
    ecouteChef.autoInterne.preparer (sampleRate, n);
}

moteur::Reglages Processeur::reglagesActuels() const
{
    return liens.lire().reglages();
}

// Compares bytes rather than values, so a NaN that stays the same does not force new settings at
// every block. The snapshot and its settings are replaced together; updating one alone would leave
// stale settings in use.
const moteur::Reglages& Processeur::reglagesDuBloc() noexcept
{
    static_assert (sizeof (Instantane) == 26 * sizeof (float), "compared by its bytes: no padding");
    const Instantane v = liens.lire();
    if (std::memcmp (&v, &instantaneDernierBloc, sizeof v) != 0)
    {
        instantaneDernierBloc = v;
        reglagesDernierBloc = v.reglages();
    }
    return reglagesDernierBloc;
}

void Processeur::timerCallback()
{
    const int tonique = indiceDe (liens.tonique.lire());
    const int gamme = indiceDe (liens.gamme.lire());
    if (tonique != toniqueAppliquee.load() || gamme != gammeAppliquee.load())
    {
        // Compares the live switches with the mask noted at the last tick or application, so it
        // must run before appliquerGamme rewrites them.
        const bool interrupteursIntacts = liens.masqueInterrupteurs() == masqueNotes.load();
        // Noted even when the switches are kept; otherwise the next tick would see the same key
        // change again and overwrite them.
        toniqueAppliquee = tonique;
        gammeAppliquee = gamme;
        // When the switches moved in the same tick (a preset, a restore, the leader setting both),
        // they were set on purpose: keep them.
        if (interrupteursIntacts)
            appliquerGamme();
    }
    // Makes a switch moved by hand part of the new baseline. If D is turned off now and the scale
    // changes a few ticks later, the switches count as untouched and the new scale replaces them.
    masqueNotes = liens.masqueInterrupteurs();
}

void Processeur::appliquerGamme()
{
    const int t = indiceDe (liens.tonique.lire());
    const int g = indiceDe (liens.gamme.lire());
    const int masque = moteur::masqueGamme (t, g);
    for (size_t i = 0; i < liens.notes.size(); ++i)
    {
        juce::RangedAudioParameter* interrupteur = liens.notes[i].parametre;
        const float cible = (masque >> i) & 1 ? 1.0f : 0.0f;
        // A switch reads 0 or 1, so a gap above 0.5 means it differs. Only those are written,
        // which spares the host needless changes: from Chromatic to C major, five switches turn
        // off and seven are left alone.
        if (std::abs (interrupteur->getValue() - cible) > 0.5f)
            reglerNormalise (*interrupteur, cible);
    }
    noterReglagesPoses();
}

void Processeur::noterReglagesPoses()
{
    toniqueAppliquee = indiceDe (liens.tonique.lire());
    gammeAppliquee = indiceDe (liens.gamme.lire());
    masqueNotes = liens.masqueInterrupteurs();
}

void Processeur::updateTrackProperties (const TrackProperties& proprietes)
{
    // JUCE gives an empty name when the host has none to report.
    if (proprietes.name.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> garde (membre.verrou);
        // The same name again sends nothing. The lock covers both the comparison and the write,
        // and is released before the message is sent.
        if (membre.piste == proprietes.name)
            return;
        membre.piste = proprietes.name;
    }
    membre.envoyer (objet ({{"type", "piste"}, {"piste", proprietes.name}}));
}

} // namespace corla

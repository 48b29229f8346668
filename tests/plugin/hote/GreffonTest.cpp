// The LV2 plug-in through its entry point, in this process, with a host of the test's own: the control
// ports against changes made inside the plug-in, the window's writes to the host, the state, the bypass,
// MIDI, and what run() does on the audio thread.

#include "Greffon.h"
#include "Atomes.h"
#include "CompteurAllocations.h"
#include "EtatLv2.h"
#include "Parametres.h"
#include "PhraseDemo.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

extern "C" const LV2_Descriptor* lv2_descriptor (uint32_t index);

namespace
{

using namespace corla::lv2;

constexpr int blocHote = 256;

// A host as small as the tests need: URIDs, the block-length option, every port connected to a buffer
// of its own, and the state interface.
class Hote
{
public:
    explicit Hote (bool avecCarte = true)
    {
        carte = {this,
                 [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Hote*> (h)->urid (uri); }};
        options = {
            {LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
             urid (LV2_ATOM__Int), &blocMax},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        fonctionCarte = {LV2_URID__map, &carte};
        fonctionOptions = {LV2_OPTIONS__options, options.data()};
        const LV2_Feature* fonctions[] = {&fonctionCarte, &fonctionOptions, nullptr};
        const LV2_Feature* sansCarte[] = {&fonctionOptions, nullptr};
        descripteur = lv2_descriptor (0);
        instance = descripteur->instantiate (descripteur, 48000.0, "", avecCarte ? fonctions : sansCarte);
        if (instance == nullptr)
            return;
        for (uint32_t c = 0; c < nbCanaux; ++c)
        {
            descripteur->connect_port (instance, premiereEntreeAudio + c, entrees[c].data());
            descripteur->connect_port (instance, premiereSortieAudio + c, sorties[c].data());
        }
        for (uint32_t k = 0; k < nbParametres; ++k)
        {
            auto* p = greffon().getProcesseur().getParameters()[static_cast<int> (k)];
            controles[k] =
                dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getDefaultValue());
            descripteur->connect_port (instance, portDuParametre (k), &controles[k]);
        }
        descripteur->connect_port (instance, portLatence, &latence);
        descripteur->connect_port (instance, portActif, &actif);
        descripteur->connect_port (instance, portMidiEntree, midiEntree.data());
        descripteur->connect_port (instance, portMidiSortie, midiSortie.data());
        viderMidi();
        descripteur->activate (instance);
    }

    ~Hote()
    {
        if (instance != nullptr)
            descripteur->cleanup (instance);
    }

    Greffon& greffon() { return *static_cast<Greffon*> (instance); }
    corla::Processeur& processeur() { return greffon().getProcesseur(); }

    LV2_URID urid (const std::string& uri)
    {
        return urids.emplace (uri, static_cast<LV2_URID> (urids.size() + 1)).first->second;
    }

    // The host's value on the port of the parameter `id`.
    float& port (const juce::String& id) { return controles[static_cast<size_t> (indice (id))]; }

    void traiter (uint32_t n = blocHote)
    {
        // The host gives the room of the MIDI output in its atom's size before each run.
        reinterpret_cast<LV2_Atom*> (midiSortie.data())->size =
            sizeof (uint64_t) * midiSortie.size() - sizeof (LV2_Atom);
        descripteur->run (instance, n);
    }

    void viderMidi()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (midiEntree.data());
        sequence->atom = {sizeof (LV2_Atom_Sequence_Body), urid (LV2_ATOM__Sequence)};
        sequence->body = {0, 0};
    }

    // Appends a three-byte MIDI event at `instant` to the MIDI input.
    void ajouterMidi (int64_t instant, uint8_t statut, uint8_t note, uint8_t force)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (midiEntree.data());
        const LV2_Atom_Event evenement{{instant}, {3, urid (LV2_MIDI__MidiEvent)}};
        const uint8_t octets[] = {statut, note, force};
        auto* fin = reinterpret_cast<uint8_t*> (midiEntree.data()) + sizeof (LV2_Atom) + sequence->atom.size;
        std::memcpy (fin, &evenement, sizeof evenement);
        std::memcpy (fin + sizeof evenement, octets, sizeof octets);
        sequence->atom.size += lv2_atom_pad_size (sizeof evenement + sizeof octets);
    }

    // The events of the last run's MIDI output: time, then the message's bytes.
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> midiSorti()
    {
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> sortis;
        const LV2_URID midi = urid (LV2_MIDI__MidiEvent);
        auto* sortie = reinterpret_cast<const LV2_Atom_Sequence*> (midiSortie.data());
        for (auto* e = lv2_atom_sequence_begin (&sortie->body);
             !lv2_atom_sequence_is_end (&sortie->body, sortie->atom.size, e); e = lv2_atom_sequence_next (e))
            if (e->body.type == midi)
            {
                const auto* octets = reinterpret_cast<const uint8_t*> (e + 1);
                sortis.emplace_back (e->time.frames, std::vector<uint8_t> (octets, octets + e->body.size));
            }
        return sortis;
    }

    // The plug-in's saved state, as the host stores it.
    std::string sauver() { return corla::essais::sauverEtat (*descripteur, instance); }
    void restaurer (const std::string& texte)
    {
        corla::essais::restaurerEtat (*descripteur, instance, texte, urid (LV2_ATOM__String));
    }

    const LV2_Descriptor* descripteur = nullptr;
    LV2_Handle instance = nullptr;
    std::array<std::vector<float>, nbCanaux> entrees{std::vector<float> (blocHote),
                                                     std::vector<float> (blocHote)};
    std::array<std::vector<float>, nbCanaux> sorties{std::vector<float> (blocHote),
                                                     std::vector<float> (blocHote)};
    float latence = -1.0f, actif = 1.0f;
    // Atom buffers as 64-bit words, the alignment the atom headers expect.
    std::vector<uint64_t> midiEntree = std::vector<uint64_t> (512), midiSortie = std::vector<uint64_t> (512);

private:
    static int indice (const juce::String& id) { return corla::tousLesIds().indexOf (id); }

    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map carte{};
    int32_t blocMax = blocHote;
    std::vector<LV2_Options_Option> options;
    LV2_Feature fonctionCarte{}, fonctionOptions{};
    std::array<float, nbParametres> controles{};
};

float brute (Hote& hote, const juce::String& id)
{
    return hote.processeur().getParametres().getRawParameterValue (id)->load();
}

// The parameter object's own value, in its units: what the window and the leader see.
float objet (Hote& hote, const juce::String& id)
{
    auto* p = hote.processeur().getParametres().getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

// Waits, at most two seconds, until `condition` holds on this thread's view: the catch-up of the
// parameter objects runs on JUCE's message thread.
template <typename Condition> bool attendre (Condition condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return condition();
}

void regler (Hote& hote, const juce::String& id, float valeur)
{
    corla::reglerBrut (*hote.processeur().getParametres().getParameter (id), valeur);
}

TEST (Lv2Greffon, NeedsOnlyTheUridMap)
{
    EXPECT_EQ (Hote (false).instance, nullptr);
    Hote hote;
    ASSERT_NE (hote.instance, nullptr);
    hote.traiter();
    EXPECT_EQ (hote.latence, 480.0f);
}

// A value on a port plays in the block that sees it, then the parameter objects and the saved tree
// follow, and a state saved before they have caught up holds it all the same.
TEST (Lv2Greffon, HostPortChangePlaysAtOnceAndReachesParametersAndState)
{
    Hote hote;
    hote.port ("vitesse") = 0.0f;
    hote.port ("formant") = 2.54f;    // between two steps: the parameter's own step wins
    hote.port ("reference") = 432.0f; // a port after the MIDI pair
    hote.traiter();
    EXPECT_EQ (brute (hote, "vitesse"), 0.0f);
    EXPECT_NEAR (brute (hote, "formant"), 2.5f, 1e-5f);
    EXPECT_NEAR (brute (hote, "reference"), 432.0f, 1e-3f);
    EXPECT_TRUE (attendre ([&] { return objet (hote, "vitesse") == 0.0f; }));
    EXPECT_EQ (corla::essais::valeursEtat (hote.sauver())["vitesse"], 0.0f);

    hote.port ("mix") = 30.0f;
    hote.traiter();
    EXPECT_EQ (corla::essais::valeursEtat (hote.sauver())["mix"], 30.0f);
    EXPECT_EQ (objet (hote, "mix"), 30.0f);
}

// The host's ports keep values it set before: neither a restore, nor a change made inside the plug-in
// (Auto and the leader set parameters as the window does), is undone by them; a new value on the port is
// taken.
TEST (Lv2Greffon, StalePortValuesNeverUndoARestoreOrAChangeInside)
{
    std::string etat;
    {
        Hote source;
        source.port ("vitesse") = 0.0f;
        source.port ("mix") = 40.0f;
        source.port ("gamme") = 2.0f;
        source.traiter();
        etat = source.sauver();
    }
    Hote hote;
    hote.traiter();
    // A host restores the plug-in's state, then the port values it saved beside it, which were stale
    // (the window was closed when Auto set the speed inside).
    hote.restaurer (etat);
    hote.port ("vitesse") = 100.0f;
    for (int i = 0; i < 4; ++i)
        hote.traiter();
    EXPECT_EQ (brute (hote, "vitesse"), 0.0f);
    EXPECT_EQ (brute (hote, "mix"), 40.0f);
    EXPECT_EQ (brute (hote, "gamme"), 2.0f);

    regler (hote, "humanize", 60.0f);
    for (int i = 0; i < 4; ++i)
        hote.traiter();
    EXPECT_EQ (brute (hote, "humanize"), 60.0f);

    hote.port ("mix") = 70.0f;
    hote.traiter();
    EXPECT_EQ (brute (hote, "mix"), 70.0f);
    EXPECT_EQ (brute (hote, "vitesse"), 0.0f);
}

struct Ecrit
{
    uint32_t port;
    float valeur;
};

void noter (LV2UI_Controller controleur, uint32_t port, uint32_t taille, uint32_t protocole,
            const void* donnees)
{
    ASSERT_EQ (taille, sizeof (float));
    ASSERT_EQ (protocole, 0u);
    static_cast<std::vector<Ecrit>*> (controleur)->push_back ({port, *static_cast<const float*> (donnees)});
}

// The window writes every change made inside the plug-in once; the host's echoes of those writes are not
// taken back, not even an older value of a knob that has been dragged on since.
TEST (Lv2Greffon, WindowWritesEachChangeOnceAndIgnoresItsEchoes)
{
    Hote hote;
    std::vector<Ecrit> ecrits;
    const auto annoncer = [&] { hote.greffon().getControles().annoncer (noter, &ecrits); };
    const uint32_t portVitesse = portDuParametre (2);

    annoncer(); // the host's values are not known before its first run: nothing is written
    hote.traiter();
    annoncer();
    ASSERT_TRUE (ecrits.empty());

    for (float v : {30.0f, 40.0f, 50.0f})
    {
        regler (hote, "vitesse", v);
        annoncer();
        annoncer();
    }
    ASSERT_EQ (ecrits.size(), 3u);
    EXPECT_EQ (ecrits[0].port, portVitesse);
    EXPECT_EQ (ecrits[2].valeur, 50.0f);

    // The host sends the first write back while the knob is at 50 already, then the last one.
    hote.port ("vitesse") = 30.0f;
    hote.traiter();
    EXPECT_EQ (brute (hote, "vitesse"), 50.0f);
    hote.port ("vitesse") = 50.0f;
    hote.traiter();
    annoncer();
    EXPECT_EQ (ecrits.size(), 3u);

    // Then the host's own value is taken, and a change inside to a value written before goes out again.
    hote.port ("vitesse") = 30.0f;
    hote.traiter();
    EXPECT_EQ (brute (hote, "vitesse"), 30.0f);
    annoncer();
    EXPECT_EQ (ecrits.size(), 3u);
    // As Auto and the leader do on the message thread, once the parameter has caught up there.
    ASSERT_TRUE (attendre ([&] { return objet (hote, "vitesse") == 30.0f; }));
    regler (hote, "vitesse", 50.0f);
    annoncer();
    ASSERT_EQ (ecrits.size(), 4u);
    EXPECT_EQ (ecrits[3].valeur, 50.0f);

    // After a restore the host's ports are stale: the window tells it the restored values.
    Hote autre;
    autre.port ("mix") = 0.0f;
    autre.traiter();
    const auto etat = autre.sauver();
    hote.restaurer (etat);
    hote.traiter();
    ecrits.clear();
    annoncer();
    ASSERT_EQ (ecrits.size(), 2u); // vitesse back to 20, mix to 0
    EXPECT_EQ (ecrits[1].port, portDuParametre (8));
    EXPECT_EQ (ecrits[1].valeur, 0.0f);
}

// The MIDI input's keys reach the processor at their times and are not echoed on the MIDI output; with
// the MIDI ports left unconnected, as PipeWire's filter chain leaves them, the audio runs alike.
TEST (Lv2Greffon, MidiInputReachesTheProcessorAndAtomPortsAreOptional)
{
    Hote hote;
    hote.port ("sourceNotes") = 1.0f;
    hote.ajouterMidi (10, 0x90, 62, 100);  // D, channel 1
    hote.ajouterMidi (200, 0x91, 67, 100); // G, channel 2
    hote.traiter();
    EXPECT_EQ (hote.processeur().notesMidiTenues(), (1 << 2) | (1 << 7));
    EXPECT_TRUE (hote.midiSorti().empty());
    hote.viderMidi();
    hote.port ("canalMidi") = 2.0f;
    hote.traiter();
    EXPECT_EQ (hote.processeur().notesMidiTenues(), 1 << 7);

    hote.descripteur->connect_port (hote.instance, portMidiEntree, nullptr);
    hote.descripteur->connect_port (hote.instance, portMidiSortie, nullptr);
    hote.descripteur->connect_port (hote.instance, portLatence, nullptr);
    hote.descripteur->connect_port (hote.instance, portActif, nullptr);
    std::fill (hote.entrees[0].begin(), hote.entrees[0].end(), 0.25f);
    // Past the latency.
    for (int bloc = 0; bloc < 4; ++bloc)
        hote.traiter();
    EXPECT_NE (hote.sorties[0][blocHote - 1], 0.0f);
}

// Bypassed, the voice comes out as it went in, exactly the reported latency later: the host's delay
// compensation stays right.
TEST (Lv2Greffon, BypassKeepsTheLatency)
{
    Hote hote;
    hote.actif = 0.0f;
    juce::Random aleatoire (28);
    std::vector<float> entree, sortie;
    for (int bloc = 0; bloc < 40; ++bloc)
    {
        for (auto& x : hote.entrees[0])
            x = aleatoire.nextFloat() - 0.5f;
        hote.entrees[1] = hote.entrees[0];
        hote.traiter();
        EXPECT_EQ (hote.latence, 480.0f);
        entree.insert (entree.end(), hote.entrees[0].begin(), hote.entrees[0].end());
        sortie.insert (sortie.end(), hote.sorties[0].begin(), hote.sorties[0].end());
    }
    // After the engine's glide from the fresh instance's mix.
    for (size_t i = entree.size() / 2; i < entree.size(); ++i)
        ASSERT_NEAR (sortie[i], entree[i - 480], 1e-6f) << i;
}

// The sung phrase with the host automating two ports at every block, the bypass switched now and then
// and MIDI coming in, while the parameter objects catch up on the message thread and a state is saved
// on a third thread: run() allocates nothing and takes no lock, nor waits.
TEST (Lv2Greffon, RunAllocatesLocksAndWaitsForNothing)
{
    Hote hote;
    const auto chant = corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), 48000.0);
    std::atomic<bool> fini{false};
    std::thread sauvegardes (
        [&]
        {
            while (!fini)
            {
                hote.sauver();
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });
    long allocations = 0, attentes = 0;
    const int n = static_cast<int> (chant.signal.size());
    for (int debut = 0, numero = 0; debut + blocHote <= n; debut += blocHote, ++numero)
    {
        for (auto& canal : hote.entrees)
            std::copy_n (chant.signal.begin() + debut, blocHote, canal.begin());
        hote.port ("vitesse") = static_cast<float> (numero % 400);
        hote.port ("mix") = static_cast<float> (50 + numero % 50);
        hote.actif = numero % 16 == 5 ? 0.0f : 1.0f;
        hote.viderMidi();
        hote.ajouterMidi (numero % blocHote, 0x90, static_cast<uint8_t> (numero % 128), 100);

        const corla::essais::CompteurAllocations compteur;
        hote.traiter();
        allocations += compteur.nombre();
        attentes += compteur.attentes();
    }
    fini = true;
    sauvegardes.join();
    // The sanitizer builds cannot count, but run the threads all the same.
    if (!corla::essais::CompteurAllocations::disponible())
        GTEST_SKIP() << "counting needs glibc and no sanitizer";
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (attentes, 0);
}

} // namespace

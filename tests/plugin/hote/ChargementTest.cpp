// Loads the built VST3 and LV2 binaries the way a host does, through JUCE's own plug-in hosting, and
// checks what a host sees from outside: parameters, latency, state, the delay of the audio and the window.

#include "ChantAuClavier.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

struct Format
{
    const char* nom;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> creer;
    juce::String identifiant; // file for VST3, URI for LV2
    juce::String dossier;     // search path that must be loaded first (LV2)
};

// Test lists and failures name the format, not the bytes of the struct.
void PrintTo (const Format& f, std::ostream* sortie)
{
    *sortie << f.nom;
}

std::vector<Format> formats()
{
    return {
        {"VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, CORLA_VST3, {}},
        {"LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, CORLA_LV2_URI, CORLA_LV2_DOSSIER},
    };
}

std::unique_ptr<juce::AudioPluginInstance> charger (const Format& f, juce::AudioPluginFormat& format,
                                                    double frequence)
{
    if (f.dossier.isNotEmpty())
        format.searchPathsForPlugins (juce::FileSearchPath (f.dossier), true, false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, f.identifiant);
    if (types.isEmpty())
        return nullptr;
    juce::String erreur;
    auto instance = format.createInstanceFromDescription (*types[0], frequence, 512, erreur);
    EXPECT_TRUE (erreur.isEmpty()) << erreur;
    return instance;
}

class Chargement : public testing::TestWithParam<Format>
{
};

TEST_P (Chargement, HostSeesParametersLatencyStateAndDelay)
{
    const auto& f = GetParam();
    auto format = f.creer();
    auto plugin = charger (f, *format, 48000.0);
    ASSERT_NE (plugin, nullptr) << "could not load " << f.identifiant;
    EXPECT_EQ (plugin->getName(), "Corla");

    // VST3 adds to our 26 the host's bypass parameter and the program list's, which JUCE's wrapper
    // publishes as a parameter named "Program".
    juce::StringArray noms;
    juce::AudioProcessorParameter* vitesse = nullptr;
    for (auto* p : plugin->getParameters())
        if (p != plugin->getBypassParameter() && p->getName (64) != "Program")
        {
            noms.add (p->getName (64));
            if (noms.strings.getLast() == "Retune Speed")
                vitesse = p;
        }
    ASSERT_EQ (noms.size(), 26) << noms.joinIntoString (", ");
    for (auto* attendu : {"Key", "Scale", "Retune Speed", "Humanize", "Vibrato", "Formant",
                          "Preserve Formants", "Transpose", "Mix", "Output", "Note C", "Note F#", "Note B",
                          "Note Source", "MIDI Channel", "Bend Range", "Reference A"})
        EXPECT_TRUE (noms.contains (attendu)) << attendu;
    ASSERT_NE (vitesse, nullptr);

    // The factory presets are the host's programs, in either form.
    juce::StringArray programmes;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        programmes.add (plugin->getProgramName (i));
    EXPECT_GE (programmes.size(), 6) << programmes.joinIntoString (", ");
    for (auto* attendu : {"Transparent Studio", "Hard Robot Steps", "Live Performance"})
        EXPECT_TRUE (programmes.contains (attendu))
            << attendu << " among " << programmes.joinIntoString (", ");

    plugin->enableAllBuses();
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    // State round trip from the outside: change Retune Speed, save, load into a second instance. LV2
    // carries parameter changes in both directions inside run(), so each side processes a block.
    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    vitesse->setValueNotifyingHost (0.25f);
    tampon.clear();
    plugin->processBlock (tampon, midi);
    juce::MemoryBlock etat;
    plugin->getStateInformation (etat);

    auto autre = charger (f, *format, 48000.0);
    ASSERT_NE (autre, nullptr);
    autre->enableAllBuses();
    autre->setPlayConfigDetails (2, 2, 48000.0, 512);
    autre->prepareToPlay (48000.0, 512);
    autre->setStateInformation (etat.getData(), static_cast<int> (etat.getSize()));
    tampon.clear();
    autre->processBlock (tampon, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const auto& restaures = autre->getParameters();
    const auto restauree = std::find_if (restaures.begin(), restaures.end(),
                                         [] (auto* p) { return p->getName (64) == "Retune Speed"; });
    ASSERT_NE (restauree, restaures.end());
    EXPECT_NEAR ((*restauree)->getValue(), 0.25f, 1e-6f);
    autre->releaseResources();

    // An impulse on silence (nothing voiced, fully wet) comes out exactly `latency` samples later.
    int position = -1;
    for (int bloc = 0; bloc < 4 && position < 0; ++bloc)
    {
        tampon.clear();
        if (bloc == 0)
        {
            tampon.setSample (0, 100, 0.5f);
            tampon.setSample (1, 100, 0.5f);
        }
        plugin->processBlock (tampon, midi);
        for (int i = 0; i < 512 && position < 0; ++i)
            if (std::abs (tampon.getSample (0, i)) > 0.25f)
                position = bloc * 512 + i;
    }
    // Formats report a latency change asynchronously (VST3 restarts the component on the message
    // thread, LV2 publishes it on its latency port while running): let both arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (plugin->getLatencySamples(), 480);
    EXPECT_EQ (position - 100, 480);
    plugin->releaseResources();
}

// Every parameter the host sees: ours and the bypass (the LV2's enable port), and for the VST3 the program
// list. Without
// JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0 the VST3 would add 2,080 more, one per controller and channel.
TEST_P (Chargement, HostSeesOurParametersAndNoMidiControllers)
{
    const auto& f = GetParam();
    auto format = f.creer();
    auto plugin = charger (f, *format, 48000.0);
    ASSERT_NE (plugin, nullptr) << "could not load " << f.identifiant;
    EXPECT_EQ (plugin->getParameters().size(), juce::String (f.nom) == "VST3" ? 28 : 27);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
}

// The scene sung to a keyboard through the host's MIDI stream: the keys choose the notes in the audio,
// and the notes heard come out on the plug-in's MIDI output, D4 then E4, each on within 30 ms of its key
// and off by 30 ms after its release.
TEST_P (Chargement, SingingToAKeyboardThroughTheHostsMidi)
{
    using Scene = corla::essais::ChantAuClavier;
    constexpr double frequence = 48000.0;
    constexpr int bloc = 512;
    const auto& f = GetParam();
    auto format = f.creer();
    auto plugin = charger (f, *format, frequence);
    ASSERT_NE (plugin, nullptr) << "could not load " << f.identifiant;
    plugin->enableAllBuses();
    plugin->setPlayConfigDetails (2, 2, frequence, bloc);
    plugin->prepareToPlay (frequence, bloc);
    // The LV2 takes the ports as they stand at its first run as the state it was instantiated with.
    juce::AudioBuffer<float> tampon (2, bloc);
    juce::MidiBuffer midi;
    tampon.clear();
    plugin->processBlock (tampon, midi);
    for (auto* p : plugin->getParameters())
    {
        if (p->getName (64) == "Note Source")
            p->setValueNotifyingHost (1.0f);
        if (p->getName (64) == "Retune Speed")
            p->setValueNotifyingHost (0.0f);
    }

    const auto voix = Scene::voix (frequence);
    const auto clavier = Scene::clavier();
    // The tail plays the latency out.
    const int total = static_cast<int> (voix.size()) + bloc;
    std::vector<float> sortie;
    std::vector<std::pair<double, juce::MidiMessage>> sortis;
    size_t touche = 0;
    for (int debut = 0; debut + bloc <= total; debut += bloc)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < bloc; ++i)
            {
                const auto k = static_cast<size_t> (debut + i);
                tampon.setSample (c, i, k < voix.size() ? voix[k] : 0.0f);
            }
        midi.clear();
        for (; touche < clavier.size() && std::lround (clavier[touche].secondes * frequence) < debut + bloc;
             ++touche)
            midi.addEvent (clavier[touche].octets.data(), 3,
                           static_cast<int> (std::lround (clavier[touche].secondes * frequence)) - debut);
        plugin->processBlock (tampon, midi);
        sortie.insert (sortie.end(), tampon.getReadPointer (0), tampon.getReadPointer (0) + bloc);
        for (const auto m : midi)
            sortis.emplace_back ((debut + m.samplePosition - 480) / frequence, m.getMessage());
    }
    plugin->releaseResources();
    Scene::verifier (sortie, frequence, 480);

    ASSERT_EQ (sortis.size(), 4u);
    for (size_t i = 0; i < sortis.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& [secondes, message] = sortis[i];
        EXPECT_EQ (message.isNoteOn(), i % 2 == 0);
        EXPECT_EQ (message.isNoteOff(), i % 2 == 1);
        EXPECT_EQ (message.getChannel(), 1);
        EXPECT_EQ (message.getNoteNumber(), clavier[i].octets[1]);
        EXPECT_GE (secondes, clavier[i].secondes - 0.001);
        EXPECT_LE (secondes, clavier[i].secondes + 0.030);
    }
}

// The VST3 alone: JUCE's LV2 host embeds the plug-in's X11 window into a desktop window of its own and
// uses that window's peer unchecked, so without a display it crashes. hote.lv2_fenetre opens the LV2's
// window in jalv on a virtual screen instead.
TEST (Chargement, HostOpensTheCorlaWindow)
{
    const auto f = formats().front();
    auto format = f.creer();
    auto plugin = charger (f, *format, 48000.0);
    ASSERT_NE (plugin, nullptr) << "could not load " << f.identifiant;
    ASSERT_TRUE (plugin->hasEditor());
    // The host's frame around the plug-in's own view takes the view's size: JUCE's generic editor
    // would be another size.
    const std::unique_ptr<juce::AudioProcessorEditor> editeur (plugin->createEditorIfNeeded());
    ASSERT_NE (editeur, nullptr);
    EXPECT_EQ (editeur->getWidth(), 1040);
    EXPECT_EQ (editeur->getHeight(), 740);
}

// A state as JUCE's VST3 host saves it is XML holding, in base64, what the plug-in's component wrote:
// for Corla, its own block, then JUCE's trailer (eight zero bytes, JUCE's private data, its size in 64
// bits, "JUCEPrivateData"), which JUCE's wrapper reads before Corla sees the block.
juce::MemoryBlock partieComposant (const juce::MemoryBlock& etat)
{
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (etat.getData(), static_cast<int> (etat.getSize()));
    juce::MemoryBlock partie;
    if (xml != nullptr && xml->getChildByName ("IComponent") != nullptr)
        partie.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return partie;
}

juce::MemoryBlock avecPartieComposant (const juce::MemoryBlock& etat, const juce::MemoryBlock& partie)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (etat.getData(), static_cast<int> (etat.getSize()));
    auto* composant = xml->getChildByName ("IComponent");
    composant->deleteAllTextElements();
    composant->addTextElement (partie.toBase64Encoding());
    juce::MemoryBlock bloc;
    juce::AudioProcessor::copyXmlToBinary (*xml, bloc);
    return bloc;
}

// Loaded and prepared as a host does before it plays.
std::unique_ptr<juce::AudioPluginInstance> chargerPret (const Format& f, juce::AudioPluginFormat& format)
{
    auto plugin = charger (f, format, 48000.0);
    if (plugin != nullptr)
    {
        plugin->enableAllBuses();
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
    }
    return plugin;
}

// Retune Speed's parameter as the host sees it.
juce::AudioProcessorParameter* vitesseDe (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == "Retune Speed")
            return p;
    return nullptr;
}

// Parameter changes reach a VST3's processor with the next block.
void traiterUnBloc (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> tampon (2, 512);
    juce::MidiBuffer midi;
    tampon.clear();
    plugin.processBlock (tampon, midi);
}

// The state the host saves from an instance with Retune Speed at 0.25.
juce::MemoryBlock etatSauve (const Format& f, juce::AudioPluginFormat& format)
{
    juce::MemoryBlock etat;
    auto source = chargerPret (f, format);
    if (source == nullptr || vitesseDe (*source) == nullptr)
        return etat;
    vitesseDe (*source)->setValueNotifyingHost (0.25f);
    traiterUnBloc (*source);
    source->getStateInformation (etat);
    source->releaseResources();
    return etat;
}

struct Restauration
{
    const char* nom;
    juce::MemoryBlock etat;
    // Retune Speed afterwards: 0.25 when the state (or, in the LV2, its port values) was taken, 0.75 when
    // the settings stayed.
    float vitesse;
};

// Each state restored into a fresh instance whose Retune Speed is at 0.75.
void restaurerChacune (const Format& f, juce::AudioPluginFormat& format, const std::vector<Restauration>& cas)
{
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        auto plugin = chargerPret (f, format);
        ASSERT_NE (plugin, nullptr);
        auto* vitesse = vitesseDe (*plugin);
        vitesse->setValueNotifyingHost (0.75f);
        traiterUnBloc (*plugin);
        plugin->setStateInformation (c.etat.getData(), static_cast<int> (c.etat.getSize()));
        traiterUnBloc (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_NEAR (vitesse->getValue(), c.vitesse, 1e-3f);
        plugin->releaseResources();
    }
}

TEST (Chargement, AVst3StateWithADamagedTrailerKeepsTheSettings)
{
    const auto f = formats().front();
    auto format = f.creer();
    const auto etat = etatSauve (f, *format);
    const auto partie = partieComposant (etat);
    constexpr size_t queue = 8 + 15; // the private data's size and "JUCEPrivateData"
    ASSERT_GT (partie.getSize(), queue);
    ASSERT_EQ (std::string (static_cast<const char*> (partie.getData()) + partie.getSize() - 15, 15),
               "JUCEPrivateData");

    // The private data as JUCE writes it: a tree holding the bypass switch.
    const auto taillePrivee = static_cast<uint64_t> (juce::ByteOrder::littleEndianInt64 (
        static_cast<const char*> (partie.getData()) + partie.getSize() - queue));
    const auto avecTaille = [&etat, &partie] (uint64_t taille)
    {
        auto bloc = partie;
        const auto petitBoutiste = juce::ByteOrder::swapIfBigEndian (taille);
        bloc.copyFrom (&petitBoutiste, static_cast<int> (bloc.getSize() - queue), 8);
        return avecPartieComposant (etat, bloc);
    };
    // A private tree claiming two thousand million children: JUCE's reader reserves room for them.
    const auto avecEnfants = [&etat, &partie, taillePrivee]
    {
        auto bloc = partie;
        static_cast<char*> (bloc.getData())[bloc.getSize() - queue - 1] = 4;
        const int32_t nombre = 0x7fffffff;
        bloc.insert (&nombre, 4, bloc.getSize() - queue);
        const auto taille = juce::ByteOrder::swapIfBigEndian (static_cast<uint64_t> (taillePrivee + 4));
        bloc.copyFrom (&taille, static_cast<int> (bloc.getSize() - queue), 8);
        return avecPartieComposant (etat, bloc);
    };

    restaurerChacune (f, *format,
                      {
                          {"the trailer as written", etat, 0.25f},
                          // JUCE's wrapper subtracted the size from the state's and read the private data
                          // from there: 2^40 + 64 crashed the host, 1 TB before the state.
                          {"a size past the state's start", avecTaille (partie.getSize()), 0.75f},
                          {"a size of 2^40", avecTaille (uint64_t (1) << 40), 0.75f},
                          {"a size of 2^40 + 64", avecTaille ((uint64_t (1) << 40) + 64), 0.75f},
                          {"a size of 2^64 - 1", avecTaille (~uint64_t (0)), 0.75f},
                          {"two thousand million children", avecEnfants(), 0.75f},
                      });
}

// JUCE's LV2 host saves a state as Turtle, which holds the plug-in's block as one property: JUCE's base64,
// its decoded size first, which JUCE's LV2 wrapper reserves before it decodes anything.
// Every setting of the LV2 is also a control port, whose value the host saves beside the state and sets
// again on restore: a refused state string leaves the restored ports' values, and throws nothing.
TEST (Chargement, AnLv2StateOfAHostileSizeIsRefusedWithoutEndingTheHost)
{
    const auto f = formats().back();
    auto format = f.creer();
    const auto etat = etatSauve (f, *format);
    const auto texte = etat.toString();
    const auto propriete = texte.indexOf ("StateString");
    const auto debut = texte.indexOfChar (propriete, '"') + 1;
    const auto fin = texte.indexOfChar (debut, '"');
    ASSERT_TRUE (propriete > 0 && debut > propriete && fin > debut) << texte;
    const auto avecBase64 = [&texte, debut, fin] (const char* base64)
    {
        const auto hostile = texte.substring (0, debut) + base64 + texte.substring (fin);
        return juce::MemoryBlock (hostile.toRawUTF8(), hostile.getNumBytesAsUTF8());
    };

    restaurerChacune (f, *format,
                      {
                          {"the state as written", etat, 0.25f},
                          // std::bad_alloc out of the host's call: jalv and Ardour ended there.
                          {"a size of -1", avecBase64 ("-1.AAAA"), 0.25f},
                          {"a size past 2^31", avecBase64 ("3000000000.AAAA"), 0.25f},
                      });
}

INSTANTIATE_TEST_SUITE_P (Formats, Chargement, testing::ValuesIn (formats()),
                          [] (const testing::TestParamInfo<Format>& parametre)
                          { return std::string (parametre.param.nom); });

} // namespace

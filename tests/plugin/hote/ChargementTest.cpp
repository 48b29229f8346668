// Loads the built VST3 and LV2 binaries the way a host does, through JUCE's own plug-in hosting, and
// checks what a host sees from outside: parameters, latency, state, the delay of the audio and the window.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <ostream>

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

    // VST3 adds to our 22 the host's bypass parameter and the program list's, which JUCE's wrapper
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
    ASSERT_EQ (noms.size(), 22) << noms.joinIntoString (", ");
    for (auto* attendu : {"Key", "Scale", "Retune Speed", "Humanize", "Vibrato", "Formant",
                          "Preserve Formants", "Transpose", "Mix", "Output", "Note C", "Note F#", "Note B"})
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

INSTANTIATE_TEST_SUITE_P (Formats, Chargement, testing::ValuesIn (formats()),
                          [] (const testing::TestParamInfo<Format>& parametre)
                          { return std::string (parametre.param.nom); });

} // namespace

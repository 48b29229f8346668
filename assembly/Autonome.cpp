// The Standalone: JUCE's window and player (juce_StandaloneFilterWindow.h) in an application of our own.
// JUCE's application saves the plug-in's state when its window is closed, but SIGTERM (a desktop logout,
// a service stop) ends it at once and SIGINT makes it quit without saving. Here the close button, the
// desktop's request to quit, SIGTERM and SIGINT all take one path, and the settings file is opened only
// once it is known to be safe for JUCE's readers.
#include "Processeur.h"
#include "ReglagesAutonome.h"
#include "Signaux.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace
{

class FenetreAutonome final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    // JUCE's window saves and quits by itself; here it asks the application, as the desktop does.
    void closeButtonPressed() override { juce::JUCEApplicationBase::getInstance()->systemRequestedQuit(); }
};

class Autonome final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // First: a signal that comes while the window opens waits in the pipe and is answered once the
        // message loop runs.
        signaux = std::make_unique<Signaux> ([this] { systemRequestedQuit(); });
        reglages = reglagesAutonome (optionsReglages());
        fenetre = ouvrirFenetre();
        fenetre->setVisible (true);
        if (auto* processeur = dynamic_cast<corla::Processeur*> (fenetre->getAudioProcessor()))
            if (reglages.avis.isNotEmpty())
                processeur->poserAvis (reglages.avis);
    }

    // Every way to quit: the plug-in's state goes into the settings, open dialogs close, then the message
    // loop ends and shutdown() writes the file.
    void systemRequestedQuit() override
    {
        if (fenetre != nullptr)
            fenetre->pluginHolder->savePluginState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* application = getInstance())
                                                 application->systemRequestedQuit();
                                         });
        else
            quit();
    }

    void shutdown() override
    {
        // The window saves its place and the audio devices as it goes.
        fenetre = nullptr;
        reglages.fichier->saveIfNeeded();
        signaux = nullptr;
    }

private:
    // Where JUCE's own Standalone keeps them, so that its settings carry over: ~/.config/Corla.settings.
    juce::PropertiesFile::Options optionsReglages()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        return options;
    }

    // The window, its player and the plug-in in it, restored from the settings.
    std::unique_ptr<FenetreAutonome> ouvrirFenetre()
    {
        const auto fond =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        return std::make_unique<FenetreAutonome> (getApplicationName(), fond, reglages.fichier.get(), false);
    }

    std::unique_ptr<Signaux> signaux;
    ReglagesAutonome reglages;
    std::unique_ptr<FenetreAutonome> fenetre;
};

} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new Autonome();
}

// The Standalone: JUCE's player (juce_StandaloneFilterWindow.h's StandalonePluginHolder: the audio and
// MIDI devices, the plug-in's state in the settings) in a window and an application of our own.
//
// JUCE's application saves the plug-in's state when its window is closed, but SIGTERM (a desktop logout,
// a service stop) ends it at once and SIGINT makes it quit without saving. Here the close button, the
// desktop's request to quit, SIGTERM and SIGINT all take one path, and the settings file is opened only
// once it is known to be safe for JUCE's readers.
//
// JUCE's window mutes the input until told otherwise and then shows a banner above the plug-in, which
// makes the window taller; it lets the window manager resize it; and its Options menu says nothing of
// feedback. Ours hears the input from the first start, keeps one size, says in its menu how to avoid
// feedback on speakers, and opens the MIDI inputs. The sung notes go to the MIDI output chosen in the
// Audio/MIDI settings (JUCE's dialog offers one, as the plug-in makes MIDI; the device manager keeps the
// choice in the settings with the audio devices), each when its sound is heard (SortieMidi.h).
#include "EntreesMidi.h"
#include "Processeur.h"
#include "ReglagesAutonome.h"
#include "Signaux.h"
#include "SortieMidi.h"
#include "TailleFixe.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace
{

// The player's key: whether the input is muted (JUCE's player takes a missing one as muted).
constexpr const char* cleMuet = "shouldMuteInput";

// The Options menu's items. Like the Audio/MIDI settings dialog it opens and the title bar, the menu is
// JUCE's and English; the plug-in's window below speaks French.
enum Article
{
    reglagesAudio = 1,
    enregistrer,
    charger,
    reinitialiser,
    couperEntree
};

class FenetreAutonome final : public juce::DocumentWindow, private juce::Value::Listener
{
public:
    FenetreAutonome (const juce::String& titre, juce::PropertiesFile& reglagesFichier)
        : juce::DocumentWindow (titre,
                                juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                    juce::ResizableWindow::backgroundColourId),
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
          reglages (reglagesFichier), sortieMidi ([this] { return envoiMidiChoisi(); }),
          joueur (&reglagesFichier, false)
    {
        auto& appareils = joueur.deviceManager;
        for (const auto& entree : entreesMidiAOuvrir (juce::MidiInput::getAvailableDevices(), reglages))
            appareils.setMidiInputDeviceEnabled (entree.identifier, true);
        // After the player's, so that each device block has been processed when it ends here; and before
        // the notes come to it.
        appareils.addAudioCallback (&sortieMidi);
        relayerNotes();

        setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                                    false);
        juce::Component::addAndMakeVisible (options);
        options.setTriggeredOnMouseDown (true);
        options.onClick = [this] { montrerMenu(); };

        setResizable (false, false);
        ouvrirEditeur();
        placer();
        joueur.getMuteInputValue().addListener (this);
        if (entreeCoupee())
            signalerCoupure();
    }

    ~FenetreAutonome() override
    {
        joueur.getMuteInputValue().removeListener (this);
        reglages.setValue ("windowX", getX());
        reglages.setValue ("windowY", getY());
        joueur.stopPlaying();
        joueur.deviceManager.removeAudioCallback (&sortieMidi);
        fermerEditeur();
    }

    corla::Processeur* processeur() const
    {
        return dynamic_cast<corla::Processeur*> (joueur.processor.get());
    }
    void enregistrerEtat() { joueur.savePluginState(); }

    // JUCE's window saves and quits by itself; here it asks the application, as the desktop does.
    void closeButtonPressed() override { juce::JUCEApplicationBase::getInstance()->systemRequestedQuit(); }

    void resized() override
    {
        juce::DocumentWindow::resized();
        options.setBounds (8, 6, 60, getTitleBarHeight() - 8);
    }

private:
    bool entreeCoupee() { return static_cast<bool> (joueur.getMuteInputValue().getValue()); }

    // On the status line, where the window's own messages go: the window keeps its size.
    void signalerCoupure()
    {
        if (auto* p = processeur())
            p->poserAvis (
                juce::String::fromUTF8 ("Entrée audio coupée : Options › Mute audio input pour la rouvrir"));
    }
    void valueChanged (juce::Value&) override
    {
        if (entreeCoupee())
            signalerCoupure();
    }

    // The sung notes go to sortieMidi; the player is left an empty MIDI buffer to send.
    void relayerNotes()
    {
        if (auto* p = processeur())
        {
            const juce::ScopedLock verrou (p->getCallbackLock());
            p->relaisMidi = [this] (const juce::MidiBuffer& midi, int nbEchantillons)
            { sortieMidi.recevoir (midi, nbEchantillons); };
        }
    }

    // Called by the device manager as audio starts, after it opened the output chosen.
    SortieMidiALHeure::Envoi envoiMidiChoisi()
    {
        if (auto* sortie = joueur.deviceManager.getDefaultMidiOutput())
            return [sortie] (const juce::MidiMessage& message) { sortie->sendMessageNow (message); };
        return {};
    }

    void ouvrirEditeur()
    {
        auto& processeurJoue = *joueur.processor;
        editeur.reset (processeurJoue.createEditorIfNeeded());
        // The window is the editor's size; a window manager that forces another gets the editor in its
        // top-left corner at its own size (the editor keeps to it).
        setContentNonOwned (editeur.get(), true);
        setResizeLimits (getWidth(), getHeight(), getWidth(), getHeight());
    }

    void fermerEditeur()
    {
        clearContentComponent();
        if (editeur != nullptr)
            joueur.processor->editorBeingDeleted (editeur.get());
        editeur = nullptr;
    }

    // Where it was last time, kept on the screen; centred the first time.
    void placer()
    {
        const auto& ecrans = juce::Desktop::getInstance().getDisplays();
        constexpr int aucun = -100;
        const int x = reglages.getIntValue ("windowX", aucun);
        const int y = reglages.getIntValue ("windowY", aucun);
        if (x == aucun || y == aucun)
        {
            centreWithSize (getWidth(), getHeight());
            return;
        }
        const auto zone = ecrans.getDisplayForRect ({x, y, getWidth(), getHeight()})->userArea;
        setTopLeftPosition (
            juce::jlimit (zone.getX(), std::max (zone.getX(), zone.getRight() - getWidth()), x),
            juce::jlimit (zone.getY(), std::max (zone.getY(), zone.getBottom() - getHeight()), y));
    }

    void montrerMenu()
    {
        juce::PopupMenu menu;
        menu.addItem (reglagesAudio, "Audio/MIDI Settings...");
        menu.addSeparator();
        menu.addSectionHeader ("On speakers, use headphones or mute the input");
        menu.addItem (couperEntree, "Mute audio input", true, entreeCoupee());
        menu.addSeparator();
        menu.addItem (enregistrer, "Save current state...");
        menu.addItem (charger, "Load a saved state...");
        menu.addSeparator();
        menu.addItem (reinitialiser, "Reset to default state");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (options),
                            [fenetre = juce::Component::SafePointer<FenetreAutonome> (this)] (int choix)
                            {
                                if (fenetre != nullptr)
                                    fenetre->choisir (choix);
                            });
    }

    void choisir (int choix)
    {
        switch (choix)
        {
        case reglagesAudio:
            joueur.showAudioSettingsDialog();
            break;
        case couperEntree:
            joueur.getMuteInputValue() = !entreeCoupee();
            break;
        case enregistrer:
            joueur.askUserToSaveState();
            break;
        case charger:
            joueur.askUserToLoadState();
            break;
        case reinitialiser:
            reinitialiserGreffon();
            break;
        default:
            break;
        }
    }

    // A fresh plug-in, as JUCE's window does it: its saved state goes too.
    void reinitialiserGreffon()
    {
        joueur.stopPlaying();
        fermerEditeur();
        joueur.deletePlugin();
        reglages.removeValue ("filterState");
        joueur.createPlugin();
        relayerNotes();
        ouvrirEditeur();
        joueur.startPlaying();
    }

    juce::PropertiesFile& reglages;
    // Outlives the player, whose processor holds it.
    SortieMidiALHeure sortieMidi;
    juce::StandalonePluginHolder joueur;
    juce::TextButton options{"Options"};
    std::unique_ptr<juce::AudioProcessorEditor> editeur;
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
        garderTaillesFixes();
        fenetre = ouvrirFenetre();
        fenetre->setVisible (true);
        if (auto* processeur = fenetre->processeur())
            if (reglages.avis.isNotEmpty())
                processeur->poserAvis (reglages.avis);
    }

    // Every way to quit: the plug-in's state goes into the settings, open dialogs close, then the message
    // loop ends and shutdown() writes the file.
    void systemRequestedQuit() override
    {
        if (fenetre != nullptr)
            fenetre->enregistrerEtat();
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
        // The window saves its place and the player the audio devices as they go.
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
        auto& fichier = *reglages.fichier;
        // A first start hears its input; users on speakers are told in the Options menu how to avoid
        // feedback.
        if (!fichier.containsKey (cleMuet))
            fichier.setValue (cleMuet, false);
        return std::make_unique<FenetreAutonome> (getApplicationName(), fichier);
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

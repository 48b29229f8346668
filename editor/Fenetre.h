#pragma once

#include "Fond.h"
#include "Habillage.h"
#include "Processeur.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace corla::editeur
{

// Corla's window, 1040 × 740. It owns and places every control, keeps them in step with the processor
// about every 33 ms, and paints the background, header, panels and status line under them.
//
// Message thread only. It reads the processor's atomics without locks; the only lock it takes is the
// Auto workflow's, to copy its message. The processor never depends on it: the host may close and
// reopen it at any time.
class Fenetre final : public juce::AudioProcessorEditor
{
public:
    class Bouton;
    class BoutonAuto;
    class Choix;
    class Clavier;
    class Ecran;
    class Interrupteur;
    class Pilule;
    class Reference;
    class Source;

    static constexpr int largeur = 1040;
    static constexpr int hauteur = 740;

    explicit Fenetre (corla::Processeur& processeurAffiche);
    ~Fenetre() override;

    // The processor's editor factory (corla::Processeur::fabriqueEditeur), as the plug-in installs it.
    static std::unique_ptr<juce::AudioProcessorEditor> ouvrir (corla::Processeur& processeurAffiche);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One refresh: link state, pitch display, keyboard, Auto button and message. The window calls it on
    // the display's frames, about every 33 ms; public so that a test or a tool can tick.
    void rafraichir();

    // The allowed notes as the window shows them (keyboard and display alike): the note switches and the
    // tonic, or with Note Source on MIDI the keys held on the MIDI input and no tonic (−1).
    struct NotesMontrees
    {
        std::uint16_t masque;
        int tonique;
        bool midi;
    };
    static NotesMontrees notesMontrees (const corla::Processeur& processeur);

    // Read by the layout tests and the pixel probes.
    juce::Rectangle<int> getZoneEntete() const noexcept { return zoneEntete; }
    juce::Rectangle<int> getZoneEcran() const noexcept { return zoneEcran; }
    juce::Rectangle<int> getZoneNotes() const noexcept { return zoneNotes; }
    juce::Rectangle<int> getZoneReglages() const noexcept { return zoneReglages; }
    juce::Rectangle<int> getZoneEtat() const noexcept { return zoneEtat; }
    decor::Fond& getFond() noexcept { return *fond; }

    // The status line without an Auto message; also the latency text it shows ("10,0").
    juce::String texteLatence() const;
    // The processor's notice (corla::Processeur::poserAvis) while the status line shows it: for about
    // 10 s, or until Auto has a message.
    const juce::String& getAvis() const noexcept { return avis; }

private:
    void peindrePanneau (juce::Graphics& g, juce::Rectangle<int> p, bool lueur) const;
    void peindreEtat (juce::Graphics& g) const;
    // The bounds of the control under `p` (window coordinates): where a tooltip must not go.
    juce::Rectangle<int> controleSous (juce::Point<int> p) const;
    void allumerToutes();
    // Takes an Auto failure off the window once a voice is heard again, or after a while.
    void oublierEchecPasse();
    // Repaints `zone` clipped to the window; nothing when that is empty.
    void repeindre (juce::Rectangle<int> zone);
    // A frame of the display: a refresh when the last one is about 33 ms old.
    void surImage();

    corla::Processeur& processeur;
    std::unique_ptr<Ecran> ecran;
    // The seven knobs, in the order of their descriptions (Fenetre.cpp).
    std::vector<std::unique_ptr<Bouton>> boutons;
    std::unique_ptr<Clavier> clavier;
    std::unique_ptr<Choix> choixTonique, choixGamme;
    std::unique_ptr<Interrupteur> interrupteurPreserver;
    std::unique_ptr<Pilule> piluleToutes, piluleGamme;
    std::unique_ptr<BoutonAuto> boutonAuto;
    std::unique_ptr<Source> source;
    std::unique_ptr<Reference> reference;
    juce::String messageAuto;
    theme::Habillage habillageBulles;
    juce::String avis;
    int ticksAvis = 0;
    juce::TooltipWindow bulles;
    bool lienVu = false;
    // When the window first saw the current Auto failure (the workflow's clock, ms; -1: none), and the
    // history counter up to which it has looked for a voice since.
    double debutEchecMs = -1.0;
    int32_t positionSuivie = 0;
    juce::Rectangle<int> zoneEntete, zoneEcran, zoneNotes, zoneReglages, zoneEtat;
    std::unique_ptr<decor::Fond> fond;
    // JUCE wakes the message thread for every frame of the window's screen anyway (that is when it
    // paints): the refresh rides on those frames instead of waking it again with a timer of its own.
    juce::VBlankAttachment images;
    double derniereImageMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fenetre)
};

} // namespace corla::editeur

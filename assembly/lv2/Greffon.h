#pragma once

#include "BoucleMessages.h"
#include "Controles.h"

#include "Processeur.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>

namespace corla::lv2
{

// The data of the host's feature `uri`, or nullptr when the host does not offer it.
template <typename Donnees> Donnees* donneesDe (const LV2_Feature* const* fonctions, const char* uri)
{
    for (auto f = fonctions; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return static_cast<Donnees*> ((*f)->data);
    return nullptr;
}

// One instance of the LV2 plug-in: the processor behind the ports of Ports.h.
//
// run() copies the inputs into a buffer of its own (hosts may process in place), takes the control
// ports (Controles), passes the MIDI input's events in the block's MidiBuffer and sends on what the
// processor leaves there, runs the processor or, with the bypass port off, its bypassed path, which
// keeps the latency, and writes the latency port. Blocks longer than the buffer are cut into pieces.
// It takes no lock (not even the processor's callback lock), allocates nothing and posts no message.
//
// Every port but the audio ones may be left unconnected (PipeWire's filter chain connects only audio and
// control ports). Threads: the LV2 threading classes; the catch-up of the parameter objects on JUCE's
// message thread (BoucleMessages.h).
class Greffon final : private juce::Timer
{
public:
    // Made from the host's features: nullptr when it lacks urid:map. The block length the host says it
    // will not exceed (options) sizes the buffers; 4096 samples otherwise.
    static std::unique_ptr<Greffon> creer (double frequence, const LV2_Feature* const* fonctions);

    Greffon (double frequence, const LV2_URID_Map& carte, int tailleBloc);
    ~Greffon() override;

    void connecter (uint32_t port, void* donnees) noexcept;
    void activer();
    void traiter (uint32_t nbEchantillons) noexcept;

    // The state under JUCE's key and in its text form, so that projects saved with earlier builds open:
    // the processor's state in JUCE's own base-64 text (MemoryBlock::toBase64Encoding), as an atom:String
    // with its terminating zero.
    LV2_State_Status sauver (LV2_State_Store_Function stocker, LV2_State_Handle poignee);
    LV2_State_Status restaurer (LV2_State_Retrieve_Function retrouver, LV2_State_Handle poignee);

    corla::Processeur& getProcesseur() noexcept { return *processeur; }
    Controles& getControles() noexcept { return controles; }

private:
    void timerCallback() override;
    void traiterMorceau (uint32_t debut, uint32_t longueur) noexcept;
    void lireMidi (uint32_t debut, uint32_t longueur) noexcept;
    void ecrireMidi (uint32_t debut) noexcept;

    const juce::ScopedJuceInitialiser_GUI initialisation;
    const std::shared_ptr<void> fil = filMessages();
    std::unique_ptr<corla::Processeur> processeur;
    Controles controles;
    const double frequence;
    const int tailleBloc;

    const float* entrees[nbCanaux]{};
    float* sorties[nbCanaux]{};
    float* latence = nullptr;
    const float* actif = nullptr;
    const LV2_Atom_Sequence* midiEntree = nullptr;
    LV2_Atom_Sequence* midiSortie = nullptr;

    juce::AudioBuffer<float> tampon;
    juce::MidiBuffer midi;
    // Bytes the events of the piece take in the MidiBuffer: an event that would not fit in the room it
    // was given is dropped rather than let the buffer grow on the audio thread.
    size_t occupationMidi = 0;
    uint32_t capaciteSortieMidi = 0;

    LV2_URID_Map carte;
    const LV2_URID uridSequence, uridMidi, uridChaine, uridCleEtat;
};

} // namespace corla::lv2

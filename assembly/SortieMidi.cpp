#include "SortieMidi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

double instantEnvoiMs (double vuMs, int32_t position, int latence, double frequence,
                       double precedentMs) noexcept
{
    const double entenduMs = vuMs + 1000.0 * (static_cast<double> (latence) + position) / frequence;
    return std::max (entenduMs, precedentMs);
}

SortieMidiALHeure::SortieMidiALHeure (std::function<Envoi()> choisi)
    : juce::Thread ("Corla MIDI"), envoiChoisi (std::move (choisi))
{
}

SortieMidiALHeure::~SortieMidiALHeure()
{
    arreter();
}

void SortieMidiALHeure::recevoir (const juce::MidiBuffer& midi, int nbEchantillons) noexcept
{
    if (actif.load (std::memory_order_acquire))
        for (const auto m : midi)
        {
            if (m.numBytes > 3 || file.getFreeSpace() == 0)
                continue;
            const auto ecriture = file.write (1);
            Message& message = messages[static_cast<size_t> (ecriture.startIndex1)];
            message.position = decalage + m.samplePosition;
            message.taille = static_cast<uint8_t> (m.numBytes);
            std::memcpy (message.octets.data(), m.data, static_cast<size_t> (m.numBytes));
        }
    decalage += nbEchantillons;
}

void SortieMidiALHeure::finirBloc() noexcept
{
    decalage = 0;
}

void SortieMidiALHeure::demarrer (int latenceSortie, double frequenceSortie, Envoi envoiSortie)
{
    arreter();
    envoi = std::move (envoiSortie);
    if (!envoi || !(frequenceSortie > 0.0))
        return;
    latence = std::max (0, latenceSortie);
    frequence = frequenceSortie;
    nbDates = 0;
    dernierInstantMs = 0.0;
    actif.store (true, std::memory_order_release);
    // As high as the output's own thread in JUCE, so that a note leaves within a millisecond of its time.
    startThread (juce::Thread::Priority::high);
}

void SortieMidiALHeure::arreter()
{
    actif.store (false, std::memory_order_release);
    stopThread (1000);
    envoyerTete (file.getNumReady());
    envoi = nullptr;
}

void SortieMidiALHeure::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* sorties,
                                                          int nbSorties, int nbEchantillons,
                                                          const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < nbSorties; ++c)
        if (sorties[c] != nullptr)
            juce::FloatVectorOperations::clear (sorties[c], nbEchantillons);
    finirBloc();
}

void SortieMidiALHeure::audioDeviceAboutToStart (juce::AudioIODevice* appareil)
{
    // JUCE's latency is counted from the moment the device takes the block: the ALSA buffers queued behind
    // it, or on JACK the output ports' total latency, the server's own period included.
    demarrer (appareil->getOutputLatencyInSamples(), appareil->getCurrentSampleRate(), envoiChoisi());
}

void SortieMidiALHeure::audioDeviceStopped()
{
    arreter();
}

int SortieMidiALHeure::indice (int k) const noexcept
{
    int debut1, taille1, debut2, taille2;
    file.prepareToRead (k + 1, debut1, taille1, debut2, taille2);
    return k < taille1 ? debut1 + k : debut2 + (k - taille1);
}

void SortieMidiALHeure::envoyerTete (int nb)
{
    for (int k = 0; k < nb; ++k)
        if (envoi)
        {
            const Message& m = messages[static_cast<size_t> (indice (k))];
            envoi (juce::MidiMessage (m.octets.data(), m.taille));
        }
    file.finishedRead (nb);
}

void SortieMidiALHeure::run()
{
    while (!threadShouldExit())
    {
        // A message's time is taken when the thread first sees it, which is after the device took its
        // block: it may come late by the wait below, never early.
        const int prets = file.getNumReady();
        const double vuMs = juce::Time::getMillisecondCounterHiRes();
        for (; nbDates < prets; ++nbDates)
        {
            Message& m = messages[static_cast<size_t> (indice (nbDates))];
            m.instantMs = dernierInstantMs =
                instantEnvoiMs (vuMs, m.position, latence, frequence, dernierInstantMs);
        }

        const double maintenantMs = juce::Time::getMillisecondCounterHiRes();
        int dus = 0;
        while (dus < nbDates && messages[static_cast<size_t> (indice (dus))].instantMs <= maintenantMs)
            ++dus;
        envoyerTete (dus);
        nbDates -= dus;
        // The audio thread cannot wake this one without a lock: it looks every millisecond.
        wait (1);
    }
}

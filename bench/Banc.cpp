/*
 * Renders a synthetic sung phrase and pushes it block by block through a processor. The run takes
 * its channel count from the voice and prepares nothing itself, so the processor must first be
 * prepared with matching channels and block size. Nothing is kept here between calls.
 */
#include "Banc.h"
#include "PhraseDemo.h"

namespace corla::banc
{

void regler (corla::Processeur& p, const juce::String& id, float brut)
{
    auto* parametre = p.getParametres().getParameter (id);
    // The ID must exist, since the pointer is used unchecked; the host-facing setter takes 0 to 1,
    // hence the conversion.
    parametre->setValueNotifyingHost (parametre->convertTo0to1 (brut));
}

juce::AudioBuffer<float> voixChantee (int canaux)
{
    const auto rendu =
        corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), frequence);
    const int n = static_cast<int> (rendu.signal.size());
    juce::AudioBuffer<float> voix (canaux, n);
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < n; ++i)
            voix.setSample (c, i, rendu.signal[static_cast<size_t> (i)] * (c == 0 ? 1.0f : 0.7f));
    return voix;
}

void preparer (corla::Processeur& processeur, int canaux, int tailleBloc)
{
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (disposition);
    buses.outputBuses.add (disposition);
    processeur.setBusesLayout (buses);
    regler (processeur, "tonique", 9.0f);
    regler (processeur, "gamme", 2.0f);
    processeur.appliquerGamme();
    processeur.setRateAndBufferSizeDetails (frequence, tailleBloc);
    processeur.prepareToPlay (frequence, tailleBloc);
}

void chanter (corla::Processeur& processeur, const juce::AudioBuffer<float>& voix,
              juce::AudioBuffer<float>& tampon, int tailleBloc, juce::AudioBuffer<float>* sortie)
{
    const int canaux = voix.getNumChannels();
    const int n = voix.getNumSamples();
    juce::MidiBuffer midi;
    for (int debut = 0; debut < n; debut += tailleBloc)
    {
        // The last block may be shorter: 1000 samples in blocks of 256 give three of 256, then
        // 232.
        const int longueur = std::min (tailleBloc, n - debut);
        // Wraps the memory of tampon, which needs at least canaux channels and tailleBloc samples;
        // processing in place there leaves voix intact for another pass.
        juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), canaux, longueur);
        for (int c = 0; c < canaux; ++c)
            bloc.copyFrom (c, 0, voix, c, debut, longueur);
        processeur.processBlock (bloc, midi);
        if (sortie != nullptr)
            for (int c = 0; c < canaux; ++c)
                sortie->copyFrom (c, debut, bloc, c, 0, longueur);
    }
}

} // namespace corla::banc

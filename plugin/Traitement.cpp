/*
 * Carries each audio block through the engine and posts its measurements for other threads to
 * read. Both host callbacks take the same path, bypass being just a flag: traiterBloc does the
 * work, then the MIDI left in the buffer goes to relaisMidi if one is set. The order inside a
 * block matters: incoming MIDI is read and cleared, the end of a sounding output note is written,
 * the listeners take the input, and then the engine overwrites the audio in place and adds its own
 * notes.
 */
#include "Processeur.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corla
{

namespace
{

// C++17 has no fetch_add for atomic doubles; the measurement thread resets these by exchange, so a
// compare-and-swap loop never loses either side.
void ajouter (std::atomic<double>& somme, double valeur) noexcept
{
    double courant = somme.load (std::memory_order_relaxed);
    // A failed exchange reloads courant with the stored value, so the retry adds to the latest
    // sum.
    while (!somme.compare_exchange_weak (courant, courant + valeur, std::memory_order_relaxed))
    {
    }
}

// The peak of the block's finite samples, the engine taking the others for 0: sought only when the
// plain peak is not finite, so that a normal block pays one comparison.
float creteFinie (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    float pic = 0.0f;
    for (int c = 0; c < n; ++c)
    {
        const float* x = buffer.getReadPointer (c);
        // NaN and infinity both fail the <= test: 0.5, NaN, -0.8, inf gives 0.8, and a block with
        // no finite sample gives 0.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (x[i]) <= std::numeric_limits<float>::max())
                pic = std::max (pic, std::abs (x[i]));
    }
    return pic;
}

} // namespace

void Processeur::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    traiterEtRelayer (buffer, midi, false);
}

void Processeur::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    traiterEtRelayer (buffer, midi, true);
}

void Processeur::traiterEtRelayer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool contourne)
{
    traiterBloc (buffer, midi, contourne);
    if (relaisMidi)
    {
        // Cleared only after the relay has read it, so that the same notes do not also leave
        // through the caller's buffer.
        relaisMidi (midi, buffer.getNumSamples());
        midi.clear();
    }
}

void Processeur::recevoirMidi (juce::MidiBuffer& midi, const moteur::Reglages& reglages) noexcept
{
    for (const auto message : midi)
        moteur.recevoirMidi (message.samplePosition, message.data, message.numBytes, reglages.canalMidi);
    // From here on the buffer holds output only; the keys received are not passed through.
    midi.clear();
    notesTenues.store (reglages.notesMidi ? moteur.jeuMidi (reglages.canalMidi).notes : uint16_t{0},
                       std::memory_order_relaxed);
}

void Processeur::ajouterNote (juce::MidiBuffer& midi, int position, int numero, int velocite) noexcept
{
    // Channel 1; a velocity of 0 is the note's end.
    const uint8_t octets[3] = {static_cast<uint8_t> (velocite > 0 ? 0x90 : 0x80),
                               static_cast<uint8_t> (numero), static_cast<uint8_t> (velocite)};
    // Note 60 at velocity 90 gives 90 3C 5A in hexadecimal, and at velocity 0 gives 80 3C 00.
    midi.addEvent (octets, 3, position);
}

void Processeur::couperNoteSortante (juce::MidiBuffer& midi, const moteur::Reglages& reglages,
                                     bool contourne) noexcept
{
    // The plain load comes first so that the costlier exchange runs only when a request is
    // pending.
    const bool couper = contourne || reglages.notesMidi != notesMidiDernierBloc ||
                        (couperNotes.load (std::memory_order_relaxed) && couperNotes.exchange (false));
    notesMidiDernierBloc = reglages.notesMidi;
    // A note in noteInterrompue is ended even when nothing else asks for a cut, and only once
    // since it goes back to -1. The tests use >= 0 because 0 is a valid note number.
    const int32_t note = noteInterrompue >= 0 ? noteInterrompue : (couper ? moteur.noteSortante() : -1);
    noteInterrompue = -1;
    if (note >= 0)
        ajouterNote (midi, 0, note, 0);
    if (couper)
        moteur.oublierNoteSortante();
}

void Processeur::traiterBloc (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool contourne)
{
    const juce::ScopedNoDenormals sansDenormaux;
    const int n = nbCanauxTraites();
    const int nbEchantillonsBloc = buffer.getNumSamples();
    for (int c = n; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, nbEchantillonsBloc);
    // The keys count even in a block without audio, as hosts send some.
    auto reglages = reglagesDuBloc();
    recevoirMidi (midi, reglages);
    couperNoteSortante (midi, reglages, contourne);
    // The channel pointers used below exist only if the buffer has at least n channels.
    if (nbEchantillonsBloc == 0 || buffer.getNumChannels() < n)
        return;

    autoReglage.ecouter (buffer);
    ecouteChef.autoInterne.ecouter (buffer);

    bool audible = false;
    if (!contourne && !buffer.hasBeenCleared())
    {
        float pic = 0.0f;
        for (int c = 0; c < n; ++c)
        {
            const auto plage = buffer.findMinMax (c, 0, nbEchantillonsBloc);
            pic = juce::jmax (pic, plage.getEnd(), -plage.getStart());
        }
        // Written as a negation so that a NaN peak, which fails every comparison, is caught as
        // well as an infinite one.
        if (!(pic <= std::numeric_limits<float>::max()))
            pic = creteFinie (buffer, n);
        audible = pic > 0.001f;
        float courant = crete.load (std::memory_order_relaxed);
        // Only ever raises the stored peak: the loop ends once the value reloaded is at least pic.
        while (pic > courant && !crete.compare_exchange_weak (courant, pic, std::memory_order_relaxed))
        {
        }
    }
    // A negative count means that nothing audible has come yet and stays as it is, so no silence
    // is published. After an audible block, three quiet blocks of 512 count 1536 samples. Bypassed
    // blocks count as quiet.
    if (audible)
        echantillonsSilence = 0;
    else if (echantillonsSilence >= 0)
        echantillonsSilence += nbEchantillonsBloc;
    if (echantillonsSilence >= 0)
        silence.store (msParEchantillon * static_cast<double> (echantillonsSilence),
                       std::memory_order_relaxed);

    // The engine still runs when bypassed, on settings changed for this block only.
    if (contourne)
    {
        reglages.mixPourcent = reglages.sortieDb = 0.0f;
        reglages.notesSortantes = false;
    }
    traiterMoteur (buffer, midi, n, reglages);
}

void Processeur::traiterMoteur (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int n,
                                const moteur::Reglages& reglages)
{
    buffer.setNotClear();
    const int total = buffer.getNumSamples();
    // Only the totals restart with each block; a history point begun in the previous block goes on
    // filling.
    reduction.totaux = {};
    reduction.transposition = reglages.transposeDemiTons;
    // The last piece may be shorter: with pieces of 256, a block of 600 is cut into 256, 256 and
    // 88.
    for (int debut = 0; debut < total; debut += moteur::Moteur::tailleMorceau)
    {
        const int longueur = juce::jmin (moteur::Moteur::tailleMorceau, total - debut);
        float* canaux[2] = {buffer.getWritePointer (0, debut),
                            n > 1 ? buffer.getWritePointer (1, debut) : nullptr};
        if (!moteur.traiter (canaux, n, longueur, reglages, publication))
            continue;
        reduction.reduire (publication, historique);
        for (int32_t k = 0; k < publication.nbNotes; ++k)
        {
            const auto& note = publication.notes[static_cast<size_t> (k)];
            // Positions are relative to the piece: position 10 in the piece starting at 256 is
            // sample 266 of the block.
            ajouterNote (midi, debut + note.position, note.numero, note.velocite);
        }
    }

    const auto& t = reduction.totaux;
    // A single NaN or infinity would stay in the running sums, so such a block is dropped whole,
    // sample counts included, which keeps sums and counts in step.
    if (std::isfinite (t.hauteur) && std::isfinite (t.ecart) && std::isfinite (t.correction))
    {
        ajouter (sommeHauteur, t.hauteur);
        ajouter (sommeEcart, t.ecart);
        ajouter (sommeCorrection, t.correction);
        nbVoises.fetch_add (t.voises, std::memory_order_relaxed);
        nbEchantillons.fetch_add (total, std::memory_order_relaxed);
    }
}

} // namespace corla

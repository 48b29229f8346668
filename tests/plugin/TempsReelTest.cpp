#include "CompteurAllocations.h"
#include "EssaiParametres.h"
#include "PhraseDemo.h"
#include "Processeur.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <malloc.h>

#if defined(CORLA_SOUS_SANITIZER)
// The sanitizers' runtimes export it; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{

using corla::essais::regler;

// MIDI input for block `numero` of `taille` samples: keys pressed and let go, chords, pitch bends, the
// controllers that end every note, sysex and messages JUCE lets through that mean nothing.
void remplirMidi (juce::MidiBuffer& midi, int numero, int taille)
{
    midi.clear();
    const auto note = static_cast<uint8_t> (36 + numero % 48);
    const uint8_t messages[][3] = {
        {0x90, note, 100},
        {0x80, static_cast<uint8_t> (note - 1), 0},
        {0x90, static_cast<uint8_t> (note + 4), 0},
        {0xE0, static_cast<uint8_t> (numero % 128), static_cast<uint8_t> (numero % 128)},
        {0xB0, static_cast<uint8_t> (numero % 7 == 0 ? 123 : 64), 0},
        {0x81, 200, 7}};
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, 3, (position += 7) % taille);
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    midi.addEvent (sysex, sizeof sysex, taille / 2);
}

// The sung demo phrase through the whole block path, in settings that wake every part of the engine
// (hard correction, transposition with and without formant preservation, formant shift with jittered
// unvoiced grains, humanize, vibrato smoothing, dry/wet and gain, the keys of a MIDI input choosing the
// notes), with a few bypassed blocks among them: nothing allocates, locks or waits.
TEST (TempsReel, ProcessBlockAllocatesNothing)
{
    if (!corla::essais::CompteurAllocations::disponible())
        GTEST_SKIP() << "allocation counting needs glibc and no sanitizer";

    struct Cas
    {
        int canaux;
        int bloc;
        std::vector<std::pair<const char*, float>> reglages;
        bool avecMidi = false;
    };
    const Cas cas[] = {
        {1, 64, {{"tonique", 9.0f}, {"gamme", 2.0f}, {"vitesse", 0.0f}}},
        {2,
         512,
         {{"transpose", 5.0f},
          {"formant", 3.0f},
          {"preserver", 0.0f},
          {"humanize", 50.0f},
          {"vibrato", -60.0f}}},
        {2, 1500, {{"mix", 40.0f}, {"sortie", -6.0f}, {"formant", -7.0f}, {"gamme", 7.0f}}},
        {1, 256, {{"sourceNotes", 1.0f}, {"vitesse", 0.0f}, {"bend", 12.0f}}, true},
        {2, 333, {{"sourceNotes", 1.0f}, {"canalMidi", 1.0f}, {"reference", 415.3f}}, true},
        {2, 128, {{"reference", 432.0f}, {"vitesse", 30.0f}}, true},
    };
    const auto chant = corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), 48000.0);
    const int n = static_cast<int> (chant.signal.size());

    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.canaux << " channels, blocks of " << c.bloc);
        corla::Processeur p;
        const auto disposition =
            c.canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (disposition);
        buses.outputBuses.add (disposition);
        ASSERT_TRUE (p.setBusesLayout (buses));
        for (const auto& [id, valeur] : c.reglages)
            regler (p, id, valeur);
        p.appliquerGamme();
        p.prepareToPlay (48000.0, c.bloc);

        juce::AudioBuffer<float> tampon (c.canaux, c.bloc);
        // With room for the sung notes' messages, as hosts give it (JUCE's VST3 wrapper 2,048 bytes, our
        // LV2 16 KiB).
        juce::MidiBuffer midi;
        midi.ensureSize (2048);
        long allocations = 0, attentes = 0;
        for (int debut = 0, numero = 0; debut < n; debut += c.bloc, ++numero)
        {
            const int longueur = std::min (c.bloc, n - debut);
            juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), c.canaux, longueur);
            for (int canal = 0; canal < c.canaux; ++canal)
                bloc.copyFrom (canal, 0, chant.signal.data() + debut, longueur);
            if (c.avecMidi)
                remplirMidi (midi, numero, longueur);

            const corla::essais::CompteurAllocations compteur;
            if (numero % 16 == 5)
                p.processBlockBypassed (bloc, midi);
            else
                p.processBlock (bloc, midi);
            allocations += compteur.nombre();
            attentes += compteur.attentes();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (attentes, 0);
    }
}

// Heap bytes in use, every arena and mapped block included. A sanitizer's allocator keeps its own count,
// and glibc's then sees nothing.
long long octetsTenus()
{
#if defined(CORLA_SOUS_SANITIZER)
    return static_cast<long long> (__sanitizer_get_current_allocated_bytes());
#else
    const auto etat = mallinfo2();
    return static_cast<long long> (etat.uordblks + etat.hblkhd);
#endif
}

// Everything one engine holds once prepared for stereo at 96 kHz: its rings, the detector's buffers,
// the mark search buffers and the interpolation kernel.
TEST (TempsReel, EngineHoldsLessThanOneMebibyteAt96k)
{
    const auto avant = octetsTenus();
    auto moteur = std::make_unique<corla::moteur::Moteur>();
    moteur->preparer (96000.0, 2);
    const auto octets = octetsTenus() - avant;
    RecordProperty ("octets_moteur_96k", std::to_string (octets));
    EXPECT_GT (octets, 4 * 16384 * 4) << "the four 16384-sample rings alone take more";
    EXPECT_LT (octets, 1 << 20);
}

} // namespace

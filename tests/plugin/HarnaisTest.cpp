// What a plug-in validator checks, on our processor: every rate and block size a host may use, with
// noisy and extreme input, re-preparation without release, parameters moved from another thread while
// audio runs, and the editor opened while audio runs. The output must stay finite and free of subnormals.

#include "Fenetre.h"
#include "PhraseDemo.h"
#include "Processeur.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

struct Verdict
{
    int nonFinis = 0;
    int sousNormaux = 0;
};

void examiner (const juce::AudioBuffer<float>& tampon, Verdict& v)
{
    for (int c = 0; c < tampon.getNumChannels(); ++c)
        for (int i = 0; i < tampon.getNumSamples(); ++i)
        {
            const float x = tampon.getSample (c, i);
            v.nonFinis += std::isfinite (x) ? 0 : 1;
            v.sousNormaux += std::fpclassify (x) == FP_SUBNORMAL ? 1 : 0;
        }
}

// Sung phrase with white noise, a full-scale burst and a stretch of NaN, infinity and tiny values.
float entree (const std::vector<float>& chant, juce::Random& aleas, int i)
{
    const int phase = i % 48000;
    if (phase >= 30000 && phase < 30064)
        return i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                          : (i % 3 == 1 ? std::numeric_limits<float>::infinity() : 1e-41f);
    if (phase >= 31000 && phase < 31500)
        return aleas.nextBool() ? 1.0f : -1.0f;
    return chant[static_cast<size_t> (i) % chant.size()] + 0.05f * (aleas.nextFloat() - 0.5f);
}

TEST (Harnais, EveryRateAndBlockSizeGivesCleanOutput)
{
    const auto chant =
        corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), 48000.0).signal;
    for (double frequence : {44100.0, 48000.0, 88200.0, 96000.0})
        for (int bloc : {1, 17, 64, 480, 4096})
        {
            SCOPED_TRACE (testing::Message() << frequence << " Hz, blocks of " << bloc);
            corla::Processeur p;
            // Prepared twice without release, as some hosts do.
            p.prepareToPlay (44100.0, bloc);
            p.prepareToPlay (frequence, bloc);
            juce::Random aleas (static_cast<int64_t> (frequence) + bloc);
            juce::AudioBuffer<float> tampon (2, bloc);
            juce::MidiBuffer midi;
            Verdict v;
            const int total = bloc == 1 ? 20000 : 96000;
            for (int debut = 0; debut < total; debut += bloc)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < bloc; ++i)
                        tampon.setSample (c, i, entree (chant, aleas, debut + i));
                if ((debut / bloc) % 7 == 3)
                    p.processBlockBypassed (tampon, midi);
                else
                    p.processBlock (tampon, midi);
                examiner (tampon, v);
            }
            EXPECT_EQ (v.nonFinis, 0);
            EXPECT_EQ (v.sousNormaux, 0);
        }
}

TEST (Harnais, ParametersMovedFromAnotherThreadWhileAudioRuns)
{
    corla::Processeur p;
    p.prepareToPlay (48000.0, 256);
    const auto chant =
        corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), 48000.0).signal;

    std::atomic<bool> fini{false};
    Verdict v;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> tampon (2, 256);
            juce::MidiBuffer midi;
            juce::Random aleas (7);
            for (int debut = 0; !fini; debut += 256)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        tampon.setSample (c, i, entree (chant, aleas, debut + i));
                p.processBlock (tampon, midi);
                examiner (tampon, v);
            }
        });

    // The test thread is the message thread: it moves every parameter, opens and closes the editor,
    // and runs the key-and-scale timer, while the audio thread keeps processing.
    juce::Random aleas (11);
    const auto& parametres = p.getParameters();
    for (int tour = 0; tour < 3000; ++tour)
    {
        auto* parametre = parametres[aleas.nextInt (parametres.size())];
        parametre->setValueNotifyingHost (aleas.nextFloat());
        if (tour % 50 == 0)
            p.timerCallback();
        if (tour % 1000 == 0)
        {
            // The window as the plug-in installs it: opened, ticked and painted while audio runs.
            p.fabriqueEditeur = corla::editeur::Fenetre::ouvrir;
            std::unique_ptr<juce::AudioProcessorEditor> editeur (p.createEditorIfNeeded());
            auto* fenetre = dynamic_cast<corla::editeur::Fenetre*> (editeur.get());
            EXPECT_NE (fenetre, nullptr);
            if (fenetre != nullptr)
            {
                fenetre->rafraichir();
                fenetre->createComponentSnapshot (fenetre->getLocalBounds());
            }
        }
    }
    fini = true;
    audio.join();
    EXPECT_EQ (v.nonFinis, 0);
    EXPECT_EQ (v.sousNormaux, 0);
}

} // namespace

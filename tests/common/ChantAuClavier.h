#pragma once

// One scene sung to a keyboard, the same offline and in every host: a C4 sung 30 cents sharp for three
// seconds while D4 is held alone, let go, then E4 held alone and let go, with Note Source MIDI and
// Retune Speed 0. Once settled, the output sits on D4, then on E4, and between and after the keys on the
// voice as sung.

#include "Correction.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corla::essais
{

struct MessageMidi
{
    double secondes;
    std::array<uint8_t, 3> octets;
};

struct ChantAuClavier
{
    static constexpr double secondes = 3.0;
    static constexpr double chantee = 60.3;

    // The voice: a steady vowel, without jitter so that "as sung" is one pitch.
    static std::vector<float> voix (double frequence)
    {
        corla::voix::Voix v;
        v.jitter = 0.0;
        v.shimmer = 0.0;
        return corla::voix::chanter (corla::voix::Partition().note (chantee, secondes), v, frequence).signal;
    }

    // On channel 1: D4 from 0.3 to 1.1 s, then E4 from 1.6 to 2.3 s.
    static std::vector<MessageMidi> clavier()
    {
        return {{0.3, {0x90, 62, 100}}, {1.1, {0x80, 62, 0}}, {1.6, {0x90, 64, 90}}, {2.3, {0x80, 64, 0}}};
    }

    // What a listener hears of `sortie` (the output, `latence` samples late) over the settled stretches:
    // every frame of a fresh detector within 5 cents of each held key, within 15 cents of the sung pitch
    // without one.
    static void verifier (const std::vector<float>& sortie, double frequence, int latence)
    {
        struct Fenetre
        {
            double debut, fin, attendue, toleranceCents;
            const char* quoi;
        };
        const Fenetre fenetres[] = {
            {0.6, 1.05, 62.0, 5.0, "D4 held"},
            {1.25, 1.55, chantee, 15.0, "no key"},
            {1.9, 2.25, 64.0, 5.0, "E4 held"},
            {2.45, 2.85, chantee, 15.0, "no key after the last"},
        };
        for (const auto& f : fenetres)
        {
            SCOPED_TRACE (f.quoi);
            const auto debut = static_cast<size_t> (f.debut * frequence) + static_cast<size_t> (latence);
            const auto fin = static_cast<size_t> (f.fin * frequence) + static_cast<size_t> (latence);
            ASSERT_LE (fin, sortie.size());
            const std::vector<float> morceau (sortie.begin() + static_cast<std::ptrdiff_t> (debut),
                                              sortie.begin() + static_cast<std::ptrdiff_t> (fin));
            const auto hauteurs = corla::rapports::hauteursDetectees (morceau, frequence);
            ASSERT_GT (hauteurs.size(), 10u);
            const auto [bas, haut] = std::minmax_element (hauteurs.begin(), hauteurs.end());
            EXPECT_NEAR (*bas, f.attendue, f.toleranceCents / 100.0);
            EXPECT_NEAR (*haut, f.attendue, f.toleranceCents / 100.0);
        }
    }
};

} // namespace corla::essais

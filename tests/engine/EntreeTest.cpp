// The engine's input stage on its own: the rings it stores and the low-passes it runs over runs of
// samples.

#include "Entree.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

bool memeFloat (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

bool memesEtats (const corla::moteur::Biquad& a, const corla::moteur::Biquad& b)
{
    return std::memcmp (&a.s1, &b.s1, sizeof a.s1) == 0 && std::memcmp (&a.s2, &b.s2, sizeof a.s2) == 0;
}

// The mono low-pass and the anti-alias sections, run over runs of samples of every length a chunk can
// bring, reach the outputs and states of the one-sample sections bit for bit, through a decay into
// silence, where their tiny states are cleared, a stretch at rest and the voice again.
TEST (Entree, LowPassesKeepTheStatesOfTheirOneSampleSections)
{
    const double frequence = 48000.0;
    auto x = corla::voix::chanter (corla::voix::Partition().note (57.3, 0.3), corla::voix::Voix(), frequence)
                 .signal;
    const auto note = x;
    x.resize (x.size() + static_cast<size_t> (0.5 * frequence), 0.0f);
    x.insert (x.end(), note.begin(), note.end());

    corla::moteur::Entree entree;
    entree.preparer (frequence, 1, 480);
    corla::moteur::Detecteur detecteur;
    detecteur.preparer (frequence);
    corla::moteur::Biquad passeBas = entree.passeBas(), unPasseBas = passeBas;
    corla::moteur::FiltreAntiRepliement antiRepliement = detecteur.filtreAntiRepliement(),
                                        unAntiRepliement = antiRepliement;
    const int longueurs[] = {333, 1, 64, 1024, 7, 500};
    bool auRepos = false;
    size_t i = 0;
    for (size_t r = 0; i < x.size(); ++r)
    {
        const int nb = static_cast<int> (std::min (static_cast<size_t> (longueurs[r % 6]), x.size() - i));
        float* canaux[1] = {x.data() + i};
        entree.stocker (canaux, 1, 1, 0, nb, passeBas, antiRepliement);
        for (int k = 0; k < nb; ++k, ++i)
        {
            SCOPED_TRACE (i);
            const float mono = 0.0f + x[i];
            ASSERT_TRUE (memeFloat (entree.mono()[i & static_cast<size_t> (entree.masque())], mono));
            const auto bas = static_cast<float> (corla::moteur::sansDenormal (unPasseBas.filtrer (mono)));
            ASSERT_TRUE (memeFloat (entree.monoFiltre()[i & static_cast<size_t> (entree.masque())], bas));
            ASSERT_TRUE (memeFloat (entree.morceauFiltre()[k], unAntiRepliement.filtrer (mono)));
        }
        ASSERT_EQ (entree.ecrits(), static_cast<int64_t> (i));
        ASSERT_TRUE (memesEtats (passeBas, unPasseBas)) << i;
        ASSERT_TRUE (memesEtats (antiRepliement.section1, unAntiRepliement.section1)) << i;
        ASSERT_TRUE (memesEtats (antiRepliement.section2, unAntiRepliement.section2)) << i;
        auRepos = auRepos || (passeBas.s1 == 0.0 && antiRepliement.section2.s2 == 0.0);
    }
    EXPECT_TRUE (auRepos);
}

} // namespace

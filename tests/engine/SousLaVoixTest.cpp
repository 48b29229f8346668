// A DC offset or a rumble below the voice (a cheap interface, handling noise, wind): the detector still
// hears the voice, the engine corrects it as without them and gives them back as they came, and the key
// finder reads the same key. The measurement table is a report: corla-rapports dc.

#include "Detecteur.h"
#include "MesuresDc.h"
#include "Signaux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using corla::rapports::avecDecalage;
using corla::rapports::avecGrondement;

struct Ajout
{
    const char* nom;
    std::vector<float> (*ajouter) (const std::vector<float>& x);
    double centsMax; // of a steady tone's period under it
};

// A rumble's peak of -12 dBFS is 0.25, -6 dBFS 0.5. The full-rate refinement works on the raw input, where
// a rumble's slope adds a step that grows with the lag: the period swings by up to 20 cents at 82 Hz with
// the rumble's phase, well inside the note.
const Ajout AJOUTS[] = {
    {"DC offset 0.3", [] (const std::vector<float>& x) { return avecDecalage (x, 0.3f); }, 2.0},
    {"DC offset -0.5", [] (const std::vector<float>& x) { return avecDecalage (x, -0.5f); }, 2.0},
    {"10 Hz rumble at -12 dBFS", [] (const std::vector<float>& x) { return avecGrondement (x, 10.0, 0.25); },
     25.0},
    {"5 Hz rumble at -6 dBFS", [] (const std::vector<float>& x) { return avecGrondement (x, 5.0, 0.5); },
     25.0},
};

// Before, an offset kept the normalised function above zero at every lag and a slow rumble hid the
// zero crossings: from an offset of 0.2 on, no frame was voiced at all.
TEST (SousLaVoix, DetectorHearsTheToneOverAnOffsetOrARumble)
{
    for (const double f0 : {82.0, 220.0, 622.0})
        for (const Ajout& a : AJOUTS)
        {
            SCOPED_TRACE (std::string (a.nom) + " under " + std::to_string (f0) + " Hz");
            const double frequence = corla::rapports::frequenceDc;
            corla::moteur::Detecteur d;
            d.preparer (frequence);
            const auto x = a.ajouter (corla::essais::sonHarmonique (f0, frequence, 0.6, 5, 0.4));
            int trames = 0, voisees = 0;
            double pire = 0.0;
            for (size_t i = 0; i < x.size(); ++i)
                if (d.pousser (x[i]) && i >= static_cast<size_t> (0.1 * frequence))
                {
                    ++trames;
                    if (!d.estVoise())
                        continue;
                    ++voisees;
                    pire =
                        std::max (pire, std::abs (corla::essais::cents (frequence / f0, d.periodeTrouvee())));
                }
            EXPECT_GT (trames, 200);
            EXPECT_EQ (voisees, trames);
            EXPECT_LT (pire, a.centsMax);
        }
}

// The demo phrase with Transpose +3: the frames heard on their note + 3 semitones on the clean phrase are
// heard there with the added sound too, the added sound comes out as it went in (below 20 Hz, at the
// defaults and at +3) and the key found is the demo's, A minor.
TEST (SousLaVoix, DemoIsCorrectedAndReadAsWithoutTheAddedSound)
{
    const corla::voix::Rendu propre = corla::rapports::phraseDemo();
    for (const Ajout& a : AJOUTS)
    {
        SCOPED_TRACE (a.nom);
        const auto x = a.ajouter (propre.signal);
        const auto t = corla::rapports::mesurerTransposition (propre, x, corla::rapports::sortieDeCorla);
        ASSERT_GT (t.justesPropres, 400);
        EXPECT_GE (t.justes, 0.99 * t.justesPropres) << t.justes << " of " << t.justesPropres;
        for (const float transpose : {0.0f, 3.0f})
            EXPECT_LT (corla::rapports::ecartDeLAjout (propre, x, corla::rapports::sortieDeCorla, transpose),
                       0.2)
                << "Transpose " << transpose;
        const corla::moteur::Tonalite k = corla::rapports::tonaliteDe (x);
        ASSERT_TRUE (k.trouvee);
        EXPECT_EQ (corla::moteur::nomTonalite (k), "A Minor");
    }
}

} // namespace

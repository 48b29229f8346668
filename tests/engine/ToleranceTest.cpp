// The grain readings that the plug-in runs against the rendering as it is defined, computed one sample and
// one tap at a time in double precision by the same engine on the same input: the grains, their fades and
// every decision are the same in both, so what differs is the numerics alone. The readings may form their
// coefficients and sums as they like, provided the output stays within -90 dB of the reference's energy, on
// the demo phrase and on a phrase sung with hardly a pause, for every group of settings a user can pick.

#include "Moteur.h"
#include "PhraseDemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using corla::moteur::Moteur;
using corla::moteur::Reglages;
using corla::moteur::RenduGrains;

constexpr double frequence = 48000.0;
constexpr double toleranceDb = -90.0;

struct Groupe
{
    std::string nom;
    Reglages reglages;
    int canaux = 1;
};

// The demo's key, A minor, on the note switches.
constexpr uint16_t laMineur =
    (1u << 9) | (1u << 11) | (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7);

std::string signe (int v)
{
    return (v < 0 ? "moins" : "plus") + std::to_string (std::abs (v));
}

std::vector<Groupe> groupes()
{
    std::vector<Groupe> liste;
    Reglages laMin;
    laMin.tonique = 9;
    laMin.gamme = 2;
    laMin.notes = laMineur;
    liste.push_back ({"defaut", Reglages{}});
    liste.push_back ({"la_mineur", laMin});
    liste.push_back ({"la_mineur_stereo", laMin, 2});
    Reglages r;
    r.vitesseMs = 0.0f;
    liste.push_back ({"vitesse0_toutes_notes", r});
    r.vitesseMs = 400.0f;
    liste.push_back ({"vitesse400", r});
    r = Reglages{};
    r.humanizePourcent = 100.0f;
    liste.push_back ({"humanize100", r});
    for (const float v : {-100.0f, 100.0f})
    {
        r = Reglages{};
        r.vibratoPourcent = v;
        liste.push_back ({"vibrato" + signe (static_cast<int> (v)), r});
    }
    r = Reglages{};
    r.mixPourcent = 50.0f;
    r.sortieDb = 6.0f;
    liste.push_back ({"mix50_sortie6", r});
    for (int d = -12; d <= 12; ++d)
    {
        if (d == 0)
            continue;
        for (const bool preserver : {true, false})
        {
            const std::string etat = preserver ? "" : "_sans_preserver";
            r = Reglages{};
            r.preserver = preserver;
            r.transposeDemiTons = static_cast<float> (d);
            liste.push_back ({"transpose_" + signe (d) + etat, r});
            r = Reglages{};
            r.preserver = preserver;
            r.formantDemiTons = static_cast<float> (d);
            liste.push_back ({"formant_" + signe (d) + etat, r});
        }
    }
    r = Reglages{};
    r.transposeDemiTons = 5.0f;
    r.preserver = false;
    liste.push_back ({"transpose_plus5_sans_preserver_stereo", r, 2});
    r = Reglages{};
    r.formantDemiTons = -3.0f;
    liste.push_back ({"formant_moins3_stereo", r, 2});
    return liste;
}

// The engine's output for `voix` (the right channel a quieter copy in stereo), in chunks of 256.
std::vector<std::vector<float>> rendre (const std::vector<float>& voix, const Groupe& groupe,
                                        RenduGrains::Precision precision)
{
    std::vector<std::vector<float>> canaux (static_cast<size_t> (groupe.canaux), voix);
    if (groupe.canaux > 1)
        for (float& x : canaux[1])
            x *= 0.7f;
    Moteur moteur;
    moteur.preparer (frequence, groupe.canaux);
    moteur.choisirPrecision (precision);
    Moteur::Publication publication;
    constexpr size_t morceau = 256;
    float* pointeurs[2] = {};
    for (size_t i = 0; i < voix.size(); i += morceau)
    {
        const size_t nb = std::min (morceau, voix.size() - i);
        for (size_t c = 0; c < canaux.size(); ++c)
            pointeurs[c] = canaux[c].data() + i;
        moteur.traiter (pointeurs, groupe.canaux, static_cast<int> (nb), groupe.reglages, publication);
    }
    return canaux;
}

// Energy of a - b against that of b, dB, over every channel.
double ecartDb (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    double difference = 0.0, energie = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
        {
            const double e = static_cast<double> (a[c][i]) - b[c][i];
            difference += e * e;
            energie += static_cast<double> (b[c][i]) * b[c][i];
        }
    return difference > 0.0 ? 10.0 * std::log10 (difference / energie) : -400.0;
}

class Tolerance : public testing::TestWithParam<Groupe>
{
};

TEST_P (Tolerance, OutputFollowsTheReferenceRenderingWithin90Db)
{
    struct Matiere
    {
        const char* nom;
        corla::voix::Partition partition;
    };
    const Matiere matieres[] = {{"demo phrase", corla::demo::phraseDemo()},
                                {"sung on", corla::demo::phraseContinue()}};
    for (const Matiere& m : matieres)
    {
        const auto voix = corla::voix::chanter (m.partition, corla::demo::chanteurDemo(), frequence).signal;
        const auto sortie = rendre (voix, GetParam(), RenduGrains::Precision::vectorielle);
        const auto reference = rendre (voix, GetParam(), RenduGrains::Precision::reference);
        const double ecart = ecartDb (sortie, reference);
        RecordProperty (m.nom[0] == 'd' ? "ecart_demo_dB" : "ecart_continu_dB", std::to_string (ecart));
        EXPECT_LE (ecart, toleranceDb) << m.nom;
    }
}

INSTANTIATE_TEST_SUITE_P (Groupes, Tolerance, testing::ValuesIn (groupes()),
                          [] (const testing::TestParamInfo<Groupe>& cas) { return cas.param.nom; });

} // namespace

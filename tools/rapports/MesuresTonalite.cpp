/*
 * Builds sung melodies in a chosen key and classes the key found in a signal against the true one.
 * melodieDans places a melody's intervals on a tonic, chanterNotes detunes the notes and sings
 * them, and both written melodies and airs go through it. tonaliteDuSignal reads a key back from
 * samples, and Reconnaissance::compter sorts such an answer by its kind of error.
 */
#include "MesuresTonalite.h"

#include "Gammes.h"

#include <cstdint>

namespace corla::rapports
{

// In cents, handed out in turn to the sung notes and started again after the twelfth.
const std::vector<double> EPARS = {35, -30, 25, -40, 20, -15, 40, -30, 10, -35, -20, 30};

// Notes as (semitones above the tonic, seconds); a negative duration is a rest.
std::vector<corla::voix::NoteMelodie> melodieDans (Forme forme, double tonique, bool mineur)
{
    // The third and the sixth carry the mode: 3 and 8 semitones in minor, 4 and 9 in major.
    // SurLaSixte uses neither, so `mineur` changes nothing there.
    const double t3 = mineur ? 3 : 4, t6 = mineur ? 8 : 9;
    std::vector<corla::voix::NoteMelodie> intervalles;
    switch (forme)
    {
    case Forme::Gamme:
        intervalles = {{0, 0.6},  {2, 0.3}, {t3, 0.3}, {5, 0.3},  {7, 0.6},  {5, 0.3},  {t3, 0.3},
                       {2, 0.3},  {0, 0.6}, {0, -0.2}, {t3, 0.4}, {7, 0.4},  {12, 0.6}, {7, 0.4},
                       {t3, 0.4}, {0, 0.6}, {0, -0.2}, {7, 0.3},  {t6, 0.3}, {7, 0.3},  {5, 0.3},
                       {t3, 0.3}, {2, 0.3}, {-1, 0.3}, {0, 1.0}};
        break;
    case Forme::FrereJacques:
        intervalles = {{0, 0.4},  {2, 0.4}, {t3, 0.4}, {0, 0.4},  {0, 0.4}, {2, 0.4},  {t3, 0.4}, {0, 0.4},
                       {t3, 0.4}, {5, 0.4}, {7, 0.8},  {t3, 0.4}, {5, 0.4}, {7, 0.8},  {7, 0.2},  {t6, 0.2},
                       {7, 0.2},  {5, 0.2}, {t3, 0.4}, {0, 0.4},  {0, 0.4}, {-5, 0.4}, {0, 0.8}};
        break;
    case Forme::ClairDeLune:
        intervalles = {{0, 0.4},  {0, 0.4}, {0, 0.4}, {2, 0.4},  {t3, 0.8}, {2, 0.8}, {0, 0.4}, {t3, 0.4},
                       {2, 0.4},  {2, 0.4}, {0, 1.6}, {0, -0.2}, {0, 0.4},  {0, 0.4}, {0, 0.4}, {2, 0.4},
                       {t3, 0.8}, {2, 0.8}, {0, 0.4}, {t3, 0.4}, {2, 0.4},  {2, 0.4}, {0, 1.6}};
        break;
    case Forme::SurLaSixte:
        intervalles = {{9, 0.6},  {12, 0.3}, {16, 0.6}, {14, 0.3}, {12, 0.3}, {11, 0.3}, {9, 0.6},
                       {0, -0.2}, {4, 0.4},  {9, 0.4},  {11, 0.4}, {12, 0.6}, {11, 0.3}, {9, 0.3},
                       {7, 0.3},  {9, 1.0},  {5, 0.3},  {4, 0.3},  {2, 0.3},  {4, 0.3},  {9, 1.0}};
        break;
    }
    std::vector<corla::voix::NoteMelodie> notes;
    // A rest becomes pitch 0 with a positive duration, and chanterNotes relies on that 0 to
    // recognise it. A sung note must therefore stay above MIDI 0: on tonic 45 the interval -5
    // gives 40.
    for (const auto& n : intervalles)
        notes.push_back (n.dureeS < 0.0 ? corla::voix::NoteMelodie{0.0, -n.dureeS}
                                        : corla::voix::NoteMelodie{tonique + n.midi, n.dureeS});
    return notes;
}

namespace
{

corla::voix::Rendu chanterNotes (std::vector<corla::voix::NoteMelodie> notes, double tonique, uint64_t graine,
                                 const Interpretation& interpretation)
{
    size_t k = 0;
    // k moves on sung notes only, so a rest does not use up an offset. With EPARS on tonic 45, the
    // scale's first two notes, 45 and 47, become 45.35 and 46.70. The list of offsets must not be
    // empty, as its size is the divisor.
    for (auto& n : notes)
        if (n.midi > 0.0)
            n.midi += interpretation.ecarts[k++ % interpretation.ecarts.size()] / 100.0;
    corla::voix::Voix v;
    v.facteurFormants = tonique >= 60.0 ? 1.15 : 1.0;
    v.graine = graine;
    return corla::voix::chanter (
        corla::voix::Partition().vibrato (5.5, interpretation.vibratoCents).melodie (notes), v, 48000.0);
}

} // namespace

corla::voix::Rendu chanterInterpretation (Forme forme, double tonique, bool mineur,
                                          const Interpretation& interpretation)
{
    // The mode enters the seed, so the two modes of a tonic differ in it: 45 in major, 145 in
    // minor.
    return chanterNotes (melodieDans (forme, tonique, mineur), tonique,
                         static_cast<uint64_t> (tonique) + 100 * mineur, interpretation);
}

std::vector<float> chanterAir (const Air& air, double tonique, const Interpretation& interpretation)
{
    uint64_t graine = static_cast<uint64_t> (tonique);
    // The name is mixed into the seed so that airs on the same tonic do not share one voice seed
    // by design. The cast gives the same value whether char is signed or not, and overflow simply
    // wraps in an unsigned type.
    for (const char c : air.nom)
        graine = graine * 31 + static_cast<unsigned char> (c);
    return chanterNotes (debutDe (air, tonique, 6.0), tonique, graine, interpretation).signal;
}

void Reconnaissance::compter (const corla::moteur::Tonalite& t, int tonique, bool mineur)
{
    // One further counter goes up for each answer, so the six kinds add up to total. The order
    // matters: an exact answer also has the right tonic and the right notes, so it must be tested
    // first. The mask comparison is reached only with another tonic, and catches a key made of the
    // same notes, as A minor is for C major.
    ++total;
    if (!t.trouvee)
        ++sansTonalite;
    else if (t.tonique == tonique && t.mineur == mineur)
        ++exactes;
    else if (t.tonique == tonique)
        ++paralleles;
    else if (corla::moteur::masqueGamme (t.tonique, t.mineur ? 2 : 1) ==
             corla::moteur::masqueGamme (tonique, mineur ? 2 : 1))
        ++relatives;
    else
        ++autres;
}

std::vector<float> interpreter (Forme forme, double tonique, bool mineur,
                                const Interpretation& interpretation)
{
    return chanterInterpretation (forme, tonique, mineur, interpretation).signal;
}

corla::moteur::Tonalite tonaliteDuSignal (const std::vector<float>& x, double frequenceHz)
{
    return corla::moteur::tonaliteDe (corla::moteur::histogrammeDe (x.data(), x.size(), frequenceHz));
}

} // namespace corla::rapports

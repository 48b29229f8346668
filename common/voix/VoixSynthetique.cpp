#include "VoixSynthetique.h"

#include "Hauteur.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <initializer_list>
#include <memory>

namespace corla::voix
{

namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double deuxPi = 2.0 * pi;
constexpr int harmoniquesMax = 512;
// Above this the glottal source has little energy and every added harmonic costs time per sample.
constexpr double plafondHarmoniquesHz = 10000.0;

using Complexe = std::complex<double>;

// Random streams: splitmix64 seeded from the voice's seed and a stream number, so that jitter,
// shimmer and noise stay independent and adding one event never changes the draws of another stream.
class Alea
{
public:
    Alea (uint64_t graine, uint64_t flux)
        : etat (graine * 0x9E3779B97F4A7C15ull + flux * 0xD1B54A32D192ED03ull)
    {
    }

    uint64_t suivant()
    {
        uint64_t z = (etat += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in (0, 1), never 0 so that the logarithm below is finite.
    double uniforme() { return (static_cast<double> (suivant() >> 11) + 0.5) * (1.0 / 9007199254740992.0); }

    // Box-Muller written out here: std::normal_distribution differs between standard libraries.
    double gaussien()
    {
        if (enReserve)
        {
            enReserve = false;
            return reserve;
        }
        const double rayon = std::sqrt (-2.0 * std::log (uniforme()));
        const double angle = deuxPi * uniforme();
        reserve = rayon * std::sin (angle);
        enReserve = true;
        return rayon * std::cos (angle);
    }

private:
    uint64_t etat;
    double reserve = 0.0;
    bool enReserve = false;
};

struct Filtre
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double filtrer (double u)
    {
        const double y = b0 * u + s1;
        s1 = b1 * u - a1 * y + s2;
        s2 = b2 * u - a2 * y;
        return y;
    }
};

// Butterworth sections by the bilinear transform; the cut-off is kept below Nyquist so that low rates
// such as 16 kHz still give a stable, sensible filter.
Filtre passeBas (double coupureHz, double q, double frequenceHz)
{
    const double k = std::tan (pi * std::min (coupureHz, 0.45 * frequenceHz) / frequenceHz);
    const double norme = 1.0 / (1.0 + k / q + k * k);
    Filtre f;
    f.b0 = k * k * norme;
    f.b1 = 2.0 * f.b0;
    f.b2 = f.b0;
    f.a1 = 2.0 * (k * k - 1.0) * norme;
    f.a2 = (1.0 - k / q + k * k) * norme;
    return f;
}

Filtre passeHaut (double coupureHz, double q, double frequenceHz)
{
    const double k = std::tan (pi * std::min (coupureHz, 0.42 * frequenceHz) / frequenceHz);
    const double norme = 1.0 / (1.0 + k / q + k * k);
    Filtre f;
    f.b0 = norme;
    f.b1 = -2.0 * norme;
    f.b2 = norme;
    f.a1 = 2.0 * (k * k - 1.0) * norme;
    f.a2 = (1.0 - k / q + k * k) * norme;
    return f;
}

// Filtered noise with a known RMS: the chain's gain for white noise is measured once from its impulse
// response, so each consonant's level does not depend on the sample rate.
class Bruit
{
public:
    Bruit (std::vector<Filtre> chaine, double rmsVoulu, Alea& source)
        : filtres (std::move (chaine)), alea (source)
    {
        std::vector<Filtre> essai = filtres;
        double energie = 0.0;
        for (int n = 0; n < 16384; ++n)
        {
            double y = n == 0 ? 1.0 : 0.0;
            for (auto& f : essai)
                y = f.filtrer (y);
            energie += y * y;
        }
        gain = energie > 0.0 ? rmsVoulu / std::sqrt (energie) : 0.0;
    }

    double suivant()
    {
        double y = alea.gaussien();
        for (auto& f : filtres)
            y = f.filtrer (y);
        return gain * y;
    }

private:
    std::vector<Filtre> filtres;
    Alea& alea;
    double gain = 0.0;
};

constexpr double butterworthQ1 = 0.5411961;
constexpr double butterworthQ2 = 1.30656296;

// Levels relative to the voice's RMS: a sibilant is loud, "f" and breaths are soft.
std::unique_ptr<Bruit> bruitPour (const Evenement& e, double niveauRms, double frequenceHz, Alea& alea)
{
    const double rms = niveauRms * e.niveau;
    const auto creer = [&] (std::initializer_list<Filtre> chaine, double part)
    { return std::make_unique<Bruit> (std::vector<Filtre> (chaine), part * rms, alea); };
    switch (e.genre)
    {
    case Genre::FricativeS:
        return creer ({passeHaut (4500.0, butterworthQ1, frequenceHz),
                       passeHaut (4500.0, butterworthQ2, frequenceHz),
                       passeBas (11000.0, 0.7071, frequenceHz)},
                      0.5);
    case Genre::FricativeF:
        return creer ({passeHaut (3200.0, butterworthQ1, frequenceHz),
                       passeHaut (3200.0, butterworthQ2, frequenceHz),
                       passeBas (12000.0, 0.7071, frequenceHz)},
                      0.25);
    case Genre::Plosive:
        return creer ({passeHaut (400.0, 0.7071, frequenceHz), passeBas (5000.0, 0.7071, frequenceHz)}, 1.5);
    case Genre::Souffle:
        return creer ({passeHaut (500.0, 0.7071, frequenceHz), passeBas (5000.0, 0.7071, frequenceHz)}, 0.15);
    case Genre::Note:
    case Genre::Glissando:
    case Genre::Silence:
        break;
    }
    return nullptr;
}

bool estChante (Genre g)
{
    return g == Genre::Note || g == Genre::Glissando;
}

// Raised-cosine ramp 0 -> 1 for x in [0, 1].
double rampe (double x)
{
    return 0.5 - 0.5 * std::cos (pi * std::clamp (x, 0.0, 1.0));
}

struct Formant
{
    double frequenceHz;
    double largeurHz;
};

// Five formants per vowel, a mid-range singer's values.
const Formant FORMANTS[5][5] = {
    {{650, 80}, {1080, 90}, {2650, 120}, {2900, 130}, {3250, 140}}, // A
    {{400, 70}, {1700, 80}, {2600, 100}, {3200, 120}, {3580, 120}}, // E
    {{290, 40}, {1870, 90}, {2800, 100}, {3250, 120}, {3540, 120}}, // I
    {{400, 40}, {800, 80}, {2600, 100}, {2800, 120}, {3000, 120}},  // O
    {{350, 40}, {600, 60}, {2700, 100}, {2900, 120}, {3300, 120}},  // OU
};

// Fourier coefficients of the derivative of one Rosenberg glottal flow pulse (opening over 70 % of the
// open phase, closing over the rest). The derivative's jump at closure gives the natural -6 dB per
// octave slope; summing these harmonics below Nyquist is what keeps high voices free of aliasing.
std::vector<Complexe> coefficientsGlotte (double ouverture)
{
    const int n = 4 * harmoniquesMax * 2;
    const double montee = 0.7 * std::clamp (ouverture, 0.1, 0.95);
    const double descente = std::clamp (ouverture, 0.1, 0.95) - montee;
    std::vector<double> debit (n);
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / n;
        if (t < montee)
            debit[i] = 0.5 - 0.5 * std::cos (pi * t / montee);
        else if (t < montee + descente)
            debit[i] = std::cos (0.5 * pi * (t - montee) / descente);
    }
    std::vector<Complexe> racines (n);
    for (int i = 0; i < n; ++i)
        racines[i] = std::polar (1.0, -deuxPi * i / n);
    std::vector<Complexe> c (harmoniquesMax + 1);
    for (int k = 1; k <= harmoniquesMax; ++k)
    {
        Complexe somme = 0.0;
        for (int i = 0; i < n; ++i)
            somme += debit[i] * racines[(static_cast<int64_t> (k) * i) % n];
        c[k] = somme * Complexe (0.0, deuxPi * k) / static_cast<double> (n);
    }
    return c;
}

// Response of the five cascaded resonators, each with unit gain at 0 Hz, where z1 = exp(-j omega).
Complexe reponseFormants (const double (&frequences)[5], const double (&largeurs)[5], double frequenceHz,
                          Complexe z1)
{
    Complexe h = 1.0;
    const Complexe z2 = z1 * z1;
    for (int i = 0; i < 5; ++i)
    {
        const double r = std::exp (-pi * largeurs[i] / frequenceHz);
        const double c =
            2.0 * r * std::cos (deuxPi * std::min (frequences[i], 0.49 * frequenceHz) / frequenceHz);
        h *= (1.0 - c + r * r) / (1.0 - c * z1 + r * r * z2);
    }
    return h;
}

struct Bornes
{
    int64_t debut;
    int64_t fin;
};

// Event boundaries from the running total of durations, so rounding never accumulates.
std::vector<Bornes> bornesDe (const std::vector<Evenement>& ev, double fs)
{
    std::vector<Bornes> bornes (ev.size());
    double temps = 0.0;
    for (size_t i = 0; i < ev.size(); ++i)
    {
        bornes[i].debut = std::llround (temps * fs);
        temps += ev[i].dureeS;
        bornes[i].fin = std::llround (temps * fs);
    }
    return bornes;
}

// The first pass: the written pitch and the envelope of every sung event, with liaisons and glides from
// the last sung pitch.
void ecrirePartition (const std::vector<Evenement>& ev, const std::vector<Bornes>& bornes, double fs,
                      Rendu& r)
{
    const size_t nbEv = ev.size();
    double precedente = 0.0; // last sung pitch, for liaisons and glides
    for (size_t i = 0; i < nbEv; ++i)
    {
        const Evenement& e = ev[i];
        if (!estChante (e.genre))
            continue;
        const bool legatoAvant = i > 0 && estChante (ev[i - 1].genre) && precedente > 0.0;
        const bool legatoApres = i + 1 < nbEv && estChante (ev[i + 1].genre);
        const double depart = precedente > 0.0 ? precedente : e.midi;
        const int64_t n = bornes[i].fin - bornes[i].debut;
        const double attaque = legatoAvant ? 0.0 : std::min (0.03, e.dureeS / 3.0) * fs;
        const double relache = legatoApres ? 0.0 : std::min (0.04, e.dureeS / 3.0) * fs;
        const double liaison = (legatoAvant ? std::min (e.liaisonS, e.dureeS) : 0.0) * fs;
        for (int64_t j = 0; j < n; ++j)
        {
            double h = e.midi;
            if (e.genre == Genre::Glissando)
                h = depart +
                    (e.midi - depart) * (n > 1 ? static_cast<double> (j) / static_cast<double> (n - 1) : 1.0);
            else if (j < liaison)
                h = depart + (e.midi - depart) * rampe ((j + 0.5) / liaison);
            double env = 1.0;
            if (j < attaque)
                env = rampe ((j + 0.5) / attaque);
            if (n - j <= relache)
                env = std::min (env, rampe ((n - j - 0.5) / relache));
            r.hauteurEcrite[bornes[i].debut + j] = static_cast<float> (h);
            r.enveloppe[bornes[i].debut + j] = static_cast<float> (env);
        }
        precedente = e.midi;
    }
}

// The second pass: every event sounded in turn, the sung ones from the glottal source through the vowel's
// formants, the others as shaped noise. The harmonic weights are refreshed every half millisecond; in
// between only the phase moves, with the exact instantaneous frequency of every sample. The state runs on
// from one sung event to the next within a phrase.
class Synthese
{
public:
    Synthese (const Voix& v, double frequenceHz)
        : voix (v), fs (frequenceHz), source (coefficientsGlotte (v.ouvertureGlotte)),
          aleaJitter (v.graine, 1), aleaShimmer (v.graine, 2), aleaBruit (v.graine, 3),
          bloc (std::max<int64_t> (8, std::llround (0.0005 * fs))),
          plafondHz (std::min (0.45 * fs, plafondHarmoniquesHz)),
          lissageFormants (1.0 - std::exp (-static_cast<double> (bloc) / (0.04 * fs))),
          lissageVibrato (1.0 - std::exp (-1.0 / (0.05 * fs))),
          lissageNiveau (1.0 - std::exp (-1.0 / (0.01 * fs))), poids (harmoniquesMax + 1, 0.0)
    {
    }

    void jouer (const Evenement& e, Bornes b, Rendu& r)
    {
        if (!estChante (e.genre))
        {
            sonne = false;
            bruiter (e, b, r);
            return;
        }
        const Formant (&cible)[5] = FORMANTS[static_cast<int> (e.voyelle)];
        if (!formantsPoses)
            poserFormants (cible);
        if (!sonne)
            commencerPhrase (e);
        double normalisation = 0.0;
        for (int64_t j = b.debut; j < b.fin; ++j)
        {
            profondeur += lissageVibrato * (e.vibratoCents - profondeur);
            niveau += lissageNiveau * (e.niveau - niveau);
            const double ecart = profondeur * std::sin (phaseVibrato) / 100.0;
            phaseVibrato = std::fmod (phaseVibrato + deuxPi * e.vibratoHz / fs, deuxPi);
            const double f0 =
                std::max (corla::moteur::frequenceDeMidi (r.hauteurEcrite[j] + ecart) * facteurJitter, 20.0);
            if ((j - b.debut) % bloc == 0)
                normalisation = rafraichirPoids (cible, f0);
            r.signal[j] = static_cast<float> (2.0 * sommeHarmoniques() * normalisation * niveau * shimmer() *
                                              r.enveloppe[j]);
            r.hauteur[j] = static_cast<float> (corla::moteur::midiDeFrequence (f0));
            avancerPhase (f0);
        }
    }

private:
    static double tirer (Alea& a, double ecart) { return ecart * std::clamp (a.gaussien(), -3.0, 3.0); }

    // A consonant, a breath or silence: shaped noise, or nothing.
    void bruiter (const Evenement& e, Bornes b, Rendu& r)
    {
        auto bruit = bruitPour (e, voix.niveauRms, fs, aleaBruit);
        if (!bruit)
            return;
        const double n = static_cast<double> (b.fin - b.debut);
        const double fondu = (e.genre == Genre::Souffle ? 0.3 * n : std::min (0.015 * fs, n / 3.0));
        for (int64_t j = b.debut; j < b.fin; ++j)
        {
            const double t = static_cast<double> (j - b.debut);
            double env;
            if (e.genre == Genre::Plosive)
                env = rampe ((t + 0.5) / (0.001 * fs)) * std::exp (-t / (0.008 * fs));
            else
                env = std::min (rampe ((t + 0.5) / fondu), rampe ((n - t - 0.5) / fondu));
            r.signal[j] = static_cast<float> (env * bruit->suivant());
        }
    }

    void poserFormants (const Formant (&cible)[5])
    {
        for (int f = 0; f < 5; ++f)
        {
            frequences[f] = cible[f].frequenceHz * voix.facteurFormants;
            largeurs[f] = cible[f].largeurHz;
        }
        formantsPoses = true;
    }

    // A new phrase starts with the glottis opening and the full expression.
    void commencerPhrase (const Evenement& e)
    {
        phase = 0.0;
        profondeur = e.vibratoCents;
        niveau = e.niveau;
        facteurJitter = 1.0 / (1.0 + tirer (aleaJitter, voix.jitter));
        gainCycle = 1.0 + tirer (aleaShimmer, voix.shimmer);
        gainCycleSuivant = 1.0 + tirer (aleaShimmer, voix.shimmer);
        sonne = true;
    }

    // The formants glide towards the vowel's, and every harmonic below the ceiling gets its weight; the
    // normalisation that gives the voice its RMS level.
    double rafraichirPoids (const Formant (&cible)[5], double f0)
    {
        for (int f = 0; f < 5; ++f)
        {
            frequences[f] += lissageFormants * (cible[f].frequenceHz * voix.facteurFormants - frequences[f]);
            largeurs[f] += lissageFormants * (cible[f].largeurHz - largeurs[f]);
        }
        nbHarmoniques = std::min (harmoniquesMax, static_cast<int> (plafondHz / f0));
        const Complexe pasHarmonique = std::polar (1.0, -deuxPi * f0 / fs);
        Complexe zk = pasHarmonique;
        double puissance = 0.0;
        for (int k = 1; k <= nbHarmoniques; ++k)
        {
            // Harmonics fade out over the top 15 % of the band so that a glide never switches one on or
            // off abruptly.
            const double bord = std::clamp ((plafondHz - k * f0) / (0.15 * plafondHz), 0.0, 1.0);
            poids[k] = source[k] * reponseFormants (frequences, largeurs, fs, zk) * rampe (bord);
            puissance += 2.0 * std::norm (poids[k]);
            zk *= pasHarmonique;
        }
        return puissance > 0.0 ? voix.niveauRms / std::sqrt (puissance) : 0.0;
    }

    double sommeHarmoniques() const
    {
        const Complexe z1 = std::polar (1.0, phase);
        Complexe zk = z1;
        double somme = 0.0;
        for (int k = 1; k <= nbHarmoniques; ++k)
        {
            somme += poids[k].real() * zk.real() - poids[k].imag() * zk.imag();
            zk *= z1;
        }
        return somme;
    }

    // The cycle's amplitude, moving from this cycle's draw to the next's.
    double shimmer() const { return gainCycle + (gainCycleSuivant - gainCycle) * (phase / deuxPi); }

    // Every new cycle draws its period's jitter and its amplitude.
    void avancerPhase (double f0)
    {
        phase += deuxPi * f0 / fs;
        if (phase >= deuxPi)
        {
            phase -= deuxPi;
            facteurJitter = 1.0 / (1.0 + tirer (aleaJitter, voix.jitter));
            gainCycle = gainCycleSuivant;
            gainCycleSuivant = 1.0 + tirer (aleaShimmer, voix.shimmer);
        }
    }

    const Voix& voix;
    const double fs;
    const std::vector<Complexe> source;
    Alea aleaJitter, aleaShimmer, aleaBruit;
    const int64_t bloc;
    const double plafondHz;
    const double lissageFormants, lissageVibrato, lissageNiveau;

    std::vector<Complexe> poids;
    int nbHarmoniques = 0;
    double frequences[5] = {}, largeurs[5] = {};
    bool formantsPoses = false;
    double phase = 0.0, phaseVibrato = 0.0, profondeur = 0.0, niveau = 0.0;
    double facteurJitter = 1.0, gainCycle = 1.0, gainCycleSuivant = 1.0;
    bool sonne = false;
};

// Per-frame truth: the mean sung and written pitch of every 10 ms frame that is at least half loud.
void poserVerite (Rendu& r, int64_t total)
{
    r.echantillonsParTrame = static_cast<int> (std::max<int64_t> (1, std::llround (0.01 * r.frequenceHz)));
    const int64_t nt = r.echantillonsParTrame;
    const int64_t nbTrames = (total + nt - 1) / nt;
    r.trames.assign (nbTrames, 0.0);
    r.tramesEcrites.assign (nbTrames, 0.0);
    for (int64_t t = 0; t < nbTrames; ++t)
    {
        double somme = 0.0, sommeEcrite = 0.0;
        int64_t chantes = 0, forts = 0;
        for (int64_t j = t * nt; j < std::min (total, (t + 1) * nt); ++j)
        {
            if (r.hauteur[j] <= 0.0f)
                continue;
            somme += r.hauteur[j];
            sommeEcrite += r.hauteurEcrite[j];
            ++chantes;
            if (r.enveloppe[j] >= 0.5f)
                ++forts;
        }
        if (2 * forts >= nt)
        {
            r.trames[t] = somme / chantes;
            r.tramesEcrites[t] = sommeEcrite / chantes;
        }
    }
}

} // namespace

Partition& Partition::ajouter (Genre genre, double duree, double midi, double liaisonS)
{
    Evenement e = courant;
    e.genre = genre;
    e.dureeS = std::max (duree, 0.0);
    e.midi = midi;
    e.liaisonS = liaisonS;
    liste.push_back (e);
    return *this;
}

Partition& Partition::note (double midi, double duree)
{
    return ajouter (Genre::Note, duree, midi, courant.liaisonS);
}
Partition& Partition::saut (double midi, double duree)
{
    return ajouter (Genre::Note, duree, midi, 0.0);
}
Partition& Partition::glissando (double midiCible, double duree)
{
    return ajouter (Genre::Glissando, duree, midiCible, 0.0);
}
Partition& Partition::silence (double duree)
{
    return ajouter (Genre::Silence, duree, 0.0, 0.0);
}
Partition& Partition::fricativeS (double duree)
{
    return ajouter (Genre::FricativeS, duree, 0.0, 0.0);
}
Partition& Partition::fricativeF (double duree)
{
    return ajouter (Genre::FricativeF, duree, 0.0, 0.0);
}
Partition& Partition::plosive (double duree)
{
    return ajouter (Genre::Plosive, duree, 0.0, 0.0);
}
Partition& Partition::souffle (double duree)
{
    return ajouter (Genre::Souffle, duree, 0.0, 0.0);
}

Partition& Partition::vibrato (double frequenceHz, double profondeurCents)
{
    courant.vibratoHz = std::max (frequenceHz, 0.0);
    courant.vibratoCents = std::max (profondeurCents, 0.0);
    return *this;
}

Partition& Partition::voyelle (Voyelle v)
{
    courant.voyelle = v;
    return *this;
}

Partition& Partition::niveau (double gainLineaire)
{
    courant.niveau = std::max (gainLineaire, 0.0);
    return *this;
}

Partition& Partition::liaison (double duree)
{
    courant.liaisonS = std::max (duree, 0.0);
    return *this;
}

double Partition::dureeS() const
{
    double total = 0.0;
    for (const auto& e : liste)
        total += e.dureeS;
    return total;
}

Partition& Partition::melodie (const std::vector<NoteMelodie>& notes, double decalageCents)
{
    for (const auto& n : notes)
    {
        if (n.midi > 0.0)
            note (n.midi + decalageCents / 100.0, n.dureeS);
        else
            silence (n.dureeS);
    }
    return *this;
}

Rendu chanter (const Partition& partition, const Voix& voix, double frequenceHz)
{
    const double fs = frequenceHz > 0.0 ? frequenceHz : 48000.0;
    const auto& ev = partition.evenements();
    const auto bornes = bornesDe (ev, fs);
    const int64_t total = ev.empty() ? 0 : bornes.back().fin;

    Rendu r;
    r.frequenceHz = fs;
    r.signal.assign (total, 0.0f);
    r.hauteur.assign (total, 0.0f);
    r.hauteurEcrite.assign (total, 0.0f);
    r.enveloppe.assign (total, 0.0f);

    ecrirePartition (ev, bornes, fs, r);
    Synthese synthese (voix, fs);
    for (size_t i = 0; i < ev.size(); ++i)
        synthese.jouer (ev[i], bornes[i], r);
    poserVerite (r, total);
    return r;
}

bool ecrireWav (const std::string& chemin, const std::vector<std::vector<float>>& canaux, int frequenceHz,
                int bits)
{
    if (canaux.empty() || canaux.size() > 2 || frequenceHz <= 0 || (bits != 16 && bits != 24))
        return false;
    const size_t n = canaux[0].size();
    for (const auto& c : canaux)
        if (c.size() != n)
            return false;

    const uint32_t octetsParEchantillon = static_cast<uint32_t> (bits / 8);
    const uint32_t blocAlign = octetsParEchantillon * static_cast<uint32_t> (canaux.size());
    const uint64_t donnees = static_cast<uint64_t> (n) * blocAlign;
    if (donnees > 0xFFFFFFFFull - 36)
        return false;

    std::vector<unsigned char> octets;
    octets.reserve (44 + donnees);
    const auto mettre = [&octets] (uint32_t valeur, int taille)
    {
        for (int i = 0; i < taille; ++i)
            octets.push_back (static_cast<unsigned char> ((valeur >> (8 * i)) & 0xFF));
    };
    const auto texte = [&octets] (const char* s) { octets.insert (octets.end(), s, s + 4); };

    texte ("RIFF");
    mettre (static_cast<uint32_t> (36 + donnees), 4);
    texte ("WAVE");
    texte ("fmt ");
    mettre (16, 4);
    mettre (1, 2); // PCM
    mettre (static_cast<uint32_t> (canaux.size()), 2);
    mettre (static_cast<uint32_t> (frequenceHz), 4);
    mettre (static_cast<uint32_t> (frequenceHz) * blocAlign, 4);
    mettre (blocAlign, 2);
    mettre (static_cast<uint32_t> (bits), 2);
    texte ("data");
    mettre (static_cast<uint32_t> (donnees), 4);

    const double pleineEchelle = bits == 16 ? 32767.0 : 8388607.0;
    for (size_t i = 0; i < n; ++i)
        for (const auto& c : canaux)
        {
            const double x = std::isfinite (c[i]) ? std::clamp (static_cast<double> (c[i]), -1.0, 1.0) : 0.0;
            const auto valeur = static_cast<int32_t> (std::lround (x * pleineEchelle));
            mettre (static_cast<uint32_t> (valeur), static_cast<int> (octetsParEchantillon));
        }

    std::FILE* f = std::fopen (chemin.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ecrit = std::fwrite (octets.data(), 1, octets.size(), f) == octets.size();
    return std::fclose (f) == 0 && ecrit;
}

} // namespace corla::voix

#include "Auto.h"

#include "Parametres.h"

#include <cmath>

namespace corla::autoreglage
{

namespace
{

constexpr double secondesMaximum = 25.0;
constexpr double secondesMinimum = 2.0;
constexpr float seuilAudible = 0.001f; // -60 dBFS
// The span the gate judges at once: long enough to hold a period of the lowest voice, so that no
// zero crossing is mistaken for silence, short enough to drop the pauses between phrases.
constexpr double secondesTranche = 0.02;
constexpr int periodeMs = 100;

const char* const pasPret = "le plugin n'est pas encore prêt : relance la lecture";
const char* const rienEntendu =
    "je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto";
// The same, where there is no playback to start (the Standalone).
const char* const pasPretSansTransport = "l'audio n'est pas encore prêt : choisis une entrée dans Options";
const char* const rienEntenduSansTransport =
    "je n'ai rien entendu : clique sur Auto, puis chante (ou joue une voix) dans l'entrée";
const char* const calculRate = "le calcul a échoué";

} // namespace

Auto::~Auto()
{
    // The join waits for a running measurement to finish, because destroying a joinable
    // std::thread terminates the program.
    stopTimer();
    if (fil.joinable())
        fil.join();
}

void Auto::preparer (double sampleRate, int numChannels, double secondes)
{
    // A rate that is not positive (or not a number) leaves no room: a click then reports "not ready".
    const int capaciteVoulue = sampleRate > 0.0 ? static_cast<int> (std::ceil (secondes * sampleRate)) : 0;
    const int canaux = numChannels < 2 ? 1 : 2;

    const std::lock_guard<std::mutex> garde (verrou);
    // Hosts re-announce the same rate with a little jitter: a difference of half a hertz moves the
    // capacity by at most three samples, not worth losing what was heard.
    if (std::abs (sampleRate - frequence) <= 0.5 && canaux == tampon.getNumChannels() &&
        secondes == secondesPreparees)
        return;

    changerCourse (false, false);
    if (capaciteVoulue != tampon.getNumSamples() || canaux != tampon.getNumChannels())
        tampon.setSize (canaux, capaciteVoulue);
    frequence = sampleRate;
    secondesPreparees = secondes;
    echantillonsTranche = juce::jmax (1, static_cast<int> (std::lround (secondesTranche * sampleRate)));
}

void Auto::ecouter (const juce::AudioBuffer<float>& bloc) noexcept
{
    const uint64_t etatCourse = course.load();
    if ((etatCourse & bitEcoute) == 0)
        return;
    const int longueur = bloc.getNumSamples();
    const int canauxBloc = bloc.getNumChannels();
    const int capaciteTampon = tampon.getNumSamples();
    int compte = static_cast<int> (etatCourse & masqueCompte);
    if (longueur <= 0 || canauxBloc <= 0 || compte >= capaciteTampon)
        return;
    if ((etatCourse >> 32) != trancheEnCours.course)
        trancheEnCours = {etatCourse >> 32, 0, false};

    // The gate judges spans of fixed length laid from the start of the run, whatever the host's block
    // size: a span whose peak reaches the threshold is kept whole, zero crossings and soft edges
    // included. Until a span is known audible its samples wait above the count; a quiet span is
    // dropped by writing the next one over them.
    auto& t = trancheEnCours;
    for (int debut = 0; debut < longueur && compte < capaciteTampon;)
    {
        const int n = juce::jmin (echantillonsTranche - t.entendus, longueur - debut);
        const int enAttente = t.audible ? 0 : t.entendus;
        const int aEcrire = juce::jmax (0, juce::jmin (n, capaciteTampon - compte - enAttente));
        for (int i = 0; i < tampon.getNumChannels(); ++i)
            juce::FloatVectorOperations::copy (tampon.getWritePointer (i, compte + enAttente),
                                               bloc.getReadPointer (juce::jmin (i, canauxBloc - 1), debut),
                                               aEcrire);
        if (!t.audible && bloc.getMagnitude (debut, n) >= seuilAudible)
            t.audible = true;
        if (t.audible)
            compte = juce::jmin (compte + enAttente + n, capaciteTampon);
        t.entendus += n;
        if (t.entendus == echantillonsTranche)
            t = {t.course, 0, false};
        debut += n;
    }
    if (compte == static_cast<int> (etatCourse & masqueCompte))
        return;
    const bool plein = compte >= capaciteTampon;
    const uint64_t suite =
        (etatCourse & ~(bitEcoute | masqueCompte)) | (plein ? 0 : bitEcoute) | static_cast<uint64_t> (compte);
    auto attendu = etatCourse;
    course.compare_exchange_strong (attendu, suite);
}

// A failed exchange reloads `etatCourse`, so the count kept is the one in force at the swap,
// including a block the audio thread has just added.
int Auto::changerCourse (bool ecouter, bool garderCompte) noexcept
{
    auto etatCourse = course.load();
    uint64_t suite = 0;
    do
        suite = (((etatCourse >> 32) + 1) << 32) | (ecouter ? bitEcoute : 0) |
                (garderCompte ? etatCourse & masqueCompte : 0);
    while (!course.compare_exchange_weak (etatCourse, suite));
    return static_cast<int> (suite & masqueCompte);
}

void Auto::cliquer (juce::AudioProcessorValueTreeState& arbreParametres)
{
    arbre = &arbreParametres;
    switch (etat.load())
    {
    case repos:
    case echec:
        if (capacite() > 0 && mesure)
        {
            ecrireMessage ({});
            debutMs = horloge();
            etat = ecoute;
            changerCourse (true, false);
            startTimer (periodeMs);
        }
        else
        {
            echouer (juce::String::fromUTF8 (sansTransport ? pasPretSansTransport : pasPret));
        }
        break;
    case ecoute:
        changerCourse (false, true);
        etat = repos;
        stopTimer();
        ecrireMessage (juce::String::fromUTF8 ("Auto arrêté."));
        break;
    case applique:
        poser (avant);
        avant.clear();
        etat = repos;
        ecrireMessage (juce::String::fromUTF8 ("Réglages d'avant l'Auto remis."));
        break;
    default:
        // Computing: the result is applied when it arrives.
        break;
    }
}

void Auto::oublierEchec()
{
    if (etat.load() != echec)
        return;
    etat = repos;
    ecrireMessage ({});
}

void Auto::timerCallback()
{
    switch (etat.load())
    {
    case ecoute:
    {
        if (nbEcrits() < capacite() && (horloge() - debutMs) / 1000.0 < secondesMaximum)
            return;
        // The count of the stopped run: samples below it are no longer written.
        const int n = changerCourse (false, true);
        if (n < static_cast<int> (secondesMinimum * frequenceActuelle()))
            echouer (juce::String::fromUTF8 (sansTransport ? rienEntenduSansTransport : rienEntendu));
        else
            lancerCalcul (n);
        return;
    }
    case calcul:
    {
        if (!calculFini.load())
            return;
        fil.join();
        calculFini = false;
        if (resultat.erreur.isNotEmpty())
        {
            echouer (resultat.erreur);
            return;
        }
        avant.clear();
        if (arbre != nullptr)
            for (const auto& [id, valeur] : resultat.reglages)
                if (auto* p = arbre->getParameter (id))
                    avant.emplace_back (id, p->convertFrom0to1 (p->getValue()));
        poser (resultat.reglages);
        ecrireMessage (resultat.message);
        etat = applique;
        stopTimer();
        return;
    }
    default:
        stopTimer();
        return;
    }
}

// Copies the capture under the lock so `preparer` can resize `tampon` while the worker reads
// `copie`. No worker is using `copie` at this point, since the computing state is left only after
// a join or a failed thread start.
void Auto::lancerCalcul (int n)
{
    etat = calcul;
    double frequenceCopie = 0.0;
    {
        // A concurrent preparer may have shrunk the buffer since the count was read.
        const std::lock_guard<std::mutex> garde (verrou);
        n = juce::jmin (n, tampon.getNumSamples());
        copie.setSize (tampon.getNumChannels(), n, false, false, true);
        for (int i = 0; i < tampon.getNumChannels(); ++i)
            juce::FloatVectorOperations::copy (copie.getWritePointer (i), tampon.getReadPointer (i), n);
        frequenceCopie = frequence;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (fil.joinable())
        fil.join();

    try
    {
        fil = std::thread (
            [this, frequenceCopie]
            {
                Resultat r;
                // An exception leaving the thread function would terminate the process, so it
                // becomes a failure reason.
                try
                {
                    r = mesure (copie, frequenceCopie);
                }
                catch (...)
                {
                    r = Resultat{};
                    r.erreur = juce::String::fromUTF8 (calculRate);
                }
                resultat = std::move (r);
                // Set after `resultat` is written: the timer reads the result only once it sees
                // this flag.
                calculFini = true;
            });
    }
    catch (...)
    {
        echouer (juce::String::fromUTF8 (calculRate));
    }
}

void Auto::echouer (const juce::String& raison)
{
    changerCourse (false, true);
    // `EcouteChef::etat` strips this exact prefix and final period to recover the reason, so both
    // places must change together.
    ecrireMessage ("Auto : " + raison + ".");
    etat = echec;
    stopTimer();
}

void Auto::poser (const Valeurs& valeurs)
{
    if (arbre == nullptr)
        return;
    for (const auto& [id, valeur] : valeurs)
    {
        if (auto* p = arbre->getParameter (id))
            corla::reglerBrut (*p, valeur);
    }
    // Runs before the caller updates `etat`, and also when `valeurs` is empty.
    if (apresPose)
        apresPose();
}

int Auto::capacite() const
{
    // `verrou` is not recursive: calling this while holding it would deadlock.
    const std::lock_guard<std::mutex> garde (verrou);
    return tampon.getNumSamples();
}

double Auto::frequenceActuelle() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    return frequence;
}

juce::String Auto::messageActuel() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    return message;
}

void Auto::ecrireMessage (const juce::String& texteMessage)
{
    const std::lock_guard<std::mutex> garde (verrou);
    message = texteMessage;
}

} // namespace corla::autoreglage

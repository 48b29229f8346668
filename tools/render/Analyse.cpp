/*
 * Runs Auto's listening over an audio file with no window, timer or real clock, then words the
 * outcome as a report. analyser feeds the file block by block to an Auto of its own, moves that
 * Auto's clock to its end and calls its timer by hand until the measurement is over. The measuring
 * callback leaves the key and its settings in the caller's Analyse, which texteAnalyse prints
 * through the processor's parameters. On failure, texteEchec words the reason from whether the
 * measurement ran and how much was heard.
 */
#include "Analyse.h"

#include "Auto.h"
#include "Hauteur.h"
#include "Mesures.h"
#include "Parametres.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace corla::rendu
{

namespace
{

namespace ar = corla::autoreglage;

bool estInterrupteur (const juce::String& id)
{
    for (int i = 0; i < 12; ++i)
        if (id == corla::idNote (i))
            return true;
    return false;
}

// Auto's failure in words for someone at a command line: its own text speaks of the window's button and
// of playing the track.
juce::String texteEchec (bool mesuree, const ar::Resultat& resultat, double secondesEntendues)
{
    // The measuring callback sets this flag as it starts, so here enough was heard and the key
    // itself is the problem. An empty error means the measurement gave a result that Auto still
    // did not apply.
    if (mesuree)
        return resultat.erreur.isNotEmpty() ? "--auto found no key: the input holds too few sung, held notes"
                                            : "--auto could not finish finding the key";
    if (secondesEntendues <= 0.0)
        return "--auto heard nothing: no 20 ms span of the input peaks at -60 dBFS or more";
    return "--auto heard only " + juce::String (secondesEntendues, 1) +
           " s of audio peaking at -60 dBFS or more: too little to find the key";
}

} // namespace

juce::Result analyser (corla::Processeur& processeur, juce::AudioFormatReader& source, int tailleBloc,
                       bool toutLeFichier, Analyse& analyse)
{
    const double frequence = source.sampleRate;
    const juce::int64 longueur = source.lengthInSamples;
    const int canaux = static_cast<int> (source.numChannels);
    // Auto counts its samples in an int.
    if (toutLeFichier && longueur >= std::numeric_limits<int>::max())
        return juce::Result::fail ("the input is too long to be analysed whole");

    analyse = {};
    ar::Auto ecoute;
    // The same measurement as the plug-in's Auto, keeping the key itself for the report. It runs on
    // Auto's worker; `analyse` and `mesuree` are read only once Auto has joined that thread.
    bool mesuree = false;
    // Read once here and captured by value, so the worker thread has no need of the processor's
    // settings.
    const double grille = corla::moteur::decalageGrille (processeur.reglagesActuels().referenceHz);
    ecoute.mesure = [&analyse, &mesuree, grille] (const juce::AudioBuffer<float>& audio, double f)
    {
        mesuree = true;
        analyse.tonalite = corla::tonaliteDe (audio, f, grille);
        analyse.resultat = corla::resultatDe (analyse.tonalite);
        return analyse.resultat;
    };
    // Reading the file takes no time on Auto's clock; its end is past any time limit Auto has.
    double maintenantMs = 0.0;
    ecoute.horloge = [&maintenantMs] { return maintenantMs; };
    // A 10 s file heard whole gets max (6, 10) = 10 s of room; a 3 s file still gets 6 s.
    const double secondes =
        toutLeFichier ? std::max (ar::Auto::secondesEcoute, longueur / frequence) : ar::Auto::secondesEcoute;
    ecoute.preparer (frequence, canaux, secondes);
    ecoute.cliquer (processeur.getParametres());

    juce::AudioBuffer<float> tampon (canaux, tailleBloc);
    for (juce::int64 debut = 0; debut < longueur && ecoute.nbEcrits() < ecoute.capacite();
         debut += tailleBloc)
    {
        const int n = static_cast<int> (std::min<juce::int64> (tailleBloc, longueur - debut));
        // A view on the first n samples of tampon, without a copy. With 1000 samples and blocks of
        // 512 the last view holds 488, so nothing left from the previous block is heard.
        juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), canaux, n);
        if (!source.read (&bloc, 0, n, debut, true, true))
            return juce::Result::fail ("cannot read the input at sample " + juce::String (debut));
        ecoute.ecouter (bloc);
    }

    // The jump must come after the last block and before the first timer call, which then finds
    // the listening time over.
    maintenantMs = std::numeric_limits<double>::max();
    for (ecoute.timerCallback(); ecoute.etatActuel() == ar::calcul; ecoute.timerCallback())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    analyse.message = ecoute.messageActuel();
    if (ecoute.etatActuel() == ar::applique)
        return juce::Result::ok();
    return juce::Result::fail (texteEchec (mesuree, analyse.resultat, ecoute.nbEcrits() / frequence));
}

juce::String texteAnalyse (const Analyse& analyse, const juce::AudioProcessorValueTreeState& parametres)
{
    const auto& tonalite = analyse.tonalite;
    juce::StringArray lignes{juce::String (corla::moteur::nomTonalite (tonalite)),
                             "confiance " + juce::String (tonalite.confiance, 2),
                             "decalage " + corla::texteDixiemeSigne (static_cast<float> (tonalite.decalage)) +
                                 " cents"};
    // Stays -1 until the first note switch, then holds the index of the line that gathers the
    // others, wherever they come in Auto's order.
    int ligneNotes = -1;
    for (const auto& [id, valeur] : analyse.resultat.reglages)
    {
        auto* parametre = parametres.getParameter (id);
        if (parametre == nullptr)
            continue; // Auto skipped it too
        if (!estInterrupteur (id))
        {
            // Auto's values are in the parameter's own range, while getText expects 0 to 1.
            lignes.add (id + " " + parametre->getText (parametre->convertTo0to1 (valeur), 100));
            continue;
        }
        if (ligneNotes < 0)
        {
            ligneNotes = lignes.size();
            lignes.add ("notes");
        }
        lignes.getReference (ligneNotes) << " " << id << "=" << (valeur > 0.5f ? "1" : "0");
    }
    lignes.add (analyse.message);
    return lignes.joinIntoString ("\n") + "\n";
}

} // namespace corla::rendu

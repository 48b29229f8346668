/*
 * Runs an audio file through the processor block by block and writes the result, with the notes
 * and the pitch curve when asked. rendre checks the outputs, opens the input, picks the format,
 * prepares the processor, lets Auto listen if wanted, then applies the command's settings; without
 * an audio output it ends after the listening. traiter fills a Releve along with the audio, and
 * ecrireReleve turns it into the other files. One Ecritures holds all the temporary files, and
 * they replace their targets only after the last is written.
 */
#include "Rendu.h"

#include "Fichiers.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace corla::rendu
{

namespace
{

void regler (corla::Processeur& processeur, const Reglage& reglage)
{
    // `valeur` is in the parameter's own units, while the host call takes 0 to 1. An id the
    // processor does not know is ignored.
    if (auto* parametre = processeur.getParametres().getParameter (reglage.id))
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (reglage.valeur));
}

// Writes samples [debut, debut + n) of `bloc`. JUCE's own float-to-integer path truncates, so a sample
// that comes back from the processor a hair below its input would lose a step; rounding to the file's
// resolution here keeps every unchanged sample exact. `entiers` is scratch space, one vector per channel.
bool ecrireBloc (juce::AudioFormatWriter& destination, const juce::AudioBuffer<float>& bloc, int debut, int n,
                 std::vector<std::vector<int>>& entiers)
{
    // A floating-point writer needs no rounding and takes the samples as they are.
    if (destination.isFloatingPoint())
        return destination.writeFromAudioSampleBuffer (bloc, debut, n);
    const int bits = destination.getBitsPerSample();
    // At 16 bits the scale is 32768 and the alignment 65536: a sample of 0.5 becomes step 16384,
    // written as 1073741824.
    const double echelle = std::ldexp (1.0, bits - 1);
    const auto alignement = static_cast<juce::int64> (1) << (32 - bits); // writers take left-justified ints
    // The writer stops at the first null pointer, so the third slot ends the list for stereo and
    // at most two channels fit.
    const int* canaux[3] = {};
    for (int c = 0; c < bloc.getNumChannels(); ++c)
    {
        auto& sortie = entiers[static_cast<size_t> (c)];
        const float* entree = bloc.getReadPointer (c, debut);
        for (int i = 0; i < n; ++i)
        {
            // Full scale is uneven: at 16 bits -1.0 gives -32768, which fits, but 1.0 gives 32768
            // and is held at 32767. Without the clamp it would overflow once aligned.
            const double pas = std::clamp (std::round (entree[i] * echelle), -echelle, echelle - 1.0);
            sortie[static_cast<size_t> (i)] = static_cast<int> (static_cast<juce::int64> (pas) * alignement);
        }
        canaux[c] = sortie.data();
    }
    return destination.write (canaux, n);
}

// The notes the processor has on, so that the file ends none of them hanging: the last note a render
// sends may still sound when the output ends.
class JeuEnvoye
{
public:
    void noter (const juce::MidiMessageMetadata& message, double secondes, std::vector<MessageMidi>& notes)
    {
        MessageMidi m;
        m.secondes = secondes;
        // Longer messages are cut so that the copy stays inside the three bytes of `octets`.
        m.taille = static_cast<uint8_t> (std::min<int> (message.numBytes, 3));
        std::copy (message.data, message.data + m.taille, m.octets.begin());
        const auto type = m.octets[0] & 0xF0;
        // A note-on of velocity 0 counts as a note-off: 90 3C 64 marks key 60 as held, 90 3C 00
        // frees it. Other messages leave the held keys alone but are still recorded.
        if (m.taille == 3 && (type == 0x80 || type == 0x90))
            tenues[m.octets[1] & 0x7F] = type == 0x90 && m.octets[2] > 0;
        notes.push_back (m);
    }

    void terminer (double secondes, std::vector<MessageMidi>& notes)
    {
        // One note-off for each key still held, at the closing time. It must follow the last noter
        // call, so that the list stays in time order.
        for (uint8_t k = 0; k < 128; ++k)
            if (tenues[k])
                notes.push_back ({secondes, {0x80, k, 0}, 3});
        tenues.reset();
    }

private:
    std::bitset<128> tenues;
};

// FLAC's usual compression level; the PCM formats ignore it.
constexpr int qualiteFlac = 5;

// JUCE's WAV writer writes 32-bit samples as floats; its other depths and its other writers, integers.
bool flottantEcrit (const juce::AudioFormat& format, int bits)
{
    return bits == 32 && dynamic_cast<const juce::WavAudioFormat*> (&format) != nullptr;
}

// The depth `format` writes for samples of `bits` (floats when `flottant`): theirs when it holds them,
// else the nearest above, else its largest.
int bitsEcrits (juce::AudioFormat& format, int bits, bool flottant)
{
    // The loop needs ascending depths to find the nearest above. With 16 and 24 possible, 8 bits
    // give 16 and 32 bits give 24. A depth that is listed but holds the other kind of sample also
    // reaches the loop, which returns the same number, so the caller has to compare the kind as
    // well.
    auto possibles = format.getPossibleBitDepths();
    possibles.sort();
    if (possibles.contains (bits) && flottantEcrit (format, bits) == flottant)
        return bits;
    for (int possible : possibles)
        if (possible >= bits)
            return possible;
    return possibles.getLast();
}

juce::String texteProfondeur (int bits, bool flottant)
{
    // Integers are named as such only at 32 bits, where the number alone would not tell them from
    // floats.
    return juce::String (bits) + "-bit" + (flottant ? " float" : bits == 32 ? " integer" : "");
}

// What an output is written with when its format cannot hold the input's samples.
juce::String noteProfondeur (juce::AudioFormat& format, int bits, bool flottant, int ecrits,
                             const juce::File& sortie)
{
    juce::StringArray possibles;
    for (int possible : format.getPossibleBitDepths())
        possibles.add (texteProfondeur (possible, flottantEcrit (format, possible)));
    // The last depth is taken off the list so that it reads "8-bit, 16-bit or 24-bit".
    const auto dernier = possibles.strings.getLast();
    possibles.strings.removeLast();
    return "note: " + nomDe (sortie) + " is written with " +
           texteProfondeur (ecrits, flottantEcrit (format, ecrits)) + " samples: " + format.getFormatName() +
           "s hold " + possibles.joinIntoString (", ") + " or " + dernier + " ones, not the input's " +
           texteProfondeur (bits, flottant);
}

// The audio output's format, from its extension, and the depth it is written with.
struct FormatSortie
{
    // Belongs to the AudioFormatManager that found it, which must outlive this choice.
    juce::AudioFormat* format = nullptr;
    int bits = 0;
};

juce::Result choisirFormat (juce::AudioFormatManager& formats, const juce::File& sortie,
                            const juce::AudioFormatReader& source, FormatSortie& choix, const Avis& avis)
{
    choix.format = formats.findFormatForFileExtension (sortie.getFileExtension());
    if (choix.format == nullptr)
        return juce::Result::fail ("cannot write " + nomDe (sortie) +
                                   ": unsupported output format (use .wav, .aif, .aiff or .flac)");
    const int bits = static_cast<int> (source.bitsPerSample);
    const bool flottant = source.usesFloatingPointData;
    choix.bits = bitsEcrits (*choix.format, bits, flottant);
    // The depth alone is not enough: 32-bit integers sent to a WAV file stay at 32 bits but turn
    // into floats, and that deserves the note too.
    if (avis && (choix.bits != bits || flottantEcrit (*choix.format, choix.bits) != flottant))
        avis (noteProfondeur (*choix.format, bits, flottant, choix.bits, sortie));
    return juce::Result::ok();
}

juce::String texteSecondes (juce::int64 trames, double frequence)
{
    // Two decimals: 66150 frames at 44100 Hz read "1.50 s".
    return juce::String (static_cast<double> (trames) / frequence, 2) + " s";
}

// Opens the input, and warns when it holds less than its header promises.
juce::Result ouvrir (const juce::File& fichier, Entree& entree, const Avis& avis)
{
    if (const auto ouverte = ouvrirEntree (fichier, entree); ouverte.failed())
        return ouverte;
    const auto& lecteur = *entree.lecteur;
    // A short input is only a warning; the render goes on with the length the reader really found.
    if (avis && lecteur.lengthInSamples < entree.promises)
        avis ("warning: " + nomDe (fichier) + " is cut short: it holds " +
              texteSecondes (lecteur.lengthInSamples, lecteur.sampleRate) +
              " of audio where its header promises " + texteSecondes (entree.promises, lecteur.sampleRate) +
              "; rendering what it holds");
    return juce::Result::ok();
}

// Auto sets its values itself, as in the plug-in; the command's parameters come after them, so a key or
// scale given there rewrites the switches from Auto's key or scale, and explicit values win.
juce::Result ecouterAuto (corla::Processeur& processeur, juce::AudioFormatReader& source,
                          const Commande& commande, const Rapport& rapport)
{
    Analyse analyse;
    if (const auto ecoute =
            analyser (processeur, source, commande.tailleBloc, commande.toutLeFichier, analyse);
        ecoute.failed())
        return ecoute;
    // Reported before appliquerReglages runs, so a report that reads the parameters shows Auto's
    // values, not the command's.
    if (rapport)
        rapport (analyse);
    return juce::Result::ok();
}

juce::Result ecrireAudio (Ecritures& ecritures, corla::Processeur& processeur, const Commande& commande,
                          juce::AudioFormatReader& source, const FormatSortie& choix, Releve& releve,
                          const Progression& progression)
{
    juce::Result ouvert = juce::Result::ok();
    auto flux = ecritures.ouvrir (commande.sortie, ouvert);
    if (flux == nullptr)
        return ouvert;
    // A null writer leaves the stream with `flux`, which closes it on the way out; that is why
    // ownership is released only after the test below.
    std::unique_ptr<juce::AudioFormatWriter> destination (choix.format->createWriterFor (
        flux.get(), source.sampleRate, source.numChannels, choix.bits, {}, qualiteFlac));
    if (destination == nullptr)
        return juce::Result::fail ("cannot write " + nomDe (commande.sortie) + " as " +
                                   choix.format->getFormatName());
    flux.release(); // now owned by the writer, which flushes and closes it when it goes
    // The writer goes when this returns, so the audio file is complete before ecrireSorties
    // renames anything.
    return traiter (processeur, source, *destination, commande, releve, progression);
}

juce::Result ecrireFichier (Ecritures& ecritures, const juce::File& cible,
                            const std::function<bool (juce::OutputStream&)>& ecrire)
{
    juce::Result ouvert = juce::Result::ok();
    auto fichier = ecritures.ouvrir (cible, ouvert);
    if (fichier == nullptr)
        return ouvert;
    const bool ecrit = ecrire (*fichier);
    // Buffered bytes may only fail to reach the disk here, so the status is read after the flush.
    fichier->flush();
    if (!ecrit || fichier->getStatus().failed())
        return juce::Result::fail ("cannot write " + nomDe (cible) + ": " +
                                   fichier->getStatus().getErrorMessage());
    return juce::Result::ok();
}

// The pitch-track and MIDI files, beside their targets under temporary names too.
juce::Result ecrireReleve (Ecritures& ecritures, const Commande& commande, const Releve& releve,
                           double dureeS)
{
    const auto& courbe = releve.courbe;
    // An empty juce::File means the option was not given, here and for the two files below.
    if (commande.notesMidi != juce::File())
        if (const auto ecrit =
                ecrireFichier (ecritures, commande.notesMidi,
                               [&] (juce::OutputStream& f) { return ecrireFichierMidi (releve.notes, f); });
            ecrit.failed())
            return ecrit;
    if (commande.courbeCsv != juce::File())
    {
        const auto ecrit = ecrireFichier (ecritures, commande.courbeCsv,
                                          [&] (juce::OutputStream& f)
                                          {
                                              // ecrireCsv's outcome is not looked at here; a
                                              // failed write shows in the stream's status, which
                                              // ecrireFichier checks.
                                              ecrireCsv (courbe, f);
                                              return true;
                                          });
        if (ecrit.failed())
            return ecrit;
    }
    if (commande.courbePng == juce::File())
        return juce::Result::ok();
    const auto image = dessinerCourbe (courbe, dureeS, commande.sortie.getFileName());
    return ecrireFichier (ecritures, commande.courbePng,
                          [&] (juce::OutputStream& f)
                          { return juce::PNGImageFormat().writeImageToStream (image, f); });
}

juce::Result ecrireSorties (corla::Processeur& processeur, const Commande& commande,
                            juce::AudioFormatReader& source, const FormatSortie& choix,
                            const Progression& progression)
{
    // Any early return below destroys this and its temporary files with it, leaving the targets as
    // they were.
    Ecritures ecritures;
    Releve releve;
    const auto rendu = ecrireAudio (ecritures, processeur, commande, source, choix, releve, progression);
    // Done before the result is looked at, so that a failed render releases the processor too.
    processeur.releaseResources();
    if (rendu.failed())
        return rendu;
    // The image spans the audio as written: 48000 samples at 48 kHz with a latency of 480 last
    // 1.01 s when the latency is kept, 1 s otherwise.
    const auto longueur =
        source.lengthInSamples + (commande.garderLatence ? processeur.getLatencySamples() : 0);
    if (const auto pistes =
            ecrireReleve (ecritures, commande, releve, static_cast<double> (longueur) / source.sampleRate);
        pistes.failed())
        return pistes;
    return ecritures.remplacer();
}

} // namespace

juce::Result preparer (corla::Processeur& processeur, int canaux, double frequence, int tailleBloc)
{
    // Any count other than one asks for stereo.
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (disposition);
    buses.outputBuses.add (disposition);
    if (!processeur.setBusesLayout (buses))
        return juce::Result::fail ("the processor refuses " + disposition.getDescription() + " audio");
    // The mode, rate and block size are set before prepareToPlay so that the processor can rely on
    // them there; prepareToPlay does not store the last two in the base class itself.
    processeur.setNonRealtime (true);
    processeur.setRateAndBufferSizeDetails (frequence, tailleBloc);
    processeur.prepareToPlay (frequence, tailleBloc);
    return juce::Result::ok();
}

void appliquerReglages (corla::Processeur& processeur, const std::vector<Reglage>& reglages)
{
    // Settings are applied in list order, so the last one wins when an id comes twice.
    for (const auto& r : reglages)
        regler (processeur, r);
    const bool gammeDonnee =
        std::any_of (reglages.begin(), reglages.end(),
                     [] (const Reglage& r) { return r.id == "tonique" || r.id == "gamme"; });
    // With neither key nor scale given, the switches already in place, Auto's for instance, must
    // not be recomputed.
    if (!gammeDonnee)
        return;
    // Rewrites the switches from the key and scale set by the first pass, including any the
    // command gave explicitly; the second pass puts those back.
    processeur.appliquerGamme();
    for (const auto& r : reglages)
        regler (processeur, r);
}

juce::Result traiter (corla::Processeur& processeur, juce::AudioFormatReader& source,
                      juce::AudioFormatWriter& destination, const Commande& commande, Releve& releve,
                      const Progression& progression)
{
    const int canaux = destination.getNumChannels();
    const double frequence = source.sampleRate;
    const juce::int64 longueur = source.lengthInSamples;
    const juce::int64 latence = processeur.getLatencySamples();
    // Samples dropped from the start of the output so that it lines up with the input.
    const juce::int64 aJeter = commande.garderLatence ? 0 : latence;
    // The processor runs `latence` samples past the input to push out its delayed end. With 48000
    // samples and a latency of 1000, 49000 are processed and 48000 written, or all 49000 when the
    // latency is kept.
    const juce::int64 total = longueur + latence;
    const juce::int64 pas = processeur.getPasHistorique();
    const auto& historique = processeur.getHistorique();
    // Starts at the present position, so history left from before this pass is not taken for its
    // own.
    int32_t lus = historique.position.load (std::memory_order_acquire);
    juce::int64 point = 0;

    // At absurdly low rates a block could outrun the 1024-point history ring before it is read back.
    const int tailleUtile =
        static_cast<int> (std::min<juce::int64> (commande.tailleBloc, Historique::taille * pas));
    juce::AudioBuffer<float> tampon (canaux, tailleUtile);
    std::vector<std::vector<int>> entiers (static_cast<size_t> (canaux),
                                           std::vector<int> (static_cast<size_t> (tailleUtile)));
    juce::MidiBuffer midi;
    JeuEnvoye envoye;
    size_t joues = 0;
    for (juce::int64 debut = 0; debut < total; debut += tailleUtile)
    {
        const int n = static_cast<int> (std::min<juce::int64> (tailleUtile, total - debut));
        // A view on the memory of `tampon`, cut to the last block's shorter length without
        // allocating.
        juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), canaux, n);
        // Whatever the read below does not fill must be silence, not the previous block's output.
        bloc.clear();
        // With 48000 samples in blocks of 512, the block at 47616 reads 384 and leaves 128 silent;
        // the next would give -128 and reads none.
        const auto aLire = static_cast<int> (std::clamp<juce::int64> (longueur - debut, 0, n));
        if (aLire > 0 && !source.read (&bloc, 0, aLire, debut, true, true))
            return juce::Result::fail ("cannot read the input at sample " + juce::String (debut));

        // The buffer still holds what the processor sent for the previous block, which must not be
        // fed back.
        midi.clear();
        // `joues` carries on from block to block, so the melody must be in time order: the first
        // message past this block stops the loop and waits for the next one.
        for (; joues < commande.melodie.size(); ++joues)
        {
            const auto& m = commande.melodie[joues];
            const auto echantillon = static_cast<juce::int64> (std::llround (m.secondes * frequence));
            if (echantillon >= debut + n)
                break;
            // Positions count from the block's start: at 48 kHz a message at 1 s is sample 48000,
            // so 384 in the block at 47616. The lower bound brings a negative time to the start.
            midi.addEvent (m.octets.data(), m.taille,
                           static_cast<int> (std::max<juce::int64> (0, echantillon - debut)));
        }
        // The melody goes in and the processor's own messages come out in the same buffer. The
        // latency is taken off their times, down to zero at the lowest, which places them on the
        // input's time line.
        processeur.processBlock (bloc, midi);
        for (const auto message : midi)
            envoye.noter (
                message,
                static_cast<double> (std::max<juce::int64> (0, debut + message.samplePosition - latence)) /
                    frequence,
                releve.notes);

        // With 1000 samples to drop and blocks of 512, the first block writes nothing and the
        // second skips 488 and writes its last 24.
        const auto premier = std::max (debut, aJeter);
        if (debut + n > premier && !ecrireBloc (destination, bloc, static_cast<int> (premier - debut),
                                                static_cast<int> (debut + n - premier), entiers))
            return juce::Result::fail ("cannot write the output (disk full?)");

        // The position is loaded with acquire before the relaxed reads, so points published by a
        // release store are seen whole. Reading after each block keeps the ring from overwriting
        // unread points.
        for (const auto position = historique.position.load (std::memory_order_acquire); lus < position;
             ++lus, ++point)
        {
            // The counter keeps growing and the mask wraps it, which needs a power of two: with
            // 1024 points, 1030 reads slot 6.
            const auto i = static_cast<size_t> (lus & (Historique::taille - 1));
            // Point k begins at k * pas in the processed stream. With a step of 256 and 1000
            // samples dropped, points 0 to 3 fall before the output and are skipped, and point 4
            // lands on sample 24.
            const juce::int64 debutPoint = point * pas - aJeter;
            if (debutPoint >= 0)
                releve.courbe.push_back ({static_cast<double> (debutPoint) / frequence,
                                          historique.hauteurEntree[i].load (std::memory_order_relaxed),
                                          historique.hauteurSortie[i].load (std::memory_order_relaxed),
                                          historique.noteCible[i].load (std::memory_order_relaxed)});
        }

        // Progress is held at the input's length, so the latency tail does not take it past 100 %.
        // A false return ends the render as a failure, and the targets are left untouched.
        if (progression && !progression (static_cast<double> (std::min (debut + n, longueur)) / frequence,
                                         static_cast<double> (longueur) / frequence))
            return juce::Result::fail ("interrupted");
    }
    // The input's end, not the processed total: the times noted above have the latency taken off
    // as well.
    envoye.terminer (static_cast<double> (longueur) / frequence, releve.notes);
    return juce::Result::ok();
}

juce::Result rendre (corla::Processeur& processeur, const Commande& commande, const Progression& progression,
                     const Rapport& rapport, const Avis& avis)
{
    // Comes first, so that an output that cannot be created is refused before the input is read or
    // Auto listens.
    if (const auto ecrivables = verifierEcrivables (sortiesDe (commande)); ecrivables.failed())
        return ecrivables;
    Entree entree;
    if (const auto ouverte = ouvrir (commande.entree, entree, avis); ouverte.failed())
        return ouverte;
    auto& source = *entree.lecteur;

    const bool analyseSeule = commande.sortie == juce::File();
    // Must live to the end of the function, because `choix` points to one of its formats.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    FormatSortie choix;
    if (!analyseSeule)
        if (const auto choisi = choisirFormat (formats, commande.sortie, source, choix, avis);
            choisi.failed())
            return choisi;

    const int canaux = static_cast<int> (source.numChannels);
    // Has to precede both the listening and the render, which run on the prepared processor;
    // traiter also reads its latency.
    if (const auto prepare = preparer (processeur, canaux, source.sampleRate, commande.tailleBloc);
        prepare.failed())
        return prepare;
    if (commande.autoReglage)
        if (const auto ecoute = ecouterAuto (processeur, source, commande, rapport); ecoute.failed())
            return ecoute;
    if (analyseSeule)
    {
        // ecrireSorties, which otherwise releases the processor, is not reached on this path. The
        // command's settings are not applied either.
        processeur.releaseResources();
        return juce::Result::ok();
    }
    appliquerReglages (processeur, commande.reglages);
    return ecrireSorties (processeur, commande, source, choix, progression);
}

} // namespace corla::rendu

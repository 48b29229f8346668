/*
 * Renders an audio file through the processor, from opening the input to renaming the finished
 * outputs. The entry function checks the input and output formats, prepares the processor,
 * optionally runs the automatic analysis, applies the command's parameters and then streams the
 * audio block by block while collecting the pitch track. Outputs go to temporary files held in one
 * list, and the renames come last, after every write has succeeded. The processor must be prepared
 * before audio is fed to it, and its latency decides how many output samples are dropped and how
 * far the pitch track is shifted.
 */
#include "Rendu.h"

#include <algorithm>
#include <cmath>

namespace corla::rendu
{

namespace
{

// As the user most likely typed it.
juce::String nomDe (const juce::File& fichier)
{
    // Files under the working directory are shown by relative path, the others by full path.
    const auto ici = juce::File::getCurrentWorkingDirectory();
    return fichier.isAChildOf (ici) ? fichier.getRelativePathFrom (ici) : fichier.getFullPathName();
}

// Values arrive in the parameter's own units and are converted to the 0 to 1 range that the host
// interface expects. An id the processor does not know is passed over silently.
void regler (DevodozoDezorazad& processeur, const Reglage& reglage)
{
    if (auto* parametre = processeur.getParametres().getParameter (reglage.id))
        parametre->setValueNotifyingHost (parametre->convertTo0to1 (reglage.valeur));
}

// A new temporary file beside `cible`, to be renamed over it once every output is complete. The owner's
// destructor removes it otherwise.
std::unique_ptr<juce::FileOutputStream> ouvrir (juce::OwnedArray<juce::TemporaryFile>& temporaires,
                                                const juce::File& cible, juce::Result& resultat)
{
    // The array owns the temporary file, so it outlives the stream returned here and stays
    // available for the final rename.
    auto* temporaire = temporaires.add (new juce::TemporaryFile (cible));
    auto flux = std::make_unique<juce::FileOutputStream> (temporaire->getFile());
    if (flux->failedToOpen())
    {
        // The message names the requested target rather than the temporary name, which the user
        // has never seen.
        resultat = juce::Result::fail ("cannot create " + nomDe (cible) + ": " +
                                       flux->getStatus().getErrorMessage());
        return nullptr;
    }
    return flux;
}

// Writes samples [debut, debut + n) of `bloc`. JUCE's own float-to-integer path truncates, so a sample
// that comes back from the processor a hair below its input would lose a step; rounding to the file's
// resolution here keeps every unchanged sample exact. `entiers` is scratch space, one vector per channel.
bool ecrireBloc (juce::AudioFormatWriter& destination, const juce::AudioBuffer<float>& bloc, int debut, int n,
                 std::vector<std::vector<int>>& entiers)
{
    // Floating-point files need no rounding, so the samples go out as they are.
    if (destination.isFloatingPoint())
        return destination.writeFromAudioSampleBuffer (bloc, debut, n);
    const int bits = destination.getBitsPerSample();
    // For 16 bits the scale is 32768 and the alignment 65536: a sample of 0.5 becomes step 16384,
    // then 1073741824 in the left-justified integer.
    const double echelle = std::ldexp (1.0, bits - 1);
    const auto alignement = static_cast<juce::int64> (1) << (32 - bits); // writers take left-justified ints
    // The writer expects a null-terminated list of channels, hence three entries for at most two
    // channels.
    const int* canaux[3] = {};
    for (int c = 0; c < bloc.getNumChannels(); ++c)
    {
        auto& sortie = entiers[static_cast<size_t> (c)];
        const float* entree = bloc.getReadPointer (c, debut);
        for (int i = 0; i < n; ++i)
        {
            // Full scale is asymmetric in two's complement: at 16 bits -1.0 maps to -32768, but
            // +1.0 is held at 32767 because 32768 would overflow the shifted integer.
            const double pas = std::clamp (std::round (entree[i] * echelle), -echelle, echelle - 1.0);
            sortie[static_cast<size_t> (i)] = static_cast<int> (static_cast<juce::int64> (pas) * alignement);
        }
        canaux[c] = sortie.data();
    }
    return destination.write (canaux, n);
}

// FLAC's usual compression level; the PCM formats ignore it.
constexpr int qualiteFlac = 5;

} // namespace

// The layout is agreed first, since preparation depends on the channel count, and the non-realtime
// flag is set before `prepareToPlay` so that the processor can take it into account there. A
// refused layout returns before any of that is touched.
juce::Result preparer (DevodozoDezorazad& processeur, int canaux, double frequence, int tailleBloc)
{
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (disposition);
    buses.outputBuses.add (disposition);
    if (!processeur.setBusesLayout (buses))
        return juce::Result::fail ("the processor refuses " + disposition.getDescription() + " audio");
    processeur.setNonRealtime (true);
    processeur.setRateAndBufferSizeDetails (frequence, tailleBloc);
    processeur.prepareToPlay (frequence, tailleBloc);
    return juce::Result::ok();
}

// Works in two passes when a key or scale is given. The first sets them so that `appliquerGamme`
// can derive the note switches; that call also overwrites any switch set explicitly, so the second
// pass puts the explicit values back.
void appliquerReglages (DevodozoDezorazad& processeur, const std::vector<Reglage>& reglages)
{
    for (const auto& r : reglages)
        regler (processeur, r);
    const bool gammeDonnee =
        std::any_of (reglages.begin(), reglages.end(),
                     [] (const Reglage& r) { return r.id == "tonique" || r.id == "gamme"; });
    // Without a key or scale in the list, the note switches must keep what they already hold,
    // possibly Auto's choice.
    if (!gammeDonnee)
        return;
    processeur.appliquerGamme();
    for (const auto& r : reglages)
        regler (processeur, r);
}

// Runs on past the end of the input by the processor's latency, so that the delayed tail comes
// out. With 48000 input samples and a latency of 1000, 49000 are processed; dropping the first
// 1000 leaves 48000 written.
juce::Result traiter (DevodozoDezorazad& processeur, juce::AudioFormatReader& source,
                      juce::AudioFormatWriter& destination, int tailleBloc, bool garderLatence,
                      std::vector<PointCourbe>& courbe, const Progression& progression)
{
    const int canaux = destination.getNumChannels();
    const double frequence = source.sampleRate;
    const juce::int64 longueur = source.lengthInSamples;
    const juce::int64 latence = processeur.getLatencySamples();
    const juce::int64 aJeter = garderLatence ? 0 : latence;
    const juce::int64 total = longueur + latence;
    const juce::int64 pas = processeur.getPasHistorique();
    const auto& historique = processeur.getHistorique();
    // Reading starts at the current position, so history points recorded before this call are not
    // mistaken for points of this render.
    int32_t lus = historique.position.load (std::memory_order_acquire);
    juce::int64 point = 0;

    // At absurdly low rates a block could outrun the 1024-point history ring before it is read back.
    const int tailleUtile = static_cast<int> (std::min<juce::int64> (tailleBloc, Historique::taille * pas));
    // Both buffers are sized for the largest block and reused, so the loop allocates no audio
    // memory.
    juce::AudioBuffer<float> tampon (canaux, tailleUtile);
    std::vector<std::vector<int>> entiers (static_cast<size_t> (canaux),
                                           std::vector<int> (static_cast<size_t> (tailleUtile)));
    juce::MidiBuffer midi;
    for (juce::int64 debut = 0; debut < total; debut += tailleUtile)
    {
        const int n = static_cast<int> (std::min<juce::int64> (tailleUtile, total - debut));
        // This buffer only refers to the memory of `tampon`, with the length cut to `n` for a
        // short last block.
        juce::AudioBuffer<float> bloc (tampon.getArrayOfWritePointers(), canaux, n);
        // Whatever the read does not fill must be silence, both in the block where the input ends
        // and in those after it.
        bloc.clear();
        // With 48000 input samples and blocks of 512, the block at 47616 reads 384 samples and
        // leaves 128 zeros. Beyond the input the difference is negative and clamps to 0, so
        // nothing is read.
        const auto aLire = static_cast<int> (std::clamp<juce::int64> (longueur - debut, 0, n));
        if (aLire > 0 && !source.read (&bloc, 0, aLire, debut, true, true))
            return juce::Result::fail ("cannot read the input at sample " + juce::String (debut));

        processeur.processBlock (bloc, midi);

        // Only the part of the block past the dropped latency is written. With 1000 to drop and
        // blocks of 512, the first block writes nothing and the second starts at offset 488 and
        // writes 24 samples.
        const auto premier = std::max (debut, aJeter);
        if (debut + n > premier && !ecrireBloc (destination, bloc, static_cast<int> (premier - debut),
                                                static_cast<int> (debut + n - premier), entiers))
            return juce::Result::fail ("cannot write the output (disk full?)");

        // The ring is emptied after each block, before newer points can overwrite those not yet
        // read. The acquire load makes the entries published before that position visible to the
        // relaxed reads below.
        for (const auto position = historique.position.load (std::memory_order_acquire); lus < position;
             ++lus, ++point)
        {
            // `lus` is a running count; the mask wraps it into the ring, which works only because
            // the ring size is a power of two.
            const auto i = static_cast<size_t> (lus & (Historique::taille - 1));
            // Points move back by the dropped latency, like the audio. With a step of 480 and 1000
            // dropped, points 0 to 2 start before the output and are left out; point 3 starts at
            // sample 440.
            const juce::int64 debutPoint = point * pas - aJeter;
            if (debutPoint >= 0)
                courbe.push_back ({static_cast<double> (debutPoint) / frequence,
                                   historique.hauteurEntree[i].load (std::memory_order_relaxed),
                                   historique.hauteurSortie[i].load (std::memory_order_relaxed),
                                   historique.noteCible[i].load (std::memory_order_relaxed)});
        }

        // The count is capped at the input length, so the latency tail does not report more than
        // the total.
        if (progression && !progression (static_cast<double> (std::min (debut + n, longueur)) / frequence,
                                         static_cast<double> (longueur) / frequence))
            return juce::Result::fail ("interrupted");
    }
    return juce::Result::ok();
}

// The checks on the input and the audio output run before the processor is prepared and before any
// file is created, so a bad request ends early with nothing to undo.
juce::Result rendre (DevodozoDezorazad& processeur, const Commande& commande, const Progression& progression,
                     const Rapport& rapport)
{
    const auto& entree = commande.entree;
    if (!entree.existsAsFile())
        return juce::Result::fail ("cannot find " + nomDe (entree));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> source (formats.createReaderFor (entree));
    if (source == nullptr)
        return juce::Result::fail ("cannot read " + nomDe (entree) +
                                   ": not a readable WAV, AIFF or FLAC file");
    const int canaux = static_cast<int> (source->numChannels);
    if (canaux < 1 || canaux > 2)
        return juce::Result::fail (nomDe (entree) + " has " + juce::String (canaux) +
                                   " channels: only mono and stereo files can be corrected");
    // Written as a negation so that a NaN rate is refused as well as zero and negative ones.
    if (!(source->sampleRate > 0.0))
        return juce::Result::fail (nomDe (entree) + " has no valid sample rate");

    const auto& sortie = commande.sortie;
    // An empty output path asks for the analysis alone. `format` may then be null, which is
    // harmless because it is used only when there is an output.
    const bool analyseSeule = sortie == juce::File();
    auto* format = formats.findFormatForFileExtension (sortie.getFileExtension());
    const int bits = static_cast<int> (source->bitsPerSample);
    if (!analyseSeule)
    {
        if (sortie.isDirectory())
            return juce::Result::fail (nomDe (sortie) + " is a folder");
        if (format == nullptr)
            return juce::Result::fail ("cannot write " + nomDe (sortie) +
                                       ": unsupported output format (use .wav, .aif, .aiff or .flac)");
        // The output keeps the bit depth of the input, so a format that lacks that depth is
        // refused instead of converting.
        if (!format->getPossibleBitDepths().contains (bits))
            return juce::Result::fail ("cannot write " + nomDe (sortie) + ": " + format->getFormatName() +
                                       " cannot hold " + juce::String (bits) + "-bit audio like " +
                                       nomDe (entree));
    }

    if (const auto prepare = preparer (processeur, canaux, source->sampleRate, commande.tailleBloc);
        prepare.failed())
        return prepare;
    if (commande.autoReglage)
    {
        // Auto sets its values itself, as in the plug-in; the command's parameters come after them, so a
        // key or scale given here rewrites the switches from Auto's key or scale, and explicit values win.
        Analyse analyse;
        if (const auto ecoute =
                analyser (processeur, *source, commande.tailleBloc, commande.toutLeFichier, analyse);
            ecoute.failed())
            return ecoute;
        if (rapport)
            rapport (analyse);
    }
    if (analyseSeule)
    {
        processeur.releaseResources();
        return juce::Result::ok();
    }
    appliquerReglages (processeur, commande.reglages);

    // Declared before the streams and the writer, hence destroyed after them: on an early return
    // the files are closed by the time their temporaries are deleted.
    juce::OwnedArray<juce::TemporaryFile> temporaires;
    juce::Result ouvert = juce::Result::ok();
    auto flux = ouvrir (temporaires, sortie, ouvert);
    if (flux == nullptr)
        return ouvert;
    std::unique_ptr<juce::AudioFormatWriter> destination (format->createWriterFor (
        flux.get(), source->sampleRate, static_cast<unsigned int> (canaux), bits, {}, qualiteFlac));
    // If no writer was created, `flux` still owns the stream and closes it on return. Ownership is
    // released only after this test; doing it earlier would leak the stream, and not doing it at
    // all would delete it twice.
    if (destination == nullptr)
        return juce::Result::fail ("cannot write " + nomDe (sortie) + " as " + format->getFormatName());
    flux.release(); // now owned by the writer

    std::vector<PointCourbe> courbe;
    const auto traite = traiter (processeur, *source, *destination, commande.tailleBloc,
                                 commande.garderLatence, courbe, progression);
    // Called before the result is examined, so a failed or interrupted render releases the
    // processor too.
    processeur.releaseResources();
    if (traite.failed())
        return traite;
    // The time axis follows what was written: 48000 samples with a kept latency of 1000 give
    // 49000, or about 1.02 s at 48 kHz.
    const auto longueurSortie =
        source->lengthInSamples + (commande.garderLatence ? processeur.getLatencySamples() : 0);
    const double dureeS = static_cast<double> (longueurSortie) / source->sampleRate;
    destination.reset(); // flushes and closes the file
    source.reset();

    // The pitch-track files go beside their targets under temporary names too.
    const auto ecrireFichier = [&] (const juce::File& cible,
                                    const std::function<bool (juce::OutputStream&)>& ecrire) -> juce::Result
    {
        // The stream belongs to this call and closes when it returns, so it is no longer open when
        // the renames start.
        auto fichier = ouvrir (temporaires, cible, ouvert);
        if (fichier == nullptr)
            return ouvert;
        const bool ecrit = ecrire (*fichier);
        // Flushing forces buffered data out, so that a full disk shows up in the status tested
        // next rather than after the rename.
        fichier->flush();
        if (!ecrit || fichier->getStatus().failed())
            return juce::Result::fail ("cannot write " + nomDe (cible) + ": " +
                                       fichier->getStatus().getErrorMessage());
        return juce::Result::ok();
    };
    if (commande.courbeCsv != juce::File())
    {
        const auto ecrit = ecrireFichier (commande.courbeCsv,
                                          [&] (juce::OutputStream& f)
                                          {
                                              // The CSV writer returns nothing, so its errors are
                                              // caught only through the stream's status.
                                              ecrireCsv (courbe, f);
                                              return true;
                                          });
        if (ecrit.failed())
            return ecrit;
    }
    if (commande.courbePng != juce::File())
    {
        const auto image = dessinerCourbe (courbe, dureeS, sortie.getFileName());
        const auto ecrit = ecrireFichier (commande.courbePng, [&] (juce::OutputStream& f)
                                          { return juce::PNGImageFormat().writeImageToStream (image, f); });
        if (ecrit.failed())
            return ecrit;
    }

    // Reached only when the audio and the requested pitch-track files are complete and closed.
    for (auto* temporaire : temporaires)
        if (!temporaire->overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot replace " + nomDe (temporaire->getTargetFile()));
    return juce::Result::ok();
}

} // namespace corla::rendu

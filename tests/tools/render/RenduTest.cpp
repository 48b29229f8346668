/*
 * Tests the command-line renderer from its arguments to the files it leaves. analyserArguments
 * fills a Commande, appliquerReglages puts parameter values into the processor, and rendre reads
 * the input, processes it in blocks and writes the outputs. The Rendu fixture chains parsing and
 * rendering in a scratch folder and records the warnings and the blocks rendered; RenduAuto adds
 * synthetic singing and collects the reports of --auto. The processor belongs to the test, not to
 * a run, so settings carry over from one run to the next within a test.
 */
#include "Rendu.h"
#include "Gammes.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace corla::rendu;

// Each option is written in one of the accepted spellings: the parameter's id or its host name, in
// either case, with spaces, hyphens or underscores between words, and the value after a space or
// an equals sign.
TEST (RenduArguments, ParametersByIdHostNameChoiceNameOrNumber)
{
    corla::Processeur processeur;
    struct Cas
    {
        juce::StringArray options;
        const char* id;
        float valeur;
    };
    // Keys count semitones from C, so A is 9 and Bb is 10, and scales count from Chromatic at 0.
    // "-12" after --transpose must be taken as its value although it starts with a dash. "--Retune
    // Speed" is a single argument with a space in it.
    const Cas cas[] = {
        {{"--tonique", "A"}, "tonique", 9.0f},
        {{"--Key", "bb"}, "tonique", 10.0f},
        {{"--key=11"}, "tonique", 11.0f},
        {{"--gamme", "Minor"}, "gamme", 2.0f},
        {{"--scale", "harmonic-minor"}, "gamme", 3.0f},
        {{"--gamme", "0"}, "gamme", 0.0f},
        {{"--vitesse", "0"}, "vitesse", 0.0f},
        {{"--Retune Speed", "400"}, "vitesse", 400.0f},
        {{"--retune-speed", "35.5"}, "vitesse", 35.5f},
        {{"--transpose", "-12"}, "transpose", -12.0f},
        {{"--formant=-0.3"}, "formant", -0.3f},
        {{"--preserver", "off"}, "preserver", 0.0f},
        {{"--preserve_formants", "ON"}, "preserver", 1.0f},
        {{"--n1", "0"}, "n1", 0.0f},
        {{"--note-c#", "1"}, "n1", 1.0f},
        {{"--sortie", "-12"}, "sortie", -12.0f},
        {{"--note-source", "midi"}, "sourceNotes", 1.0f},
        {{"--canalMidi", "16"}, "canalMidi", 16.0f},
        {{"--bend-range", "12"}, "bend", 12.0f},
        {{"--reference", "432"}, "reference", 432.0f},
        {{"--reference-a=400.5"}, "reference", 400.5f},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        // Two file names come first because a command without --auto is refused unless it has
        // exactly an input and an output.
        juce::StringArray arguments{"entree.wav", "sortie.wav"};
        arguments.addArray (c.options);
        Commande commande;
        const auto resultat = analyserArguments (arguments, processeur, commande);
        ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
        // Parsing records only what was typed: a key or scale stays one setting here and is not
        // yet spread over the note switches.
        ASSERT_EQ (commande.reglages.size(), 1u);
        EXPECT_EQ (commande.reglages[0].id, c.id);
        EXPECT_FLOAT_EQ (commande.reglages[0].valeur, c.valeur);
    }
}

TEST (RenduArguments, BadCommandLinesSayWhatIsWrong)
{
    corla::Processeur processeur;
    struct Cas
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Each row has one mistake, and its message is a fragment long enough to tell the reason
    // apart. A negative number after --vitesse is read as a value and refused for its range, not
    // as an unknown option. The rows with --auto and no output file refuse every option that only
    // a render could use.
    const Cas cas[] = {
        {{"e.wav", "s.wav", "--vitesse", "401"},
         "Retune Speed (--vitesse): \"401\" is out of range (0 to 400 ms)"},
        {{"e.wav", "s.wav", "--vitesse", "-1"}, "is out of range"},
        {{"e.wav", "s.wav", "--transpose", "13"}, "is out of range (-12 to 12 st)"},
        {{"e.wav", "s.wav", "--gamme", "10"}, "is out of range"},
        {{"e.wav", "s.wav", "--gamme", "Lydian"}, "\"Lydian\" is not one of Chromatic, Major"},
        {{"e.wav", "s.wav", "--tonique", "H"}, "is not one of C, C#"},
        {{"e.wav", "s.wav", "--preserver", "yes"}, "is not on, off, 1 or 0"},
        {{"e.wav", "s.wav", "--vitesse", "fast"}, "is not a number"},
        {{"e.wav", "s.wav", "--vitesse", "20ms"}, "is not a number"},
        {{"e.wav", "s.wav", "--mix", "nan"}, "is not a number"},
        {{"e.wav", "s.wav", "--inconnu", "1"}, "unknown option or parameter --inconnu"},
        {{"e.wav", "s.wav", "-v"}, "unknown option -v"},
        {{"e.wav", "s.wav", "--vitesse"}, "missing value after --vitesse"},
        {{"e.wav", "s.wav", "--courbe-png"}, "missing value after --courbe-png"},
        {{"e.wav", "s.wav", "--garder-latence=1"}, "--garder-latence takes no value"},
        {{"e.wav", "s.wav", "--bloc", "0"}, "is not a block size from 1 to 8192"},
        {{"e.wav", "s.wav", "--bloc", "8193"}, "is not a block size"},
        {{"e.wav", "s.wav", "--bloc", "64k"}, "is not a block size"},
        {{"e.wav"}, "expected an input file and an output file, got 1"},
        {{"e.wav", "s.wav", "t.wav"}, "got 3"},
        {{"e.wav", "s.wav", "--all"}, "--all goes with --auto"},
        {{"--auto"}, "expected an input file and at most one output file, got 0"},
        {{"--auto", "e.wav", "s.wav", "t.wav"}, "got 3"},
        {{"--auto=1", "e.wav"}, "--auto takes no value"},
        {{"--auto", "e.wav", "--vitesse", "0"}, "--auto without an output file renders nothing"},
        {{"e.wav", "--auto", "--garder-latence"}, "renders nothing"},
        {{"e.wav", "--auto", "--courbe-csv", "c.csv"}, "renders nothing"},
        {{"e.wav", "--auto", "--midi-notes", "n.mid"}, "renders nothing"},
        {{"e.wav", "s.wav", "--reference", "480.1"},
         "Reference A (--reference): \"480.1\" is out of range (400 to 480 Hz)"},
        {{"e.wav", "s.wav", "--bend", "13"}, "is out of range (0 to 12"},
        {{"e.wav", "s.wav", "--midi-cible"}, "missing value after --midi-cible"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        Commande commande;
        const auto resultat = analyserArguments (c.arguments, processeur, commande);
        ASSERT_TRUE (resultat.failed());
        EXPECT_TRUE (resultat.getErrorMessage().contains (c.message)) << resultat.getErrorMessage();
        // The refusal has to stay on one line.
        EXPECT_FALSE (resultat.getErrorMessage().containsChar ('\n'));
    }
}

// One `commande` goes through all the calls here on purpose: each call must start from the
// defaults and keep nothing of the line before it.
TEST (RenduArguments, ToolOptionsFilesAndHelp)
{
    corla::Processeur processeur;
    Commande commande;
    // After "--" nothing is an option any more, which is how an output named "-b.aiff" can be
    // given. Relative names are resolved against the current directory.
    ASSERT_TRUE (analyserArguments ({"a.flac", "--bloc", "64", "--garder-latence", "--courbe-csv", "c.csv",
                                     "--courbe-png=p.png", "--", "-b.aiff"},
                                    processeur, commande)
                     .wasOk());
    const auto ici = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (commande.entree, ici.getChildFile ("a.flac"));
    EXPECT_EQ (commande.sortie, ici.getChildFile ("-b.aiff"));
    EXPECT_EQ (commande.tailleBloc, 64);
    EXPECT_TRUE (commande.garderLatence);
    EXPECT_EQ (commande.courbeCsv, ici.getChildFile ("c.csv"));
    EXPECT_EQ (commande.courbePng, ici.getChildFile ("p.png"));

    // The earlier line set 64, the kept latency and two track files; all of them must be back at
    // their defaults.
    ASSERT_TRUE (analyserArguments ({"e.wav", "s.wav"}, processeur, commande).wasOk());
    EXPECT_EQ (commande.tailleBloc, 512);
    EXPECT_FALSE (commande.garderLatence);
    EXPECT_EQ (commande.courbeCsv, juce::File());
    EXPECT_FALSE (commande.autoReglage);
    EXPECT_FALSE (commande.toutLeFichier);

    // Auto alone analyses; with an output it renders too.
    ASSERT_TRUE (analyserArguments ({"--auto", "e.wav", "--bloc", "64"}, processeur, commande).wasOk());
    EXPECT_TRUE (commande.autoReglage);
    EXPECT_FALSE (commande.toutLeFichier);
    EXPECT_EQ (commande.entree, ici.getChildFile ("e.wav"));
    // An empty File is how the command says that there is nothing to render.
    EXPECT_EQ (commande.sortie, juce::File());
    EXPECT_EQ (commande.tailleBloc, 64);
    // Options and file names may be mixed in any order: the first bare name is the input and the
    // second the output.
    ASSERT_TRUE (
        analyserArguments ({"e.wav", "--all", "s.wav", "--auto", "--vitesse", "0"}, processeur, commande)
            .wasOk());
    EXPECT_TRUE (commande.autoReglage);
    EXPECT_TRUE (commande.toutLeFichier);
    EXPECT_EQ (commande.sortie, ici.getChildFile ("s.wav"));
    // One setting, not more: the list is rebuilt at every call instead of growing.
    EXPECT_EQ (commande.reglages.size(), 1u);

    // Help wins over anything else on the line, even mistakes.
    ASSERT_TRUE (analyserArguments ({"--vitesse", "999", "--help"}, processeur, commande).wasOk());
    EXPECT_TRUE (commande.aide);
    // The text is built from the processor, so the parameters' options are looked for in it beside
    // the tool's own.
    const auto aide = texteAide (processeur);
    for (auto* id : {"--tonique", "--gamme", "--vitesse", "--n11", "--bloc", "--garder-latence",
                     "--courbe-csv", "--auto [--all] [--bloc N] INPUT [OUTPUT", "--all ",
                     "32-bit integer WAV is written as 32-bit float"})
        EXPECT_TRUE (aide.contains (id)) << id;
}

// A key or scale rewrites the note switches as the plug-in's timer would; switches named on the command
// line win over the scale.
TEST (RenduReglages, KeyAndScaleSetTheSwitchesAndExplicitSwitchesWin)
{
    corla::Processeur processeur;
    // n0 is given before the key and scale and must still win, so the order of the list does not
    // matter. D major has no C, hence the extra bit 1: bit i of the mask is the note i semitones
    // above C.
    appliquerReglages (processeur, {{"n0", 1.0f}, {"tonique", 2.0f}, {"gamme", 1.0f}, {"vitesse", 0.0f}});
    EXPECT_EQ (processeur.reglagesActuels().notes, corla::moteur::masqueGamme (2, 1) | 1);
    EXPECT_EQ (processeur.reglagesActuels().vitesseMs, 0.0f);

    appliquerReglages (processeur, {{"tonique", 9.0f}, {"gamme", 2.0f}});
    EXPECT_EQ (processeur.reglagesActuels().notes, corla::moteur::masqueGamme (9, 2));

    // Without a key or scale in the list, the switches already set are kept and only n1 changes. A
    // minor has no C#, whose bit is 2.
    appliquerReglages (processeur, {{"n1", 1.0f}, {"formant", -0.3f}});
    EXPECT_EQ (processeur.reglagesActuels().notes, corla::moteur::masqueGamme (9, 2) | 2);
    EXPECT_FLOAT_EQ (processeur.reglagesActuels().formantDemiTons, -0.3f);
}

// Files in a scratch folder, rendered with a fresh processor.
class Rendu : public testing::Test
{
protected:
    // The random identifier keeps test processes running at the same time out of each other's
    // folders.
    const juce::File dossier = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("corla-rendu-" + juce::Uuid().toString());
    // Built anew for each test, then shared by every run inside it: a test that needs known
    // settings must set them or rely on a run that does.
    corla::Processeur processeur;

    // A decoded file with the format its header declares, so that tests can compare the rate,
    // depth and sample type as well as the samples.
    struct Son
    {
        juce::AudioBuffer<float> audio;
        double frequence = 0.0;
        int bits = 0;
        bool flottant = false;
    };

    void SetUp() override { ASSERT_TRUE (dossier.createDirectory().wasOk()); }
    // Symbolic links in the folder are removed, not followed, since that is what deleteRecursively
    // does by default.
    void TearDown() override { dossier.deleteRecursively(); }

    // The extension chooses the format, and it must be one of JUCE's basic ones or `format` would
    // be null. The writer is destroyed on return, which completes the header, so the caller gets a
    // file that is ready to be read.
    juce::File ecrire (const juce::String& nom, const juce::AudioBuffer<float>& audio, double frequence,
                       int bits)
    {
        const auto fichier = dossier.getChildFile (nom);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (fichier.getFileExtension());
        fichier.deleteFile(); // an output stream would append to it
        auto flux = fichier.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> ecrivain (format->createWriterFor (
            flux.get(), frequence, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        if (ecrivain == nullptr)
        {
            ADD_FAILURE() << "cannot write " << nom;
            return fichier;
        }
        // From here the writer owns the stream. When no writer could be made, the pointer above
        // still owns it and deletes it.
        flux.release();
        ecrivain->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return fichier;
    }

    // Reports a failure and returns an empty Son when the file cannot be read, because ASSERT
    // macros do not compile in a function that returns a value. The caller goes on, so it has to
    // check the size before it reads samples.
    static Son lire (const juce::File& fichier)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
        Son son;
        if (lecteur == nullptr)
        {
            ADD_FAILURE() << "cannot read " << fichier.getFullPathName();
            return son;
        }
        son.frequence = lecteur->sampleRate;
        son.bits = static_cast<int> (lecteur->bitsPerSample);
        son.flottant = lecteur->usesFloatingPointData;
        son.audio.setSize (static_cast<int> (lecteur->numChannels),
                           static_cast<int> (lecteur->lengthInSamples));
        lecteur->read (&son.audio, 0, son.audio.getNumSamples(), 0, true, true);
        return son;
    }

    // The seed is fixed, so equal arguments give the same samples each time. They lie between
    // -0.25 and 0.25, far from clipping.
    static juce::AudioBuffer<float> bruit (int canaux, int n)
    {
        juce::Random aleas (77);
        juce::AudioBuffer<float> audio (canaux, n);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
                audio.setSample (c, i, 0.5f * aleas.nextFloat() - 0.25f);
        return audio;
    }

    // The warnings and notes of the last run, and the blocks it rendered.
    std::vector<juce::String> avis;
    int blocs = 0;

    // Parses and renders as the tool does, and returns whichever failure comes first. The progress
    // callback returns true, which means "go on", and counts its calls, so `blocs` stays 0 when a
    // run is refused before the render. The records of the previous run are cleared first.
    juce::Result lancer (juce::StringArray arguments, const Rapport& rapport = {})
    {
        avis.clear();
        blocs = 0;
        Commande commande;
        const auto lu = analyserArguments (arguments, processeur, commande);
        return lu.failed() ? lu
                           : rendre (
                                 processeur, commande,
                                 [this] (double, double)
                                 {
                                     ++blocs;
                                     return true;
                                 },
                                 rapport, [this] (const juce::String& ligne) { avis.push_back (ligne); });
    }

    juce::String chemin (const juce::String& nom) const
    {
        return dossier.getChildFile (nom).getFullPathName();
    }

    // Paths are relative to the scratch folder, include subfolders and are sorted, so two listings
    // can be compared directly to show that a run added or removed nothing.
    juce::StringArray fichiersPresents() const
    {
        juce::StringArray noms;
        for (const auto& f : dossier.findChildFiles (juce::File::findFilesAndDirectories, true))
            noms.add (f.getRelativePathFrom (dossier));
        noms.sort (false);
        return noms;
    }
};

// A header field for patching fixtures: `n` bytes of `valeur`, little-endian unless `grosBout`.
juce::MemoryBlock champ (juce::uint64 valeur, int n, bool grosBout = false)
{
    // champ (12, 2) gives 0C 00, and champ (192000, 4, true) gives 00 02 EE 00. Bytes of `valeur`
    // beyond `n` are dropped.
    juce::MemoryBlock octets (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        octets[static_cast<size_t> (grosBout ? n - 1 - i : i)] = static_cast<char> (valeur >> (8 * i));
    return octets;
}

// Where `balise` first appears in `fichier`, -1 when it does not.
juce::int64 positionDe (const juce::File& fichier, const char* balise)
{
    juce::MemoryBlock contenu;
    fichier.loadFileAsData (contenu);
    const auto debut = static_cast<const char*> (contenu.getData());
    const auto fin = debut + contenu.getSize();
    // The tag is searched as raw bytes without its terminating zero, and only the first match
    // counts; in these fixtures the headers searched stand before the audio.
    const auto trouve = std::search (debut, fin, balise, balise + std::strlen (balise));
    return trouve == fin ? -1 : trouve - debut;
}

// Overwrites the bytes `decalage` bytes after the first `balise` of `fichier`.
void patcher (const juce::File& fichier, const char* balise, int decalage, const juce::MemoryBlock& octets)
{
    // The assertion leaves this function only: the calling test goes on with the file unpatched,
    // and the failure is already recorded.
    const auto position = positionDe (fichier, balise);
    ASSERT_GE (position, 0) << balise;
    juce::MemoryBlock contenu;
    fichier.loadFileAsData (contenu);
    // Copies over existing bytes: the block keeps its size, so the file does too.
    contenu.copyFrom (octets.getData(), static_cast<int> (position + decalage), octets.getSize());
    ASSERT_TRUE (fichier.replaceWithData (contenu.getData(), contenu.getSize()));
}

// JUCE opens an existing file for output at its end, so the position is moved back before the rest
// is cut off.
void tronquer (const juce::File& fichier, juce::int64 taille)
{
    juce::FileOutputStream flux (fichier);
    ASSERT_TRUE (flux.setPosition (taille));
    ASSERT_TRUE (flux.truncate().wasOk());
}

// Noise never reads as voice, so with default settings the processor only delays it: once the delay is
// compensated the file comes back as it went in, whatever the format, rate, channels and block size.
TEST_F (Rendu, UnvoicedInputComesBackSampleAlignedOrDelayedOnRequest)
{
    struct Cas
    {
        const char* extension;
        int bits;
        int canaux;
        double frequence;
        int bloc;
    };
    // The rows vary format, depth, channels, rate and block size together. No block size here
    // divides its file's length, so the last block is always a partial one.
    const Cas cas[] = {
        {"wav", 16, 1, 48000.0, 512},
        {"aiff", 24, 2, 44100.0, 64},
        {"flac", 24, 1, 48000.0, 1000},
        {"wav", 32, 2, 96000.0, 2048},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.extension << " " << c.bits << " bits, " << c.canaux
                                         << " channels, " << c.frequence << " Hz, blocks of " << c.bloc);
        // At 48 kHz this is 19200 + 123 = 19323 frames, which blocks of 512 cover in 37 full
        // blocks and one of 379.
        const int n = static_cast<int> (0.4 * c.frequence) + 123;
        const auto entree =
            ecrire (juce::String ("bruit.") + c.extension, bruit (c.canaux, n), c.frequence, c.bits);
        // The reference is the input as read back from disk, not the noise in memory, so the
        // rounding of the first write to the file's depth does not count as a difference.
        const auto attendu = lire (entree);
        // Integer files come back bit for bit; float ones up to the rounding of the grain cross-fades.
        const float tolerance = c.bits == 32 ? 1e-6f : 0.0f;
        // The delay is 10 ms, rounded to a frame: 480 at 48 kHz, 441 at 44.1 kHz.
        const int latence = static_cast<int> (std::lround (0.01 * c.frequence));

        for (bool garder : {false, true})
        {
            SCOPED_TRACE (garder ? "latency kept" : "latency compensated");
            const auto nomSortie = juce::String ("sortie.") + c.extension;
            juce::StringArray arguments{entree.getFullPathName(), chemin (nomSortie), "--bloc",
                                        juce::String (c.bloc)};
            if (garder)
                arguments.add ("--garder-latence");
            const auto resultat = lancer (arguments);
            ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
            EXPECT_TRUE (avis.empty()) << avis[0];

            const auto sortie = lire (dossier.getChildFile (nomSortie));
            EXPECT_EQ (sortie.frequence, c.frequence);
            EXPECT_EQ (sortie.bits, c.bits);
            ASSERT_EQ (sortie.audio.getNumChannels(), c.canaux);
            // With the latency kept, the output starts with that many silent frames and is longer
            // by as many. Otherwise both files have the same length and line up from the first
            // frame.
            const int decalage = garder ? latence : 0;
            ASSERT_EQ (sortie.audio.getNumSamples(), n + decalage);
            for (int canal = 0; canal < c.canaux; ++canal)
            {
                EXPECT_LE (sortie.audio.getMagnitude (canal, 0, decalage), tolerance);
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR (sortie.audio.getSample (canal, i + decalage),
                                 attendu.audio.getSample (canal, i), tolerance)
                        << "channel " << canal << ", sample " << i;
            }
        }
    }
}

// Columns come back in the order of the header: 0 the time, 1 the input pitch, 2 the output pitch,
// 3 the target. The tests that use it take a value above 0 as a pitch and the rest as none.
std::vector<std::vector<double>> lireCsv (const juce::File& fichier)
{
    juce::StringArray lignes;
    fichier.readLines (lignes);
    lignes.removeEmptyStrings();
    EXPECT_EQ (lignes[0], "time_s,input_midi,output_midi,target_midi");
    std::vector<std::vector<double>> rangs;
    for (int i = 1; i < lignes.size(); ++i)
    {
        std::vector<double> rang;
        for (const auto& champ : juce::StringArray::fromTokens (lignes[i], ",", ""))
            rang.push_back (champ.getDoubleValue());
        EXPECT_EQ (rang.size(), 4u) << lignes[i];
        rangs.push_back (rang);
    }
    return rangs;
}

// A sung A3 a third of a semitone sharp, corrected to A minor at once. Rows describe the output file:
// one per 10 ms, the same points in both latency modes, one row later when the delay is kept.
TEST_F (Rendu, PitchTrackHasOneRowPer10msOfTheOutput)
{
    // At this rate 10 ms are exactly 441 frames, so one row of the track and the processor's delay
    // are the same length. That is why keeping the delay moves the track by one whole row.
    constexpr double frequence = 44100.0;
    const auto chant =
        corla::voix::chanter (corla::voix::Partition().silence (0.3).note (57.3, 0.8).silence (0.2),
                              corla::voix::Voix{}, frequence);
    const int n = static_cast<int> (chant.signal.size());
    juce::AudioBuffer<float> audio (1, n);
    for (int i = 0; i < n; ++i)
        audio.setSample (0, i, chant.signal[static_cast<size_t> (i)]);
    const auto entree = ecrire ("voix.wav", audio, frequence, 24);

    std::vector<std::vector<double>> courbes[2];
    for (bool garder : {false, true})
    {
        juce::StringArray arguments{entree.getFullPathName(),
                                    chemin ("sortie.wav"),
                                    "--tonique",
                                    "A",
                                    "--gamme",
                                    "Minor",
                                    "--vitesse",
                                    "0",
                                    "--courbe-csv",
                                    chemin ("courbe.csv"),
                                    "--courbe-png",
                                    chemin ("courbe.png")};
        if (garder)
            arguments.add ("--garder-latence");
        const auto resultat = lancer (arguments);
        ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
        // Both passes write the same files, so the track has to be read before the next pass
        // replaces it. The index is the latency mode: 0 compensated, 1 kept.
        courbes[garder] = lireCsv (dossier.getChildFile ("courbe.csv"));
    }

    const auto& compensee = courbes[0];
    const auto& gardee = courbes[1];
    // Integer division: only complete steps of 441 frames get a row, and the extra 441 frames of
    // the delayed file add one.
    ASSERT_EQ (compensee.size(), static_cast<size_t> (n / 441));
    ASSERT_EQ (gardee.size(), static_cast<size_t> ((n + 441) / 441));
    for (size_t k = 0; k < compensee.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (compensee[k][0], 0.01 * k, 1e-9);
        EXPECT_NEAR (gardee[k + 1][0], 0.01 * (k + 1), 1e-9);
        // Exact equality is meant: both modes must report the same points, not points measured
        // again on a shifted signal.
        for (int colonne = 1; colonne < 4; ++colonne)
            EXPECT_EQ (compensee[k][colonne], gardee[k + 1][colonne]);
    }

    // The note starts 0.3 s into the file and the track says so within a few points.
    int premier = -1;
    // The loop stops at the first row with an input pitch. Row 30 is 0.30 s, where the note
    // begins, and row 36 leaves the detector 60 ms to find it.
    for (size_t k = 0; k < compensee.size() && premier < 0; ++k)
        if (compensee[k][1] > 0.0)
            premier = static_cast<int> (k);
    EXPECT_GE (premier, 30);
    EXPECT_LE (premier, 36);
    // Rows 50 to 99 cover 0.50 to 0.99 s, well inside a note that runs from 0.3 to 1.1 s, so its
    // attack and its end cannot disturb the values. The input stays at 57.3, the output comes down
    // to 57 and the target is exactly 57.
    for (size_t k = 50; k < 100; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (compensee[k][1], 57.3, 0.1);
        EXPECT_NEAR (compensee[k][2], 57.0, 0.05);
        EXPECT_EQ (compensee[k][3], 57.0);
    }

    // The picture is checked only for being a readable image of the expected size.
    const auto image = juce::ImageFileFormat::loadFrom (dossier.getChildFile ("courbe.png"));
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 600);
}

// Every failure is one line, found before anything is rendered, and leaves the folder as it was: no
// output, no temporary file, and an existing output untouched.
TEST_F (Rendu, BadInputsFailBeforeTheRenderAndLeaveNothingBehind)
{
    // The fixtures share one folder and one table of cases below. bon.wav is the sound input, used
    // where the fault lies in the output or the options.
    ecrire ("bon.wav", bruit (1, 4800), 48000.0, 16);
    ecrire ("trois.wav", bruit (3, 4800), 48000.0, 16);
    dossier.getChildFile ("texte.wav").replaceWithText ("not audio");
    dossier.getChildFile ("ancien.wav").replaceWithText ("previous output");
    // Renaming a file over it would replace the pipe (or, for root, a device such as /dev/null).
    ASSERT_EQ (mkfifo (chemin ("tube.wav").toRawUTF8(), 0644), 0);
    // Cut short before their first frame: a header only, the start of a FLAC, less than a frame of AIFF.
    const auto entete = ecrire ("entete.wav", bruit (1, 48000), 48000.0, 16);
    // Eight bytes after the tag is the end of the data chunk's id and size. The size is left as it
    // was, so the header still announces 48000 frames, the 1.00 s quoted in the message.
    tronquer (entete, positionDe (entete, "data") + 8);
    tronquer (ecrire ("debut.flac", bruit (2, 48000), 48000.0, 24), 3000);
    const auto aiff = ecrire ("debut.aiff", bruit (2, 48000), 48000.0, 24);
    // An SSND chunk has 16 bytes before its audio: id, size, offset and block size. Five more
    // bytes fall one short of a 24-bit stereo frame, which takes six.
    tronquer (aiff, positionDe (aiff, "SSND") + 16 + 5);
    // Format chunks JUCE's reader takes at their word: samples it would leave undecoded, a rate that
    // would size the processor's buffers in gigabytes, 65535 channels.
    const struct
    {
        const char* nom;
        // An offset inside the body of the "fmt " chunk: 0 is the format tag (3 means float), 2
        // the channel count, 4 the sample rate and 14 the bits per sample.
        int champ;
        juce::MemoryBlock valeur;
    } formats[] = {
        {"flottant16.wav", 0, champ (3, 2)},
        {"douze.wav", 14, champ (12, 2)},
        {"rapide.wav", 4, champ (2000000000, 4)},
        {"canaux.wav", 2, champ (0xffff, 2)},
    };
    // The 8 skips the chunk's id and size. The files are valid 16-bit WAVs until this patch, so
    // the patched field is the only fault.
    for (const auto& f : formats)
        patcher (ecrire (f.nom, bruit (1, 4800), 48000.0, 16), "fmt ", 8 + f.champ, f.valeur);
    // Taken once all the fixtures exist, so the listing after each run must match it exactly.
    const auto avant = fichiersPresents();

    struct Cas
    {
        const char* entree;
        const char* sortie;
        juce::StringArray options;
        const char* message;
    };
    // Faults of the input come first, then those of the output, then those of the pitch-track
    // files and of an option. The last rows name an existing output that could be written, to show
    // that a fault elsewhere on the line still leaves it alone.
    const Cas cas[] = {
        {"absent.wav", "sortie.wav", {}, "cannot find "},
        {"texte.wav", "sortie.wav", {}, ": not a readable WAV, AIFF or FLAC file"},
        {"trois.wav",
         "sortie.wav",
         {},
         "trois.wav has 3 channels: only mono and stereo files can be corrected"},
        {"canaux.wav", "sortie.wav", {}, "canaux.wav has 65535 channels: only mono"},
        {"entete.wav", "sortie.wav", {}, "before its first sample, though its header promises 1.00 s"},
        {"debut.flac", "sortie.flac", {}, "debut.flac: the file is cut short before its first sample"},
        {"debut.aiff", "sortie.aiff", {}, "debut.aiff: the file is cut short before its first sample"},
        {"flottant16.wav", "sortie.wav", {}, "has 16-bit float samples, which corla-render cannot read"},
        {"douze.wav", "sortie.wav", {}, "douze.wav has 12-bit samples, which corla-render cannot read"},
        {"rapide.wav", "sortie.wav", {}, "at 2000000000 Hz: corla-render reads rates up to 768000 Hz"},
        {"bon.wav", "sortie.mp3", {}, ": unsupported output format (use .wav, .aif, .aiff or .flac)"},
        {"bon.wav", "absent/sortie.wav", {}, "cannot create "},
        {"bon.wav", "tube.wav", {}, "tube.wav: it is not a regular file"},
        {"bon.wav", "ancien.wav", {"--courbe-png", chemin ("absent/courbe.png")}, ": there is no folder "},
        {"bon.wav",
         "ancien.wav",
         {"--courbe-csv", chemin ("texte.wav/courbe.csv")},
         "texte.wav is not a folder"},
        {"bon.wav", "ancien.wav", {"--courbe-csv", dossier.getFullPathName()}, ": it is a folder"},
        {"bon.wav", "ancien.wav", {"--vitesse", "1000"}, "out of range"},
    };
    for (const auto& c : cas)
    {
        juce::StringArray arguments{chemin (c.entree), chemin (c.sortie)};
        arguments.addArray (c.options);
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto resultat = lancer (arguments);
        ASSERT_TRUE (resultat.failed());
        EXPECT_TRUE (resultat.getErrorMessage().contains (c.message)) << resultat.getErrorMessage();
        EXPECT_FALSE (resultat.getErrorMessage().containsChar ('\n'));
        // No block means that the refusal came before any processing. The listing then rules out a
        // stray temporary file, and the text a rewritten output.
        EXPECT_EQ (blocs, 0);
        EXPECT_EQ (fichiersPresents(), avant);
        EXPECT_EQ (dossier.getChildFile ("ancien.wav").loadFileAsString(), "previous output");
    }
}

// Makes a WAV written by JUCE an RF64 file whose data size is `annonce` bytes: JUCE's writer leaves a
// JUNK chunk where ds64 goes.
void enRf64 (const juce::File& fichier, juce::uint64 annonce)
{
    patcher (fichier, "RIFF", 0, juce::MemoryBlock ("RF64\xff\xff\xff\xff", 8));
    // The chunk has to be renamed first, because the next two patches look for the tag "ds64".
    patcher (fichier, "JUNK", 0, juce::MemoryBlock ("ds64", 4));
    // The body of ds64 starts with two 64-bit sizes: the RIFF size at offset 8 from the tag, then
    // the data size at 16.
    patcher (fichier, "ds64", 8, champ (static_cast<juce::uint64> (fichier.getSize()) - 8, 8));
    patcher (fichier, "ds64", 16, champ (annonce, 8));
    // All ones in the 32-bit field tells a reader to take the data size from ds64 instead.
    patcher (fichier, "data", 4, champ (0xffffffff, 4));
}

// A header that promises more than the file holds, or a chunk that runs past the end of the file after the
// audio: the audio really there is rendered, sample for sample and no longer, with a warning when the
// header promised more.
TEST_F (Rendu, InputIsRenderedForTheAudioItReallyHolds)
{
    // 0.2 s at 48 kHz. It is a constant because the lambdas in the table use it without capturing
    // it.
    constexpr int n = 9600;
    using Abimer = std::function<void (const juce::File&)>;
    // Cut `trames` frames and a byte into the audio that starts `entete` bytes after `balise`.
    const auto couper = [] (const char* balise, int entete, int octetsTrame, int trames) -> Abimer
    {
        // The extra byte leaves an incomplete frame at the end, which must be dropped. With
        // ("data", 8, 6, 3000) the file ends 8 + 18000 + 1 bytes after the tag, and exactly 3000
        // frames are expected.
        return [=] (const juce::File& f)
        { tronquer (f, positionDe (f, balise) + entete + octetsTrame * trames + 1); };
    };
    // A FLAC's length made 10 s longer; its top four bits share a byte with the bit depth.
    const Abimer allonger = [] (const juce::File& f)
    {
        // The marker takes 4 bytes and the block header 4, and the length field begins in byte 13
        // of the STREAMINFO that follows: 4 + 4 + 13 = 21. The five bytes from there are 4 bits of
        // depth and 36 bits of frame count.
        const auto position = positionDe (f, "fLaC") + 21;
        juce::MemoryBlock octets;
        f.loadFileAsData (octets);
        // Shifted by 32, the four depth bits land at the top of the 40-bit field and stay as they
        // were; the count below them becomes 9600 + 480000 = 489600.
        const auto profondeur = static_cast<juce::uint64> (octets[static_cast<size_t> (position)] & 0xf0)
                                << 32;
        patcher (f, "fLaC", 21, champ (profondeur | (n + 480000), 5, true));
    };
    struct Cas
    {
        const char* nom;
        const char* fichier;
        int canaux;
        int bits;
        Abimer abimer;
        int attendues; // frames rendered; 0: some, fewer than n, as many as the decoder finds
        // Whether the run must give the single "cut short" warning.
        bool coupe;
    };
    const Cas cas[] = {
        {"WAV data size 20 times too large", "a.wav", 1, 16,
         [] (const juce::File& f) { patcher (f, "data", 4, champ (20 * n * 2, 4)); }, n, true},
        {"WAV data size 0xFFFFFFFF", "b.wav", 1, 16,
         [] (const juce::File& f) { patcher (f, "data", 4, champ (0xffffffff, 4)); }, n, true},
        {"RF64 promising 2^40 frames", "c.wav", 1, 16,
         [] (const juce::File& f) { enRf64 (f, juce::uint64{2} << 40); }, n, true},
        {"WAV cut inside its audio", "d.wav", 2, 24, couper ("data", 8, 6, 3000), 3000, true},
        {"AIFF frame count and SSND size too large", "e.aiff", 1, 16,
         [] (const juce::File& f)
         {
             // In COMM the frame count follows the id, the size and a 16-bit channel count, hence
             // 10. AIFF fields are big-endian, hence the last argument.
             patcher (f, "COMM", 10, champ (20 * n, 4, true));
             patcher (f, "SSND", 4, champ (20 * n * 2, 4, true));
         },
         n, true},
        {"AIFF cut inside its audio", "f.aiff", 2, 24, couper ("SSND", 16, 6, 3000), 3000, true},
        {"FLAC length 10 s too long", "g.flac", 1, 24, allonger, n, true},
        {"the same behind an ID3v2 tag", "j.flac", 1, 24,
         [&] (const juce::File& f)
         {
             // A ten-byte ID3v2 header whose size field says 16, followed by 16 bytes of zeros.
             // The FLAC marker then starts at byte 26 instead of 0, so a reader that expects it at
             // the start of the file would miss the true structure.
             juce::MemoryBlock octets ("ID3\x04\0\0\0\0\0\x10", 10);
             octets.append (juce::MemoryBlock (16, true).getData(), 16);
             juce::MemoryBlock flac;
             f.loadFileAsData (flac);
             octets.append (flac.getData(), flac.getSize());
             ASSERT_TRUE (f.replaceWithData (octets.getData(), octets.getSize()));
             // Works unchanged behind the tag because it finds the marker by searching.
             allonger (f);
         },
         n, true},
        {"FLAC cut half-way", "h.flac", 2, 24, [] (const juce::File& f) { tronquer (f, f.getSize() / 2); }, 0,
         true},
        // JUCE's own reader loops forever on it.
        {"LIST chunk running past the end after the audio", "i.wav", 1, 16,
         [] (const juce::File& f)
         {
             // The chunk announces 0x3E8 = 1000 bytes, of which only the four of "adtl" are there.
             f.appendData ("LIST\xe8\x03\0\0adtl", 12);
             // The RIFF size is raised by 1000 as well, so that the outer size does not by itself
             // stop a reader before the bad chunk.
             patcher (f, "RIFF", 4, champ (static_cast<juce::uint64> (f.getSize()) - 8 + 1000, 4));
         },
         n, false},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto entree = ecrire (c.fichier, bruit (c.canaux, n), 48000.0, c.bits);
        // Read before the damage is done: afterwards JUCE's reader could not be relied on to give
        // a reference.
        const auto attendu = lire (entree);
        c.abimer (entree);
        const auto sortie = dossier.getChildFile ("sortie" + entree.getFileExtension());
        const auto resultat = lancer ({entree.getFullPathName(), sortie.getFullPathName()});
        ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();

        const auto rendu = lire (sortie);
        const int trames = rendu.audio.getNumSamples();
        if (c.attendues > 0)
        {
            EXPECT_EQ (trames, c.attendues);
        }
        // These two bounds matter for the FLAC cut half-way, whose number of surviving frames
        // depends on where its coded blocks fall: at least one frame, and fewer than the original.
        EXPECT_GT (trames, 0);
        EXPECT_LT (trames, c.attendues > 0 ? c.attendues + 1 : n);
        ASSERT_EQ (rendu.audio.getNumChannels(), c.canaux);
        for (int canal = 0; canal < c.canaux; ++canal)
            for (int i = 0; i < trames; ++i)
                ASSERT_EQ (rendu.audio.getSample (canal, i), attendu.audio.getSample (canal, i))
                    << "channel " << canal << ", sample " << i;
        // Exactly one notice for a header that promised too much, none for the surplus chunk,
        // whose audio is complete.
        ASSERT_EQ (avis.size(), c.coupe ? 1u : 0u);
        if (c.coupe)
        {
            EXPECT_TRUE (
                avis[0].startsWith ("warning: " + entree.getFullPathName() + " is cut short: it holds "))
                << avis[0];
        }
    }
}

// An output that is the input, or another output, whatever the path that leads to it, is refused before
// anything is read or written.
TEST_F (Rendu, OutputThatIsTheInputOrAnotherOutputIsRefused)
{
    // Builds several names for the same file: a symbolic link, a hard link and paths through a
    // linked folder. A hard link is a second name for the same inode, so comparing paths, even
    // resolved ones, cannot reveal it.
    const auto entree = ecrire ("voix.wav", bruit (1, 4800), 48000.0, 16);
    juce::MemoryBlock original;
    // Kept to prove, after every refusal, that the input's bytes have not changed.
    entree.loadFileAsData (original);
    ASSERT_TRUE (entree.createSymbolicLink (dossier.getChildFile ("lien.wav"), false));
    ASSERT_EQ (link (chemin ("voix.wav").toRawUTF8(), chemin ("dur.wav").toRawUTF8()), 0);
    ASSERT_TRUE (dossier.getChildFile ("sous").createDirectory().wasOk());
    ASSERT_TRUE (dossier.getChildFile ("sous").createSymbolicLink (dossier.getChildFile ("autre"), false));
    // A link to a file still to be created: writing it creates cible.csv.
    ASSERT_TRUE (
        dossier.getChildFile ("cible.csv").createSymbolicLink (dossier.getChildFile ("pendant.csv"), false));
    const auto avant = fichiersPresents();

    struct Cas
    {
        juce::StringArray arguments;
        juce::String message;
    };
    // The input is compared with each output, and the outputs with one another. The message names
    // the option at fault, and for two outputs both of them. In the last row neither file exists
    // yet: pendant.csv is a link whose target is still missing, so the clash shows only when the
    // link is resolved.
    const Cas cas[] = {
        {{"voix.wav", "voix.wav"},
         "the output " + chemin ("voix.wav") + " is the input file: refusing to write over it"},
        {{"voix.wav", "lien.wav"}, "lien.wav is the input file"},
        {{"voix.wav", "dur.wav"}, "dur.wav is the input file"},
        {{"lien.wav", "sous/../voix.wav"}, "voix.wav is the input file"},
        {{"--auto", "voix.wav", "autre/../dur.wav"}, "dur.wav is the input file"},
        {{"voix.wav", "sortie.wav", "--courbe-csv", "lien.wav"},
         "--courbe-csv " + chemin ("lien.wav") + " is the input file"},
        {{"voix.wav", "sortie.wav", "--courbe-png", "sortie.wav"},
         "--courbe-png " + chemin ("sortie.wav") + " is the same file as the output " +
             chemin ("sortie.wav") + ": each output needs a file of its own"},
        {{"voix.wav", "sortie.wav", "--courbe-csv", "autre/c.csv", "--courbe-png", "sous/c.csv"},
         "is the same file as --courbe-csv"},
        {{"voix.wav", "cible.csv", "--courbe-csv", "pendant.csv"}, "is the same file as the output"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        juce::StringArray arguments;
        // Only file names are turned into paths in the scratch folder; whatever starts with a dash
        // passes as it is.
        for (const auto& a : c.arguments)
            arguments.add (a.startsWith ("-") ? a : chemin (a));
        const auto resultat = lancer (arguments);
        ASSERT_TRUE (resultat.failed());
        EXPECT_TRUE (resultat.getErrorMessage().contains (c.message)) << resultat.getErrorMessage();
        EXPECT_FALSE (resultat.getErrorMessage().containsChar ('\n'));
        EXPECT_EQ (fichiersPresents(), avant);
        juce::MemoryBlock apres;
        entree.loadFileAsData (apres);
        EXPECT_EQ (apres, original);
    }
}

int modeDe (const juce::File& fichier)
{
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type
    // that st_mode also carries.
    struct stat etat = {};
    EXPECT_EQ (stat (fichier.getFullPathName().toRawUTF8(), &etat), 0) << fichier.getFullPathName();
    return static_cast<int> (etat.st_mode & 07777);
}

// Writing over an unrelated output is allowed: it keeps its permissions, and a link keeps pointing to the
// file, which receives the output.
TEST_F (Rendu, ExistingOutputKeepsItsPermissionsAndLinks)
{
    const auto entree = ecrire ("voix.wav", bruit (1, 4800), 48000.0, 16);
    const auto sortie = dossier.getChildFile ("sortie.wav");
    sortie.replaceWithText ("previous output");
    // 0640 here and 0600 below both differ from the 0644 that a new file gets under the usual
    // umask of 022, so an output created afresh without copying the old mode would be noticed.
    ASSERT_EQ (chmod (sortie.getFullPathName().toRawUTF8(), 0640), 0);
    const auto vraie = dossier.getChildFile ("sous/vraie.csv");
    ASSERT_TRUE (vraie.create().wasOk());
    ASSERT_EQ (chmod (vraie.getFullPathName().toRawUTF8(), 0600), 0);
    const auto lien = dossier.getChildFile ("lien.csv");
    ASSERT_TRUE (vraie.createSymbolicLink (lien, false));

    const auto resultat =
        lancer ({entree.getFullPathName(), sortie.getFullPathName(), "--courbe-csv", lien.getFullPathName()});
    ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
    EXPECT_EQ (lire (sortie).audio.getNumSamples(), 4800);
    EXPECT_EQ (modeDe (sortie), 0640);
    // Had the track been renamed into place over the link, the link would have become a regular
    // file and vraie.csv would have stayed empty.
    EXPECT_TRUE (lien.isSymbolicLink());
    EXPECT_EQ (lien.getLinkedTarget(), vraie);
    EXPECT_TRUE (vraie.loadFileAsString().startsWith ("time_s,input_midi")) << vraie.loadFileAsString();
    EXPECT_EQ (modeDe (vraie), 0600);
    // The listing covers subfolders too, so a temporary file left next to the link's target would
    // show as well.
    EXPECT_EQ (fichiersPresents(),
               juce::StringArray ({"lien.csv", "sortie.wav", "sous", "sous/vraie.csv", "voix.wav"}));
}

// Where the output's format cannot hold the input's samples, the nearest depth above, or else its largest,
// is written, and a note says which.
TEST_F (Rendu, DepthsTheOutputCannotHoldAreWrittenNearestWithANote)
{
    // JUCE writes 32-bit WAV as floats only: an integer one is a float one with its format tag changed.
    patcher (ecrire ("entier32.wav", bruit (1, 4800), 48000.0, 32), "fmt ", 8, champ (1, 2));
    ecrire ("flottant32.wav", bruit (1, 4800), 48000.0, 32);
    ecrire ("huit.wav", bruit (1, 4800), 48000.0, 8);
    ecrire ("vingt4.wav", bruit (1, 4800), 48000.0, 24);
    ecrire ("seize.aiff", bruit (1, 4800), 48000.0, 16);
    struct Cas
    {
        const char* entree;
        const char* sortie;
        int bits;
        bool flottant;
        // nullptr when the output can hold the input's depth; the run must then stay silent.
        const char* note;
    };
    // Going up is preferred: 8-bit samples become 16-bit in FLAC. When nothing above exists, the
    // largest depth is taken: 32-bit input becomes 24-bit in FLAC and AIFF. Integer 32-bit samples
    // going to WAV keep their width but turn into floats.
    const Cas cas[] = {
        {"entier32.wav", "sortie.wav", 32, true,
         "sortie.wav is written with 32-bit float samples: WAV files hold 8-bit, 16-bit, 24-bit or 32-bit "
         "float "
         "ones, not the input's 32-bit integer"},
        {"entier32.wav", "sortie.flac", 24, false,
         "sortie.flac is written with 24-bit samples: FLAC files hold 16-bit or 24-bit ones, not the input's "
         "32-bit integer"},
        {"flottant32.wav", "sortie.aiff", 24, false,
         "sortie.aiff is written with 24-bit samples: AIFF files hold 8-bit, 16-bit or 24-bit ones, not the "
         "input's 32-bit float"},
        {"huit.wav", "sortie.flac", 16, false, "sortie.flac is written with 16-bit samples"},
        {"vingt4.wav", "sortie.flac", 24, false, nullptr},
        {"seize.aiff", "sortie.wav", 16, false, nullptr},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.entree) + " to " + c.sortie);
        const auto resultat = lancer ({chemin (c.entree), chemin (c.sortie)});
        ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
        const auto entree = lire (dossier.getChildFile (c.entree));
        const auto sortie = lire (dossier.getChildFile (c.sortie));
        EXPECT_EQ (sortie.bits, c.bits);
        EXPECT_EQ (sortie.flottant, c.flottant);
        ASSERT_EQ (avis.size(), c.note != nullptr ? 1u : 0u);
        if (c.note != nullptr)
        {
            EXPECT_TRUE (avis[0].startsWith ("note: ") && avis[0].contains (c.note)) << avis[0];
        }
        // The samples come back as they went in, to the resolution of the coarser depth; into floats up
        // to the rounding of the grain cross-fades, as above.
        const float pas = c.flottant ? 1e-6f : std::ldexp (1.0f, 1 - std::min (c.bits, entree.bits));
        ASSERT_EQ (sortie.audio.getNumSamples(), 4800);
        for (int i = 0; i < 4800; ++i)
            ASSERT_NEAR (sortie.audio.getSample (0, i), entree.audio.getSample (0, i), pas) << "sample " << i;
    }
}

// Stopping half-way (Ctrl-C in the tool) is one more failure: nothing is left behind.
TEST_F (Rendu, StoppedRenderLeavesNothingBehind)
{
    const auto entree = ecrire ("bruit.wav", bruit (2, 48000), 48000.0, 24);
    const auto avant = fichiersPresents();
    Commande commande;
    // Parsed and rendered by hand, since the callback in `lancer` never asks to stop.
    ASSERT_TRUE (analyserArguments (
                     {entree.getFullPathName(), chemin ("sortie.wav"), "--courbe-csv", chemin ("c.csv")},
                     processeur, commande)
                     .wasOk());
    int blocs = 0;
    const auto resultat = rendre (processeur, commande,
                                  [&blocs] (double fait, double total)
                                  {
                                      EXPECT_LT (fait, total);
                                      // Returning false stops the render, here at the tenth call.
                                      // A second of audio in the default blocks of 512 needs 94 of
                                      // them, so the run is interrupted with most of the work
                                      // still to do.
                                      return ++blocs < 10;
                                  });
    ASSERT_TRUE (resultat.failed());
    EXPECT_EQ (resultat.getErrorMessage(), "interrupted");
    // The callback must not be called again once it has said stop.
    EXPECT_EQ (blocs, 10);
    EXPECT_EQ (fichiersPresents(), avant);
}

// Up and down the tonic triad, up the scale to the fifth and back down through the leading note: about
// seven seconds that state the key. `tonique` is a MIDI note.
void chanterDans (corla::voix::Partition& partition, double tonique, bool mineur, double decalageCents = 0.0)
{
    // The third and the sixth are the only degrees that change here between major and minor, in
    // semitones above the tonic.
    const double t3 = mineur ? 3 : 4, t6 = mineur ? 8 : 9;
    // Pairs of semitones above the tonic and seconds; the durations add up to 6.9 s. The -1 is the
    // leading note, a semitone below the tonic in minor too, so a minor tune holds one note from
    // outside the natural scale.
    const double pas[][2] = {{0, 0.5}, {t3, 0.4}, {7, 0.4},   {12, 0.6}, {7, 0.3},  {t3, 0.3},
                             {0, 0.5}, {2, 0.25}, {t3, 0.25}, {5, 0.25}, {7, 0.5},  {t6, 0.3},
                             {7, 0.3}, {5, 0.25}, {t3, 0.25}, {2, 0.25}, {-1, 0.3}, {0, 1.0}};
    std::vector<corla::voix::NoteMelodie> notes;
    for (const auto& p : pas)
        notes.push_back ({tonique + p[0], p[1]});
    // Appends to the partition it is given, so several keys can be sung one after the other in a
    // single file.
    partition.vibrato (5.5, 30.0).melodie (notes, decalageCents);
}

corla::voix::Partition melodie (double tonique, bool mineur, double decalageCents = 0.0)
{
    corla::voix::Partition partition;
    chanterDans (partition, tonique, mineur, decalageCents);
    return partition;
}

// Auto's failures in words for the command line.
const juce::String rienEntendu = "--auto heard nothing: no 20 ms span of the input peaks at -60 dBFS or more";
// The 1.5 s is the length of the sung note in the test that uses this text; the two have to change
// together.
const juce::String tropPeuEntendu =
    "--auto heard only 1.5 s of audio peaking at -60 dBFS or more: too little to find the key";
const juce::String pasAssezChante = "--auto found no key: the input holds too few sung, held notes";

// Scale 0 is Chromatic: all twelve switches are on whatever the tonic, hence 0xFFF without a call
// to masqueGamme.
int masqueAttendu (int tonique, int gamme)
{
    return gamme == 0 ? 0xFFF : corla::moteur::masqueGamme (tonique, gamme);
}

// corla-render --auto: files of synthetic singing and the reports Auto hands back.
class RenduAuto : public Rendu
{
protected:
    // Filled by the callback given to rendre, one entry per report, so a test can tell a missing
    // report from a repeated one.
    std::vector<Analyse> rapports;

    // In stereo, the second channel is the same voice at 0.3 of the level, so the channels agree
    // on pitch but not on loudness.
    juce::File ecrireVoix (const juce::String& nom, const corla::voix::Partition& partition, double frequence,
                           int canaux)
    {
        const auto chant = corla::voix::chanter (partition, corla::voix::Voix{}, frequence);
        const int n = static_cast<int> (chant.signal.size());
        juce::AudioBuffer<float> audio (canaux, n);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
                audio.setSample (c, i, (c == 0 ? 1.0f : 0.3f) * chant.signal[static_cast<size_t> (i)]);
        return ecrire (nom, audio, frequence, 24);
    }

    // Runs the command as `lancer` does and keeps every report. Earlier reports are dropped first,
    // so `rapports` only ever describes the last run.
    juce::Result ecouter (const juce::StringArray& arguments)
    {
        rapports.clear();
        return lancer (arguments, [this] (const Analyse& a) { rapports.push_back (a); });
    }

    // Needs exactly one report from the last run. Otherwise it records a failure and returns an
    // empty list, so callers that index it should check the size, or accept the empty string JUCE
    // gives for a missing line.
    juce::StringArray lignesRapport()
    {
        if (rapports.size() != 1)
        {
            ADD_FAILURE() << rapports.size() << " reports";
            return {};
        }
        juce::StringArray lignes;
        lignes.addLines (texteAnalyse (rapports[0], processeur.getParametres()));
        // A text that ends with a line break splits into a last empty entry, so this checks for
        // the final newline before the empty lines are dropped.
        EXPECT_EQ (lignes.strings.getLast(), "");
        lignes.removeEmptyStrings (false);
        return lignes;
    }
};

// The key's name comes first, then what Auto measured and the values it sets; an unsure result still
// names the key it found while proposing Chromatic. Nothing is written.
TEST_F (RenduAuto, PrintsTheKeyFirstThenWhatAutoSets)
{
    struct Cas
    {
        const char* nom;
        corla::voix::Partition partition;
        double frequence;
        int canaux;
        int bloc;
        const char* cle;
        int tonique;
        // 0 marks the unsure case, and the checks below branch on it.
        int gamme;
        double decalage; // cents
    };
    // The MIDI notes give the expected tonics modulo 12: 64 is E (4), 55 is G (7) and 62 is D (2).
    // A single held note names no scale, so the last row expects D Major to be mentioned while the
    // scale set is Chromatic.
    const Cas cas[] = {
        {"E major, mono", melodie (64, false), 48000.0, 1, 512, "E Major", 4, 1, 0.0},
        {"G minor 20 cents sharp, stereo, small blocks", melodie (55, true, 20.0), 44100.0, 2, 64, "G Minor",
         7, 2, 20.0},
        {"one long D: unsure", corla::voix::Partition().vibrato (5.5, 30.0).note (62, 4.0), 48000.0, 1, 512,
         "D Major", 2, 0, 0.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto entree = ecrireVoix ("voix.wav", c.partition, c.frequence, c.canaux);
        // Listed after the voice is written, to show that an analysis alone creates no file.
        const auto avant = fichiersPresents();
        const auto resultat = ecouter ({"--auto", entree.getFullPathName(), "--bloc", juce::String (c.bloc)});
        ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
        EXPECT_EQ (fichiersPresents(), avant);

        const auto lignes = lignesRapport();
        ASSERT_EQ (lignes.size(), 8) << lignes.joinIntoString ("\n");
        EXPECT_EQ (lignes[0], c.cle);
        ASSERT_TRUE (lignes[1].startsWith ("confiance ")) << lignes[1];
        // The two sides must agree: a confidence of 0.55 or more goes with a key that is set,
        // anything lower with the Chromatic proposal.
        EXPECT_EQ (lignes[1].fromFirstOccurrenceOf (" ", false, false).getDoubleValue() >= 0.55, c.gamme != 0)
            << lignes[1];
        ASSERT_TRUE (lignes[2].startsWith ("decalage ") && lignes[2].endsWith (" cents")) << lignes[2];
        EXPECT_NEAR (lignes[2].fromFirstOccurrenceOf (" ", false, false).getDoubleValue(), c.decalage, 6.0);
        EXPECT_EQ (lignes[3], juce::String ("tonique ") + corla::moteur::NOMS_NOTES[c.tonique]);
        EXPECT_EQ (lignes[4], juce::String ("gamme ") + corla::moteur::NOMS_GAMMES[c.gamme]);
        // Rebuilds the expected line from the mask, lowest bit first. For E major it reads n0=0
        // n1=1 n2=0 n3=1 n4=1, and so on up to n11=1.
        juce::String notes = "notes";
        for (int i = 0; i < 12; ++i)
            notes << " n" << i << "=" << ((masqueAttendu (c.tonique, c.gamme) >> i) & 1);
        EXPECT_EQ (lignes[5], notes);
        EXPECT_EQ (lignes[6], "vitesse 50");
        // Both sentences contain accented letters, so they are built from UTF-8 explicitly; a
        // plain char literal is not decoded as UTF-8 by juce::String.
        const auto debut = c.gamme != 0
                               ? juce::String::fromUTF8 ("Tonalité trouvée : ") + c.cle + " (confiance "
                               : juce::String::fromUTF8 ("Tonalité incertaine (confiance ");
        EXPECT_TRUE (lignes[7].startsWith (debut)) << lignes[7];
        if (c.gamme == 0)
        {
            EXPECT_TRUE (lignes[7].contains (juce::String::fromUTF8 ("peut-être ") + c.cle +
                                             ") : je propose Chromatic"))
                << lignes[7];
        }

        // As in the plug-in, Auto has set its values.
        const auto r = processeur.reglagesActuels();
        EXPECT_EQ (r.tonique, c.tonique);
        EXPECT_EQ (r.gamme, c.gamme);
        EXPECT_EQ (r.notes, masqueAttendu (c.tonique, c.gamme));
        EXPECT_EQ (r.vitesseMs, 50.0f);
    }
}

// Too little audible audio, or audio without sung notes: Auto's reason told to a command-line user, no
// report, no file, and the settings as they were.
TEST_F (RenduAuto, TooLittleSingingFailsWithAutosReasonAndWritesNothing)
{
    constexpr double frequence = 48000.0;
    // The file lasts 5.5 s but only 1.5 s of it can be heard, so the refusal has to come from the
    // audible time and not from the length of the file.
    const auto court = corla::voix::chanter (corla::voix::Partition().note (57, 1.5).silence (4.0),
                                             corla::voix::Voix{}, frequence);
    juce::AudioBuffer<float> chantCourt (1, static_cast<int> (court.signal.size()));
    for (int i = 0; i < chantCourt.getNumSamples(); ++i)
        chantCourt.setSample (0, i, court.signal[static_cast<size_t> (i)]);
    juce::AudioBuffer<float> silence (2, 8 * 48000);
    silence.clear();

    struct Cas
    {
        const char* nom;
        juce::AudioBuffer<float> audio;
        const juce::String& message;
    };
    // The cases are refused for different reasons: too little sound, no sound at all (silent or
    // empty), and enough sound but nothing sung in it.
    const Cas cas[] = {
        {"1.5 s of singing", chantCourt, tropPeuEntendu},
        {"digital silence", silence, rienEntendu},
        {"no samples", juce::AudioBuffer<float> (1, 0), rienEntendu},
        {"3 s of noise", bruit (1, 3 * 48000), pasAssezChante},
    };
    // Settings unlike those Auto sets (its speed is 50), so any value written by a failing run
    // would show.
    appliquerReglages (processeur, {{"tonique", 3.0f}, {"gamme", 4.0f}, {"vitesse", 7.0f}});
    const auto avant = processeur.reglagesActuels();
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto entree = ecrire ("entree.wav", c.audio, frequence, 16);
        const auto fichiers = fichiersPresents();
        // Runs each case without and with an output file. The speed option is added only in the
        // second run, since without an output it would be refused before Auto listened.
        for (const auto& sortie : {juce::String(), chemin ("sortie.wav")})
        {
            SCOPED_TRACE (sortie.isEmpty() ? "analysis only" : "with an output");
            juce::StringArray arguments{"--auto", entree.getFullPathName()};
            if (sortie.isNotEmpty())
                arguments.addArray ({sortie, "--vitesse", "0"});
            const auto resultat = ecouter (arguments);
            ASSERT_TRUE (resultat.failed());
            EXPECT_EQ (resultat.getErrorMessage(), c.message);
            EXPECT_TRUE (rapports.empty());
            EXPECT_EQ (fichiersPresents(), fichiers);
            const auto r = processeur.reglagesActuels();
            EXPECT_EQ (r.tonique, avant.tonique);
            EXPECT_EQ (r.gamme, avant.gamme);
            EXPECT_EQ (r.notes, avant.notes);
            // Still 7 even when the command line asks for 0: after a failed analysis the command's
            // own settings are not applied either.
            EXPECT_EQ (r.vitesseMs, avant.vitesseMs);
        }
    }
}

// With an output the file is corrected with Auto's key and scale: the pitch track's target notes all lie
// in them. A key or scale on the command line rewrites the switches from the other half of Auto's choice,
// and explicit values win.
TEST_F (RenduAuto, RendersWithAutosSettingsUnderTheCommandsOwn)
{
    const auto entree = ecrireVoix ("la-mineur.wav", melodie (57, true), 48000.0, 1);
    // The latency is compensated by default, so the output must have this same length.
    const int longueur = lire (entree).audio.getNumSamples();
    struct Cas
    {
        juce::StringArray options;
        int tonique;
        int gamme;
        int notes;
        float vitesse;
    };
    // With only the scale given, the tonic stays Auto's A; with only the key given, the scale
    // stays Auto's minor. In the last row n1 adds C#, bit 2, which C minor lacks.
    const Cas cas[] = {
        {{}, 9, 2, corla::moteur::masqueGamme (9, 2), 50.0f},
        {{"--vitesse", "0"}, 9, 2, corla::moteur::masqueGamme (9, 2), 0.0f},
        {{"--gamme", "Major"}, 9, 1, corla::moteur::masqueGamme (9, 1), 50.0f},
        {{"--tonique", "C", "--n1", "on"}, 0, 2, corla::moteur::masqueGamme (0, 2) | 2, 50.0f},
    };
    // The processor keeps the settings of the previous case, so the third row's 50 ms also shows
    // that Auto replaces the 0 left by the second.
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        juce::StringArray arguments{"--auto", entree.getFullPathName(), chemin ("sortie.wav"), "--courbe-csv",
                                    chemin ("courbe.csv")};
        arguments.addArray (c.options);
        const auto resultat = ecouter (arguments);
        ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
        // The report is Auto's proposal, whatever the command adds.
        EXPECT_EQ (lignesRapport()[0], "A Minor");

        const auto r = processeur.reglagesActuels();
        EXPECT_EQ (r.tonique, c.tonique);
        EXPECT_EQ (r.gamme, c.gamme);
        EXPECT_EQ (r.notes, c.notes);
        EXPECT_EQ (r.vitesseMs, c.vitesse);

        EXPECT_EQ (lire (dossier.getChildFile ("sortie.wav")).audio.getNumSamples(), longueur);
        int cibles = 0;
        for (const auto& rang : lireCsv (dossier.getChildFile ("courbe.csv")))
            if (rang[3] > 0.0)
            {
                ++cibles;
                // Rounds to the nearest note and reduces it to a pitch class, which is the bit
                // number in the mask: 57 gives 9, A.
                const int classe = static_cast<int> (std::lround (rang[3])) % 12;
                ASSERT_TRUE ((c.notes >> classe) & 1) << "target " << rang[3] << " at " << rang[0] << " s";
            }
        // At one row per 10 ms this asks for more than 3 s of targets, so the check in the loop
        // cannot pass merely because no row had one.
        EXPECT_GT (cibles, 300);
    }
}

// Six seconds of C major after a silence, then twice as long in F# major, the key farthest from it: Auto
// hears the first and --all hears the whole file.
TEST_F (RenduAuto, AllListensToTheWholeFile)
{
    // One pass of the tune lasts 6.9 s, so the file holds 6.9 s in C after the silence and 13.8 s
    // in F#. Over the whole file F# outweighs C two to one.
    corla::voix::Partition partition;
    partition.silence (1.5);
    chanterDans (partition, 60, false);
    chanterDans (partition, 66, false);
    chanterDans (partition, 66, false);
    const auto entree = ecrireVoix ("deux-tons.wav", partition, 44100.0, 2);

    struct Cas
    {
        juce::StringArray options;
        const char* cle;
        double minimumS; // seconds of voice the key rests on
        double maximumS;
    };
    // Without --all the key rests on at most 6 s of voice, less than the C major part holds. With
    // it the minimum of 15 s is more than the 13.8 s sung in F#, so the C major part must have
    // been counted as well.
    const Cas cas[] = {
        {{}, "C Major", 4.0, 6.0},
        {{"--all"}, "F# Major", 15.0, 21.0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        juce::StringArray arguments{"--auto", entree.getFullPathName()};
        arguments.addArray (c.options);
        const auto resultat = ecouter (arguments);
        ASSERT_TRUE (resultat.wasOk()) << resultat.getErrorMessage();
        EXPECT_EQ (lignesRapport()[0], c.cle);
        // The lower bound shows that enough of the voice was used and the upper one that no more
        // was, so the right key cannot come from listening to the wrong stretch.
        EXPECT_GE (rapports[0].tonalite.duree, c.minimumS);
        EXPECT_LE (rapports[0].tonalite.duree, c.maximumS);
    }
}

} // namespace

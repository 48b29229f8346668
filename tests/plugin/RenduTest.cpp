/*
 * Checks the command-line renderer from its arguments to the files it leaves on disk.
 * analyserArguments turns a list of strings into a Commande, with the processor at hand to resolve
 * parameters; appliquerReglages puts a list of settings into a processor; rendre turns the input
 * file into the output file and the optional pitch track. The Rendu fixture chains parsing and
 * rendering in lancer and gives each test a scratch folder and a processor of its own. Failure
 * tests list that folder before and after to show that nothing was added or lost.
 */
#include "Rendu.h"
#include "Gammes.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace corla::rendu;

TEST(RenduArguments, ParametersByIdHostNameChoiceNameOrNumber)
{
    DevodozoDezorazad processeur;
    struct Cas
    {
        juce::StringArray options;
        const char* id;
        float valeur;
    };
    // Names match whatever their case, and spaces, hyphens and underscores are interchangeable, so
    // "--Retune Speed" and "--retune-speed" are the same option. A value may follow as the next
    // argument or after an equals sign, and a choice may be given by name or by index: "bb" and 10
    // are the same key. In "--transpose -12" the leading dash must not turn the value into an
    // option.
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
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE(c.options.joinIntoString(" "));
        juce::StringArray arguments{"entree.wav", "sortie.wav"};
        arguments.addArray(c.options);
        Commande commande;
        const auto resultat = analyserArguments(arguments, processeur, commande);
        ASSERT_TRUE(resultat.wasOk()) << resultat.getErrorMessage();
        // Exactly one setting shows that the value was taken with its option and not mistaken for
        // another file name.
        ASSERT_EQ(commande.reglages.size(), 1u);
        EXPECT_EQ(commande.reglages[0].id, c.id);
        EXPECT_FLOAT_EQ(commande.reglages[0].valeur, c.valeur);
    }
}

TEST(RenduArguments, BadCommandLinesSayWhatIsWrong)
{
    DevodozoDezorazad processeur;
    struct Cas
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Each message is a fragment looked up in the full error. The rows cover values just outside a
    // range (401, 13, 8193), numbers with trailing text such as "20ms" and "64k", and "nan", which
    // a lenient number parser could let through.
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
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        Commande commande;
        const auto resultat = analyserArguments(c.arguments, processeur, commande);
        ASSERT_TRUE(resultat.failed());
        EXPECT_TRUE(resultat.getErrorMessage().contains(c.message)) << resultat.getErrorMessage();
        // The tool reports an error as a single line, so even the longer messages that list the
        // choices may not contain a line break.
        EXPECT_FALSE(resultat.getErrorMessage().containsChar('\n'));
    }
}

TEST(RenduArguments, ToolOptionsFilesAndHelp)
{
    DevodozoDezorazad processeur;
    Commande commande;
    // Tool options take their value in either form too. The bare "--" ends the options, which is
    // what lets "-b.aiff" be read as the output file despite its dash.
    ASSERT_TRUE(analyserArguments({"a.flac", "--bloc", "64", "--garder-latence", "--courbe-csv", "c.csv",
                                   "--courbe-png=p.png", "--", "-b.aiff"},
                                  processeur, commande)
                    .wasOk());
    // Relative names are resolved against the current directory, so the expected files are built
    // from it.
    const auto ici = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ(commande.entree, ici.getChildFile("a.flac"));
    EXPECT_EQ(commande.sortie, ici.getChildFile("-b.aiff"));
    EXPECT_EQ(commande.tailleBloc, 64);
    EXPECT_TRUE(commande.garderLatence);
    EXPECT_EQ(commande.courbeCsv, ici.getChildFile("c.csv"));
    EXPECT_EQ(commande.courbePng, ici.getChildFile("p.png"));

    // The same Commande is reused on purpose: block size, latency flag and curve file from the
    // previous parse must fall back to their defaults instead of leaking into this one.
    ASSERT_TRUE(analyserArguments({"e.wav", "s.wav"}, processeur, commande).wasOk());
    EXPECT_EQ(commande.tailleBloc, 512);
    EXPECT_FALSE(commande.garderLatence);
    EXPECT_EQ(commande.courbeCsv, juce::File());

    // Help wins over anything else on the line, even mistakes.
    ASSERT_TRUE(analyserArguments({"--vitesse", "999", "--help"}, processeur, commande).wasOk());
    EXPECT_TRUE(commande.aide);
    // The help has to name plug-in parameters as well as the tool's own options, down to the last
    // note switch.
    const auto aide = texteAide(processeur);
    for (auto* id :
         {"--tonique", "--gamme", "--vitesse", "--n11", "--bloc", "--garder-latence", "--courbe-csv"})
        EXPECT_TRUE(aide.contains(id)) << id;
}

// A key or scale rewrites the note switches as the plug-in's timer would; switches named on the command
// line win over the scale.
TEST(RenduReglages, KeyAndScaleSetTheSwitchesAndExplicitSwitchesWin)
{
    DevodozoDezorazad processeur;
    // n0 comes before the key and scale in the list and still wins, so the result does not depend
    // on the order of the settings. D major has no C, hence the extra bit 1 on top of its mask.
    appliquerReglages(processeur, {{"n0", 1.0f}, {"tonique", 2.0f}, {"gamme", 1.0f}, {"vitesse", 0.0f}});
    EXPECT_EQ(processeur.reglagesActuels().notes, justesse::masqueGamme(2, 1) | 1);
    EXPECT_EQ(processeur.reglagesActuels().vitesse, 0.0f);

    // With no switch named, the whole mask is replaced: the C# and F# left on by D major must be
    // gone in A minor.
    appliquerReglages(processeur, {{"tonique", 9.0f}, {"gamme", 2.0f}});
    EXPECT_EQ(processeur.reglagesActuels().notes, justesse::masqueGamme(9, 2));

    // Without a key or scale in the list the switches are not rewritten; n1 only adds its bit to
    // the mask already there, 2741 | 2 = 2743.
    appliquerReglages(processeur, {{"n1", 1.0f}, {"formant", -0.3f}});
    EXPECT_EQ(processeur.reglagesActuels().notes, justesse::masqueGamme(9, 2) | 2);
    EXPECT_FLOAT_EQ(processeur.reglagesActuels().formant, -0.3f);
}

// Files in a scratch folder, rendered with a fresh processor.
class Rendu : public testing::Test
{
protected:
    // The random part of the name keeps test runs that share the temporary directory out of each
    // other's files. The folder itself is created only in SetUp.
    const juce::File dossier = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                   .getChildFile("corla-rendu-" + juce::Uuid().toString());
    DevodozoDezorazad processeur;

    // A file as read back. After a failed read the rate and bit depth stay 0 and the buffer stays
    // empty.
    struct Son
    {
        juce::AudioBuffer<float> audio;
        double frequence = 0.0;
        int bits = 0;
    };

    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(dossier.createDirectory().wasOk()); }
    void TearDown() override { dossier.deleteRecursively(); }

    // Writes audio into the scratch folder in the format given by the name's extension. If no
    // writer can be made for that format and bit depth, the failure is recorded but the path is
    // still returned, and the test carries on.
    juce::File ecrire(const juce::String& nom, const juce::AudioBuffer<float>& audio, double frequence,
                      int bits)
    {
        const auto fichier = dossier.getChildFile(nom);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension(fichier.getFileExtension());
        fichier.deleteFile(); // an output stream would append to it
        auto flux = fichier.createOutputStream();
        // The writer takes over the stream only when it is created successfully. The stream is
        // therefore passed with get() and released after the null check; releasing it earlier
        // would leak it on failure, and never releasing it would delete it twice.
        std::unique_ptr<juce::AudioFormatWriter> ecrivain(format->createWriterFor(
            flux.get(), frequence, static_cast<unsigned int>(audio.getNumChannels()), bits, {}, 0));
        if (ecrivain == nullptr)
        {
            ADD_FAILURE() << "cannot write " << nom;
            return fichier;
        }
        flux.release();
        // The writer is destroyed when the function returns, which completes the file, so callers
        // can read it straight away.
        ecrivain->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        return fichier;
    }

    static Son lire(const juce::File& fichier)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur(formats.createReaderFor(fichier));
        Son son;
        if (lecteur == nullptr)
        {
            ADD_FAILURE() << "cannot read " << fichier.getFullPathName();
            return son;
        }
        son.frequence = lecteur->sampleRate;
        son.bits = static_cast<int>(lecteur->bitsPerSample);
        // The buffer is sized from the file itself, so tests can check the channel count and
        // length that were really written.
        son.audio.setSize(static_cast<int>(lecteur->numChannels), static_cast<int>(lecteur->lengthInSamples));
        lecteur->read(&son.audio, 0, son.audio.getNumSamples(), 0, true, true);
        return son;
    }

    // Uniform noise from -0.25 up to 0.25. The fixed seed gives the same samples on every call, so
    // a failure can be reproduced.
    static juce::AudioBuffer<float> bruit(int canaux, int n)
    {
        juce::Random aleas(77);
        juce::AudioBuffer<float> audio(canaux, n);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < n; ++i)
                audio.setSample(c, i, 0.5f * aleas.nextFloat() - 0.25f);
        return audio;
    }

    // Parses and renders as the tool would. Both stages report through the same Result, so a test
    // can expect a bad option and an unreadable file in the same way. The processor belongs to the
    // fixture and is not rebuilt between two calls in one test.
    juce::Result lancer(juce::StringArray arguments)
    {
        Commande commande;
        const auto lu = analyserArguments(arguments, processeur, commande);
        return lu.failed() ? lu : rendre(processeur, commande);
    }

    juce::String chemin(const juce::String& nom) const { return dossier.getChildFile(nom).getFullPathName(); }

    // Paths are relative and sorted, because the order in which a folder is listed is not
    // guaranteed and two listings are compared as a whole.
    juce::StringArray fichiersPresents() const
    {
        juce::StringArray noms;
        for (const auto& f : dossier.findChildFiles(juce::File::findFilesAndDirectories, true))
            noms.add(f.getRelativePathFrom(dossier));
        noms.sort(false);
        return noms;
    }
};

// Noise never reads as voice, so with default settings the processor only delays it: once the delay is
// compensated the file comes back as it went in, whatever the format, rate, channels and block size.
TEST_F(Rendu, UnvoicedInputComesBackSampleAlignedOrDelayedOnRequest)
{
    struct Cas
    {
        const char* extension;
        int bits;
        int canaux;
        double frequence;
        int bloc;
    };
    const Cas cas[] = {
        {"wav", 16, 1, 48000.0, 512},
        {"aiff", 24, 2, 44100.0, 64},
        {"flac", 24, 1, 48000.0, 1000},
        {"wav", 32, 2, 96000.0, 2048},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.bits << " bits, " << c.canaux
                                        << " channels, " << c.frequence << " Hz, blocks of " << c.bloc);
        // The extra 123 samples keep the length from being a multiple of the block size, so the
        // last block is a partial one: at 48 kHz, 19323 samples are 37 blocks of 512 and 379 more.
        const int n = static_cast<int>(0.4 * c.frequence) + 123;
        const auto entree =
            ecrire(juce::String("bruit.") + c.extension, bruit(c.canaux, n), c.frequence, c.bits);
        // The reference is the input file read back, not the noise in memory, so rounding to the
        // file's bit depth is already included and integer formats can be compared exactly.
        const auto attendu = lire(entree);
        // Integer files come back bit for bit; float ones up to the rounding of the grain cross-fades.
        const float tolerance = c.bits == 32 ? 1e-6f : 0.0f;
        const int latence = static_cast<int>(std::lround(0.01 * c.frequence));

        for (bool garder : {false, true})
        {
            SCOPED_TRACE(garder ? "latency kept" : "latency compensated");
            // Both passes write to the same name, so the second one also has to replace an
            // existing output.
            const auto nomSortie = juce::String("sortie.") + c.extension;
            juce::StringArray arguments{entree.getFullPathName(), chemin(nomSortie), "--bloc",
                                        juce::String(c.bloc)};
            if (garder)
                arguments.add("--garder-latence");
            const auto resultat = lancer(arguments);
            ASSERT_TRUE(resultat.wasOk()) << resultat.getErrorMessage();

            const auto sortie = lire(dossier.getChildFile(nomSortie));
            EXPECT_EQ(sortie.frequence, c.frequence);
            EXPECT_EQ(sortie.bits, c.bits);
            ASSERT_EQ(sortie.audio.getNumChannels(), c.canaux);
            // Compensated output has the input's length and starts at once. Kept latency adds its
            // samples in front, 480 at 48 kHz, and that lead-in must be silent; with an offset of
            // 0 the magnitude check below covers no samples.
            const int decalage = garder ? latence : 0;
            ASSERT_EQ(sortie.audio.getNumSamples(), n + decalage);
            for (int canal = 0; canal < c.canaux; ++canal)
            {
                EXPECT_LE(sortie.audio.getMagnitude(canal, 0, decalage), tolerance);
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(sortie.audio.getSample(canal, i + decalage),
                                attendu.audio.getSample(canal, i), tolerance)
                        << "channel " << canal << ", sample " << i;
            }
        }
    }
}

// Reads the pitch track into rows of numbers after checking the header line. The checks are EXPECT
// and not ASSERT because GoogleTest's fatal assertions can only be used in functions returning
// void.
std::vector<std::vector<double>> lireCsv(const juce::File& fichier)
{
    juce::StringArray lignes;
    fichier.readLines(lignes);
    lignes.removeEmptyStrings();
    EXPECT_EQ(lignes[0], "time_s,input_midi,output_midi,target_midi");
    std::vector<std::vector<double>> rangs;
    for (int i = 1; i < lignes.size(); ++i)
    {
        std::vector<double> rang;
        for (const auto& champ : juce::StringArray::fromTokens(lignes[i], ",", ""))
            rang.push_back(champ.getDoubleValue());
        EXPECT_EQ(rang.size(), 4u) << lignes[i];
        rangs.push_back(rang);
    }
    return rangs;
}

// A sung A3 a third of a semitone sharp, corrected to A minor at once. Rows describe the output file:
// one per 10 ms, the same points in both latency modes, one row later when the delay is kept.
TEST_F(Rendu, PitchTrackHasOneRowPer10msOfTheOutput)
{
    constexpr double frequence = 44100.0;
    const auto chant =
        voix::chanter(voix::Partition().silence(0.3).note(57.3, 0.8).silence(0.2), voix::Voix{}, frequence);
    const int n = static_cast<int>(chant.signal.size());
    juce::AudioBuffer<float> audio(1, n);
    for (int i = 0; i < n; ++i)
        audio.setSample(0, i, chant.signal[static_cast<size_t>(i)]);
    const auto entree = ecrire("voix.wav", audio, frequence, 24);

    // Indexed by the latency flag: 0 for the compensated run, 1 for the run that keeps the delay.
    std::vector<std::vector<double>> courbes[2];
    for (bool garder : {false, true})
    {
        juce::StringArray arguments{entree.getFullPathName(),
                                    chemin("sortie.wav"),
                                    "--tonique",
                                    "A",
                                    "--gamme",
                                    "Minor",
                                    "--vitesse",
                                    "0",
                                    "--courbe-csv",
                                    chemin("courbe.csv"),
                                    "--courbe-png",
                                    chemin("courbe.png")};
        if (garder)
            arguments.add("--garder-latence");
        const auto resultat = lancer(arguments);
        ASSERT_TRUE(resultat.wasOk()) << resultat.getErrorMessage();
        courbes[garder] = lireCsv(dossier.getChildFile("courbe.csv"));
    }

    const auto& compensee = courbes[0];
    const auto& gardee = courbes[1];
    // Only complete 10 ms steps of 441 samples get a row. A file of 57330 samples, 1.3 s, gives
    // 130 rows, and 131 once the 441 samples of delay are kept.
    ASSERT_EQ(compensee.size(), static_cast<size_t>(n / 441));
    ASSERT_EQ(gardee.size(), static_cast<size_t>((n + 441) / 441));
    // Row k of the compensated track is row k + 1 of the other one. Only the time column differs,
    // by one step; the three pitches must be identical, not merely close.
    for (size_t k = 0; k < compensee.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(compensee[k][0], 0.01 * k, 1e-9);
        EXPECT_NEAR(gardee[k + 1][0], 0.01 * (k + 1), 1e-9);
        for (int colonne = 1; colonne < 4; ++colonne)
            EXPECT_EQ(compensee[k][colonne], gardee[k + 1][colonne]);
    }

    // The note starts 0.3 s into the file and the track says so within a few points.
    int premier = -1;
    // An input pitch of 0 marks a row without voice, so the first positive value is where the note
    // is detected. Row 30 is 0.30 s, and row 36 allows 60 ms for detection.
    for (size_t k = 0; k < compensee.size() && premier < 0; ++k)
        if (compensee[k][1] > 0.0)
            premier = static_cast<int>(k);
    EXPECT_GE(premier, 30);
    EXPECT_LE(premier, 36);
    // Rows 50 to 99 cover 0.5 s to 1 s, well inside a note that lasts from 0.3 s to 1.1 s, so its
    // start and end do not affect the values. The input column keeps the pitch as sung, the output
    // settles near 57, and the target is exactly 57, the A.
    for (size_t k = 50; k < 100; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(compensee[k][1], 57.3, 0.1);
        EXPECT_NEAR(compensee[k][2], 57.0, 0.05);
        EXPECT_EQ(compensee[k][3], 57.0);
    }

    const auto image = juce::ImageFileFormat::loadFrom(dossier.getChildFile("courbe.png"));
    EXPECT_EQ(image.getWidth(), 1600);
    EXPECT_EQ(image.getHeight(), 600);
}

// Every failure is one line, and leaves the folder as it was: no output, no temporary file, and an
// existing output untouched.
TEST_F(Rendu, BadInputsFailAndLeaveNothingBehind)
{
    ecrire("bon.wav", bruit(1, 4800), 48000.0, 16);
    ecrire("huit.wav", bruit(1, 4800), 48000.0, 8);
    ecrire("trois.wav", bruit(3, 4800), 48000.0, 16);
    dossier.getChildFile("texte.wav").replaceWithText("not audio");
    dossier.getChildFile("ancien.wav").replaceWithText("previous output");
    // Listed after the bad inputs and the earlier output have been planted, so they belong to the
    // state that must be preserved.
    const auto avant = fichiersPresents();

    struct Cas
    {
        const char* entree;
        const char* sortie;
        juce::StringArray options;
        const char* message;
    };
    // Eight-bit audio is fine in the WAV input and becomes an error only because the output is
    // FLAC. In the curve row, input and output are both usable and only the picture's folder is
    // absent; the earlier output must survive that too, so it may not be replaced before the curve
    // is known to be writable.
    const Cas cas[] = {
        {"absent.wav", "sortie.wav", {}, "cannot find "},
        {"texte.wav", "sortie.wav", {}, ": not a readable WAV, AIFF or FLAC file"},
        {"trois.wav",
         "sortie.wav",
         {},
         "trois.wav has 3 channels: only mono and stereo files can be corrected"},
        {"bon.wav", "sortie.mp3", {}, ": unsupported output format (use .wav, .aif, .aiff or .flac)"},
        {"huit.wav", "sortie.flac", {}, ": FLAC file cannot hold 8-bit audio"},
        {"bon.wav", "absent/sortie.wav", {}, "cannot create "},
        {"bon.wav", "ancien.wav", {"--courbe-png", chemin("absent/courbe.png")}, "cannot create "},
        {"bon.wav", "ancien.wav", {"--vitesse", "1000"}, "out of range"},
    };
    for (const auto& c : cas)
    {
        juce::StringArray arguments{chemin(c.entree), chemin(c.sortie)};
        arguments.addArray(c.options);
        SCOPED_TRACE(arguments.joinIntoString(" "));
        const auto resultat = lancer(arguments);
        ASSERT_TRUE(resultat.failed());
        EXPECT_TRUE(resultat.getErrorMessage().contains(c.message)) << resultat.getErrorMessage();
        EXPECT_FALSE(resultat.getErrorMessage().containsChar('\n'));
        EXPECT_EQ(fichiersPresents(), avant);
        // The listing compares names only, so an overwritten file would go unnoticed without this
        // look at its contents.
        EXPECT_EQ(dossier.getChildFile("ancien.wav").loadFileAsString(), "previous output");
    }
}

// Stopping half-way (Ctrl-C in the tool) is one more failure: nothing is left behind.
TEST_F(Rendu, StoppedRenderLeavesNothingBehind)
{
    const auto entree = ecrire("bruit.wav", bruit(2, 48000), 48000.0, 24);
    const auto avant = fichiersPresents();
    // Parsing and rendering are called separately here because lancer has no way to pass a
    // progress callback.
    Commande commande;
    ASSERT_TRUE(
        analyserArguments({entree.getFullPathName(), chemin("sortie.wav"), "--courbe-csv", chemin("c.csv")},
                          processeur, commande)
            .wasOk());
    int blocs = 0;
    // The callback receives the progress and the total, and its return value says whether to go
    // on: calls 1 to 9 return true and the tenth returns false.
    const auto resultat = rendre(processeur, commande,
                                 [&blocs](double fait, double total)
                                 {
                                     EXPECT_LT(fait, total);
                                     return ++blocs < 10;
                                 });
    ASSERT_TRUE(resultat.failed());
    EXPECT_EQ(resultat.getErrorMessage(), "interrupted");
    // Exactly ten calls show that rendering stopped at the first refusal and did not ask again.
    EXPECT_EQ(blocs, 10);
    EXPECT_EQ(fichiersPresents(), avant);
}

} // namespace

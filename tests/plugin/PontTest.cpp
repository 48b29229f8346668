// The plug-in and a leader: what the bridge sends and accepts, over real loopback connections.
#include "Essai.h"
#include "EssaiParametres.h"
#include "Fenetre.h"
#include "Membre.h"
#include "Objet.h"
#include "Parametres.h"
#include "Pixels.h"
#include "Ports.h"
#include "Processeur.h"
#include "Textes.h"
#include "VoixSynthetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <set>

namespace
{

using corla::essais::brute;
using corla::essais::brutes;
using corla::essais::json;

using corla::objet;
using corla::essai::ChefEssai;
using corla::essai::Recu;

juce::StringArray nomsDe (const juce::var& objet)
{
    juce::StringArray noms;
    if (auto* o = objet.getDynamicObject())
        for (const auto& propriete : o->getProperties())
            noms.add (propriete.name.toString());
    return noms;
}

juce::var entreeDe (const juce::var& liste, const juce::String& id)
{
    if (auto* tableau = liste.getArray())
        for (const auto& e : *tableau)
            if (e["id"].toString() == id)
                return e;
    return {};
}

void nommer (corla::Processeur& p, const juce::String& nom)
{
    juce::AudioProcessor::TrackProperties proprietes;
    proprietes.name = nom;
    p.updateTrackProperties (proprietes);
}

juce::String regler (const juce::String& id, const char* cle, const juce::var& valeur)
{
    return json (objet ({{"type", "regler"}, {"parametre", id}, {cle, valeur}}));
}

// Plays `n` samples of `x` through the processor in stereo blocks of 480 (10 ms at 48 kHz).
void jouer (corla::Processeur& p, const float* x, int n)
{
    juce::AudioBuffer<float> bloc (2, 480);
    juce::MidiBuffer midi;
    for (int debut = 0; debut < n; debut += 480)
    {
        const int longueur = juce::jmin (480, n - debut);
        bloc.setSize (2, longueur, false, false, true);
        for (int c = 0; c < 2; ++c)
            bloc.copyFrom (c, 0, x + debut, longueur);
        p.processBlock (bloc, midi);
    }
}

// A connected plug-in: a leader on the base port and one processor that has greeted it.
class ReseauTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (chef.port, corla::reseau::premierPort());
        bonjour = chef.attendreMessage ("bonjour");
        ASSERT_TRUE (bonjour.message.isObject());
    }

    // Sends a change of "humanize" behind whatever was sent before and waits until it is applied: the
    // connection delivers in order, so everything sent earlier has been handled by then.
    void synchroniser()
    {
        const float cible = static_cast<float> (++jalon);
        chef.envoyer (regler ("humanize", "brut", cible));
        ASSERT_TRUE (corla::essai::attendre ([&] { return brute (processeur, "humanize") == cible; }, 3000));
    }

    ChefEssai chef;
    corla::Processeur processeur;
    Recu bonjour;
    int jalon = 0;
};

TEST (Membre, LeaderOnTheThirdPortIsFoundAndGreetedFirst)
{
    ChefEssai chef (2);
    ASSERT_EQ (chef.port, corla::reseau::premierPort() + 2);
    corla::Processeur p;
    chef.attendreMessage ("bonjour");
    const auto premier = chef.recus().front().message;

    EXPECT_EQ (nomsDe (premier).joinIntoString (","),
               "type,id,plugin,role,version,piste,logiciel,parametres");
    const auto id = premier["id"].toString();
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
    EXPECT_EQ (premier["plugin"].toString(), "Corla");
    EXPECT_EQ (premier["role"].toString(), "plugin");
    EXPECT_EQ (premier["version"].toString(), "1.0.0");
    EXPECT_EQ (premier["piste"].toString(), "");
    EXPECT_EQ (premier["logiciel"].toString(), "Unknown");

    const auto& liste = premier["parametres"];
    ASSERT_EQ (liste.size(), 26);
    for (int i = 0; i < 26; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (liste[i]["id"].toString(), corla::tousLesIds()[i]);
        EXPECT_EQ (nomsDe (liste[i]).joinIntoString (","), "id,nom,valeur,brut,texte,pas");
    }
    const auto vitesse = entreeDe (liste, "vitesse");
    EXPECT_EQ (vitesse["nom"].toString(), "Retune Speed");
    EXPECT_EQ (static_cast<double> (vitesse["brut"]), 20.0);
    EXPECT_EQ (vitesse["texte"].toString(), "20 ms");
    EXPECT_EQ (static_cast<int> (vitesse["pas"]), p.getParametres().getParameter ("vitesse")->getNumSteps());
    EXPECT_EQ (static_cast<double> (entreeDe (liste, "preserver")["brut"]), 1.0);
    EXPECT_EQ (entreeDe (liste, "gamme")["texte"].toString(), "Chromatic");
    EXPECT_EQ (entreeDe (liste, "transpose")["texte"].toString(), "0 st");
    // The parameters added after the first 22, by ID.
    EXPECT_EQ (entreeDe (liste, "sourceNotes")["nom"].toString(), "Note Source");
    EXPECT_EQ (entreeDe (liste, "sourceNotes")["texte"].toString(), "Scale");
    EXPECT_EQ (entreeDe (liste, "canalMidi")["texte"].toString(), "Any");
    EXPECT_EQ (static_cast<int> (entreeDe (liste, "canalMidi")["pas"]), 17);
    EXPECT_EQ (entreeDe (liste, "bend")["texte"].toString(), "2 st");
    EXPECT_EQ (entreeDe (liste, "reference")["nom"].toString(), "Reference A");
    EXPECT_EQ (static_cast<double> (entreeDe (liste, "reference")["brut"]), 440.0);
    EXPECT_EQ (entreeDe (liste, "reference")["texte"].toString(), "440.0 Hz");

    // Another instance introduces itself under its own identity.
    corla::Processeur autre;
    const auto second = chef.attendreMessage ("bonjour", 2);
    EXPECT_NE (second.instance, chef.recus().front().instance);
    EXPECT_NE (second.message["id"].toString(), id);
}

TEST_F (ReseauTest, ParameterListIsSentOncePerChange)
{
    corla::essai::patienter (800);
    EXPECT_TRUE (chef.recus ("parametres").empty()) << "same list, sent again";

    auto* mix = processeur.getParametres().getParameter ("mix");
    mix->setValueNotifyingHost (mix->convertTo0to1 (50.0f));
    const double change = juce::Time::getMillisecondCounterHiRes();
    const auto recu = chef.attendreMessage ("parametres", 1, 3000);
    ASSERT_TRUE (recu.message.isObject());
    EXPECT_LT (recu.instantMs - change, 1000.0);
    EXPECT_EQ (nomsDe (recu.message).joinIntoString (","), "type,parametres");
    EXPECT_EQ (static_cast<double> (entreeDe (recu.message["parametres"], "mix")["brut"]), 50.0);
    EXPECT_EQ (entreeDe (recu.message["parametres"], "mix")["texte"].toString(), "50 %");

    corla::essai::patienter (700);
    EXPECT_EQ (chef.recus ("parametres").size(), 1u);

    // A change made by the leader comes back the same way.
    chef.envoyer (regler ("vibrato", "brut", -30));
    const auto retour = chef.attendreMessage ("parametres", 2, 3000);
    EXPECT_EQ (static_cast<double> (entreeDe (retour.message["parametres"], "vibrato")["brut"]), -30.0);
}

// Change gestures per parameter index: the processor's own timer makes some too, when the scale moves.
struct Gestes final : juce::AudioProcessorListener
{
    std::map<int, int> debuts, fins;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { ++debuts[i]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ++fins[i]; }
};

TEST_F (ReseauTest, ReglerSetsRawOrNormalisedValuesWithAGesture)
{
    Gestes gestes;
    processeur.addListener (&gestes);
    struct Cas
    {
        const char* nom;
        juce::String texte;
        const char* id;
        float attendu;
    };
    const Cas cas[] = {
        {"raw choice", regler ("gamme", "brut", 2), "gamme", 2.0f},
        {"raw above the range", regler ("gamme", "brut", 25), "gamme", 9.0f},
        {"normalised", regler ("mix", "valeur", 0.25), "mix", 25.0f},
        {"normalised above 1", regler ("mix", "valeur", 1.5), "mix", 100.0f},
        {"normalised below 0", regler ("mix", "valeur", -1), "mix", 0.0f},
        {"raw snaps to the step", regler ("formant", "brut", 1.234), "formant", 1.2f},
        {"fraction of many digits",
         R"({"type": "regler", "parametre": "mix", "brut": 33.333333333333333333333333})", "mix", 33.0f},
        {"raw wins over normalised",
         json (objet ({{"type", "regler"}, {"parametre", "vitesse"}, {"valeur", 0.0}, {"brut", 100}})),
         "vitesse", 100.0f},
        {"null raw is raw 0", regler ("vitesse", "brut", juce::var()), "vitesse", 0.0f},
        {"boolean raw", regler ("preserver", "brut", false), "preserver", 0.0f},
        {"Note Source", regler ("sourceNotes", "brut", 1), "sourceNotes", 1.0f},
        {"MIDI channel above the range", regler ("canalMidi", "brut", 40), "canalMidi", 16.0f},
        {"bend range", regler ("bend", "brut", 7), "bend", 7.0f},
        {"reference in tenths of Hz", regler ("reference", "brut", 432.04), "reference", 432.0f},
        {"reference normalised", regler ("reference", "valeur", 0.0), "reference", 400.0f},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const int indice = corla::tousLesIds().indexOf (c.id);
        const int debuts = gestes.debuts[indice], fins = gestes.fins[indice];
        chef.envoyer (c.texte);
        EXPECT_TRUE (corla::essai::attendre (
            [&] { return std::abs (brute (processeur, c.id) - c.attendu) < 1e-4f; }, 3000))
            << brute (processeur, c.id);
        EXPECT_EQ (gestes.debuts[indice], debuts + 1);
        EXPECT_EQ (gestes.fins[indice], fins + 1);
    }

    const auto avant = brutes (processeur);
    chef.envoyer (regler ("inconnu", "brut", 3));
    synchroniser();
    auto apres = brutes (processeur);
    apres["humanize"] = avant.at ("humanize");
    EXPECT_EQ (apres, avant);
    processeur.removeListener (&gestes);
}

TEST_F (ReseauTest, BadInputChangesNothing)
{
    // Deep enough to overflow the parser's stack, yet within the size a frame may have.
    const auto profond = juce::String::repeatedString ("[", 30000);
    const char zero[] = "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": 0}\0 tail";
    const juce::String cas[] = {
        "",
        "not JSON",
        "[1, 2, 3]",
        "42",
        "\"regler\"",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": \"abc\"}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"valeur\": \"0.5\"}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": [1]}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": {\"v\": 1}}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": 1e999}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"valeur\": -1e999}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": 1e300}",
        "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": 5",
        "{\"type\": \"regler\", \"parametre\": [\"mix\"], \"brut\": 5}",
        "{\"type\": \"reglage\", \"parametre\": \"mix\", \"brut\": 5}",
        "{\"type\": 5, \"parametre\": \"mix\", \"brut\": 5}",
        "{\"type\": \"bienvenue\", \"parametre\": \"mix\", \"brut\": 5}",
        "{\"parametre\": \"mix\", \"brut\": 5}",
        juce::String::fromUTF8 (
            "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": 5, \"x\": \"\xc3\xa9\"") +
            "}" + profond,
        profond,
        "['\"', " + profond,
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": 11111111111111111111}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": 1e1111111111}",
        "{\"type\": \"regler\", \"parametre\": \"vitesse\", \"brut\": -x5}",
        "{\"type\": \"regler\", \"parametre\": \"sortie\"}",
    };
    const auto avant = brutes (processeur);
    for (const auto& texte : cas)
        chef.envoyer (texte);
    // Bytes that are not UTF-8, and a zero byte inside the text.
    const unsigned char pasUtf8[] = {'{', 0xff, 0xfe, '}'};
    for (const auto& [octets, taille] : {std::pair<const void*, size_t>{pasUtf8, sizeof (pasUtf8)},
                                         std::pair<const void*, size_t>{zero, sizeof (zero) - 1}})
    {
        juce::MemoryBlock trame;
        const juce::uint32 entete[2] = {corla::reseau::Membre::magie, static_cast<juce::uint32> (taille)};
        trame.append (entete, sizeof (entete));
        trame.append (octets, taille);
        chef.chef.envoyerOctets (0, trame.getData(), trame.getSize());
    }
    synchroniser();

    auto apres = brutes (processeur);
    apres["humanize"] = avant.at ("humanize");
    EXPECT_EQ (apres, avant);
    EXPECT_EQ (chef.recus ("bonjour").size(), 1u) << "the connection was dropped";
}

TEST_F (ReseauTest, ForeignFrameHeaderEndsTheConnectionAndChangesNothing)
{
    const auto avant = brutes (processeur);
    const auto texte = regler ("mix", "brut", 0);
    juce::MemoryBlock trame;
    const juce::uint32 entete[2] = {0x12345678u, static_cast<juce::uint32> (texte.getNumBytesAsUTF8())};
    trame.append (entete, sizeof (entete));
    trame.append (texte.toRawUTF8(), texte.getNumBytesAsUTF8());
    chef.chef.envoyerOctets (0, trame.getData(), trame.getSize());

    // The stream cannot be trusted after a foreign header: the plug-in connects afresh.
    const auto nouveau = chef.attendreMessage ("bonjour", 2, 6000);
    ASSERT_TRUE (nouveau.message.isObject());
    EXPECT_EQ (nouveau.message["id"], bonjour.message["id"]);
    EXPECT_EQ (brutes (processeur), avant);

    chef.envoyer (regler ("mix", "brut", 40), nouveau.instance);
    EXPECT_TRUE (corla::essai::attendre ([&] { return brute (processeur, "mix") == 40.0f; }, 3000));
}

TEST_F (ReseauTest, TrackNameIsSentOnlyWhenItChanges)
{
    nommer (processeur, "Voix lead");
    const auto piste = chef.attendreMessage ("piste");
    EXPECT_EQ (json (piste.message), json (objet ({{"type", "piste"}, {"piste", "Voix lead"}})));

    nommer (processeur, "Voix lead");
    nommer (processeur, {});
    nommer (processeur, "Choeurs");
    chef.attendreMessage ("piste", 2);
    corla::essai::patienter (300);
    const auto pistes = chef.recus ("piste");
    ASSERT_EQ (pistes.size(), 2u);
    EXPECT_EQ (pistes[1].message["piste"].toString(), "Choeurs");
    EXPECT_EQ (processeur.getMembre().piste, "Choeurs");
}

TEST (Membre, ReconnectsAfterTheLeaderRestartsAndGreetsAgain)
{
    auto chef = std::make_unique<ChefEssai>();
    corla::Processeur p;
    const auto premier = chef->attendreMessage ("bonjour").message;
    nommer (p, "Basse");
    chef->attendreMessage ("piste");
    chef.reset();

    // Sends while the leader is gone, some of them before the loss is noticed, must do no harm.
    for (int i = 0; i < 200; ++i)
        nommer (p, "Essai " + juce::String (i));
    nommer (p, "Voix");

    const double arret = juce::Time::getMillisecondCounterHiRes();
    chef = std::make_unique<ChefEssai>();
    const auto retour = chef->attendreMessage ("bonjour", 1, 6000);
    ASSERT_TRUE (retour.message.isObject());
    EXPECT_LT (retour.instantMs - arret, 3500.0);
    EXPECT_EQ (retour.message["id"], premier["id"]);
    EXPECT_EQ (retour.message["piste"].toString(), "Voix");
    EXPECT_EQ (json (retour.message["parametres"]), json (premier["parametres"]));
}

// One second of A4 at 0.3 (-10.5 dBFS), at 48 kHz.
std::vector<float> la440()
{
    std::vector<float> la (48000);
    for (size_t i = 0; i < la.size(); ++i)
        la[i] = 0.3f * static_cast<float> (
                           std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * double (i) / 48000.0));
    return la;
}

// The "mesures" of three turns of the feed while `p` plays the first half of `signal` over and over,
// after a first half second for the detector to settle. Fed faster than real time, so that every turn
// covers only that signal.
std::vector<Recu> mesuresDe (corla::Processeur& p, ChefEssai& chef, const std::vector<float>& signal)
{
    p.prepareToPlay (48000.0, 480);
    const int moitie = static_cast<int> (signal.size()) / 2;
    jouer (p, signal.data(), moitie);
    const auto debut = chef.recus ("mesures").size();
    int position = 0;
    corla::essai::attendre (
        [&]
        {
            jouer (p, signal.data() + position % moitie, 480);
            position += 480;
            return chef.recus ("mesures").size() >= debut + 3;
        },
        5000);
    const auto mesures = chef.recus ("mesures");
    return {mesures.begin() + static_cast<std::ptrdiff_t> (debut), mesures.end()};
}

TEST_F (ReseauTest, SteadyA4ReportsItsPitchAndFullSinging)
{
    const auto mesures = mesuresDe (processeur, chef, la440());
    ASSERT_GE (mesures.size(), 3u);
    const auto& m = mesures.back().message;
    EXPECT_EQ (nomsDe (m).joinIntoString (","), "type,entree,chant,hauteur,ecart,correction");
    EXPECT_EQ (static_cast<double> (m["chant"]), 100.0);
    EXPECT_NEAR (static_cast<double> (m["hauteur"]), 440.0, 0.5);
    EXPECT_NEAR (static_cast<double> (m["entree"]), 20.0 * std::log10 (0.3), 0.05);
    EXPECT_LT (static_cast<double> (m["ecart"]), 5.0);
    EXPECT_LT (static_cast<double> (m["correction"]), 5.0);
}

TEST_F (ReseauTest, SilenceSendsNothing)
{
    processeur.prepareToPlay (48000.0, 480);
    const std::vector<float> silence (480, 0.0f);
    const double fin = juce::Time::getMillisecondCounterHiRes() + 1200.0;
    corla::essai::attendre (
        [&]
        {
            jouer (processeur, silence.data(), 480);
            corla::essai::patienter (2);
            return juce::Time::getMillisecondCounterHiRes() > fin;
        },
        3000);
    EXPECT_TRUE (chef.recus ("mesures").empty());
    EXPECT_TRUE (chef.recus ("ecoute-chef").empty());
}

// A number JSON cannot hold would go out as null: with infinite and NaN samples in the input, every
// message still carries numbers, the input level being that of the samples the engine hears.
TEST_F (ReseauTest, NonFiniteInputStillReportsNumbers)
{
    auto la = la440();
    for (size_t i = 0; i < la.size(); i += 97)
        la[i] = i % 2 == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    const auto mesures = mesuresDe (processeur, chef, la);
    ASSERT_GE (mesures.size(), 3u);
    for (const auto& recu : mesures)
    {
        const auto& m = recu.message;
        SCOPED_TRACE (json (m));
        for (const char* nom : {"entree", "chant", "hauteur", "ecart", "correction"})
            EXPECT_TRUE (m[nom].isDouble() || m[nom].isInt()) << nom;
        EXPECT_NEAR (static_cast<double> (m["entree"]), 20.0 * std::log10 (0.3), 0.05);
    }
}

// A host may automate a parameter with NaN, which JUCE's parameters keep: the list still carries a
// number.
TEST_F (ReseauTest, ANaNParameterGoesOutAsANumber)
{
    processeur.getParametres().getParameter ("mix")->setValue (std::numeric_limits<float>::quiet_NaN());
    const auto liste = chef.attendreMessage ("parametres").message;
    ASSERT_TRUE (liste.isObject());
    const auto mix = entreeDe (liste["parametres"], "mix");
    SCOPED_TRACE (json (mix));
    EXPECT_TRUE (mix["valeur"].isDouble() || mix["valeur"].isInt());
    EXPECT_TRUE (mix["brut"].isDouble() || mix["brut"].isInt());
}

// Every listening state the feed reported, in order.
std::vector<juce::var> etatsEcoute (const ChefEssai& chef)
{
    std::vector<juce::var> etats;
    for (const auto& r : chef.recus())
        if (r.message.hasProperty ("ecouteChef"))
            etats.push_back (r.message["ecouteChef"]);
    return etats;
}

TEST_F (ReseauTest, LeaderRequestListensComputesAndReportsWithoutChangingSettings)
{
    processeur.prepareToPlay (48000.0, 480);
    const auto avant = brutes (processeur);
    std::vector<corla::voix::NoteMelodie> notes;
    for (const double n : {60.0, 64.0, 67.0, 72.0, 67.0, 64.0, 60.0, 65.0, 69.0, 67.0, 62.0, 59.0, 60.0})
        notes.push_back ({n, 0.55});
    const auto chant = corla::voix::chanter (corla::voix::Partition().vibrato (5.5, 30.0).melodie (notes),
                                             corla::voix::Voix(), 48000.0);

    chef.envoyer (json (objet ({{"type", "ecoute-chef"}, {"n", 1}})));
    const auto attente = chef.attendreMessage ("ecoute-chef");
    EXPECT_EQ (json (attente.message["ecouteChef"]),
               json (objet ({{"n", 1}, {"fini", false}, {"phase", "ecoute"}, {"progression", 0.0}})));

    jouer (processeur, chant.signal.data(), static_cast<int> (chant.signal.size()));
    ASSERT_TRUE (corla::essai::attendre (
        [&]
        {
            const auto etats = etatsEcoute (chef);
            return !etats.empty() && static_cast<bool> (etats.back()["fini"]);
        },
        30000));

    // Listening, then computing, then the result: never back to an earlier phase.
    int phase = 0;
    for (const auto& e : etatsEcoute (chef))
    {
        EXPECT_EQ (static_cast<int> (e["n"]), 1);
        const int p = static_cast<bool> (e["fini"]) ? 2 : (e["phase"].toString() == "calcul" ? 1 : 0);
        EXPECT_GE (p, phase);
        phase = p;
    }
    const auto fin = etatsEcoute (chef).back();
    EXPECT_EQ (nomsDe (fin).joinIntoString (","), "n,fini,resultat");
    const auto& r = fin["resultat"];
    EXPECT_EQ (nomsDe (r).joinIntoString (","), "histogramme,secondes,tonalite,confiance,sure");
    EXPECT_EQ (r["histogramme"].size(), 123);
    EXPECT_GT (static_cast<double> (r["secondes"]), 2.0);
    EXPECT_EQ (static_cast<double> (r["secondes"]), static_cast<double> (r["histogramme"][122]));
    EXPECT_TRUE (r["tonalite"].toString().isNotEmpty());
    EXPECT_EQ (static_cast<bool> (r["sure"]), static_cast<double> (r["confiance"]) >= 0.55);

    EXPECT_EQ (brutes (processeur), avant);
    EXPECT_EQ (processeur.getAutoReglage().etatActuel(), corla::autoreglage::repos);
    EXPECT_TRUE (processeur.getAutoReglage().messageActuel().isEmpty());

    // A new request hides the result and listens again from zero.
    chef.effacer();
    chef.envoyer (json (objet ({{"type", "ecoute-chef"}, {"n", 2}})));
    EXPECT_EQ (json (chef.attendreMessage ("ecoute-chef").message["ecouteChef"]),
               json (objet ({{"n", 2}, {"fini", false}, {"phase", "ecoute"}, {"progression", 0.0}})));
}

TEST_F (ReseauTest, RequestToAnUnpreparedPluginReportsTheBareReason)
{
    chef.envoyer (json (objet ({{"type", "ecoute-chef"}, {"n", 4}})));
    const auto etat = chef.attendreMessage ("ecoute-chef").message["ecouteChef"];
    EXPECT_EQ (json (etat),
               json (objet ({{"n", 4},
                             {"fini", true},
                             {"erreur", juce::String (juce::CharPointer_UTF8 (
                                            "le plugin n'est pas encore prêt : relance la lecture"))}})));
}

// A burst of requests costs the host one change per parameter and batch, not one per request, and the
// latest value wins. How many batches there are depends on how fast the message thread drains them.
TEST_F (ReseauTest, BurstOfReglerSetsTheLatestValue)
{
    Gestes gestes;
    processeur.addListener (&gestes);
    const int indice = corla::tousLesIds().indexOf ("mix");
    constexpr int nombre = 1000;
    for (int i = 0; i < nombre; ++i)
        chef.envoyer (regler ("mix", "brut", i % 100));
    chef.envoyer (regler ("mix", "brut", 42));
    synchroniser();
    EXPECT_EQ (brute (processeur, "mix"), 42.0f);
    EXPECT_LT (gestes.debuts[indice], nombre / 2);
    processeur.removeListener (&gestes);
}

// Sets `drapeau` when the scope ends, so that a failed assertion still ends the thread that watches it.
struct Lever
{
    std::atomic<bool>& drapeau;
    ~Lever() { drapeau = true; }
};

TEST (Membre, BonjourIsTheFirstMessageOfEveryConnection)
{
    ChefEssai chef;
    corla::Processeur p;
    std::atomic<bool> fini{false};
    auto noms = std::async (std::launch::async,
                            [&]
                            {
                                for (int i = 0; !fini; ++i)
                                    nommer (p, juce::String (i));
                            });
    {
        const Lever lever{fini};
        for (int k = 1; k <= 4; ++k)
        {
            const auto bonjour = chef.attendreMessage ("bonjour", k, 6000);
            ASSERT_TRUE (bonjour.message.isObject()) << k;
            // A foreign header makes the plug-in connect afresh.
            const juce::uint32 entete[2] = {0x12345678u, 0u};
            chef.chef.envoyerOctets (bonjour.instance, entete, sizeof (entete));
        }
    }
    noms.wait();

    std::set<int> instances;
    for (const auto& r : chef.recus())
        instances.insert (r.instance);
    for (const int instance : instances)
        EXPECT_EQ (chef.recus ({}, instance).front().message["type"].toString(), "bonjour") << instance;
}

// Hosts may destroy the processor on a thread of their own while the message thread delivers the
// leader's requests: no delivery may reach a member already destroyed.
TEST (Membre, DestroyedOffTheMessageThreadWhileRequestsArrive)
{
    ChefEssai chef;
    for (int tour = 1; tour <= 5; ++tour)
    {
        auto p = std::make_unique<corla::Processeur>();
        p->prepareToPlay (48000.0, 480);
        ASSERT_TRUE (chef.attendreMessage ("bonjour", tour).message.isObject());
        for (int n = 1; n <= 300; ++n)
            chef.envoyer (json (objet ({{"type", "ecoute-chef"}, {"n", n}})));
        auto detruit = std::async (std::launch::async, [&p] { p.reset(); });
        EXPECT_TRUE (corla::essai::attendre (
            [&] { return detruit.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 10000));
    }
}

// What the host waits for when it removes the plug-in: the processor's destructor, bounded by the
// stops of its threads (2 s and 3 s).
double millisecondesDeDestruction (std::unique_ptr<corla::Processeur>& p)
{
    const double debut = juce::Time::getMillisecondCounterHiRes();
    p.reset();
    return juce::Time::getMillisecondCounterHiRes() - debut;
}

std::vector<float> uneSeconde220Hz()
{
    std::vector<float> la (48000);
    for (size_t i = 0; i < la.size(); ++i)
        la[i] = 0.3f *
                std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * static_cast<float> (i) / 48000.0f);
    return la;
}

// A leader that accepts and never reads: once the socket is full, the host's calls still return, the
// audio runs on, the leader is dropped and found again, and the processor goes within its limits.
TEST (ChefDefaillant, LeaderThatNeverReadsHoldsNoOneUp)
{
    corla::essai::ChefTetu chef;
    auto p = std::make_unique<corla::Processeur>();
    p->prepareToPlay (48000.0, 480);
    ASSERT_TRUE (corla::essai::attendre ([&] { return p->getMembre().connecte.load(); }, 5000));

    // Track names of 60 KB until the leader is dropped: soon more than loopback buffers hold.
    auto noms = std::async (std::launch::async,
                            [&p, &chef]
                            {
                                const auto long60k = juce::String::repeatedString ("x", 60000);
                                for (int i = 0; i < 2000 && chef.connexions() < 2; ++i)
                                    nommer (*p, juce::String (i) + long60k);
                            });
    const bool revenus = noms.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    if (!revenus)
        chef.fermer(); // frees a sender stuck in the socket, so that the test can end
    ASSERT_TRUE (revenus) << "a track-name call waited on the leader";

    const auto la = uneSeconde220Hz();
    jouer (*p, la.data(), static_cast<int> (la.size()));

    EXPECT_TRUE (corla::essai::attendre ([&] { return chef.connexions() >= 2; }, 8000))
        << "the leader was never dropped";
    EXPECT_LT (millisecondesDeDestruction (p), 5000.0);
}

// Frames larger than any request are refused before their payload is read: the leader is dropped and
// found again, nothing is set, and the processor still goes within its limits.
TEST (ChefDefaillant, OversizedFramesAreRefusedUnread)
{
    const auto grande = regler ("mix", "brut", 0) + juce::String::repeatedString (" ", 100000);
    struct Cas
    {
        const char* nom;
        juce::uint32 taille;
        juce::String charge;
    };
    const Cas cas[] = {
        {"2 GB announced, nothing sent", 0x7fffffffu, {}},
        {"a whole 100 KB request", static_cast<juce::uint32> (grande.getNumBytesAsUTF8()), grande},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        juce::MemoryBlock trame;
        const juce::uint32 entete[2] = {corla::reseau::Membre::magie, c.taille};
        trame.append (entete, sizeof (entete));
        trame.append (c.charge.toRawUTF8(), c.charge.getNumBytesAsUTF8());
        corla::essai::ChefTetu chef (trame);
        auto p = std::make_unique<corla::Processeur>();
        EXPECT_TRUE (corla::essai::attendre ([&] { return chef.connexions() >= 2; }, 6000));
        // Dropped again at once, it is looked for only after the pause.
        corla::essai::patienter (1000);
        EXPECT_EQ (chef.connexions(), 2) << "reconnected without a pause";
        EXPECT_EQ (brute (*p, "mix"), 100.0f);
        EXPECT_LT (millisecondesDeDestruction (p), 5000.0);
    }
}

// A leader that sends requests without a pause: the audio and the message thread run on, and the
// processor goes within its limits while the flood goes on.
TEST (ChefDefaillant, LeaderThatFloodsRequestsHoldsNoOneUp)
{
    ChefEssai chef;
    auto p = std::make_unique<corla::Processeur>();
    p->prepareToPlay (48000.0, 480);
    ASSERT_TRUE (chef.attendreMessage ("bonjour").message.isObject());
    std::atomic<bool> fini{false};
    auto flot = std::async (std::launch::async,
                            [&]
                            {
                                for (int n = 1; !fini; ++n)
                                {
                                    chef.envoyer (regler ("mix", "brut", n % 100));
                                    chef.envoyer (json (objet ({{"type", "ecoute-chef"}, {"n", n}})));
                                }
                            });
    const Lever lever{fini};
    const auto la = uneSeconde220Hz();
    for (int seconde = 0; seconde < 3; ++seconde)
    {
        jouer (*p, la.data(), static_cast<int> (la.size()));
        corla::essai::patienter (200);
    }
    EXPECT_LT (millisecondesDeDestruction (p), 5000.0);
}

// The corla-chef command itself, as a script would run it: its commands reach a plug-in that connects,
// and what the plug-in sends comes out as JSON lines.
TEST (Commande, StandAloneLeaderDrivesAPlugin)
{
    juce::ChildProcess chef;
    ASSERT_TRUE (
        chef.start (juce::StringArray{CORLA_CHEF, "--duree", "2", "regler mix brut 40", "ecoute-chef 3"},
                    juce::ChildProcess::wantStdOut));
    // Its first line tells that it listens, and where.
    juce::String premiereLigne;
    for (char c = 0; chef.readProcessOutput (&c, 1) == 1 && c != '\n';)
        premiereLigne += c;
    const auto port = juce::String (corla::reseau::premierPort());
    EXPECT_EQ (premiereLigne, R"({"evenement": "ecoute", "port": )" + port + "}");

    corla::Processeur p;
    EXPECT_TRUE (corla::essai::attendre (
        [&] { return p.getParametres().getRawParameterValue ("mix")->load() == 40.0f; }, 5000));
    EXPECT_TRUE (chef.waitForProcessToFinish (10000));
    EXPECT_EQ (chef.getExitCode(), 0u);

    juce::StringArray lignes;
    lignes.addLines (chef.readAllProcessOutput());
    lignes.removeEmptyStrings();
    ASSERT_GE (lignes.size(), 2);
    EXPECT_EQ (lignes[0], R"({"instance": 1, "evenement": "connexion"})");
    const auto bonjour = juce::JSON::parse (lignes[1]);
    EXPECT_EQ (static_cast<int> (bonjour["instance"]), 1);
    EXPECT_EQ (bonjour["message"]["type"].toString(), "bonjour");
    EXPECT_EQ (bonjour["message"]["plugin"].toString(), "Corla");
    // The change it made comes back in a parameter list: a later "parametres", or the greeting itself when
    // the change arrived before the plug-in greeted.
    const auto mixA40 = [] (const juce::String& ligne)
    {
        const auto parametres = juce::JSON::parse (ligne)["message"]["parametres"];
        return static_cast<double> (entreeDe (parametres, "mix")["brut"]) == 40.0;
    };
    EXPECT_TRUE (std::any_of (lignes.begin(), lignes.end(), mixA40)) << lignes.joinIntoString ("\n");
}

// What one run of corla-chef wrote on the stream it was given (the other goes nowhere), and how it
// ended (-1: still running after 20 s, and killed).
struct Sortie
{
    int code = -1;
    juce::String texte;
};

Sortie lancer (const juce::StringArray& ligne, int flux)
{
    juce::ChildProcess processus;
    if (!processus.start (ligne, flux))
        return {};
    Sortie s;
    if (processus.waitForProcessToFinish (20000))
        s.code = static_cast<int> (processus.getExitCode());
    else
        processus.kill();
    s.texte = processus.readAllProcessOutput();
    return s;
}

// corla-chef with `arguments`, and BRENVIK_PORT_ESSAI set to `port` when it is not empty.
juce::StringArray ligneChef (const juce::StringArray& arguments, const juce::String& port = {})
{
    juce::StringArray ligne;
    if (port.isNotEmpty())
        ligne.addArray ({"/usr/bin/env", "BRENVIK_PORT_ESSAI=" + port});
    ligne.add (CORLA_CHEF);
    ligne.addArray (arguments);
    return ligne;
}

// As a careful command-line tool: the help on standard output, and every fault in the command line or
// the test port refused before listening, in one line on standard error, with exit status 2.
TEST (Commande, BadCommandLinesAreRefusedInOneLine)
{
    const auto port = juce::String (corla::reseau::premierPort());
    struct Cas
    {
        juce::StringArray arguments;
        juce::String port;
        int code;
        const char* sortie; // the start of standard output; empty: nothing
        int lignesErreur;
    };
    const Cas cas[] = {
        {{"--help"}, {}, 0, "Usage: corla-chef [--duree SECONDS] [COMMAND]...\n", 0},
        {{"-h", "--duree", "abc"}, {}, 0, "Usage: corla-chef", 0},
        {{"--duree", "abc"}, {}, 2, "", 1},
        {{"--duree", "0"}, {}, 2, "", 1},
        {{"--duree", "0.5", "--bavard"}, {}, 2, "", 1},
        {{"--duree", "0.5", "regler mix brut 'a'"}, {}, 2, "", 1},
        {{"--duree", "0.5"}, port + "x", 2, "", 1},
        {{"--duree", "0.5"}, "+" + port, 2, "", 1},
        {{"--duree", "0.3"}, " " + port + " ", 0, "{\"evenement\": \"ecoute\", \"port\": ", 0},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE ("BRENVIK_PORT_ESSAI=\"" + c.port + "\" corla-chef " + c.arguments.joinIntoString (" "));
        const auto sortie = lancer (ligneChef (c.arguments, c.port), juce::ChildProcess::wantStdOut);
        const auto erreur = lancer (ligneChef (c.arguments, c.port), juce::ChildProcess::wantStdErr);
        EXPECT_EQ (sortie.code, c.code) << erreur.texte;
        EXPECT_TRUE (c.sortie[0] == 0 ? sortie.texte.isEmpty() : sortie.texte.startsWith (c.sortie))
            << sortie.texte;
        juce::StringArray lignes;
        lignes.addLines (erreur.texte.trimEnd());
        lignes.removeEmptyStrings();
        EXPECT_EQ (lignes.size(), c.lignesErreur) << erreur.texte;
    }
}

// Plug-ins are not the only ones that may connect: a peer's frames nested past any stack, or that only
// JUCE's lenient parser takes for JSON, come out as text, and the leader runs on.
TEST (Commande, LeaderPrintsMalformedFramesAsText)
{
    juce::ChildProcess chef;
    ASSERT_TRUE (chef.start (juce::StringArray{CORLA_CHEF, "--duree", "2"}, juce::ChildProcess::wantStdOut));
    juce::String premiereLigne;
    for (char c = 0; chef.readProcessOutput (&c, 1) == 1 && c != '\n';)
        premiereLigne += c;
    const int port = juce::JSON::parse (premiereLigne)["port"];
    ASSERT_GT (port, 0) << premiereLigne;

    const auto profond = std::string (200000, '[');
    const std::string charges[] = {profond, R"({"type": 'x'})", R"({"type": "x"})"};
    juce::StreamingSocket pair;
    ASSERT_TRUE (pair.connect ("127.0.0.1", port, 2000));
    for (const auto& charge : charges)
    {
        const juce::uint32 entete[2] = {corla::reseau::Membre::magie,
                                        static_cast<juce::uint32> (charge.size())};
        ASSERT_EQ (pair.write (entete, sizeof (entete)), static_cast<int> (sizeof (entete)));
        ASSERT_EQ (pair.write (charge.data(), static_cast<int> (charge.size())),
                   static_cast<int> (charge.size()));
    }
    juce::StringArray lignes;
    lignes.addLines (chef.readAllProcessOutput());
    ASSERT_TRUE (chef.waitForProcessToFinish (5000));
    EXPECT_EQ (chef.getExitCode(), 0u);
    lignes.removeEmptyStrings();
    ASSERT_EQ (lignes.size(), 5) << lignes.joinIntoString ("\n").substring (0, 1000);
    EXPECT_EQ (lignes[0], R"({"instance": 1, "evenement": "connexion"})");
    EXPECT_EQ (lignes[1], R"({"instance": 1, "texte": ")" + juce::String (profond) + "\"}");
    EXPECT_EQ (lignes[2], R"({"instance": 1, "texte": "{\"type\": 'x'}"})");
    EXPECT_EQ (lignes[3], R"({"instance": 1, "message": {"type": "x"}})");
    EXPECT_EQ (lignes[4], R"({"instance": 1, "evenement": "deconnexion"})");
}

// A line of standard input with no end is dropped as it comes, in time and memory of its own size, and
// the next line is read.
TEST (Commande, OverlongInputLineIsDropped)
{
    const juce::TemporaryFile entree;
    {
        juce::FileOutputStream flux (entree.getFile());
        ASSERT_TRUE (flux.openedOk());
        const std::string bloc (1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            flux.write (bloc.data(), bloc.size());
        flux << "\nregler mix brut 5\n";
    }
    const auto erreur =
        lancer ({"/bin/sh", "-c", "exec \"$0\" < \"$1\"", CORLA_CHEF, entree.getFile().getFullPathName()},
                juce::ChildProcess::wantStdErr);
    EXPECT_EQ (erreur.code, 0);
    EXPECT_EQ (erreur.texte, "line longer than 1048576 bytes: not sent\n"
                             "no connected instance received it: regler mix brut 5\n");
}

// With a test port that is not one, a plug-in connects nowhere (neither where the digits it starts with
// point, nor to the default port) and its window says so. The base port is read once per process, so
// the check runs in a child process of this test executable, once per text, given there with "@" for a
// free port; the parent measures the end of its own window's status line, where the message goes.
TEST (Membre, InvalidTestPortMeansNoLinkAndTheWindowSaysSo)
{
    const juce::Rectangle<int> finDeLigne (480, 658, 300, 18);
    const auto clairs = [&finDeLigne] (corla::Processeur& p)
    {
        corla::editeur::Fenetre editeur (p);
        return pixelsClairs (editeur.createComponentSnapshot (editeur.getLocalBounds(), true, 1.0f),
                             finDeLigne);
    };

    if (const char* modele = std::getenv ("CORLA_ESSAI_PORT"))
    {
        const juce::String libre (std::getenv ("BRENVIK_PORT_ESSAI"));
        const auto texte = juce::String (modele).replace ("@", libre);
        setenv ("BRENVIK_PORT_ESSAI", texte.toRawUTF8(), 1);
        const int base = corla::reseau::premierPort();
        EXPECT_EQ (base, corla::reseau::aucunPort) << texte;
        // A real leader may listen there.
        if (base == corla::reseau::portParDefaut)
            return;

        std::atomic<int> connexions{0};
        corla::chef::Chef chef ({}, [&connexions] (int, bool connecte) { connexions += connecte ? 1 : 0; });
        ASSERT_EQ (chef.ecouter (libre.getIntValue()), libre.getIntValue());
        corla::Processeur p;
        corla::essai::patienter (1000);
        EXPECT_EQ (connexions.load(), 0);
        EXPECT_GT (clairs (p), juce::String (std::getenv ("CORLA_ESSAI_PIXELS")).getIntValue() + 50)
            << "no message in the status line";
        return;
    }

    corla::Processeur p;
    const auto sansMessage = juce::String (clairs (p));
    const auto moi = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (const char* modele : {"@x", "+@", "@.0", "70000"})
    {
        SCOPED_TRACE (modele);
        const auto sortie = lancer ({"/usr/bin/env", juce::String ("CORLA_ESSAI_PORT=") + modele,
                                     "CORLA_ESSAI_PIXELS=" + sansMessage, moi,
                                     "--gtest_filter=Membre.InvalidTestPortMeansNoLinkAndTheWindowSaysSo"},
                                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        EXPECT_EQ (sortie.code, 0) << sortie.texte;
    }
}
} // namespace

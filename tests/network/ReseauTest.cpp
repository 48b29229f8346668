// The network layer on its own: the port rule, a member greeting a leader, and sends to a closed peer.
#include "Distribution.h"
#include "Essai.h"
#include "Membre.h"
#include "Ports.h"
#include "SansSigpipe.h"
#include "TexteJson.h"
#include "Textes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

using corla::essai::ChefEssai;

// Unset or blank keeps the default; a valid test port is used; anything else is no port at all, never
// the default one, where a real leader may listen.
TEST (Port, BasePortRule)
{
    using corla::reseau::aucunPort;
    struct Cas
    {
        const char* texte;
        int port;
    };
    // 1025 and 65530 are the accepted limits, with 1024 and 65531 just outside. Blanks around the
    // number and leading zeros are allowed; a sign, an inner blank, a fraction or a hexadecimal
    // prefix is not. The last entry is too long for any integer type and must still give no port
    // instead of wrapping round to one.
    const Cas cas[] = {
        {nullptr, 47860},      {"", 47860},          {" \t ", 47860},
        {"1025", 1025},        {"50000", 50000},     {" 3000", 3000},
        {"3000 \t", 3000},     {"065530", 65530},    {"65530", 65530},
        {"abc", aucunPort},    {"1024", aucunPort},  {"0", aucunPort},
        {"-5000", aucunPort},  {"+5000", aucunPort}, {"4000x", aucunPort},
        {"4000.0", aucunPort}, {"40 00", aucunPort}, {"0x1000", aucunPort},
        {"65531", aucunPort},  {"70000", aucunPort}, {"99999999999999999999999", aucunPort},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.texte == nullptr ? "unset" : c.texte);
        EXPECT_EQ (corla::reseau::portDe (c.texte), c.port);
    }
    // The run needs BRENVIK_PORT_ESSAI set to a valid port: getenv returns null for an unset
    // variable, which atoi cannot take.
    EXPECT_EQ (corla::reseau::premierPort(), std::atoi (std::getenv ("BRENVIK_PORT_ESSAI")));
}

// What reaches the handlers of one payload, one line per call: "brut <id> <value>", "valeur <id>
// <value>", "message <JSON>".
std::vector<std::string> distribues (const std::string& charge)
{
    std::vector<std::string> journal;
    // Builds a handler that tags its lines with genre. The tag is the only way to tell the two
    // value handlers apart, as they have the same signature.
    const auto regler = [&journal] (const char* genre)
    {
        // genre is captured by value because it is a parameter of the outer lambda, gone by the
        // time the handler runs.
        return [&journal, genre] (const juce::String& id, float valeur)
        {
            journal.push_back (std::string (genre) + " " + id.toStdString() + " " +
                               juce::String (valeur).toStdString());
        };
    };
    // The handler for "valeur" comes before the one for "brut". Swapping them would still compile.
    corla::reseau::distribuer (
        juce::MemoryBlock (charge.data(), charge.size()), regler ("valeur"), regler ("brut"),
        [&journal] (const juce::var& message)
        { journal.push_back ("message " + corla::essais::json (message).toStdString()); });
    return journal;
}

// Only JSON as RFC 8259 has it reaches the handlers, whatever JUCE's lenient parser would make of the
// rest; valid requests do what they did.
TEST (Distribution, OnlyValidJsonGetsThrough)
{
    // An object left open, which each case completes with its own last members and brace. The
    // malformed cases can then differ from a valid request in a single spot.
    const std::string debut = R"({"type": "regler", "parametre": "mix", )";
    // n arrays inside one another: profond (2) is "[[]]". Placed in an object they sit one level
    // deeper, so the cases with 31 and 32 test total depths of 32, accepted, and 33, ignored.
    const auto profond = [] (int n)
    { return std::string (static_cast<size_t> (n), '[') + std::string (static_cast<size_t> (n), ']'); };
    struct Cas
    {
        std::string charge;
        const char* recu; // nullptr: ignored
    };
    // Raw strings pass JSON escapes through as written; ordinary ones are used where exact bytes
    // matter, as in the UTF-8 cases. Some limits are tighter than the JSON grammar: a 19-digit
    // integer and a ten-digit exponent are ignored, while an 18-digit integer gets through. A null
    // raw value arrives as 0, and a valid "bienvenue" reaches none of the three handlers.
    const Cas cas[] = {
        // Valid: what they did before.
        {debut + R"("brut": 5})", "brut mix 5"},
        {R"({"type":"regler","parametre":"mix","valeur":0.5})", "valeur mix 0.5"},
        {" \t\r\n" + debut + "\"valeur\"\n:\t25e-2 }\r\n", "valeur mix 0.25"},
        {debut + R"("brut": -0})", "brut mix 0"},
        {debut + R"("brut": 1E+1})", "brut mix 10"},
        {debut + R"("brut": -2.50e0})", "brut mix -2.5"},
        {debut + R"("brut": null})", "brut mix 0"},
        {debut + R"("brut": 576460752303423488})", "brut mix 5.76461e+17"},
        {debut + R"("brut": 1e123456789})", nullptr}, // valid, but no float holds it
        {R"({"type": "regler", "parametre": "m\u0069x", "brut": 5, "x": "\"\\\/\b\f\n\r\t"})", "brut mix 5"},
        {debut + "\"brut\": 5, \"x\": \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa4\"}", "brut mix 5"},
        {debut + R"("brut": 5, "x": [[], {}, [1, {"a": [true, false, null]}]]})", "brut mix 5"},
        {debut + "\"brut\": 5, \"x\": " + profond (31) + "}", "brut mix 5"},
        {R"({"type": "ecoute-chef", "n": 3})", R"(message {"type": "ecoute-chef", "n": 3})"},
        {"[1, 2]", "message [1, 2]"},
        {R"({"type": "bienvenue", "chef": "x"})", nullptr},
        // Not JSON.
        {debut + R"("brut": - 5})", nullptr},
        {R"({"type": 'regler', "parametre": "mix", "brut": 5})", nullptr},
        {debut + R"("brut": 5,})", nullptr},
        {debut + R"("brut": 5} x)", nullptr},
        {debut + R"("brut": 5}})", nullptr},
        {debut + R"("brut": 5}{})", nullptr},
        {debut + R"("brut": 05})", nullptr},
        {debut + R"("brut": 5.})", nullptr},
        {debut + R"("brut": .5})", nullptr},
        {debut + R"("brut": +5})", nullptr},
        {debut + R"("brut": 5e})", nullptr},
        {debut + R"("brut": 0x10})", nullptr},
        {debut + R"("brut": NaN})", nullptr},
        {debut + R"("brut": -Infinity})", nullptr},
        {debut + R"("brut": tru})", nullptr},
        {debut + R"("brut": 5 6})", nullptr},
        {debut + R"("brut" 5})", nullptr},
        {debut + R"(brut: 5})", nullptr},
        {debut + "\"brut\": 5, \"x\": \"a\tb\"}", nullptr},
        {debut + R"("brut": 5, "x": "\a"})", nullptr},
        {debut + R"("brut": 5, "x": "\'"})", nullptr},
        {debut + R"("brut": 5, "x": "\u12g4"})", nullptr},
        {debut + "\"brut\": 5, \"x\": \"\xc0\xaf\"}", nullptr},         // overlong '/'
        {debut + "\"brut\": 5, \"x\": \"\xed\xa0\x80\"}", nullptr},     // a surrogate
        {debut + "\"brut\": 5, \"x\": \"\xf4\x90\x80\x80\"}", nullptr}, // above U+10FFFF
        {debut + "\"brut\": 5, \"x\": \"\xe2\x82\"}", nullptr},         // cut short
        {"\xef\xbb\xbf" + debut + R"("brut": 5})", nullptr},            // a byte-order mark
        {debut + "\"brut\":\x0c"
                 "5}",
         nullptr}, // form feed is no blank
        {debut + "\"brut\": 5, \"x\": " + profond (32) + "}", nullptr},
        {debut + R"("brut": 1234567890123456789})", nullptr},
        {debut + R"("brut": 1e1234567890})", nullptr},
        {debut + R"("brut": 5)", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.charge);
        const auto journal = distribues (c.charge);
        // The message after EXPECT_TRUE is evaluated only on failure, when the journal has a first
        // line to show. The other branch compares the whole journal, so a second call to a handler
        // fails too.
        if (c.recu == nullptr)
            EXPECT_TRUE (journal.empty()) << journal.front();
        else
            EXPECT_EQ (journal, std::vector<std::string>{c.recu});
    }
}

TEST (Membre, WithoutABridgeTheGreetingCarriesAnEmptyList)
{
    // Declared before the member, so the leader is already listening when the member starts and is
    // destroyed after it.
    ChefEssai chef;
    corla::reseau::Membre membre ("Reseau Brenvik", "Corla", "plugin", "1.0.0");
    membre.startThread (juce::Thread::Priority::low);
    const auto bonjour = chef.attendreMessage ("bonjour").message;
    // Compared as JSON text, so a missing list, or no greeting within five seconds, does not pass
    // for an empty one.
    EXPECT_EQ (juce::JSON::toString (bonjour["parametres"], true), "[]");
    EXPECT_EQ (bonjour["logiciel"].toString(), "");
}

// JUCE writes a bell as "\a", which is not JSON: a track name with one still goes out as valid JSON.
TEST (Membre, EveryFrameIsJson)
{
    // The callback holds references to the mutex and the texts, so both are declared before the
    // leader and outlive it.
    std::mutex verrou;
    juce::StringArray textes;
    corla::chef::Chef chef (
        [&] (int, const juce::String& texte)
        {
            const std::lock_guard<std::mutex> garde (verrou);
            // The text is kept as received, unparsed, because its validity as JSON is what the
            // test checks.
            textes.add (texte);
        },
        {});
    ASSERT_EQ (chef.ecouter (corla::reseau::premierPort()), corla::reseau::premierPort());
    corla::reseau::Membre membre ("Reseau Brenvik", "Corla", "plugin", "1.0.0");
    // In C++ "\a" is the single bell character, followed here by "lead". The name is set before
    // the thread starts, so that the greeting carries it.
    membre.piste = "Voix\alead";
    membre.startThread (juce::Thread::Priority::low);
    ASSERT_TRUE (corla::essai::attendre (
        [&]
        {
            const std::lock_guard<std::mutex> garde (verrou);
            return !textes.isEmpty();
        },
        5000));
    // Declared last and so released first: a callback waiting for the mutex can finish before the
    // leader is destroyed.
    const std::lock_guard<std::mutex> garde (verrou);
    const auto bonjour = textes[0];
    EXPECT_TRUE (corla::reseau::jsonValide (bonjour.toRawUTF8(), bonjour.getNumBytesAsUTF8())) << bonjour;
    // The bell is dropped from the name and the letters around it are kept.
    EXPECT_TRUE (bonjour.contains (R"("piste": "Voixlead")")) << bonjour;
}

TEST (SansSigpipe, WriteToAClosedPeerFailsQuietly)
{
    int paire[2];
    ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM, 0, paire), 0);
    // With its peer closed, a write to the other end fails with EPIPE and raises SIGPIPE, whose
    // default action would end the whole test process.
    close (paire[1]);
    {
        // The inner block destroys the guard before the checks below, which look at the signal
        // state it leaves behind.
        const corla::reseau::SansSigpipe garde;
        const char octet = 'x';
        EXPECT_EQ (write (paire[0], &octet, 1), -1);
        EXPECT_EQ (errno, EPIPE);
    }
    close (paire[0]);
    sigset_t etat;
    sigpending (&etat);
    EXPECT_FALSE (sigismember (&etat, SIGPIPE)) << "SIGPIPE left pending";
    // With a null new set the mask stays as it is, and the call only copies the current one into
    // etat.
    pthread_sigmask (SIG_BLOCK, nullptr, &etat);
    EXPECT_FALSE (sigismember (&etat, SIGPIPE)) << "SIGPIPE left blocked";
}

} // namespace

#include "BlocsEtat.h"
#include "EssaiParametres.h"
#include "Gammes.h"
#include "Processeur.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{

using corla::essais::blocXml;
using corla::essais::fois;
using corla::essais::regler;

std::vector<float> valeurs (corla::Processeur& p)
{
    std::vector<float> v;
    for (auto* r : p.getParameters())
        v.push_back (r->getValue());
    return v;
}

juce::MemoryBlock sauver (corla::Processeur& p)
{
    juce::MemoryBlock bloc;
    p.getStateInformation (bloc);
    return bloc;
}

// Skips the 8 bytes of magic and length. The text is read up to its terminating zero, so the block
// must hold one.
juce::String texteXml (const juce::MemoryBlock& bloc)
{
    return juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (bloc.getData()) + 8));
}

// A state setting Retune Speed to 0 ms, then `milieu`, then `niveaux` elements nested under the root
// (its first level), closed when `fermes`.
juce::MemoryBlock blocImbrique (int niveaux, bool fermes, const std::string& milieu = {})
{
    return blocXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <CORLA><PARAM id=\"vitesse\" value=\"0\"/>" +
                    milieu + fois ("<a>", niveaux) + (fermes ? fois ("</a>", niveaux) : "") + "</CORLA>");
}

// The same state grown to exactly `taille` bytes by an attribute of an unknown child.
juce::MemoryBlock blocDeTaille (size_t taille)
{
    const std::string debut = "<CORLA><PARAM id=\"vitesse\" value=\"0\"/><rembourrage x=\"";
    const std::string fin = "\"/></CORLA>";
    return blocXml (debut + std::string (taille - 9 - debut.size() - fin.size(), 'x') + fin);
}

TEST (Etat, RoundTripsIntoAFreshInstance)
{
    corla::Processeur a;
    regler (a, "vitesse", 137.0f);
    regler (a, "formant", -3.4f);
    regler (a, "gamme", 4.0f);
    regler (a, "n5", 0.0f);
    regler (a, "sourceNotes", 1.0f);
    regler (a, "canalMidi", 10.0f);
    regler (a, "bend", 7.0f);
    regler (a, "reference", 432.5f);
    const auto bloc = sauver (a);

    corla::Processeur b;
    b.setStateInformation (bloc.getData(), static_cast<int> (bloc.getSize()));
    EXPECT_EQ (valeurs (a), valeurs (b));
    const auto r = b.reglagesActuels();
    EXPECT_TRUE (r.notesMidi);
    EXPECT_EQ (r.canalMidi, 10);
    EXPECT_EQ (r.bendPlageDemiTons, 7.0f);
    EXPECT_EQ (r.referenceHz, 432.5f);
}

TEST (Etat, AStateSavedBeforeTheMidiParametersRestoresAsBeforeWithThemAtTheirDefaults)
{
    // Saved by the 22-parameter release: D Dorian with hand-picked switches, every control off its
    // default.
    const auto ancien = blocXml (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <CORLA><PARAM id=\"formant\" value=\"-2.5\"/>"
        "<PARAM id=\"gamme\" value=\"4.0\"/><PARAM id=\"humanize\" value=\"35.0\"/>"
        "<PARAM id=\"mix\" value=\"80.0\"/><PARAM id=\"n0\" value=\"1.0\"/><PARAM id=\"n1\" value=\"0.0\"/>"
        "<PARAM id=\"n10\" value=\"0.0\"/><PARAM id=\"n11\" value=\"1.0\"/><PARAM id=\"n2\" value=\"1.0\"/>"
        "<PARAM id=\"n3\" value=\"0.0\"/><PARAM id=\"n4\" value=\"1.0\"/><PARAM id=\"n5\" value=\"1.0\"/>"
        "<PARAM id=\"n6\" value=\"0.0\"/><PARAM id=\"n7\" value=\"1.0\"/><PARAM id=\"n8\" value=\"0.0\"/>"
        "<PARAM id=\"n9\" value=\"1.0\"/><PARAM id=\"preserver\" value=\"0.0\"/>"
        "<PARAM id=\"sortie\" value=\"-3.5\"/><PARAM id=\"tonique\" value=\"2.0\"/>"
        "<PARAM id=\"transpose\" value=\"-5.0\"/><PARAM id=\"vibrato\" value=\"-40.0\"/>"
        "<PARAM id=\"vitesse\" value=\"120.0\"/></CORLA>");
    const std::map<juce::String, float> attendues = {
        {"formant", -2.5f},  {"gamme", 4.0f},      {"humanize", 35.0f},   {"mix", 80.0f},
        {"n0", 1.0f},        {"n1", 0.0f},         {"n2", 1.0f},          {"n3", 0.0f},
        {"n4", 1.0f},        {"n5", 1.0f},         {"n6", 0.0f},          {"n7", 1.0f},
        {"n8", 0.0f},        {"n9", 1.0f},         {"n10", 0.0f},         {"n11", 1.0f},
        {"preserver", 0.0f}, {"sortie", -3.5f},    {"tonique", 2.0f},     {"transpose", -5.0f},
        {"vibrato", -40.0f}, {"vitesse", 120.0f},  {"sourceNotes", 0.0f}, {"canalMidi", 0.0f},
        {"bend", 2.0f},      {"reference", 440.0f}};

    // Into an instance whose new parameters are off their defaults: the restore puts them back.
    corla::Processeur p;
    regler (p, "sourceNotes", 1.0f);
    regler (p, "canalMidi", 3.0f);
    regler (p, "bend", 12.0f);
    regler (p, "reference", 415.0f);
    p.setStateInformation (ancien.getData(), static_cast<int> (ancien.getSize()));
    EXPECT_EQ (corla::essais::brutes (p), attendues);
    for (int tic = 0; tic < 3; ++tic)
        p.timerCallback();
    EXPECT_EQ (p.reglagesActuels().notes, 0b1010'1011'0101);
}

TEST (Etat, BlockIsTheBinaryWrappedOneLineXml)
{
    corla::Processeur p;
    const auto bloc = sauver (p);
    const auto* octets = static_cast<const uint8_t*> (bloc.getData());
    uint32_t magie = 0, longueur = 0;
    std::memcpy (&magie, octets, 4);
    std::memcpy (&longueur, octets + 4, 4);
    EXPECT_EQ (magie, 0x21324356u);
    EXPECT_EQ (longueur, bloc.getSize() - 9);
    EXPECT_EQ (octets[bloc.getSize() - 1], 0);

    const auto texte = texteXml (bloc);
    EXPECT_TRUE (texte.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <CORLA>"));
    EXPECT_FALSE (texte.containsChar ('\n'));
    const char* ordre[] = {"bend",      "canalMidi", "formant", "gamme",       "humanize", "mix",
                           "n0",        "n1",        "n10",     "n11",         "n2",       "n3",
                           "n4",        "n5",        "n6",      "n7",          "n8",       "n9",
                           "preserver", "reference", "sortie",  "sourceNotes", "tonique",  "transpose",
                           "vibrato",   "vitesse"};
    auto xml = juce::parseXML (texte);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 26);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), ordre[i]);
    EXPECT_EQ (xml->getChildByAttribute ("id", "vitesse")->getDoubleAttribute ("value"), 20.0);
}

TEST (Etat, MalformedBlocksChangeNothing)
{
    corla::Processeur reference;
    regler (reference, "vitesse", 300.0f);
    auto valide = sauver (reference);

    auto mauvaiseMagie = valide;
    static_cast<uint8_t*> (mauvaiseMagie.getData())[0] ^= 0xFF;
    auto longueurNulle = valide;
    std::memset (static_cast<uint8_t*> (longueurNulle.getData()) + 4, 0, 4);
    auto longueurNegative = valide;
    static_cast<uint8_t*> (longueurNegative.getData())[7] = 0x80;

    struct Cas
    {
        const char* nom;
        juce::MemoryBlock bloc;
    };
    const Cas cas[] = {
        {"five bytes", juce::MemoryBlock (valide.getData(), 5)},
        {"eight bytes", juce::MemoryBlock (valide.getData(), 8)},
        {"wrong magic", mauvaiseMagie},
        {"zero length", longueurNulle},
        // The smallest int as a length overflowed JUCE's UTF-8 check, counting it down.
        {"negative length", longueurNegative},
        {"not xml", blocXml ("this is not xml")},
        {"empty text", blocXml ("")},
        {"foreign root", blocXml ("<OTHER><PARAM id=\"vitesse\" value=\"0\"/></OTHER>")},
        // JUCE's reader took the lead byte's length on trust and read past the text's end.
        {"text not UTF-8", blocXml ("<CORLA><PARAM id=\"vitesse\" value=\"0\"/><PARAM id=\"\xff\xff\xff")},
        // JUCE's reader looped for ever on an instruction followed by text inside an element.
        {"instruction inside an element",
         blocXml ("<?xml version=\"1.0\"?> <CORLA><PARAM id=\"vitesse\" value=\"0\"/><?x?>F</CORLA>")},
        // JUCE's reader recurses once per level: 50,000 levels overflowed the stack; 9,000 (within
        // 64 KiB) were restored, with the stack of the thread that happened to restore them.
        {"nested nine deep", blocImbrique (8, true)},
        {"nested 9,000 deep", blocImbrique (9000, true)},
        {"nested 50,000 deep", blocImbrique (50000, true)},
        // The same recursion through an entity: JUCE reads an unknown entity's name back as XML.
        {"elements inside an entity name",
         blocImbrique (0, true, "&" + fois ("<a>", 9) + fois ("</a>", 9) + ";")},
        {"declared entities", blocXml ("<!DOCTYPE CORLA [<!ENTITY e \"&e;\">]><CORLA><PARAM id=\"vitesse\" "
                                       "value=\"&e;\"/></CORLA>")},
        // JUCE looks for an instruction's or a comment's end after its start: "<?>" and "<!-->" end
        // further on, and the elements after them are read.
        {"an instruction that does not end at once",
         blocXml ("<?>?><CORLA><PARAM id=\"vitesse\" value=\"0\"/>" + fois ("<a>", 8) + fois ("</a>", 8) +
                  "</CORLA>")},
        {"a comment that does not end at once",
         blocXml ("<!-->--><CORLA><PARAM id=\"vitesse\" value=\"0\"/>" + fois ("<a>", 8) + fois ("</a>", 8) +
                  "</CORLA>")},
        {"larger than 64 KiB", blocDeTaille (64 * 1024 + 1)},
        // 27 KB, but saved again, with its brackets escaped, 81 KB: restored once, it would be refused
        // once the host had saved it.
        {"larger than 64 KiB once saved", blocImbrique (0, true, "<b x=\"" + fois ("<a>", 9000) + "\"/>")},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        corla::Processeur p;
        regler (p, "vitesse", 42.0f);
        const auto avant = valeurs (p);
        p.setStateInformation (c.bloc.getData(), static_cast<int> (c.bloc.getSize()));
        EXPECT_EQ (valeurs (p), avant);
    }
}

TEST (Etat, StatesAtTheLimitsAndUnusualButHarmlessTextAreRestored)
{
    struct Cas
    {
        const char* nom;
        juce::MemoryBlock bloc;
    };
    const Cas cas[] = {
        {"nested eight deep", blocImbrique (7, true)},
        {"60 KiB", blocDeTaille (60 * 1024)},
        // Brackets that open nothing: in a comment, in CDATA, in attribute values; self-closed elements.
        {"brackets that open nothing",
         blocImbrique (0, true,
                       "<!-- <a><a><a><a><a><a><a><a><a> --><b><![CDATA[<a><a><a><a><a><a><a><a>]]></b>"
                       "<c x=\"<a><a><a><a><a><a><a><a>\" y='>'/>" +
                           fois ("<d/>", 20) + "<e><f><g><h><i><j/></i></h></g></f></e>&lt;&#60;&#x3c;")},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        corla::Processeur p;
        regler (p, "vitesse", 42.0f);
        p.setStateInformation (c.bloc.getData(), static_cast<int> (c.bloc.getSize()));
        EXPECT_EQ (p.reglagesActuels().vitesseMs, 0.0f);
        // And restored again once saved, as a host saves and reopens a project.
        const auto sauve = sauver (p);
        corla::Processeur copie;
        copie.setStateInformation (sauve.getData(), static_cast<int> (sauve.getSize()));
        EXPECT_EQ (valeurs (copie), valeurs (p));
    }
}

TEST (Etat, AValueThatIsNotOneNumberTakesTheDefault)
{
    // Mix's default is 100 %. JUCE reads a text as far as it looks like a number, so "abc" and "" were
    // 0 % (dry) and "12abc" 12 %.
    struct Cas
    {
        const char* valeur;
        float mix;
    };
    const Cas cas[] = {{"abc", 100.0f}, {"", 100.0f},     {"12abc", 100.0f}, {"0x20", 100.0f},
                       {" ", 100.0f},   {"-", 100.0f},    {"nan", 100.0f},   {"12", 12.0f},
                       {" 12 ", 12.0f}, {"1.2e1", 12.0f}, {"+12.", 12.0f},   {"-3", 0.0f}};
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.valeur);
        corla::Processeur p;
        regler (p, "mix", 42.0f);
        const auto bloc =
            blocXml (std::string ("<CORLA><PARAM id=\"mix\" value=\"") + c.valeur + "\"/></CORLA>");
        p.setStateInformation (bloc.getData(), static_cast<int> (bloc.getSize()));
        EXPECT_EQ (p.reglagesActuels().mixPourcent, c.mix);
    }
}

TEST (Etat, RestoreFillsGapsWithDefaultsAndToleratesCaseAndOverlongLength)
{
    corla::Processeur p;
    regler (p, "vitesse", 250.0f);
    regler (p, "mix", 10.0f);
    // Lower-case root, no vitesse child, a NaN formant, infinite outputs and vibrato, an unknown child, a
    // length field past the data.
    auto bloc = blocXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <corla><PARAM id=\"mix\" value=\"55\"/>"
                         "<PARAM id=\"formant\" value=\"nan\"/><PARAM id=\"sortie\" value=\"inf\"/>"
                         "<PARAM id=\"vibrato\" value=\"-inf\"/><PARAM id=\"futur\" value=\"3\"/></corla>");
    const uint32_t tropLong = 100000;
    std::memcpy (static_cast<uint8_t*> (bloc.getData()) + 4, &tropLong, 4);
    p.setStateInformation (bloc.getData(), static_cast<int> (bloc.getSize()));

    const auto r = p.reglagesActuels();
    EXPECT_EQ (r.mixPourcent, 55.0f);
    EXPECT_EQ (r.vitesseMs, 20.0f);
    EXPECT_EQ (r.formantDemiTons, 0.0f);
    EXPECT_EQ (r.sortieDb, 12.0f);
    EXPECT_EQ (r.vibratoPourcent, -100.0f);
    // The unknown child survives and is saved again, under the processor's own root.
    const auto xml = texteXml (sauver (p));
    EXPECT_TRUE (xml.contains ("\"futur\""));
    EXPECT_TRUE (xml.contains ("<CORLA")) << xml;
}

TEST (Etat, RepeatedAttributesAndEntriesRestoreAsTheySave)
{
    // JUCE keeps every copy of a repeated attribute or entry, and reads and saves different copies. The
    // first copy counts, whatever was set before, and a NaN in a later entry reaches no parameter.
    const auto bloc = blocXml ("<CORLA><PARAM id=\"n5\" value=\"0\" value=\"1\"/><PARAM id=\"formant\" "
                               "value=\"nan\" value=\"3\"/><PARAM id=\"n4\" value=\"0\"/>"
                               "<PARAM id=\"n4\" value=\"nan\"/></CORLA>");
    for (const float avant : {0.0f, 1.0f})
    {
        SCOPED_TRACE (avant);
        corla::Processeur p;
        regler (p, "n4", avant);
        regler (p, "n5", avant);
        regler (p, "formant", 5.0f * avant);
        p.setStateInformation (bloc.getData(), static_cast<int> (bloc.getSize()));
        for (const float v : valeurs (p))
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << v;
        const auto r = p.reglagesActuels();
        EXPECT_EQ (r.notes & 0x30, 0);
        EXPECT_EQ (r.formantDemiTons, 0.0f);

        const auto sauve = sauver (p);
        corla::Processeur copie;
        copie.setStateInformation (sauve.getData(), static_cast<int> (sauve.getSize()));
        EXPECT_EQ (valeurs (copie), valeurs (p));
    }
}

TEST (Etat, RestoredHandPickedSwitchesSurviveTheTimer)
{
    corla::Processeur source;
    regler (source, "tonique", 2.0f);
    regler (source, "gamme", 1.0f);
    source.timerCallback();
    regler (source, "n0", 1.0f); // C is not in D major
    regler (source, "n6", 0.0f);
    const int voulu = source.reglagesActuels().notes;
    ASSERT_NE (voulu, corla::moteur::masqueGamme (2, 1));
    const auto bloc = sauver (source);

    corla::Processeur p;
    p.setStateInformation (bloc.getData(), static_cast<int> (bloc.getSize()));
    for (int tic = 0; tic < 3; ++tic)
        p.timerCallback();
    EXPECT_EQ (p.reglagesActuels().notes, voulu);
    EXPECT_EQ (p.reglagesActuels().tonique, 2);
}

} // namespace

#include "DevodozoDezorazad.h"
#include "EssaiParametres.h"
#include "Gammes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using essais::regler;

std::vector<float> valeurs (DevodozoDezorazad& p)
{
    std::vector<float> v;
    for (auto* r : p.getParameters())
        v.push_back (r->getValue());
    return v;
}

juce::MemoryBlock sauver (DevodozoDezorazad& p)
{
    juce::MemoryBlock bloc;
    p.getStateInformation (bloc);
    return bloc;
}

juce::String texteXml (const juce::MemoryBlock& bloc)
{
    return juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (bloc.getData()) + 8));
}

juce::MemoryBlock blocXml (const char* utf8)
{
    juce::MemoryBlock bloc;
    const uint32_t magie = 0x21324356;
    const auto longueur = static_cast<uint32_t> (std::strlen (utf8) + 1);
    bloc.append (&magie, 4);
    bloc.append (&longueur, 4);
    bloc.append (utf8, longueur);
    return bloc;
}

TEST (Etat, RoundTripsIntoAFreshInstance)
{
    DevodozoDezorazad a;
    regler (a, "vitesse", 137.0f);
    regler (a, "formant", -3.4f);
    regler (a, "gamme", 4.0f);
    regler (a, "n5", 0.0f);
    const auto bloc = sauver (a);

    DevodozoDezorazad b;
    b.setStateInformation (bloc.getData(), static_cast<int> (bloc.getSize()));
    EXPECT_EQ (valeurs (a), valeurs (b));
}

TEST (Etat, BlockIsTheBinaryWrappedOneLineXml)
{
    DevodozoDezorazad p;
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
    const char* ordre[] = {"formant",   "gamme",  "humanize", "mix",       "n0",      "n1",     "n10", "n11",
                           "n2",        "n3",     "n4",       "n5",        "n6",      "n7",     "n8",  "n9",
                           "preserver", "sortie", "tonique",  "transpose", "vibrato", "vitesse"};
    auto xml = juce::parseXML (texte);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 22);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), ordre[i]);
    EXPECT_EQ (xml->getChildByAttribute ("id", "vitesse")->getDoubleAttribute ("value"), 20.0);
}

TEST (Etat, MalformedBlocksChangeNothing)
{
    DevodozoDezorazad reference;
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
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        DevodozoDezorazad p;
        regler (p, "vitesse", 42.0f);
        const auto avant = valeurs (p);
        p.setStateInformation (c.bloc.getData(), static_cast<int> (c.bloc.getSize()));
        EXPECT_EQ (valeurs (p), avant);
    }
}

TEST (Etat, RestoreFillsGapsWithDefaultsAndToleratesCaseAndOverlongLength)
{
    DevodozoDezorazad p;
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
    const auto bloc = blocXml ("<CORLA><PARAM id=\"n5\" value=\"\" value=\"1\"/><PARAM id=\"formant\" "
                               "value=\"nan\" value=\"3\"/><PARAM id=\"n4\" value=\"0\"/>"
                               "<PARAM id=\"n4\" value=\"nan\"/></CORLA>");
    for (const float avant : {0.0f, 1.0f})
    {
        SCOPED_TRACE (avant);
        DevodozoDezorazad p;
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
        DevodozoDezorazad copie;
        copie.setStateInformation (sauve.getData(), static_cast<int> (sauve.getSize()));
        EXPECT_EQ (valeurs (copie), valeurs (p));
    }
}

TEST (Etat, RestoredHandPickedSwitchesSurviveTheTimer)
{
    DevodozoDezorazad source;
    regler (source, "tonique", 2.0f);
    regler (source, "gamme", 1.0f);
    source.timerCallback();
    regler (source, "n0", 1.0f); // C is not in D major
    regler (source, "n6", 0.0f);
    const int voulu = source.reglagesActuels().notes;
    ASSERT_NE (voulu, justesse::masqueGamme (2, 1));
    const auto bloc = sauver (source);

    DevodozoDezorazad p;
    p.setStateInformation (bloc.getData(), static_cast<int> (bloc.getSize()));
    for (int tic = 0; tic < 3; ++tic)
        p.timerCallback();
    EXPECT_EQ (p.reglagesActuels().notes, voulu);
    EXPECT_EQ (p.reglagesActuels().tonique, 2);
}

} // namespace

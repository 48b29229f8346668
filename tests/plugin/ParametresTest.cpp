/*
 * Checks how a Processeur presents its settings on both sides: to the host, as an ordered list of
 * parameters with names, ranges and texts, and to the engine, as the record that reglagesActuels()
 * builds. The first two tests read the parameters themselves, the last two the record. Raw values
 * go in, are rounded and clamped on the way, and come out as typed fields and a bit mask of notes.
 * Each test builds its own processor, so values stored in one cannot reach another.
 */
#include "Parametres.h"
#include "EssaiParametres.h"
#include "Processeur.h"

#include <gtest/gtest.h>

namespace
{

using corla::essais::regler;

// The processor keeps ownership, so the reference must not outlive `p`.
juce::RangedAudioParameter& parametre (corla::Processeur& p, const char* id)
{
    auto* r = p.getParametres().getParameter (id);
    EXPECT_NE (r, nullptr) << id;
    return *r;
}

TEST (Parametres, LayoutIsTheHostsView)
{
    corla::Processeur p;
    const auto& liste = p.getParameters();
    // The loop below indexes 0 to 25 in step with both tables, so another count has to end the
    // test here.
    ASSERT_EQ (liste.size(), 26);
    // The first release's 22 where they were, then those added since.
    const char* ids[] = {"tonique",   "gamme",     "vitesse", "humanize", "vibrato",     "formant",
                         "preserver", "transpose", "mix",     "sortie",   "n0",          "n1",
                         "n2",        "n3",        "n4",      "n5",       "n6",          "n7",
                         "n8",        "n9",        "n10",     "n11",      "sourceNotes", "canalMidi",
                         "bend",      "reference"};
    const char* noms[] = {"Key",
                          "Scale",
                          "Retune Speed",
                          "Humanize",
                          "Vibrato",
                          "Formant",
                          "Preserve Formants",
                          "Transpose",
                          "Mix",
                          "Output",
                          "Note C",
                          "Note C#",
                          "Note D",
                          "Note Eb",
                          "Note E",
                          "Note F",
                          "Note F#",
                          "Note G",
                          "Note Ab",
                          "Note A",
                          "Note Bb",
                          "Note B",
                          "Note Source",
                          "MIDI Channel",
                          "Bend Range",
                          "Reference A"};
    ASSERT_EQ (corla::tousLesIds().size(), 26);
    // Compared position by position: an entry inserted in the middle shifts those after it and
    // fails for them too, while one appended at the end upsets only the counts.
    for (int i = 0; i < 26; ++i)
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (liste[i]);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->getParameterID(), ids[i]);
        EXPECT_EQ (corla::tousLesIds()[i], ids[i]);
        // 100 is the longest text accepted, well above these names, so none is cut short.
        EXPECT_EQ (r->getName (100), noms[i]);
        EXPECT_EQ (r->getVersionHint(), 1);
        EXPECT_TRUE (r->isAutomatable());
    }
    EXPECT_EQ (parametre (p, "vitesse").getLabel(), "ms");
    EXPECT_EQ (parametre (p, "sortie").getLabel(), "dB");
    // The skew puts 60 ms at the middle of the knob.
    EXPECT_NEAR (parametre (p, "vitesse").convertFrom0to1 (0.5f), 60.0f, 0.5f);
    // Nothing has been set yet, so these are the texts of the defaults.
    EXPECT_EQ (parametre (p, "tonique").getCurrentValueAsText(), "C");
    EXPECT_EQ (parametre (p, "gamme").getCurrentValueAsText(), "Chromatic");
    EXPECT_EQ (parametre (p, "sourceNotes").getCurrentValueAsText(), "Scale");
    EXPECT_EQ (parametre (p, "bend").getLabel(), "st");
    EXPECT_EQ (parametre (p, "reference").getLabel(), "Hz");
    // Ranges and steps: what hosts, the LV2 ports and the leader's raw values go by.
    struct Plage
    {
        const char* id;
        // All in the parameter's own units, the default included, not in the host's 0 to 1.
        float debut, fin, pas, defaut;
    };
    for (const auto& [id, debut, fin, pas, defaut] :
         {Plage{"sourceNotes", 0, 1, 1, 0}, Plage{"canalMidi", 0, 16, 1, 0}, Plage{"bend", 0, 12, 1, 2},
          Plage{"reference", 400, 480, 0.1f, 440}})
    {
        SCOPED_TRACE (id);
        auto& r = parametre (p, id);
        EXPECT_EQ (r.getNormalisableRange().start, debut);
        EXPECT_EQ (r.getNormalisableRange().end, fin);
        EXPECT_FLOAT_EQ (r.getNormalisableRange().interval, pas);
        // getDefaultValue() is normalised, so it is converted back before it can equal 2 semitones
        // or 440 Hz.
        EXPECT_EQ (r.convertFrom0to1 (r.getDefaultValue()), defaut);
    }
}

TEST (Parametres, ValueTextsRoundAndSign)
{
    struct Cas
    {
        const char* id;
        float valeur;
        const char* texte;
    };
    // Signed amounts show a plus above zero and no sign at zero; mix and humanize never show one.
    // Channel 0 reads "Any", not a number.
    const Cas cas[] = {
        {"vitesse", 20.0f, "20"},   {"vitesse", 0.0f, "0"},         {"vibrato", 0.0f, "0"},
        {"vibrato", 1.0f, "+1"},    {"vibrato", -100.0f, "-100"},   {"transpose", 12.0f, "+12"},
        {"formant", 0.0f, "0.0"},   {"formant", 0.1f, "+0.1"},      {"formant", -0.1f, "-0.1"},
        {"sortie", 1.5f, "+1.5"},   {"mix", 100.0f, "100"},         {"humanize", 37.0f, "37"},
        {"canalMidi", 0.0f, "Any"}, {"canalMidi", 16.0f, "16"},     {"sourceNotes", 1.0f, "MIDI"},
        {"bend", 2.0f, "2"},        {"reference", 432.0f, "432.0"}, {"reference", 440.0f, "440.0"},
    };
    corla::Processeur p;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.valeur);
        auto& r = parametre (p, c.id);
        // getText() takes a normalised value. The unit is not part of the text: "20" here, with
        // "ms" in the label.
        EXPECT_EQ (r.getText (r.convertTo0to1 (c.valeur), 100), c.texte);
    }
    // The integer texts round halves to even, unlike the snapshot.
    EXPECT_EQ (corla::texteEntier (2.5f), "2");
    EXPECT_EQ (corla::texteEntier (3.5f), "4");
    // The sign follows the rounded value: 0.5 becomes 0 and so loses its plus, as 0.04 does in
    // tenths.
    EXPECT_EQ (corla::texteEntierSigne (0.5f), "0");
    EXPECT_EQ (corla::texteEntierSigne (-2.5f), "-2");
    EXPECT_EQ (corla::texteDixiemeSigne (0.04f), "0.0");
}

TEST (Parametres, FreshInstanceSnapshotIsTheDefaultRecord)
{
    corla::Processeur p;
    const auto r = p.reglagesActuels();
    // Ties two sets of defaults together, the parameters' and the record's own: changing one alone
    // fails here.
    EXPECT_TRUE (r == corla::moteur::Reglages{});
    // One bit per note, n0 in bit 0 to n11 in bit 11, all on. Spelled out because the comparison
    // above would still pass if both sides changed alike.
    EXPECT_EQ (r.notes, 0x0FFF);
    EXPECT_TRUE (r.preserver);
    EXPECT_EQ (r.mixPourcent, 100.0f);
}

TEST (Parametres, SnapshotRoundsAndClamps)
{
    corla::Processeur p;
    // Gives the atomic behind the parameter, so a store skips its range and step.
    auto brut = [&p] (const char* id) { return p.getParametres().getRawParameterValue (id); };
    // Raw values written directly: the snapshot must cope with values a parameter would never hold.
    brut ("tonique")->store (12.0f);
    // Past the last scale, 9: rounding alone would give 10.
    brut ("gamme")->store (9.6f);
    brut ("vitesse")->store (2.5f);
    brut ("humanize")->store (-2.5f);
    brut ("vibrato")->store (0.49f);
    // 0.25 and the -1.25 below are exact in binary, so in tenths they are true halves, 2.5 and
    // -12.5, and show the direction: 0.3 and -1.3, where halves to even would give 0.2 and -1.2.
    brut ("formant")->store (0.25f);
    brut ("transpose")->store (-0.5f);
    brut ("sortie")->store (-1.25f);
    brut ("n3")->store (0.5f);
    // Just above the threshold, so n4 stays on and only bit 3 is cleared, leaving 0x0FF7.
    brut ("n4")->store (0.51f);
    brut ("sourceNotes")->store (0.5f); // halves to even: Scale
    brut ("canalMidi")->store (17.0f);
    // Amounts and choices round differently: 2.5 gives 3 here, but 2 for gamme further down, so
    // one shared rounding would break one of them.
    brut ("bend")->store (2.5f);
    brut ("reference")->store (432.04f);
    auto r = p.reglagesActuels();
    EXPECT_EQ (r.tonique, 11);
    EXPECT_EQ (r.gamme, 9);
    EXPECT_EQ (r.vitesseMs, 3.0f); // halves away from zero
    EXPECT_EQ (r.humanizePourcent, -3.0f);
    EXPECT_EQ (r.vibratoPourcent, 0.0f);
    EXPECT_FLOAT_EQ (r.formantDemiTons, 0.3f);
    EXPECT_EQ (r.transposeDemiTons, -1.0f);
    EXPECT_FLOAT_EQ (r.sortieDb, -1.3f);
    EXPECT_EQ (r.notes, 0x0FFF & ~(1 << 3)); // exactly 0.5 is off
    EXPECT_FALSE (r.notesMidi);
    EXPECT_EQ (r.canalMidi, 16);
    EXPECT_EQ (r.bendPlageDemiTons, 3.0f);
    EXPECT_FLOAT_EQ (r.referenceHz, 432.0f);

    brut ("tonique")->store (-1.0f);
    brut ("gamme")->store (2.5f); // halves to even
    // The record is a copy taken at the call, so later stores show only in a new one.
    r = p.reglagesActuels();
    EXPECT_EQ (r.tonique, 0);
    EXPECT_EQ (r.gamme, 2);
    brut ("sourceNotes")->store (1.0f);
    brut ("canalMidi")->store (-1.0f);
    r = p.reglagesActuels();
    EXPECT_TRUE (r.notesMidi);
    EXPECT_EQ (r.canalMidi, 0);
    // On by default, so only switching it off proves that the record follows it.
    regler (p, "preserver", 0.0f);
    EXPECT_FALSE (p.reglagesActuels().preserver);
}

} // namespace

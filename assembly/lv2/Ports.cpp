/*
 * Answers, for a parameter ID, which unit, group and explanation LV2 should show, and derives the
 * window's address and the state key from the plug-in's address. The Turtle writer draws on the
 * lookup twice: ecarts() to learn whether every parameter is described, then portParametre() to
 * write the port.
 */
#include "Ports.h"

#include "Parametres.h"

namespace corla::lv2
{

// Searches the named parameters one by one, then the twelve note switches. The result points into
// static data, so callers may keep it and must not free it.
const Complement* complementDe (const juce::String& id)
{
    // Built once, on the first call. The keys must match the processor's parameter IDs letter for
    // letter. A nullptr unit makes portParametre() leave out the units:unit line.
    static const std::pair<const char*, Complement> table[] = {
        {"tonique",
         {nullptr, groupeNotes, "The key of the scale. Choosing a key rewrites the twelve note switches."}},
        {"gamme",
         {nullptr, groupeNotes,
          "The scale: Chromatic allows all twelve notes, the others the notes of the key's scale. Choosing a "
          "scale rewrites the twelve note switches."}},
        {"vitesse",
         {"ms", groupeCorrection,
          "Time the voice takes to reach the corrected note: 0 ms jumps at once (the robot effect), 20 to 80 "
          "ms "
          "is clear but natural, 150 to 400 ms is gentle enough not to be heard."}},
        {"humanize",
         {"pc", groupeCorrection,
          "Lets held notes live: each note starts corrected at the retune speed, then the correction eases "
          "off while the note lasts."}},
        {"vibrato",
         {"pc", groupeCorrection,
          "-100 smooths the sung vibrato away, +100 keeps it as sung whatever the retune speed, 0 lets it "
          "follow the retune speed."}},
        {"formant",
         {"semitone12TET", groupeVoix,
          "Moves the timbre without changing the note: up for a smaller, brighter voice, down for a bigger, "
          "darker one."}},
        {"preserver",
         {nullptr, groupeVoix,
          "Keeps the timbre in place when the note changes; off, the timbre follows the pitch (a deliberate "
          "effect)."}},
        {"transpose",
         {"semitone12TET", groupeVoix,
          "Shifts the whole corrected voice, in semitones (12 is an octave). Consonants do not move."}},
        {"mix",
         {"pc", groupeSortie, "Share of corrected voice: 0 is the voice as sung, 100 fully corrected."}},
        {"sortie", {"db", groupeSortie, "Output gain."}},
        {"sourceNotes",
         {nullptr, groupeMidi,
          "Where the allowed notes come from: Scale, the key, scale and note switches; MIDI, the keys held "
          "on the MIDI input (none held: the voice as sung)."}},
        {"canalMidi",
         {nullptr, groupeMidi,
          "The MIDI channel whose keys choose the notes, 1 to 16; 0 takes every channel."}},
        {"bend",
         {"semitone12TET", groupeMidi,
          "How far a full MIDI pitch bend moves the corrected voice, either way, in semitones."}},
        {"reference",
         {"hz", groupeNotes,
          "The pitch of A4, which tunes every note: note n sounds at this times 2^((n - 69) / 12)."}},
    };
    // The twelve note switches n0 .. n11 share one explanation; their names say which note they are.
    static const Complement note{
        nullptr, groupeNotes,
        "Allows this note: the voice is pulled to the nearest allowed note. Key and Scale set all twelve; "
        "switch single notes afterwards."};
    for (const auto& [cle, complement] : table)
        if (id == cle)
            return &complement;
    // The IDs are made by idNote() rather than spelled out here, so they follow the processor's
    // own naming.
    for (int classe = 0; classe < 12; ++classe)
        if (id == idNote (classe))
            return &note;
    // ecarts() reports such an ID as a reason; portParametre() uses the result without testing it.
    return nullptr;
}

juce::String uriFenetre()
{
    // The manifest, the plug-in's ui:ui line and the window's own description all take the address
    // from here, so the three agree.
    return juce::String (uri) + ":UI";
}

juce::String cleEtat()
{
    // Saved states are found by this key: with another suffix, existing projects would no longer
    // find theirs.
    return juce::String (uri) + ":StateString";
}

} // namespace corla::lv2

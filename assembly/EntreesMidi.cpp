/*
 * Picks the MIDI inputs whose names the settings do not hold yet, and stores the longer list of
 * names before returning them.
 */
#include "EntreesMidi.h"

namespace
{

constexpr const char* cleVues = "entreesMidiVues";

// JUCE names an ALSA port "<client>-<port>".
bool dAlsaMeme (const juce::MidiDeviceInfo& entree)
{
    // "14-0" gives "14"; an identifier without a dash is compared whole.
    const auto client = entree.identifier.upToFirstOccurrenceOf ("-", false, false);
    return client == "0" || client == "14";
}

} // namespace

juce::Array<juce::MidiDeviceInfo> entreesMidiAOuvrir (const juce::Array<juce::MidiDeviceInfo>& disponibles,
                                                      juce::PropertySet& reglages)
{
    // Stays empty when the key is missing or holds no XML: every input but ALSA's own then counts
    // as new.
    juce::StringArray vues;
    if (const auto xml = reglages.getXmlValue (cleVues))
        for (const auto* entree : xml->getChildWithTagNameIterator ("MIDIINPUT"))
            vues.addIfNotAlreadyThere (entree->getStringAttribute ("name"));

    juce::Array<juce::MidiDeviceInfo> aOuvrir;
    for (const auto& entree : disponibles)
        if (!dAlsaMeme (entree) && !vues.contains (entree.name))
            aOuvrir.add (entree);
    if (aOuvrir.isEmpty())
        return aOuvrir;

    // Added only after the choice, so two new inputs sharing a name are both opened, and the name
    // is stored once.
    for (const auto& entree : aOuvrir)
        vues.addIfNotAlreadyThere (entree.name);
    juce::XmlElement xml ("MIDIVUES");
    for (const auto& nom : vues)
        xml.createNewChildElement ("MIDIINPUT")->setAttribute ("name", nom);
    reglages.setValue (cleVues, &xml);
    return aOuvrir;
}

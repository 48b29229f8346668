/*
 * Writes the bundle's descriptions as Turtle text, each function returning one complete file.
 * Small helpers quote strings, format numbers and build addresses, and the port helpers return the
 * inside of a port's brackets, which descriptionGreffon() joins into one list. Names shared
 * between files (the window's address, preset addresses, parameter symbols) come from the same
 * sources on both sides, so the links between the files hold. ecarts() has to be called first and
 * come back empty, because descriptionGreffon() looks up each parameter's range and complement
 * without testing them.
 */
#include "Turtle.h"

#include "Ports.h"
#include "Prereglages.h"

#include <charconv>

namespace corla::lv2
{

namespace
{

// Prefixes count only within the file that declares them, so each of the four descriptions starts
// with this block.
const char* const prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix bufs: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The address goes in as it is, without escaping, so it must already be a valid URI.
juce::String adresse (const juce::String& uriComplete)
{
    return "<" + uriComplete + ">";
}

// Something of the plug-in's own, named after its address: a group, a preset.
juce::String adresseLocale (const juce::String& nom)
{
    // For example, the group symbol `notes` becomes the plug-in's address followed by #notes, in
    // angle brackets.
    return adresse (juce::String (uri) + "#" + nom);
}

// Backslashes are doubled before quotes are escaped. The other way round, the backslash put before
// a quote would itself be doubled, and the quote would end the string early. Line breaks are not
// escaped, so the text must hold none.
juce::String texte (const juce::String& t)
{
    return "\"" + t.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// The shortest decimal that reads back as `valeur`, always with a decimal point or an exponent, so that
// Turtle reads a decimal rather than an integer.
juce::String nombre (float valeur)
{
    // Ample for the shortest form of a float. std::to_chars writes no terminating zero, hence the
    // length passed to the string below.
    char chiffres[32];
    const auto fin = std::to_chars (chiffres, chiffres + sizeof chiffres, valeur).ptr;
    juce::String n (chiffres, static_cast<size_t> (fin - chiffres));
    // 440 comes out as "440" and becomes "440.0"; 0.5 and 1e+10 already have their mark and stay
    // as they are.
    return n.containsAnyOf (".e") ? n : n + ".0";
}

// The same address under which descriptionGreffon() declares the group, so a port's pg:group leads
// to its label.
juce::String groupe (const Groupe& g)
{
    return adresseLocale (g.symbole);
}

// `canal` counts from 0 but the symbols from 1: input channel 0 is audio_in_1 and the left side,
// channel 1 is audio_in_2 and the right. The two group names must be those descriptionGreffon()
// declares.
juce::String portAudio (uint32_t index, bool entree, uint32_t canal)
{
    const juce::String numero (canal + 1);
    return juce::String ("\t\ta lv2:AudioPort , ") + (entree ? "lv2:InputPort" : "lv2:OutputPort") +
           " ;\n\t\tlv2:index " + juce::String (index) + " ;\n\t\tlv2:symbol " +
           texte ((entree ? "audio_in_" : "audio_out_") + numero) + " ;\n\t\tlv2:name " +
           texte ((entree ? "Audio In " : "Audio Out ") + numero) + " ;\n\t\tpg:group " +
           adresseLocale (entree ? "entree_audio" : "sortie_audio") + " ;\n\t\tlv2:designation " +
           (canal == 0 ? "pg:left" : "pg:right") + " ;\n";
}

// Needs a parameter that complementDe() knows, which ecarts() checks beforehand. The symbol is the
// parameter's ID, and the presets name their ports by it.
juce::String portParametre (uint32_t index, const juce::RangedAudioParameter& p)
{
    const auto& plage = p.getNormalisableRange();
    const auto* complement = complementDe (p.getParameterID());
    // JUCE keeps the default normalised between 0 and 1; convertFrom0to1 brings it back to the
    // parameter's own units, those of the minimum and maximum.
    juce::String t = "\t\ta lv2:ControlPort , lv2:InputPort ;\n\t\tlv2:index " + juce::String (index) +
                     " ;\n\t\tlv2:symbol " + texte (p.getParameterID()) + " ;\n\t\tlv2:name " +
                     texte (p.getName (1024)) + " ;\n\t\trdfs:comment " + texte (complement->commentaire) +
                     " ;\n\t\tpg:group " + groupe (complement->groupe) + " ;\n\t\tlv2:default " +
                     nombre (p.convertFrom0to1 (p.getDefaultValue())) + " ;\n\t\tlv2:minimum " +
                     nombre (plage.start) + " ;\n\t\tlv2:maximum " + nombre (plage.end) + " ;\n";
    if (complement->unite != nullptr)
        t << "\t\tunits:unit units:" << complement->unite << " ;\n";
    // The order of the tests matters: JUCE gives choices and switches a step of 1 too, so tested
    // last they would pass for plain integers and lose their labels or their toggle.
    if (auto* choix = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        t << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint ";
        // The port carries the index of the choice, so the first label gets the value 0.0, the
        // second 1.0.
        for (int i = 0; i < choix->choices.size(); ++i)
            t << (i > 0 ? " , " : "") << "[ rdfs:label " << texte (choix->choices[i]) << " ; rdf:value "
              << nombre (static_cast<float> (i)) << " ]";
        t << " ;\n";
    }
    else if (p.isBoolean())
        t << "\t\tlv2:portProperty lv2:toggled ;\n";
    else if (plage.interval == 1.0f)
        t << "\t\tlv2:portProperty lv2:integer ;\n";
    return t;
}

} // namespace

// Gathers all the reasons instead of stopping at the first, so that one run shows everything to
// put right.
juce::String ecarts (juce::AudioProcessor& processeur)
{
    juce::StringArray raisons;
    const auto& parametres = processeur.getParameters();
    // descriptionGreffon() walks exactly nbParametres indices: with fewer parameters some would
    // lead nowhere, with more the last ones would get no port.
    if (parametres.size() != static_cast<int> (nbParametres))
        raisons.add ("Ports.h has room for " + juce::String (nbParametres) +
                     " parameters, the processor has " + juce::String (parametres.size()));
    for (auto* p : parametres)
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // The cast gives nullptr for a parameter without ID and range, so this test has to come
        // before the ID is read.
        if (ranged == nullptr)
            raisons.add ("parameter " + juce::String (p->getParameterIndex()) + " has no ID and range");
        else if (complementDe (ranged->getParameterID()) == nullptr)
            raisons.add ("Ports.cpp does not describe the parameter " + ranged->getParameterID());
    }
    return raisons.joinIntoString ("\n");
}

// Hosts read this file first to discover the bundle, so it holds only types and pointers;
// rdfs:seeAlso leads to the rest. The plug-in and its window are served by the same binary.
juce::String manifeste (const Identite& identite)
{
    juce::String t = prefixes;
    t << adresse (uri) << "\n\ta lv2:Plugin ;\n\tlv2:binary <" << identite.binaire
      << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
      << adresse (uriFenetre()) << "\n\ta ui:X11UI ;\n\tlv2:binary <" << identite.binaire
      << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
    // The address is built from the preset's identifier just as in descriptionPrereglages(), which
    // is how a host joins this entry to the preset's label and values.
    for (const auto& prereglage : prereglages())
        t << "\n"
          << adresseLocale (prereglage.identifiant) << "\n\ta pset:Preset ;\n\tlv2:appliesTo "
          << adresse (uri) << " ;\n\trdfs:seeAlso <presets.ttl> .\n";
    return t;
}

juce::String descriptionGreffon (juce::AudioProcessor& processeur, const Identite& identite)
{
    juce::String t = prefixes;
    t << adresseLocale ("entree_audio")
      << "\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"entree_audio\" ;\n\trdfs:label \"Input\" "
         ".\n\n"
      << adresseLocale ("sortie_audio")
      << "\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:symbol \"sortie_audio\" ;\n\trdfs:label \"Output\" "
         ".\n\n";
    // Declares the groups the parameter ports refer to. A group used in Ports.cpp but absent from
    // GROUPES would be referred to without a name.
    for (const auto* g : GROUPES)
        t << groupe (*g) << "\n\ta pg:Group ;\n\tlv2:symbol " << texte (g->symbole) << " ;\n\trdfs:label "
          << texte (g->nom) << " .\n\n";

    // This statement stays open, each line ending in a semicolon, until the port list closes it at
    // the end.
    t << adresse (uri) << "\n\ta lv2:Plugin , lv2:PitchPlugin , doap:Project ;\n"
      << "\tdoap:name " << texte (processeur.getName()) << " ;\n"
      << "\trdfs:comment \"Real-time pitch correction for the sung voice\" ;\n"
      << "\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
      << "\tdoap:maintainer [\n\t\ta foaf:Organization ;\n\t\tfoaf:name \"Brenvik\" ;\n"
      << "\t\tfoaf:mbox <mailto:contact@brenvik.example> ;\n\t\tfoaf:homepage <https://brenvik.example>\n\t] "
         ";\n"
      << "\tlv2:minorVersion " << identite.versionMineure << " ;\n"
      << "\tlv2:microVersion " << identite.versionMicro
      << " ;\n"
      // The block length only sizes buffers, and longer runs are cut: no bounded length is needed.
      << "\tlv2:requiredFeature urid:map ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options ;\n"
      << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tui:ui " << adresse (uriFenetre()) << " ;\n"
      << "\tpg:mainInput " << adresseLocale ("entree_audio") << " ;\n"
      << "\tpg:mainOutput " << adresseLocale ("sortie_audio") << " ;\n"
      << "\tlv2:port [\n";

    // One entry per port, without brackets, added in ascending order of index.
    juce::StringArray ports;
    for (uint32_t c = 0; c < nbCanaux; ++c)
        ports.add (portAudio (premiereEntreeAudio + c, true, c));
    for (uint32_t c = 0; c < nbCanaux; ++c)
        ports.add (portAudio (premiereSortieAudio + c, false, c));
    const auto& parametres = processeur.getParameters();
    // `k` is the parameter's place in the processor's layout, not its port: parameter 21 goes to
    // port 25, but parameter 22 to port 30, past the latency, bypass and MIDI ports.
    const auto portsParametres = [&] (uint32_t debut, uint32_t fin)
    {
        for (uint32_t k = debut; k < fin; ++k)
            ports.add (portParametre (portDuParametre (k), *dynamic_cast<juce::RangedAudioParameter*> (
                                                               parametres[static_cast<int> (k)])));
    };
    // Ports 4 to 25; the later parameters wait until ports 26 to 29 are listed.
    portsParametres (0, nbParametresPremiers);
    ports.add ("\t\ta lv2:ControlPort , lv2:OutputPort ;\n\t\tlv2:index " + juce::String (portLatence) +
               " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
               "\t\trdfs:comment \"The delay of the output, which the host compensates.\" ;\n"
               "\t\tlv2:designation lv2:latency ;\n\t\tunits:unit units:frame ;\n"
               "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , "
               "pprop:notOnGUI ;\n");
    // The lv2:enabled designation lets a host tie its own bypass to this port. The default of 1.0
    // means corrected.
    ports.add (
        "\t\ta lv2:ControlPort , lv2:InputPort ;\n\t\tlv2:index " + juce::String (portActif) +
        " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
        "\t\trdfs:comment \"Off, the voice goes through uncorrected, still delayed by the latency.\" ;\n"
        "\t\tlv2:designation lv2:enabled ;\n\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n"
        "\t\tlv2:maximum 1.0 ;\n"
        "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n");
    // Input first, so that port 28 precedes port 29.
    for (const bool entree : {true, false})
        ports.add (juce::String ("\t\ta atom:AtomPort , ") + (entree ? "lv2:InputPort" : "lv2:OutputPort") +
                   " ;\n\t\tlv2:index " + juce::String (entree ? portMidiEntree : portMidiSortie) +
                   " ;\n\t\tlv2:symbol " + (entree ? "\"midi_in\"" : "\"midi_out\"") + " ;\n\t\tlv2:name " +
                   (entree ? "\"MIDI In\"" : "\"MIDI Out\"") +
                   " ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports midi:MidiEvent ;\n"
                   "\t\tlv2:portProperty lv2:connectionOptional ;\n");
    // The remaining parameters, 22 to 25, on ports 30 to 33.
    portsParametres (nbParametresPremiers, nbParametres);
    // The first bracket was opened with lv2:port above; the separator closes one port and opens
    // the next, and the last bracket ends the whole statement.
    t << ports.joinIntoString ("\t] , [\n") << "\t] .\n";
    return t;
}

// Instance access is required because InterfaceLv2 works directly on the Greffon, and idle calls
// because its messages run only when the host calls repos().
juce::String descriptionFenetre()
{
    juce::String t = prefixes;
    t << adresse (uriFenetre()) << "\n\ta ui:X11UI ;\n"
      << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "\tlv2:optionalFeature ui:resize , ui:noUserResize ;\n"
      << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return t;
}

juce::String descriptionPrereglages()
{
    juce::String t = prefixes;
    for (const auto& prereglage : prereglages())
    {
        t << adresseLocale (prereglage.identifiant) << "\n\ta pset:Preset ;\n\tlv2:appliesTo "
          << adresse (uri) << " ;\n\trdfs:label " << texte (prereglage.nom) << " ;\n\trdfs:comment "
          << texte (prereglage.description) << " ;\n\tlv2:port ";
        juce::StringArray ports;
        // A setting names its port by symbol, not by index, so the ID must be the one
        // portParametre() wrote as the symbol. The value is in the parameter's own units, not
        // normalised.
        for (const auto& [id, valeur] : prereglage.reglages)
            ports.add ("[\n\t\tlv2:symbol " + texte (id) + " ;\n\t\tpset:value " + nombre (valeur) + "\n\t]");
        t << ports.joinIntoString (" , ") << " .\n\n";
    }
    return t;
}

} // namespace corla::lv2

/*
 * Loads LV2 bundles into a lilv world, numbers URIs for the plug-ins, and runs one plug-in
 * instance block by block. An instance keeps a reference to its world and hands the world's map
 * structures to the plug-in, so the world must outlive it. Construction allocates the control
 * values and atom buffers, whose addresses the plug-in then holds, while audio pointers arrive
 * with each traiter call. Control values are shared memory: regler writes floats that the next run
 * reads, and latence reads one that the plug-in writes.
 */
#include "HoteLv2.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>

#include <cmath>

namespace corla::banc
{

namespace
{

// Room for what a plug-in writes on an atom output in one run.
constexpr size_t motsAtome = 8192;

LV2_URID mapperRappel (LV2_URID_Map_Handle poignee, const char* uri)
{
    return static_cast<MondeLv2*> (poignee)->mapper (uri);
}

} // namespace

MondeLv2::MondeLv2 (const std::string& dossierBundle) : monde (lilv_world_new())
{
    lilv_world_load_all (monde);
    if (!dossierBundle.empty())
    {
        LilvNode* bundle = lilv_new_file_uri (monde, nullptr, dossierBundle.c_str());
        lilv_world_load_bundle (monde, bundle);
        lilv_node_free (bundle);
    }
    // Both structures hold this object's address as their handle, so they work only while the
    // object stays where it is.
    carte = {this, mapperRappel};
    carteInverse = {this,
                    [] (LV2_URID_Unmap_Handle poignee, LV2_URID urid) -> const char*
                    {
                        auto& uris = static_cast<MondeLv2*> (poignee)->uris;
                        // URID n sits at index n - 1. Zero, which LV2 reserves for no mapping, and
                        // numbers not yet handed out give null.
                        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
                    }};
}

MondeLv2::~MondeLv2()
{
    lilv_world_free (monde);
}

const LilvPlugin* MondeLv2::trouver (const std::string& uri) const
{
    LilvNode* noeud = lilv_new_uri (monde, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (monde), noeud);
    // The node was only the search key. The plug-in returned belongs to the world, so callers
    // don't free it; it is null when no loaded bundle has the URI.
    lilv_node_free (noeud);
    return plugin;
}

LV2_URID MondeLv2::mapper (const std::string& uri)
{
    // emplace leaves an existing entry alone, so a known URI keeps its number. With two URIs
    // stored, a third gets 3 and lands at uris[2]; the push_back below keeps the two containers in
    // step.
    const auto [position, nouveau] = urids.emplace (uri, static_cast<LV2_URID> (uris.size() + 1));
    if (nouveau)
        uris.push_back (uri);
    return position->second;
}

InstanceLv2::InstanceLv2 (MondeLv2& m, const LilvPlugin* plugin, double f, int bloc,
                          const std::vector<std::pair<std::string, float>>& reglages)
    : monde (m), blocMax (bloc), tailleSequence (static_cast<int32_t> (motsAtome * sizeof (uint64_t))),
      frequence (static_cast<float> (f))
{
    const LV2_URID entier = monde.mapper (LV2_ATOM__Int);
    // Each option points at a field of this object, which must therefore stay alive and in place
    // with the instance. The sequence size is 8192 words of 8 bytes, 65536 bytes. The zeroed entry
    // ends the list.
    options = {
        {LV2_OPTIONS_INSTANCE, 0, monde.mapper (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), entier,
         &blocMin},
        {LV2_OPTIONS_INSTANCE, 0, monde.mapper (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), entier,
         &blocMax},
        {LV2_OPTIONS_INSTANCE, 0, monde.mapper (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), entier,
         &blocMax},
        {LV2_OPTIONS_INSTANCE, 0, monde.mapper (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), entier,
         &tailleSequence},
        {LV2_OPTIONS_INSTANCE, 0, monde.mapper (LV2_PARAMETERS__sampleRate), sizeof (float),
         monde.mapper (LV2_ATOM__Float), &frequence},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    fonctions[0] = {LV2_URID__map, &monde.carte};
    fonctions[1] = {LV2_URID__unmap, &monde.carteInverse};
    fonctions[2] = {LV2_OPTIONS__options, options.data()};
    fonctions[3] = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // The fifth slot stays null from its initialiser and ends the list.
    for (size_t i = 0; i < 4; ++i)
        listeFonctions[i] = &fonctions[i];

    instance = lilv_plugin_instantiate (plugin, f, listeFonctions);
    // The port lists and symbol map stay empty here, so regler returns false and latence gives 0.
    if (instance == nullptr)
        return;

    LilvWorld* w = monde.monde;
    LilvNode* audio = lilv_new_uri (w, LV2_CORE__AudioPort);
    LilvNode* controle = lilv_new_uri (w, LV2_CORE__ControlPort);
    LilvNode* atome = lilv_new_uri (w, LV2_ATOM__AtomPort);
    LilvNode* entree = lilv_new_uri (w, LV2_CORE__InputPort);
    const uint32_t nbPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defauts (nbPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defauts.data());
    // Sized before any port is connected: the plug-in keeps the addresses of these floats, so
    // resizing later would leave it with dangling pointers.
    controles.assign (nbPorts, 0.0f);
    for (uint32_t i = 0; i < nbPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool estEntree = lilv_port_is_a (plugin, port, entree);
        // Audio ports are only listed, in port index order; that order decides which channel
        // pointer each one gets in traiter.
        if (lilv_port_is_a (plugin, port, audio))
            (estEntree ? entreesAudio : sortiesAudio).push_back (i);
        else if (lilv_port_is_a (plugin, port, controle))
        {
            // lilv reports NaN for a port without a default. Output controls are stored too, so
            // controle can read what the plug-in writes.
            controles[i] = std::isnan (defauts[i]) ? 0.0f : defauts[i];
            portsControle[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
            lilv_instance_connect_port (instance, i, &controles[i]);
        }
        else if (lilv_port_is_a (plugin, port, atome))
        {
            auto& tampons = estEntree ? atomesEntree : atomesSortie;
            // Growing the outer vector moves the inner ones, which keep their heap storage, so
            // addresses connected earlier stay valid.
            tampons.emplace_back (motsAtome, 0);
            lilv_instance_connect_port (instance, i, tampons.back().data());
        }
        else
            lilv_instance_connect_port (instance, i, nullptr);
    }
    for (auto& tampon : atomesEntree)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (tampon.data());
        // An atom's size leaves out its own header, so a sequence without events is exactly one
        // body long.
        sequence->atom = {sizeof (LV2_Atom_Sequence_Body), monde.mapper (LV2_ATOM__Sequence)};
        sequence->body = {0, 0};
    }
    // Applied after the defaults so that they win, and before activation. A symbol the plug-in
    // lacks is passed over.
    for (const auto& [symbole, valeur] : reglages)
        regler (symbole, valeur);
    if (lilv_plugin_has_latency (plugin))
        portLatence = static_cast<int> (lilv_plugin_get_latency_port_index (plugin));
    chunk = monde.mapper (LV2_ATOM__Chunk);
    for (auto* noeud : {audio, controle, atome, entree})
        lilv_node_free (noeud);
    lilv_instance_activate (instance);
}

InstanceLv2::~InstanceLv2()
{
    // Every instance that was created was also activated, so the null test alone decides whether
    // to deactivate.
    if (instance == nullptr)
        return;
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

int InstanceLv2::latence() const
{
    return portLatence < 0 ? 0 : static_cast<int> (controles[static_cast<size_t> (portLatence)]);
}

bool InstanceLv2::regler (const std::string& symbole, float valeur)
{
    const auto port = portsControle.find (symbole);
    if (port == portsControle.end())
        return false;
    controles[port->second] = valeur;
    return true;
}

float InstanceLv2::controle (const std::string& symbole) const
{
    const auto port = portsControle.find (symbole);
    return port == portsControle.end() ? std::nanf ("") : controles[port->second];
}

void InstanceLv2::traiter (const float* const* entrees, float* const* sorties, int n)
{
    for (size_t i = 0; i < entreesAudio.size(); ++i)
        lilv_instance_connect_port (instance, entreesAudio[i], const_cast<float*> (entrees[i]));
    for (size_t i = 0; i < sortiesAudio.size(); ++i)
        lilv_instance_connect_port (instance, sortiesAudio[i], sorties[i]);
    for (auto& tampon : atomesSortie)
    {
        auto* atome = reinterpret_cast<LV2_Atom*> (tampon.data());
        // Before a run, the size tells the plug-in how much room it has: 65536 bytes less the
        // 8-byte header, 65528. The plug-in may overwrite the header with its own output, so it is
        // set again for each run.
        atome->size = static_cast<uint32_t> (tampon.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        atome->type = chunk;
    }
    lilv_instance_run (instance, static_cast<uint32_t> (n));
}

} // namespace corla::banc

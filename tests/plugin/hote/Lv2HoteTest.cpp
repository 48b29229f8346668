// The built LV2 bundle under lilv, as LV2 hosts load it: its factory presets, a project saved by the
// build before our own wrapper, and its output against the built VST3's for the same settings.

#include "EtatLv2.h"
#include "HoteLv2.h"
#include "HoteVst3.h"
#include "PhraseDemo.h"
#include "Prereglages.h"

#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

namespace
{

using Reglages = std::vector<std::pair<std::string, float>>;

corla::banc::MondeLv2& monde()
{
    static corla::banc::MondeLv2 m (CORLA_LV2_BUNDLE);
    return m;
}

void traiter (corla::banc::InstanceLv2& corla, int blocs = 1)
{
    std::vector<float> silence (256), sortie (256);
    const float* entrees[2] = {silence.data(), silence.data()};
    float* sorties[2] = {sortie.data(), sortie.data()};
    for (int i = 0; i < blocs; ++i)
        corla.traiter (entrees, sorties, 256);
}

// An instance at 48 kHz in blocks of 256, its ports set to `reglages`, run once.
std::unique_ptr<corla::banc::InstanceLv2> instance (const Reglages& reglages = {})
{
    const LilvPlugin* plugin = monde().trouver (CORLA_LV2_URI);
    EXPECT_NE (plugin, nullptr);
    if (plugin == nullptr)
        return nullptr;
    auto corla = std::make_unique<corla::banc::InstanceLv2> (monde(), plugin, 48000.0, 256, reglages);
    EXPECT_TRUE (corla->valide());
    if (!corla->valide())
        return nullptr;
    traiter (*corla);
    return corla;
}

std::map<juce::String, float> valeurs (corla::banc::InstanceLv2& corla)
{
    return corla::essais::valeursEtat (corla::essais::sauverEtat (
        *lilv_instance_get_descriptor (corla.lilv()), lilv_instance_get_handle (corla.lilv())));
}

// Restores `etat` as hosts do: the plug-in's properties, then the port values saved beside them.
void restaurer (corla::banc::InstanceLv2& corla, const LilvState* etat)
{
    lilv_state_restore (
        etat, corla.lilv(),
        [] (const char* symbole, void* donnees, const void* valeur, uint32_t taille, uint32_t)
        {
            if (taille == sizeof (float))
                static_cast<corla::banc::InstanceLv2*> (donnees)->regler (
                    symbole, *static_cast<const float*> (valeur));
        },
        &corla, 0, nullptr);
}

// A minor, as Key and Scale set it, with one switch more set by hand.
Reglages laMineurEtFaDiese()
{
    Reglages r{{"tonique", 9.0f}, {"gamme", 2.0f}};
    const int notes[] = {1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1};
    for (int i = 0; i < 12; ++i)
        r.emplace_back ("n" + std::to_string (i), static_cast<float> (notes[i]));
    return r;
}

// Every factory preset, found by lilv and loaded as hosts load it, sets its values and leaves the key,
// scale and note switches the song has.
TEST (Lv2Hote, EachFactoryPresetLoadsExactly)
{
    LilvWorld* w = monde().monde;
    const LilvPlugin* plugin = monde().trouver (CORLA_LV2_URI);
    ASSERT_NE (plugin, nullptr);
    LilvNode* classePreset = lilv_new_uri (w, LV2_PRESETS__Preset);
    LilvNode* etiquette = lilv_new_uri (w, LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related (plugin, classePreset);
    std::map<std::string, const LilvNode*> parNom;
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (w, preset);
        if (LilvNode* nom = lilv_world_get (w, preset, etiquette, nullptr))
        {
            parNom[lilv_node_as_string (nom)] = preset;
            lilv_node_free (nom);
        }
    }
    EXPECT_EQ (parNom.size(), corla::prereglages().size());

    for (const auto& prereglage : corla::prereglages())
    {
        SCOPED_TRACE (prereglage.nom);
        ASSERT_EQ (parNom.count (prereglage.nom), 1u);
        auto corla = instance (laMineurEtFaDiese());
        ASSERT_NE (corla, nullptr);
        auto attendues = valeurs (*corla);
        for (const auto& [id, valeur] : prereglage.reglages)
            attendues[id] = valeur;

        LilvState* etat = lilv_state_new_from_world (w, &monde().carte, parNom[prereglage.nom]);
        ASSERT_NE (etat, nullptr);
        restaurer (*corla, etat);
        lilv_state_free (etat);
        traiter (*corla);
        EXPECT_EQ (valeurs (*corla), attendues);
    }
    lilv_nodes_free (presets);
    lilv_node_free (etiquette);
    lilv_node_free (classePreset);
}

// A project saved with the build before this wrapper (JUCE's LV2, same URI, its state under JUCE's key,
// jalv's save folder) opens with its settings, and the host's ports, which knew none of them, do not
// undo them; the parameters added since take their defaults. The folder was written by lilv from that
// build's bundle, parameters set as patch:Set messages.
TEST (Lv2Hote, ProjectSavedBeforeOurWrapperOpensWithItsSettings)
{
    LilvState* etat =
        lilv_state_new_from_file (monde().monde, &monde().carte, nullptr, CORLA_ETAT_ANCIEN "/state.ttl");
    ASSERT_NE (etat, nullptr);
    auto corla = instance();
    ASSERT_NE (corla, nullptr);
    restaurer (*corla, etat);
    lilv_state_free (etat);
    traiter (*corla, 8);

    std::map<juce::String, float> attendues{{"tonique", 9.0f},   {"gamme", 2.0f},       {"vitesse", 37.0f},
                                            {"humanize", 25.0f}, {"vibrato", -40.0f},   {"formant", 2.5f},
                                            {"preserver", 0.0f}, {"transpose", -3.0f},  {"mix", 0.0f},
                                            {"sortie", -6.0f},   {"sourceNotes", 0.0f}, {"canalMidi", 0.0f},
                                            {"bend", 2.0f},      {"reference", 440.0f}};
    for (const auto& [id, valeur] : laMineurEtFaDiese())
        if (id[0] == 'n')
            attendues[id] = valeur;
    const auto restaurees = valeurs (*corla);
    for (const auto& [id, valeur] : attendues)
        EXPECT_NEAR (restaurees.at (id), valeur, 1e-5f) << id;
    EXPECT_EQ (corla->controle ("vitesse"), 20.0f); // the host's port, as it was
}

// For the same settings and block size, the LV2 and the VST3 play the sung phrase to the same bits.
TEST (Lv2Hote, OutputEqualsTheVst3sBitForBit)
{
    Reglages reglages = laMineurEtFaDiese();
    reglages.insert (reglages.end(), {{"vitesse", 0.0f},
                                      {"transpose", 5.0f},
                                      {"preserver", 0.0f},
                                      {"mix", 50.0f},
                                      {"humanize", 20.0f},
                                      {"sortie", -3.0f}});
    const auto chant = corla::voix::chanter (corla::demo::phraseDemo(), corla::demo::chanteurDemo(), 48000);
    std::vector<float> droite = chant.signal;
    for (auto& x : droite)
        x *= 0.7f;

    for (int bloc : {64, 256, 1000})
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << bloc);
        corla::banc::InstanceLv2 lv2 (monde(), monde().trouver (CORLA_LV2_URI), 48000.0, bloc, reglages);
        static const corla::banc::ModuleVst3 module (CORLA_VST3);
        corla::banc::InstanceVst3 vst3 (module, 2, 48000.0, bloc);
        std::vector<std::pair<Steinberg::Vst::ParamID, float>> parametres;
        for (const auto& [id, valeur] : reglages)
            parametres.emplace_back (corla::banc::identifiantJuce (id), valeur);
        ASSERT_TRUE (vst3.erreur().empty() && vst3.poserParametres (parametres)) << vst3.erreur();

        const size_t n = chant.signal.size();
        std::vector<std::vector<float>> sortiesLv2 (2, std::vector<float> (n)), sortiesVst3 = sortiesLv2;
        for (size_t debut = 0; debut < n; debut += static_cast<size_t> (bloc))
        {
            const int longueur = static_cast<int> (std::min (n - debut, static_cast<size_t> (bloc)));
            const float* entrees[2] = {chant.signal.data() + debut, droite.data() + debut};
            float* a[2] = {sortiesLv2[0].data() + debut, sortiesLv2[1].data() + debut};
            float* b[2] = {sortiesVst3[0].data() + debut, sortiesVst3[1].data() + debut};
            lv2.traiter (entrees, a, longueur);
            vst3.traiter (entrees, b, longueur);
        }
        EXPECT_EQ (lv2.latence(), vst3.latence());
        // Not two silences: the corrected voice, at about the level of the voice.
        double energieSortie = 0.0, energieEntree = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            energieSortie += sortiesLv2[0][i] * sortiesLv2[0][i];
            energieEntree += chant.signal[i] * chant.signal[i];
        }
        EXPECT_GT (energieSortie, 0.1 * energieEntree);
        for (size_t c = 0; c < 2; ++c)
        {
            size_t premier = n;
            for (size_t i = 0; i < n && premier == n; ++i)
                if (std::memcmp (&sortiesLv2[c][i], &sortiesVst3[c][i], sizeof (float)) != 0)
                    premier = i;
            EXPECT_EQ (premier, n) << "channel " << c << " first differs at sample " << premier;
        }
    }
}

} // namespace

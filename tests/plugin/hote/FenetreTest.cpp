// The LV2 window as a host embeds it, on a virtual X screen (sous_ecran.sh): an X11 parent window of
// the test's own, instance access to an instance under lilv, idle calls between runs on one thread, and a
// write function that does what hosts do with a window's writes (the next run finds them on the ports).
// The leader, a real corla-chef, changes a setting inside the plug-in.

#include "HoteLv2.h"

#include <juce_core/juce_core.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Last: its macros (None, Bool, Status...) would break the headers above.
#include <X11/Xlib.h>

namespace
{

struct Ecriture
{
    uint32_t port;
    float valeur;
};

// What the host keeps of the window: its writes, applied to the instance's ports, and its size.
struct Hote
{
    corla::banc::InstanceLv2& corla;
    const LilvPlugin* plugin;
    std::vector<Ecriture> ecritures;
    int largeur = 0, hauteur = 0;

    static void ecrire (LV2UI_Controller controleur, uint32_t port, uint32_t taille, uint32_t protocole,
                        const void* donnees)
    {
        auto& hote = *static_cast<Hote*> (controleur);
        if (protocole != 0 || taille != sizeof (float))
            return;
        const float valeur = *static_cast<const float*> (donnees);
        hote.ecritures.push_back ({port, valeur});
        const LilvPort* p = lilv_plugin_get_port_by_index (hote.plugin, port);
        hote.corla.regler (lilv_node_as_string (lilv_port_get_symbol (hote.plugin, p)), valeur);
    }

    long nombre (uint32_t port) const
    {
        return std::count_if (ecritures.begin(), ecritures.end(),
                              [port] (const Ecriture& e) { return e.port == port; });
    }
};

// Settings changed inside the plug-in reach the host as one write each while the window is open, and the
// host's own changes reach the parameters the window and the leader see.
TEST (Lv2Fenetre, ChangesInsideReachTheHostOnceAndHostChangesReachTheParameters)
{
    Display* ecran = XOpenDisplay (nullptr);
    ASSERT_NE (ecran, nullptr) << "no X display";
    // As GTK does for the hosts built on it: an X error (JUCE's windows ask for atoms a bare server may
    // refuse) is not the end of the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    const Window parent = XCreateSimpleWindow (ecran, DefaultRootWindow (ecran), 0, 0, 1040, 740, 0, 0, 0);
    XMapWindow (ecran, parent);
    XFlush (ecran);

    corla::banc::MondeLv2 monde (CORLA_LV2_BUNDLE);
    const LilvPlugin* plugin = monde.trouver (CORLA_LV2_URI);
    ASSERT_NE (plugin, nullptr);
    corla::banc::InstanceLv2 corla (monde, plugin, 48000.0, 256);
    ASSERT_TRUE (corla.valide());
    Hote hote{corla, plugin, {}};

    LilvUIs* fenetres = lilv_plugin_get_uis (plugin);
    const LilvUI* fenetre = lilv_uis_get (fenetres, lilv_uis_begin (fenetres));
    char* binaire = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (fenetre)), nullptr);
    void* bibliotheque = dlopen (binaire, RTLD_NOW | RTLD_LOCAL);
    lilv_free (binaire);
    ASSERT_NE (bibliotheque, nullptr);
    const auto* descripteur =
        reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (bibliotheque, "lv2ui_descriptor")) (0);
    ASSERT_NE (descripteur, nullptr);

    LV2UI_Resize redimensionnement{&hote, [] (LV2UI_Feature_Handle h, int l, int t)
                                   {
                                       static_cast<Hote*> (h)->largeur = l;
                                       static_cast<Hote*> (h)->hauteur = t;
                                       return 0;
                                   }};
    const LV2_Feature fParent{LV2_UI__parent, reinterpret_cast<void*> (parent)};
    const LV2_Feature fInstance{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (corla.lilv())};
    const LV2_Feature fRedimensionnement{LV2_UI__resize, &redimensionnement};
    const LV2_Feature fCarte{LV2_URID__map, &monde.carte};
    const LV2_Feature* fonctions[] = {&fParent, &fInstance, &fRedimensionnement, &fCarte, nullptr};
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle interface = descripteur->instantiate (descripteur, CORLA_LV2_URI, CORLA_LV2_BUNDLE,
                                                       Hote::ecrire, &hote, &widget, fonctions);
    ASSERT_NE (interface, nullptr);
    EXPECT_NE (widget, nullptr);
    EXPECT_EQ (hote.largeur, 1040);
    EXPECT_EQ (hote.hauteur, 740);
    const auto* repos =
        static_cast<const LV2UI_Idle_Interface*> (descripteur->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (repos, nullptr);

    // The leader asks for mix 30 as soon as the plug-in joins it, and stays for a few seconds.
    juce::ChildProcess chef;
    ASSERT_TRUE (chef.start (juce::StringArray{CORLA_CHEF, "--duree", "7", "regler mix brut 30"}));

    // The host's loop: a block, then the window's idle call, at about the pace of real time.
    std::vector<float> silence (256), sortie (256);
    const float* entrees[2] = {silence.data(), silence.data()};
    float* sorties[2] = {sortie.data(), sortie.data()};
    const auto boucler = [&] (double secondes)
    {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double> (secondes);
        while (std::chrono::steady_clock::now() < fin)
        {
            corla.traiter (entrees, sorties, 256);
            repos->idle (interface);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    };
    const uint32_t portMix = 4 + 8, portVitesse = 4 + 2;
    boucler (4.0);
    EXPECT_EQ (corla.controle ("mix"), 30.0f);
    corla.regler ("vitesse", 0.0f);
    boucler (2.0);
    EXPECT_EQ (hote.nombre (portMix), 1);
    EXPECT_EQ (hote.nombre (portVitesse), 0);
    EXPECT_EQ (hote.ecritures.size(), 1u);

    const auto journal = chef.readAllProcessOutput();
    // The leader saw the host's change: the parameter objects, which the window shows, followed it.
    EXPECT_TRUE (
        journal.contains ("{\"id\": \"vitesse\", \"nom\": \"Retune Speed\", \"valeur\": 0.0, \"brut\": 0.0"))
        << journal;

    descripteur->cleanup (interface);
    dlclose (bibliotheque);
    lilv_uis_free (fenetres);
    XDestroyWindow (ecran, parent);
    XCloseDisplay (ecran);
}

} // namespace

// The two entry points a host looks up in the bundle's binary: the plug-in and its window. No exception
// leaves them: a failure to build either is the null handle LV2 expects.
#include "Greffon.h"
#include "InterfaceLv2.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace
{

using corla::lv2::donneesDe;
using corla::lv2::Greffon;
using corla::lv2::InterfaceLv2;

// The handle is the pointer that lv2_descriptor's instantiation function released, or the same one
// received by the window through instance access. It must come from a successful creation: nothing
// here checks for null.
Greffon& greffon (LV2_Handle instance)
{
    return *static_cast<Greffon*> (instance);
}

InterfaceLv2& fenetre (LV2UI_Handle interface)
{
    return *static_cast<InterfaceLv2*> (interface);
}

// The host asks for an extension by its URI and gets a table of functions, or null for one that is
// not offered. The table is static because the host keeps the pointer after the call. Both
// functions leave the flags and features they receive unused.
const void* donneesGreffon (const char* uri)
{
    static const LV2_State_Interface etat{[] (LV2_Handle instance, LV2_State_Store_Function stocker,
                                              LV2_State_Handle poignee, uint32_t, const LV2_Feature* const*)
                                          {
                                              try
                                              {
                                                  // Saving builds a memory block and its base64 text,
                                                  // so it can throw, and the caller is C code that
                                                  // cannot unwind.
                                                  return greffon (instance).sauver (stocker, poignee);
                                              }
                                              catch (...)
                                              {
                                                  return LV2_STATE_ERR_UNKNOWN;
                                              }
                                          },
                                          [] (LV2_Handle instance, LV2_State_Retrieve_Function retrouver,
                                              LV2_State_Handle poignee, uint32_t, const LV2_Feature* const*)
                                          {
                                              try
                                              {
                                                  // A missing property, a wrong type or a text that
                                                  // does not decode comes back as a status from
                                                  // restaurer(), before the processor's state is
                                                  // touched; the catch is for what is thrown.
                                                  return greffon (instance).restaurer (retrouver, poignee);
                                              }
                                              catch (...)
                                              {
                                                  return LV2_STATE_ERR_UNKNOWN;
                                              }
                                          }};
    // Compared by content, since the host passes its own copy of the URI.
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &etat : nullptr;
}

const void* donneesFenetre (const char* uri)
{
    // Returning 0 tells the host that the window is still open and that it should go on calling;
    // another value would mean that it was closed.
    static const LV2UI_Idle_Interface repos{[] (LV2UI_Handle interface)
                                            {
                                                fenetre (interface).repos();
                                                return 0;
                                            }};
    // This is the host telling the window its size, the reverse of the LV2UI_Resize feature that
    // the window receives when it is made. The table's own handle stays null because LV2 has the
    // host pass the window's handle in this direction.
    static const LV2UI_Resize redimensionnement{
        nullptr, [] (LV2UI_Feature_Handle interface, int largeur, int hauteur)
        { return fenetre (interface).redimensionner (largeur, hauteur); }};
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &repos;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &redimensionnement;
    return nullptr;
}

} // namespace

// Hosts count up from index 0 until they get null, so any index but 0 ends the list.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The functions are matched by position: instantiate, connect_port, activate, run, deactivate,
    // cleanup, extension_data. Deactivation does nothing because activer() prepares the processor
    // afresh each time.
    static const LV2_Descriptor descripteur{corla::lv2::uri,
                                            [] (const LV2_Descriptor*, double frequence, const char*,
                                                const LV2_Feature* const* fonctions) -> LV2_Handle
                                            {
                                                try
                                                {
                                                    // release() hands the instance to the host, which
                                                    // gives it back to the cleanup function below to be
                                                    // deleted. When the host offers no URID map, creer()
                                                    // returns an empty pointer and the host gets null.
                                                    return Greffon::creer (frequence, fonctions).release();
                                                }
                                                catch (...)
                                                {
                                                    return nullptr;
                                                }
                                            },
                                            [] (LV2_Handle instance, uint32_t port, void* donnees)
                                            { greffon (instance).connecter (port, donnees); },
                                            [] (LV2_Handle instance) { greffon (instance).activer(); },
                                            [] (LV2_Handle instance, uint32_t nbEchantillons)
                                            { greffon (instance).traiter (nbEchantillons); },
                                            [] (LV2_Handle) {},
                                            [] (LV2_Handle instance) { delete &greffon (instance); },
                                            donneesGreffon};
    return index == 0 ? &descripteur : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Declared before the descriptor and static like it: the descriptor keeps a pointer into this
    // string's characters, which must live as long as the host may read them.
    static const juce::String uriFenetre = corla::lv2::uriFenetre();
    static const LV2UI_Descriptor descripteur{
        uriFenetre.toRawUTF8(),
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function ecrire,
            LV2UI_Controller controleur, LV2UI_Widget* widget,
            const LV2_Feature* const* fonctions) -> LV2UI_Handle
        {
            // Instance access gives the plug-in's own handle, so the window calls the Greffon
            // directly and has to run in the same process.
            auto* instance = donneesDe<void> (fonctions, LV2_INSTANCE_ACCESS_URI);
            auto* parent = donneesDe<void> (fonctions, LV2_UI__parent);
            // The window needs both the plug-in and a parent to sit in; the resize feature, by
            // contrast, is passed on without a check.
            if (instance == nullptr || parent == nullptr)
                return nullptr;
            try
            {
                auto nouvelle = std::make_unique<InterfaceLv2> (
                    greffon (instance), ecrire, controleur, parent,
                    donneesDe<const LV2UI_Resize> (fonctions, LV2_UI__resize));
                *widget = nouvelle->fenetre();
                // Without a native window, null is returned while the unique_ptr still owns the
                // object, which is destroyed on the way out. Otherwise the host owns it until the
                // cleanup function deletes it.
                return *widget != nullptr ? nouvelle.release() : nullptr;
            }
            catch (...)
            {
                return nullptr;
            }
        },
        [] (LV2UI_Handle interface) { delete &fenetre (interface); },
        // Host-side port changes reach the window through the plug-in: the parameters it shows follow.
        [] (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}, donneesFenetre};
    return index == 0 ? &descripteur : nullptr;
}

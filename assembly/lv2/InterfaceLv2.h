#pragma once

#include "BoucleMessages.h"
#include "Greffon.h"

#include <lv2/ui/ui.h>

namespace corla::lv2
{

// The plug-in's window in an LV2 host: Corla's editor in an X11 window embedded into the host's, over
// instance access to the plug-in. The host's idle calls run JUCE's messages (BoucleMessages.h), then
// write to the host the settings that changed inside the plug-in (Controles::annoncer). The window has
// a fixed size; a host asking for another gets a frame of that size with the editor in its corner.
// Everything here runs on the host's window thread.
class InterfaceLv2 final : private BoucleHote, private juce::Component
{
public:
    // `fenetre` is nullptr when the editor could not be made.
    InterfaceLv2 (Greffon& greffon, LV2UI_Write_Function ecrire, LV2UI_Controller controleur, void* parent,
                  const LV2UI_Resize* redimensionnement);
    ~InterfaceLv2() override;

    void* fenetre() const { return editeur != nullptr ? getWindowHandle() : nullptr; }
    void repos();
    int redimensionner (int largeur, int hauteur);

private:
    void paint (juce::Graphics& g) override;

    Greffon& greffon;
    const LV2UI_Write_Function ecrire;
    const LV2UI_Controller controleur;
    std::unique_ptr<juce::AudioProcessorEditor> editeur;
};

} // namespace corla::lv2

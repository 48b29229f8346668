/*
 * Puts the processor's editor into the host's window and answers the host's idle and resize calls.
 */
#include "InterfaceLv2.h"

namespace corla::lv2
{

InterfaceLv2::InterfaceLv2 (Greffon& g, LV2UI_Write_Function e, LV2UI_Controller c, void* parent,
                            const LV2UI_Resize* redimensionnement)
    : greffon (g), ecrire (e), controleur (c), editeur (greffon.getProcesseur().createEditorIfNeeded())
{
    // Nothing is put on the desktop in this case, so fenetre() answers nullptr.
    if (editeur == nullptr)
        return;
    setSize (editeur->getWidth(), editeur->getHeight());
    addAndMakeVisible (*editeur);
    setOpaque (true);
    // Style 0 asks for no title bar or border; the host's window `parent` supplies the frame.
    addToDesktop (0, parent);
    setVisible (true);
    if (redimensionnement != nullptr && redimensionnement->ui_resize != nullptr)
        redimensionnement->ui_resize (redimensionnement->handle, getWidth(), getHeight());
}

InterfaceLv2::~InterfaceLv2()
{
    // The editor tells the processor it goes; then the component leaves the host's window.
    editeur.reset();
    removeFromDesktop();
}

void InterfaceLv2::repos()
{
    // Messages go first, so that a setting they change is announced in the same idle call.
    traiter();
    greffon.getControles().annoncer (ecrire, controleur);
}

int InterfaceLv2::redimensionner (int largeur, int hauteur)
{
    setSize (largeur, hauteur);
    // Zero means success in LV2's resize call.
    return 0;
}

void InterfaceLv2::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

} // namespace corla::lv2

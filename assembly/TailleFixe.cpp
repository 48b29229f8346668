// JUCE's X11 layer (its display and its table of Xlib's functions), which only this file needs.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TailleFixe.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

juce::X11Symbols::XSetWMNormalHints ecrireIndices = nullptr;

bool redimensionnable (::Window fenetre)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* pair = juce::ComponentPeer::getPeer (i);
            reinterpret_cast<::Window> (pair->getNativeHandle()) == fenetre)
            return (pair->getStyleFlags() & juce::ComponentPeer::windowIsResizable) != 0;
    return true;
}

// JUCE's writes that give a size: the limits are that size.
void ecrireAvecLimites (::Display* ecran, ::Window fenetre, XSizeHints* indices)
{
    if ((indices->flags & (USSize | PSize)) != 0 && !redimensionnable (fenetre))
    {
        indices->flags |= PMinSize | PMaxSize;
        indices->min_width = indices->max_width = indices->width;
        indices->min_height = indices->max_height = indices->height;
    }
    ecrireIndices (ecran, fenetre, indices);
}

} // namespace

void garderTaillesFixes()
{
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr || ecrireIndices != nullptr)
        return;
    auto& x11 = *juce::X11Symbols::getInstance();
    ecrireIndices = x11.xSetWMNormalHints;
    x11.xSetWMNormalHints = ecrireAvecLimites;
}

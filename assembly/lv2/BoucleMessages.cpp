// JUCE's message-thread helpers for plug-ins need its X11 declarations, which define macros (None, Bool,
// Status...) that nothing else of ours should see: they stay in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "BoucleMessages.h"

namespace corla::lv2
{

std::shared_ptr<void> filMessages()
{
    return std::make_shared<juce::SharedResourcePointer<juce::MessageThread>>();
}

struct BoucleHote::Partage
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> boucle;
};

BoucleHote::BoucleHote() : partage (std::make_unique<Partage>()) {}
BoucleHote::~BoucleHote() = default;

void BoucleHote::traiter()
{
    partage->boucle->processPendingEvents();
}

} // namespace corla::lv2

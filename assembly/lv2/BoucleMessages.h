#pragma once

#include <memory>

namespace corla::lv2
{

// JUCE's message thread inside an LV2 host on Linux. While no window of the plug-in is open, JUCE runs
// its own message thread, shared by the instances of the process (filMessages). Once a window opens,
// the host's window thread becomes the message thread and runs JUCE's messages from the window's idle
// call (BoucleHote): the timers of the processor, of Auto and of the editor, and the leader's callbacks,
// then run there, between the host's own events. When the last window closes, JUCE's thread comes back.

// JUCE's own message thread, running for as long as one of the handles it gives lives.
std::shared_ptr<void> filMessages();

// Holds JUCE's shared host-driven loop as long as it lives.
class BoucleHote
{
public:
    // On the host's window thread, before any window component is made.
    BoucleHote();
    ~BoucleHote();
    BoucleHote (const BoucleHote&) = delete;
    BoucleHote& operator= (const BoucleHote&) = delete;

    // Runs every message waiting; from the window's idle call.
    void traiter();

private:
    struct Partage;
    std::unique_ptr<Partage> partage;
};

} // namespace corla::lv2

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The MIDI inputs the Standalone opens by itself as it starts. JUCE's player opens none on Linux and its
// device manager keeps only the ones that are open (in the settings' "audioSetup"), so a keyboard the user
// never saw in the settings dialog would stay closed: here every input that no earlier start has met is
// opened, and the ones met before keep the choice that the device manager restores. The names met are kept
// in the settings under "entreesMidiVues", by name, as ALSA numbers a device anew each time it is plugged
// in.
//
// Two of ALSA's own clients are left closed: the system's (client 0: its Timer and Announce ports carry no
// notes) and the kernel's Midi Through loopback (client 14), which would feed our own MIDI output back to
// our input if the user chose it as the output.
//
// Returns the inputs of `disponibles` to open and records every one of them as met in `reglages`.
// Message thread.
juce::Array<juce::MidiDeviceInfo> entreesMidiAOuvrir (const juce::Array<juce::MidiDeviceInfo>& disponibles,
                                                      juce::PropertySet& reglages);

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// A base port on 127.0.0.1 with the `nombre` - 1 ports after it free too.
inline int portLibre (int nombre)
{
    for (;;)
    {
        juce::StreamingSocket sonde;
        if (!sonde.createListener (0, "127.0.0.1"))
            continue;
        const int base = sonde.getBoundPort();
        sonde.close();
        if (base < 1025 || base > 65535 - nombre)
            continue;
        bool libres = true;
        for (int p = base; p < base + nombre && libres; ++p)
        {
            juce::StreamingSocket essai;
            libres = essai.createListener (p, "127.0.0.1");
        }
        if (libres)
            return base;
    }
}

// Plug-ins made by a test process look for their leader on a free base port: never on a leader that
// may be running on this computer, nor on another test process's. Call before the first plug-in exists:
// the base port is read once per process.
inline void isolerDuChef()
{
    constexpr int nbPortsCherches = 6; // a plug-in tries its base port and the five after it
    setenv ("BRENVIK_PORT_ESSAI", juce::String (portLibre (nbPortsCherches)).toRawUTF8(), 1);
}

#pragma once

namespace brenvik::reseau
{

// Port on which a leader listens when nothing else is configured; plug-ins try it and the next five.
inline constexpr int portParDefaut = 47860;
inline constexpr int nbPorts = 6;

// The leader's base port for this process: "BRENVIK_PORT_ESSAI" when it holds a usable port, else
// 47860. Read once and kept, so every instance of a process looks in the same place.
int premierPort();

// The rule premierPort applies to the variable's text (null when unset): a number read as atoi does,
// used when the six ports from it exist (1025 .. 65530), else the default port.
int portDe (const char* texte);

} // namespace brenvik::reseau

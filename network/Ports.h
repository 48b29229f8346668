#pragma once

namespace corla::reseau
{

// Port on which a leader listens when nothing else is configured; plug-ins try it and the next five.
inline constexpr int portParDefaut = 47860;
inline constexpr int nbPorts = 6;
// The lowest and highest base ports a test may choose: above the privileged ports, and with the six
// ports from it in existence.
inline constexpr int portEssaiMin = 1025;
inline constexpr int portEssaiMax = 65535 - (nbPorts - 1);
// No port at all: "BRENVIK_PORT_ESSAI" holds something that is not a port. A test that mistyped its
// port must not meet a leader that runs on this computer, so nothing connects then.
inline constexpr int aucunPort = 0;

// The leader's base port for this process, by portDe's rule from "BRENVIK_PORT_ESSAI". Read once and
// kept, so every instance of a process looks in the same place.
int premierPort();

// The rule premierPort applies to the variable's text (null when unset): unset or empty (blanks only)
// gives the default port; a decimal integer from portEssaiMin to portEssaiMax, with nothing around it
// but blanks (spaces and tabs), gives that port; anything else (a sign, a fraction, trailing text, a
// number out of range) gives aucunPort.
int portDe (const char* texte);

} // namespace corla::reseau

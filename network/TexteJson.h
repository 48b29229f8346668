#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace corla::reseau
{

// JSON from outside (a leader's requests, a plug-in's messages, a script's values) read strictly.
// JUCE's parser is lenient: it takes single quotes, a minus sign followed by spaces, a trailing comma,
// control characters in strings and whatever follows the value, so a malformed text can pass for a
// valid one; and it is recursive and unchecked, so deep nesting overflows its stack and long integers
// overflow its arithmetic. Text is therefore checked first, in one pass without recursion, against
// the grammar of RFC 8259 (UTF-8, one value, surrounding blanks only) and within these bounds:
// - at most `profondeurMax` arrays and objects open at once: no message of ours nests more than four;
// - at most `chiffresEntierMax` digits before the decimal point: JUCE accumulates them in 64 bits;
// - at most `chiffresExposantMax` digits in an exponent: JUCE accumulates them in 32 bits.
// Digits after the decimal point are read as a double and may run on.
inline constexpr int profondeurMax = 32;
inline constexpr int chiffresEntierMax = 18;
inline constexpr int chiffresExposantMax = 9;

// Whether the `taille` bytes at `texte` are one JSON text within the bounds above.
bool jsonValide (const char* texte, size_t taille) noexcept;

// The value of a JSON text that passes jsonValide, as JUCE reads it (any value, not only objects and
// arrays; null, and the rare valid texts that JUCE cannot hold, such as "\u0000" in a string, read as
// void); nothing for any other text.
std::optional<juce::var> valeurJson (const char* texte, size_t taille);

} // namespace corla::reseau

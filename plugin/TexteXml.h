#pragma once

#include <string_view>

namespace corla
{

// Elements nested deeper than this are refused: our states are two levels deep, the Standalone's
// settings four.
constexpr int profondeurXmlMax = 8;

// Whether JUCE's XML reader can be given `texte` (up to its first zero byte) without harm. That reader
// recurses once per nested element, reads past the end of text that is not UTF-8, loops for ever on an
// instruction followed by text inside an element, follows declared entities and reads an unknown
// entity's name back as XML. Text that makes the reader take any path but the plain one is refused: an
// element is a name, attributes written name="value" or name='value', then /> or > its content and a
// closing tag; content holds text, elements, comments and CDATA; an entity is &amp; &lt; &gt; &quot;
// &apos; or a character number; one instruction may open the text. Text that does not start with an
// element is accepted, since the reader takes nothing from it. Linear in the text's length, with no
// allocation.
bool xmlLisible (std::string_view texte);

} // namespace corla

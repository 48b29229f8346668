/*
 * Builds a JSON-like object from name and value pairs; a repeated name keeps its last value.
 */
#include "Objet.h"

namespace corla
{

juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes)
{
    const juce::DynamicObject::Ptr o (new juce::DynamicObject());
    for (const auto& [nom, valeur] : proprietes)
        o->setProperty (nom, valeur);
    return juce::var (o.get());
}

} // namespace corla

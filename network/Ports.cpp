#include "Ports.h"

#include <cstdlib>

namespace brenvik::reseau
{

int premierPort()
{
    static const int port = portDe (std::getenv ("BRENVIK_PORT_ESSAI"));
    return port;
}

int portDe (const char* texte)
{
    if (texte == nullptr)
        return portParDefaut;
    // strtol rather than atoi: same reading, but an overlong number saturates instead of being undefined.
    const long valeur = std::strtol (texte, nullptr, 10);
    return valeur >= 1025 && valeur <= 65535 - (nbPorts - 1) ? static_cast<int> (valeur) : portParDefaut;
}

} // namespace brenvik::reseau

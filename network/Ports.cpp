/*
 * Scans the text of an environment variable once from left to right to get a base port, and keeps
 * the first result in a static for the rest of the process.
 */
#include "Ports.h"

#include <cstdlib>

namespace corla::reseau
{

namespace
{

bool estBlanc (char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

int premierPort()
{
    static const int port = portDe (std::getenv ("BRENVIK_PORT_ESSAI"));
    return port;
}

int portDe (const char* texte)
{
    if (texte == nullptr)
        return portParDefaut;
    while (estBlanc (*texte))
        ++texte;
    if (*texte == 0)
        return portParDefaut;
    long valeur = 0;
    for (; *texte >= '0' && *texte <= '9'; ++texte)
        // Stops growing once out of range, so that no length of digits overflows.
        if (valeur <= portEssaiMax)
            valeur = valeur * 10 + (*texte - '0');
    while (estBlanc (*texte))
        ++texte;
    // Without digits valeur stays 0, below portEssaiMin, so "-5" gives aucunPort just as "99999"
    // does.
    return *texte == 0 && valeur >= portEssaiMin && valeur <= portEssaiMax ? static_cast<int> (valeur)
                                                                           : aucunPort;
}

} // namespace corla::reseau

#include "TexteJson.h"

#include <limits>

namespace corla::reseau
{

namespace
{

using Octet = unsigned char;

bool estChiffre (Octet c) noexcept
{
    return c >= '0' && c <= '9';
}

bool estHexa (Octet c) noexcept
{
    return estChiffre (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes that start a character of two to four bytes, how many continuation bytes follow (each
// 0x80 to 0xbf) and the narrower range of the first of them where one is needed.
struct TeteUtf8
{
    Octet premier, dernier;
    int suite;
    Octet min, max;
};

constexpr TeteUtf8 TETES_UTF8[] = {
    {0xc2, 0xdf, 1, 0x80, 0xbf}, {0xe0, 0xe0, 2, 0xa0, 0xbf}, // no overlong form
    {0xe1, 0xec, 2, 0x80, 0xbf}, {0xed, 0xed, 2, 0x80, 0x9f}, // no surrogate
    {0xee, 0xef, 2, 0x80, 0xbf}, {0xf0, 0xf0, 3, 0x90, 0xbf}, // no overlong form
    {0xf1, 0xf3, 3, 0x80, 0xbf}, {0xf4, 0xf4, 3, 0x80, 0x8f}, // nothing above U+10FFFF
};

// Reads the tokens of a JSON text one at a time; each read leaves `p` after what it took and returns
// false when the text does not hold that token there.
class Curseur
{
public:
    Curseur (const char* texte, size_t taille) noexcept
        : p (reinterpret_cast<const Octet*> (texte)), fin (p + taille)
    {
    }

    bool fini() noexcept
    {
        sauterBlancs();
        return p == fin;
    }

    // The next byte after blanks, or 0 at the end (a zero byte is never valid JSON anyway).
    Octet suivant() noexcept
    {
        sauterBlancs();
        return p < fin ? *p : 0;
    }

    bool prendre (char attendu) noexcept
    {
        if (suivant() != static_cast<Octet> (attendu))
            return false;
        ++p;
        return true;
    }

    // A string, a number or a literal.
    bool scalaire() noexcept
    {
        switch (suivant())
        {
        case '"':
            return chaine();
        case 't':
            return mot ("true");
        case 'f':
            return mot ("false");
        case 'n':
            return mot ("null");
        default:
            return nombre();
        }
    }

    // A property name and its colon.
    bool cle() noexcept { return suivant() == '"' && chaine() && prendre (':'); }

private:
    void sauterBlancs() noexcept
    {
        while (p < fin && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    bool mot (const char* attendu) noexcept
    {
        for (; *attendu != 0; ++attendu, ++p)
            if (p == fin || *p != static_cast<Octet> (*attendu))
                return false;
        return true;
    }

    // Between `min` and `max` digits.
    bool chiffres (int min, int max) noexcept
    {
        int n = 0;
        for (; p < fin && estChiffre (*p); ++p)
            if (++n > max)
                return false;
        return n >= min;
    }

    bool nombre() noexcept
    {
        if (p < fin && *p == '-')
            ++p;
        if (p == fin || !estChiffre (*p))
            return false;
        if (*p == '0')
            ++p;
        else if (!chiffres (1, chiffresEntierMax))
            return false;
        if (p < fin && *p == '.')
        {
            ++p;
            if (!chiffres (1, std::numeric_limits<int>::max()))
                return false;
        }
        if (p < fin && (*p == 'e' || *p == 'E'))
        {
            ++p;
            if (p < fin && (*p == '+' || *p == '-'))
                ++p;
            if (!chiffres (1, chiffresExposantMax))
                return false;
        }
        return true;
    }

    // After the opening quote: the rest of a string, up to and with its closing quote.
    bool chaine() noexcept
    {
        for (++p; p < fin;)
        {
            const Octet c = *p++;
            if (c == '"')
                return true;
            if (c == '\\')
            {
                if (!echappement())
                    return false;
            }
            else if (c < 0x20 || (c >= 0x80 && !suiteUtf8 (c)))
                return false;
        }
        return false;
    }

    bool echappement() noexcept
    {
        if (p == fin)
            return false;
        switch (*p++)
        {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u':
            for (int i = 0; i < 4; ++i, ++p)
                if (p == fin || !estHexa (*p))
                    return false;
            return true;
        default:
            return false;
        }
    }

    // The continuation bytes of the character that `premier` starts, as RFC 3629 allows them.
    bool suiteUtf8 (Octet premier) noexcept
    {
        for (const auto& t : TETES_UTF8)
        {
            if (premier < t.premier || premier > t.dernier)
                continue;
            for (int i = 0; i < t.suite; ++i, ++p)
                if (p == fin || *p < (i == 0 ? t.min : 0x80) || *p > (i == 0 ? t.max : 0xbf))
                    return false;
            return true;
        }
        return false;
    }

    const Octet* p;
    const Octet* const fin;
};

} // namespace

bool jsonValide (const char* texte, size_t taille) noexcept
{
    Curseur curseur (texte, taille);
    // The arrays and objects open around the current value, innermost last.
    char ouverts[profondeurMax];
    int profondeur = 0;
    for (;;)
    {
        // A value: a container opens (and, empty, closes at once), or a scalar is read whole.
        const auto debut = curseur.suivant();
        if (debut == '[' || debut == '{')
        {
            if (profondeur == profondeurMax)
                return false;
            curseur.prendre (static_cast<char> (debut));
            const bool objet = debut == '{';
            if (!curseur.prendre (objet ? '}' : ']'))
            {
                ouverts[profondeur++] = static_cast<char> (debut);
                if (objet && !curseur.cle())
                    return false;
                continue;
            }
        }
        else if (!curseur.scalaire())
            return false;

        // After a value: a comma and the next member, or the ends of the containers it completes.
        for (;;)
        {
            if (profondeur == 0)
                return curseur.fini();
            const bool objet = ouverts[profondeur - 1] == '{';
            if (curseur.prendre (','))
            {
                if (objet && !curseur.cle())
                    return false;
                break;
            }
            if (!curseur.prendre (objet ? '}' : ']'))
                return false;
            --profondeur;
        }
    }
}

std::optional<juce::var> valeurJson (const char* texte, size_t taille)
{
    if (taille > static_cast<size_t> (std::numeric_limits<int>::max()) || !jsonValide (texte, taille))
        return std::nullopt;
    return juce::JSON::fromString (juce::String::fromUTF8 (texte, static_cast<int> (taille)));
}

} // namespace corla::reseau

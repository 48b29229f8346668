#include "TexteXml.h"

#include <juce_core/juce_core.h>

namespace corla
{

namespace
{

bool espace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The ASCII part of the characters JUCE takes in a name; other letters end a name here, and what
// follows is then refused.
bool dansUnNom (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

// Walks the text as JUCE's reader would on its plain path, and stops on anything else.
class Lecture
{
public:
    explicit Lecture (std::string_view t) : texte (t) {}

    bool lire()
    {
        sauterEspaces();
        if (suit ("<?") && !sauter ("<?", "?>"))
            return false;
        for (;;)
        {
            sauterEspaces();
            if (!suit ("<!--"))
                break;
            if (!sauter ("<!--", "-->"))
                return false;
        }
        return !suit ("<") || lireElements();
    }

private:
    bool suit (std::string_view motif) const { return texte.substr (i, motif.size()) == motif; }

    void sauterEspaces()
    {
        while (i < texte.size() && espace (texte[i]))
            ++i;
    }

    // Past `debut`, at `i`, and the next `fin` after it, as JUCE looks for it: false when there is none.
    bool sauter (std::string_view debut, std::string_view fin)
    {
        const auto trouve = texte.find (fin, i + debut.size());
        if (trouve == std::string_view::npos)
            return false;
        i = trouve + fin.size();
        return true;
    }

    bool lireNom()
    {
        const auto debut = i;
        while (i < texte.size() && dansUnNom (texte[i]))
            ++i;
        return i > debut;
    }

    // &amp; &lt; &gt; &quot; &apos; or the number of a Unicode character, at `i`.
    bool lireEntite()
    {
        ++i;
        for (const std::string_view nom : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (suit (nom))
            {
                i += nom.size();
                return true;
            }
        if (!suit ("#"))
            return false;
        ++i;
        const bool hexa = suit ("x");
        i += hexa ? 1 : 0;
        const auto debut = i;
        uint32_t code = 0;
        while (i < texte.size() && i - debut < 8)
        {
            const int chiffre =
                juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (texte[i]));
            if (chiffre < 0 || (!hexa && chiffre > 9))
                break;
            code = code * (hexa ? 16 : 10) + static_cast<uint32_t> (chiffre);
            ++i;
        }
        if (i == debut || !suit (";") || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        ++i;
        return true;
    }

    // The root element at `i` and everything in it, until it closes or the text ends (where JUCE
    // stops reading too).
    bool lireElements()
    {
        int profondeur = 0;
        if (!lireBalise (profondeur))
            return false;
        while (profondeur > 0 && i < texte.size())
        {
            if (texte[i] == '&')
            {
                if (!lireEntite())
                    return false;
            }
            else if (texte[i] != '<')
                ++i;
            else if (suit ("</"))
            {
                // JUCE takes anything up to the next '>' as the closing tag of the current element.
                --profondeur;
                if (!sauter ("</", ">"))
                    return false;
            }
            else if (suit ("<!--"))
            {
                if (!sauter ("<!--", "-->"))
                    return false;
            }
            else if (suit ("<![CDATA["))
            {
                if (!sauter ("<![CDATA[", "]]>"))
                    return false;
            }
            else if (!lireBalise (profondeur))
                return false;
        }
        return true;
    }

    // A start tag at `i`, to its end: one level more unless it closes itself. False when it is
    // irregular, or not a start tag (an instruction or a declaration).
    bool lireBalise (int& profondeur)
    {
        ++i;
        if (!lireNom())
            return false;
        for (;;)
        {
            sauterEspaces();
            if (suit ("/>"))
            {
                i += 2;
                return true;
            }
            if (suit (">"))
            {
                ++i;
                return ++profondeur <= profondeurXmlMax;
            }
            if (!lireNom())
                return false;
            sauterEspaces();
            if (!suit ("="))
                return false;
            ++i;
            sauterEspaces();
            if (!suit ("\"") && !suit ("'"))
                return false;
            const char guillemet = texte[i++];
            while (i < texte.size() && texte[i] != guillemet)
                if (texte[i] != '&')
                    ++i;
                else if (!lireEntite())
                    return false;
            if (i == texte.size())
                return false;
            ++i;
        }
    }

    std::string_view texte;
    size_t i = 0;
};

} // namespace

bool xmlLisible (std::string_view texte)
{
    texte = texte.substr (0, texte.find ('\0'));
    return juce::CharPointer_UTF8::isValidString (texte.data(), static_cast<int> (texte.size())) &&
           Lecture (texte).lire();
}

} // namespace corla

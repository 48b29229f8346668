#include "Entree.h"

#include "Fichiers.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace corla::rendu
{

namespace
{

// A stretch of what JUCE's reader sees: bytes of our own, or `longueur` bytes of the file from `debut`.
struct Morceau
{
    juce::MemoryBlock octets;
    juce::int64 debut = 0;
    juce::int64 longueur = 0;

    juce::int64 taille() const
    {
        return octets.isEmpty() ? longueur : static_cast<juce::int64> (octets.getSize());
    }
};

// The stretches end to end, read as one stream.
class FluxCompose final : public juce::InputStream
{
public:
    FluxCompose (const juce::File& fichier, std::vector<Morceau> pieces)
        : flux (fichier), morceaux (std::move (pieces))
    {
        for (const auto& m : morceaux)
            total += m.taille();
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 nouvelle) override
    {
        position = std::clamp<juce::int64> (nouvelle, 0, total);
        return true;
    }

    int read (void* destination, int n) override
    {
        auto* sortie = static_cast<char*> (destination);
        int lus = 0;
        juce::int64 debut = 0;
        for (const auto& m : morceaux)
        {
            const auto fin = debut + m.taille();
            if (lus < n && position >= debut && position < fin)
            {
                const auto dedans = position - debut;
                const int k = static_cast<int> (std::min<juce::int64> (n - lus, fin - position));
                int copies = k;
                if (m.octets.isEmpty())
                    copies = lireFichier (m.debut + dedans, sortie + lus, k);
                else
                    std::memcpy (sortie + lus, m.octets.begin() + dedans, static_cast<size_t> (k));
                lus += copies;
                position += copies;
                if (copies < k)
                    break;
            }
            debut = fin;
        }
        return lus;
    }

private:
    int lireFichier (juce::int64 depuis, char* sortie, int n)
    {
        return flux.setPosition (depuis) ? std::max (0, flux.read (sortie, n)) : 0;
    }

    juce::FileInputStream flux;
    std::vector<Morceau> morceaux;
    juce::int64 total = 0;
    juce::int64 position = 0;
};

// How JUCE's reader is to see the file, and how many frames its header promises (-1: it names none).
struct Plan
{
    std::vector<Morceau> morceaux;
    juce::int64 promises = -1;
};

juce::MemoryBlock lire (juce::FileInputStream& flux, juce::int64 position, juce::int64 n)
{
    juce::MemoryBlock octets;
    if (n > 0 && flux.setPosition (position))
        flux.readIntoMemoryBlock (octets, static_cast<ssize_t> (n));
    return octets;
}

juce::uint8 octet (const juce::MemoryBlock& octets, size_t i)
{
    return i < octets.getSize() ? static_cast<juce::uint8> (octets[i]) : 0;
}

// Multi-byte fields; bytes past the end of the block read as zeros.
juce::uint64 champ (const juce::MemoryBlock& octets, size_t position, int taille, bool grosBout)
{
    juce::uint64 valeur = 0;
    for (int i = 0; i < taille; ++i)
    {
        const auto k = static_cast<size_t> (grosBout ? i : taille - 1 - i);
        valeur = (valeur << 8) | octet (octets, position + k);
    }
    return valeur;
}

bool nomme (const juce::MemoryBlock& octets, size_t position, const char* nom)
{
    const auto n = std::strlen (nom);
    return position + n <= octets.getSize() && std::memcmp (octets.begin() + position, nom, n) == 0;
}

// Where the chunk after one of `longueur` bytes from `contenu` starts, chunks being padded to an even
// length; the end of the file when it runs past it. Each chunk moves on by its 8-byte header at least.
juce::int64 suivant (juce::int64 contenu, juce::uint64 longueur, juce::int64 taille)
{
    if (longueur >= static_cast<juce::uint64> (taille - contenu))
        return taille;
    return contenu + static_cast<juce::int64> (longueur + (longueur & 1));
}

// Hands each chunk of the list that starts at byte 12 to `voir`, with where its content starts and its
// length, which `voir` may change for the walk to move on by, until `voir` returns false or the file ends.
void parcourir (juce::FileInputStream& flux, bool grosBout,
                const std::function<bool (const juce::MemoryBlock& entete, juce::int64 contenu,
                                          juce::uint64& longueur)>& voir)
{
    const auto taille = flux.getTotalLength();
    for (juce::int64 position = 12; position + 8 <= taille;)
    {
        const auto entete = lire (flux, position, 8);
        auto longueur = champ (entete, 4, 4, grosBout);
        if (!voir (entete, position + 8, longueur))
            return;
        position = suivant (position + 8, longueur, taille);
    }
}

// The two chunks a reader needs: the format, and where the audio starts and how much its chunk promises.
struct Essentiel
{
    juce::MemoryBlock format;
    juce::int64 debut = -1;
    juce::uint64 annonce = 0;

    bool complet() const { return !format.isEmpty() && debut >= 0; }
};

// The largest format chunk JUCE reads: WAVE_FORMAT_EXTENSIBLE's 40 bytes, or COMM with its compression.
constexpr juce::int64 tailleFormatWav = 40;
constexpr juce::int64 tailleFormatAiff = 22;

juce::MemoryBlock lireFormat (juce::FileInputStream& flux, juce::int64 contenu, juce::uint64 longueur,
                              juce::int64 tailleMax)
{
    return lire (flux, contenu, std::min<juce::int64> (static_cast<juce::int64> (longueur), tailleMax));
}

Essentiel essentielWav (juce::FileInputStream& flux, bool rf64)
{
    Essentiel trouves;
    juce::uint64 tailleRf64 = 0;
    parcourir (flux, false,
               [&] (const juce::MemoryBlock& entete, juce::int64 contenu, juce::uint64& longueur)
               {
                   if (rf64 && nomme (entete, 0, "ds64") && longueur >= 28)
                       tailleRf64 = champ (lire (flux, contenu + 8, 8), 0, 8, false);
                   else if (nomme (entete, 0, "fmt ") && trouves.format.isEmpty())
                       trouves.format = lireFormat (flux, contenu, longueur, tailleFormatWav);
                   else if (nomme (entete, 0, "data") && trouves.debut < 0)
                   {
                       if (rf64 && longueur == 0xffffffff)
                           longueur = tailleRf64;
                       trouves.debut = contenu;
                       trouves.annonce = longueur;
                   }
                   return !trouves.complet();
               });
    return trouves;
}

juce::int64 entierBorne (juce::uint64 x)
{
    return static_cast<juce::int64> (std::min<juce::uint64> (x, std::numeric_limits<juce::int64>::max()));
}

// A WAV file shown as RF64, which holds any size: its format chunk as it is and the audio really present.
bool planWav (juce::FileInputStream& flux, Plan& plan)
{
    const auto tete = lire (flux, 0, 12);
    const bool rf64 = nomme (tete, 0, "RF64");
    if (!(rf64 || nomme (tete, 0, "RIFF")) || !nomme (tete, 8, "WAVE"))
        return false;
    const auto trouves = essentielWav (flux, rf64);
    const auto& format = trouves.format;
    if (!trouves.complet() || format.getSize() < 16)
        return false;
    const auto octetsTrame = champ (format, 2, 2, false) * champ (format, 14, 2, false) / 8;
    if (octetsTrame == 0)
        return false;
    const auto presents = static_cast<juce::uint64> (flux.getTotalLength() - trouves.debut);
    const auto donnees = std::min (trouves.annonce, presents) / octetsTrame * octetsTrame;
    plan.promises = entierBorne (trouves.annonce / octetsTrame);

    const auto tailleFormat = static_cast<juce::int64> (format.getSize() + (format.getSize() & 1));
    juce::MemoryOutputStream entete;
    entete.write ("RF64", 4);
    entete.writeInt (-1);
    entete.write ("WAVE", 4);
    entete.write ("ds64", 4);
    entete.writeInt (28);
    entete.writeInt64 (4 + 36 + 8 + tailleFormat + 8 + static_cast<juce::int64> (donnees));
    entete.writeInt64 (static_cast<juce::int64> (donnees));
    entete.writeInt64 (0);
    entete.writeInt (0);
    entete.write ("fmt ", 4);
    entete.writeInt (static_cast<int> (format.getSize()));
    entete << format;
    entete.writeRepeatedByte (0, static_cast<size_t> (tailleFormat) - format.getSize());
    entete.write ("data", 4);
    entete.writeInt (-1);
    plan.morceaux.push_back ({entete.getMemoryBlock()});
    plan.morceaux.push_back ({{}, trouves.debut, static_cast<juce::int64> (donnees)});
    return true;
}

Essentiel essentielAiff (juce::FileInputStream& flux)
{
    Essentiel trouves;
    parcourir (flux, true,
               [&] (const juce::MemoryBlock& entete, juce::int64 contenu, juce::uint64& longueur)
               {
                   if (nomme (entete, 0, "COMM") && trouves.format.isEmpty())
                       trouves.format = lireFormat (flux, contenu, longueur, tailleFormatAiff);
                   else if (nomme (entete, 0, "SSND") && trouves.debut < 0)
                   {
                       // The audio starts after the offset and block-size fields, and `offset` bytes more.
                       const auto decalage = champ (lire (flux, contenu, 4), 0, 4, true);
                       trouves.debut = contenu + 8 + static_cast<juce::int64> (decalage);
                       trouves.annonce = longueur >= 8 + decalage ? longueur - 8 - decalage : 0;
                   }
                   return !trouves.complet();
               });
    return trouves;
}

// An AIFF or AIFF-C file with its COMM chunk as it is, the frame count in it made the frames present.
bool planAiff (juce::FileInputStream& flux, Plan& plan)
{
    const auto tete = lire (flux, 0, 12);
    if (!nomme (tete, 0, "FORM") || !(nomme (tete, 8, "AIFF") || nomme (tete, 8, "AIFC")))
        return false;
    const auto trouves = essentielAiff (flux);
    const auto& commun = trouves.format;
    const auto octetsTrame = (champ (commun, 0, 2, true) * champ (commun, 6, 2, true)) >> 3;
    if (!trouves.complet() || commun.getSize() < 18 || octetsTrame == 0)
        return false;
    const auto taille = flux.getTotalLength();
    const auto presents = static_cast<juce::uint64> (std::max<juce::int64> (0, taille - trouves.debut));
    const auto promises = std::min (champ (commun, 2, 4, true), trouves.annonce / octetsTrame);
    // JUCE reads the count as a signed 32-bit number.
    const auto trames = std::min<juce::uint64> ({promises, presents / octetsTrame, 0x7fffffff});
    plan.promises = static_cast<juce::int64> (promises);

    const int tailleCommun = commun.getSize() >= static_cast<size_t> (tailleFormatAiff) ? 22 : 18;
    const auto donnees = static_cast<juce::int64> (trames * octetsTrame);
    juce::MemoryOutputStream entete;
    entete.write ("FORM", 4);
    entete.writeIntBigEndian (static_cast<int> (std::min<juce::int64> (
        4 + 8 + static_cast<juce::int64> (tailleCommun) + 16 + donnees, std::numeric_limits<int>::max())));
    entete.write (tete.begin() + 8, 4);
    entete.write ("COMM", 4);
    entete.writeIntBigEndian (tailleCommun);
    entete.write (commun.begin(), 2);
    entete.writeIntBigEndian (static_cast<int> (trames));
    entete.write (commun.begin() + 6, static_cast<size_t> (tailleCommun - 6));
    entete.write ("SSND", 4);
    entete.writeIntBigEndian (static_cast<int> (8 + donnees));
    entete.writeInt64 (0);
    plan.morceaux.push_back ({entete.getMemoryBlock()});
    plan.morceaux.push_back ({{}, trouves.debut, donnees});
    return true;
}

// Where the FLAC stream starts: after an ID3v2 tag, which libFLAC skips, and its size in seven-bit bytes.
juce::int64 debutFlac (juce::FileInputStream& flux)
{
    const auto id3 = lire (flux, 0, 10);
    if (!nomme (id3, 0, "ID3"))
        return 0;
    juce::int64 taille = 0;
    for (size_t i = 6; i < 10; ++i)
        taille = (taille << 7) | (octet (id3, i) & 0x7f);
    return 10 + taille;
}

// A FLAC file with the length field of its STREAMINFO cleared, so that JUCE counts the frames by decoding
// them.
bool planFlac (juce::FileInputStream& flux, Plan& plan)
{
    const auto debut = debutFlac (flux);
    // "fLaC", the header of the first metadata block, which must be STREAMINFO, and its first 18 bytes.
    const auto tete = lire (flux, debut, 26);
    if (!nomme (tete, 0, "fLaC") || tete.getSize() < 26 || (octet (tete, 4) & 0x7f) != 0)
        return false;
    // The 36-bit length: the low half of byte 13 of STREAMINFO and the four bytes after it.
    plan.promises = static_cast<juce::int64> (champ (tete, 21, 5, true) & 0xfffffffff);
    if (plan.promises == 0)
        plan.promises = -1;
    const auto position = debut + 21;
    juce::MemoryBlock efface (5, true);
    efface[0] = static_cast<char> (octet (tete, 21) & 0xf0);
    plan.morceaux.push_back ({{}, 0, position});
    plan.morceaux.push_back ({efface});
    plan.morceaux.push_back ({{}, position + 5, flux.getTotalLength() - position - 5});
    return true;
}

// JUCE's WAV and AIFF readers decode 8, 16, 24 and 32-bit integers and 32-bit floats and leave the samples
// of any other depth unwritten; its FLAC reader decodes every depth FLAC has.
bool decodable (const juce::AudioFormatReader& lecteur, bool flac)
{
    const auto bits = lecteur.bitsPerSample;
    if (lecteur.usesFloatingPointData)
        return bits == 32;
    return flac || (bits % 8 == 0 && bits >= 8 && bits <= 32);
}

juce::Result verifier (const Entree& entree, bool flac, const juce::String& nom)
{
    const auto& lecteur = *entree.lecteur;
    // WAV and AIFF count channels in 16 bits, which JUCE reads as signed: 65535 arrives as 2^32 - 1.
    const auto canaux = lecteur.numChannels & 0xffffu;
    if (canaux < 1 || canaux > 2)
        return juce::Result::fail (nom + " has " + juce::String (canaux) +
                                   " channels: only mono and stereo files can be corrected");
    if (!(lecteur.sampleRate > 0.0))
        return juce::Result::fail (nom + " has no valid sample rate");
    if (lecteur.sampleRate > frequenceMax)
        return juce::Result::fail (nom + " is sampled at " +
                                   juce::String (static_cast<juce::int64> (lecteur.sampleRate)) +
                                   " Hz: corla-render reads rates up to " +
                                   juce::String (static_cast<juce::int64> (frequenceMax)) + " Hz");
    if (!decodable (lecteur, flac))
        return juce::Result::fail (nom + " has " + juce::String (lecteur.bitsPerSample) + "-bit " +
                                   (lecteur.usesFloatingPointData ? "float " : "") +
                                   "samples, which corla-render cannot read");
    if (lecteur.lengthInSamples == 0 && entree.promises > 0)
    {
        const juce::String promis (static_cast<double> (entree.promises) / lecteur.sampleRate, 2);
        return juce::Result::fail ("cannot read " + nom +
                                   ": the file is cut short before its first sample, " +
                                   "though its header promises " + promis + " s");
    }
    return juce::Result::ok();
}

} // namespace

juce::Result ouvrirEntree (const juce::File& fichier, Entree& entree)
{
    const auto nom = nomDe (fichier);
    if (!fichier.existsAsFile())
        return juce::Result::fail ("cannot find " + nom);
    juce::FileInputStream flux (fichier);
    if (flux.failedToOpen())
        return juce::Result::fail ("cannot open " + nom + ": " + flux.getStatus().getErrorMessage());

    Plan plan;
    std::unique_ptr<juce::AudioFormat> format;
    if (planWav (flux, plan))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (planAiff (flux, plan))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (planFlac (flux, plan))
        format = std::make_unique<juce::FlacAudioFormat>();
    entree = {};
    if (format != nullptr)
        entree.lecteur.reset (
            format->createReaderFor (new FluxCompose (fichier, std::move (plan.morceaux)), true));
    if (entree.lecteur == nullptr)
        return juce::Result::fail ("cannot read " + nom + ": not a readable WAV, AIFF or FLAC file");
    entree.promises = plan.promises < 0 ? entree.lecteur->lengthInSamples : plan.promises;
    return verifier (entree, dynamic_cast<juce::FlacAudioFormat*> (format.get()) != nullptr, nom);
}

} // namespace corla::rendu

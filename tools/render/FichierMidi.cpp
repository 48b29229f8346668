/*
 * Reads a standard MIDI file into one list of channel messages timed in seconds, and writes such a
 * list back as a single-track file. For reading, the bytes are loaded whole and walked chunk by
 * chunk; the tracks add their messages and tempo changes, at absolute ticks, to two shared lists.
 * Ticks become seconds only once the last track is read and the messages are sorted, because a
 * tempo change in one track applies to the others. The parsing functions return a reason for
 * refusal, empty on success, which the entry point turns into a failed result naming the file.
 * Writing needs no tempo map: it converts seconds to ticks at one fixed tempo.
 */
#include "FichierMidi.h"

#include "Fichiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corla::rendu
{

namespace
{

constexpr int formatUnePiste = 0, formatPistesParalleles = 1;
constexpr uint8_t meta = 0xFF, sysex = 0xF0, sysexSuite = 0xF7, metaTempo = 0x51, metaFin = 0x2F;
// A quarter note lasts 500,000 us until a tempo change says otherwise (120 bpm).
constexpr double tempoParDefautUs = 500000.0;
// What the sung notes are written with: 120 bpm, 960 ticks per quarter note, 1,920 ticks a second.
constexpr int divisionEcrite = 960;
constexpr double ticksParSeconde = divisionEcrite * 1e6 / tempoParDefautUs;

// The bytes of the file, read in order with a bound at every step. Any read past the end fails.
class Lecteur
{
public:
    // Keeps only a pointer: the bytes must outlive the reader and its sub-readers.
    Lecteur (const uint8_t* d, size_t n) : donnees (d), fin (n) {}

    // Cannot wrap around, since no method moves `position` past `fin`.
    size_t reste() const { return fin - position; }
    bool octet (uint8_t& o)
    {
        if (position >= fin)
            return false;
        o = donnees[position++];
        return true;
    }
    // Big-endian, for up to four bytes: 0x01 0xE0 gives 480. On failure the bytes already read
    // stay consumed.
    bool entier (int octets, uint32_t& valeur)
    {
        valeur = 0;
        for (int i = 0; i < octets; ++i)
        {
            uint8_t o = 0;
            if (!octet (o))
                return false;
            valeur = (valeur << 8) | o;
        }
        return true;
    }
    // A variable-length number: seven bits a byte, at most four bytes (up to 0x0FFFFFFF).
    bool longueurVariable (uint32_t& valeur)
    {
        // The high bit says that another byte follows: 0x81 0x48 gives (1 << 7) | 0x48 = 200.
        valeur = 0;
        for (int i = 0; i < 4; ++i)
        {
            uint8_t o = 0;
            if (!octet (o))
                return false;
            valeur = (valeur << 7) | (o & 0x7Fu);
            if ((o & 0x80) == 0)
                return true;
        }
        // The fourth byte still announced another one.
        return false;
    }
    bool sauter (size_t n)
    {
        // Compared with what is left rather than by adding to `position`, which a huge `n` could
        // overflow.
        if (n > reste())
            return false;
        position += n;
        return true;
    }
    // Checks a chunk's type and length and stops at its content, which the caller must then skip.
    // With another type nothing is consumed; with a length past the end, the 8-byte header already
    // is.
    bool bloc (const char* type, size_t& longueur)
    {
        if (reste() < 8 || std::memcmp (donnees + position, type, 4) != 0)
            return false;
        position += 4;
        uint32_t l = 0;
        entier (4, l);
        longueur = l;
        return longueur <= reste();
    }
    // Does not check `n`, which must be at most reste(), and does not move this reader.
    Lecteur sousLecteur (size_t n) const { return {donnees + position, n}; }
    const uint8_t* ici() const { return donnees + position; }

private:
    const uint8_t* donnees;
    size_t fin, position = 0;
};

struct Evenement
{
    // Counted from the start of the track. The sum of many four-byte deltas can exceed 32 bits.
    uint64_t tick;
    MessageMidi message;
};

struct Tempo
{
    uint64_t tick;
    double usParNoire;
};

// The reason a file is refused.
struct Refus
{
    juce::String raison;
};

// One track's channel messages and tempo changes, at their ticks.
juce::String lirePiste (Lecteur piste, std::vector<Evenement>& evenements, std::vector<Tempo>& tempos)
{
    uint64_t tick = 0;
    // Running status: the last channel status byte, 0 when there is none. After 90 3C 64, a delta
    // followed by 40 47 is read as 90 40 47.
    uint8_t statut = 0;
    // A track that ends without an end-of-track event is accepted.
    while (piste.reste() > 0)
    {
        uint32_t delta = 0;
        if (!piste.longueurVariable (delta))
            return "a delta time longer than four bytes or cut short";
        tick += delta;
        uint8_t premier = 0;
        if (!piste.octet (premier))
            return "an event cut short";
        if (premier == meta)
        {
            uint8_t type = 0;
            uint32_t longueur = 0;
            if (!piste.octet (type) || !piste.longueurVariable (longueur) || longueur > piste.reste())
                return "a meta event running past its track";
            // Whatever follows in the chunk is ignored; the caller skips by the chunk's length.
            if (type == metaFin)
                return {};
            if (type == metaTempo && longueur == 3)
            {
                uint32_t us = 0;
                piste.entier (3, us);
                if (us == 0)
                    return "a tempo of zero";
                // Both lists are shared by the tracks, so the limit holds for the whole file.
                if (evenements.size() + tempos.size() >= messagesMidiMax)
                    return "more than " + juce::String (static_cast<juce::int64> (messagesMidiMax)) +
                           " events";
                tempos.push_back ({tick, static_cast<double> (us)});
            }
            else
                piste.sauter (longueur);
            // A meta or system exclusive event cancels running status, so the next channel message
            // must bring its own status byte.
            statut = 0;
            continue;
        }
        if (premier == sysex || premier == sysexSuite)
        {
            uint32_t longueur = 0;
            if (!piste.longueurVariable (longueur) || !piste.sauter (longueur))
                return "a system exclusive message running past its track";
            statut = 0;
            continue;
        }
        MessageMidi message;
        uint8_t donnee = premier;
        if (premier & 0x80)
        {
            // 0xF0, 0xF7 and 0xFF were handled above; the other bytes from 0xF1 up have no place
            // in a track.
            if (premier > sysex)
                return "a system message inside a track";
            statut = premier;
            if (!piste.octet (donnee))
                return "an event cut short";
        }
        else if (statut == 0)
            return "a data byte where a status byte belongs";
        // Program change and channel pressure carry one data byte, every other channel message two.
        const int type = statut & 0xF0;
        message.taille = type == 0xC0 || type == 0xD0 ? 2 : 3;
        // The third byte stays 0 for two-byte messages, so the check of the data bytes below works
        // for both sizes.
        message.octets = {statut, donnee, 0};
        if (message.taille == 3 && !piste.octet (message.octets[2]))
            return "an event cut short";
        if (((message.octets[1] | message.octets[2]) & 0x80) != 0)
            return "a status byte where a data byte belongs";
        if (evenements.size() + tempos.size() >= messagesMidiMax)
            return "more than " + juce::String (static_cast<juce::int64> (messagesMidiMax)) + " events";
        evenements.push_back ({tick, message});
    }
    return {};
}

// Ticks to seconds under the tempo map, which starts at 120 bpm; or SMPTE ticks, which ignore it.
class Horloge
{
public:
    Horloge (std::vector<Tempo> changements, double ticksParNoire, double ticksParSecondeSmpte)
        : tempos (std::move (changements)), parNoire (ticksParNoire), smpte (ticksParSecondeSmpte)
    {
        // Stable, so that of several changes at the same tick the last one read wins.
        std::stable_sort (tempos.begin(), tempos.end(),
                          [] (const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    }

    // Ticks in increasing order.
    double secondes (uint64_t tick)
    {
        if (smpte > 0.0)
            return static_cast<double> (tick) / smpte;
        // Closes each tempo segment that ends by `tick`. With 480 ticks per quarter note and a
        // change to 250,000 us at tick 480, tick 960 falls at 0.5 + 0.25 = 0.75 s. `suivant` never
        // goes back, and a tick before `debutTick` would wrap the unsigned subtraction: hence the
        // increasing order.
        for (; suivant < tempos.size() && tempos[suivant].tick <= tick; ++suivant)
        {
            debutS += static_cast<double> (tempos[suivant].tick - debutTick) * usParNoire / (parNoire * 1e6);
            debutTick = tempos[suivant].tick;
            usParNoire = tempos[suivant].usParNoire;
        }
        return debutS + static_cast<double> (tick - debutTick) * usParNoire / (parNoire * 1e6);
    }

private:
    std::vector<Tempo> tempos;
    double parNoire, smpte;
    size_t suivant = 0;
    // Where the current tempo segment starts, in ticks here and in seconds in `debutS`.
    uint64_t debutTick = 0;
    double debutS = 0.0, usParNoire = tempoParDefautUs;
};

// Leaves `messages` untouched when the file is refused.
juce::String lireContenu (const juce::MemoryBlock& contenu, std::vector<MessageMidi>& messages)
{
    Lecteur fichier (static_cast<const uint8_t*> (contenu.getData()), contenu.getSize());
    size_t longueur = 0;
    if (!fichier.bloc ("MThd", longueur) || longueur < 6)
        return "not a standard MIDI file (no MThd header of 6 bytes)";
    auto entete = fichier.sousLecteur (longueur);
    // Skips the length the header states, which may be more than the 6 bytes used.
    fichier.sauter (longueur);
    uint32_t format = 0, nbPistes = 0, division = 0;
    entete.entier (2, format);
    entete.entier (2, nbPistes);
    entete.entier (2, division);
    if (format != formatUnePiste && format != formatPistesParalleles)
        return "format " + juce::String (format) + " (only formats 0 and 1 are read)";
    if (nbPistes < 1 || nbPistes > static_cast<uint32_t> (pistesMidiMax) ||
        (format == formatUnePiste && nbPistes != 1))
        return juce::String (nbPistes) + " tracks in format " + juce::String (format);
    double ticksParNoire = 0.0, ticksParSecondeSmpte = 0.0;
    if (division & 0x8000)
    {
        // The high byte is the frame rate negated in two's complement: 0xE728 gives 256 - 231 = 25
        // frames of 40 ticks, or 1,000 ticks a second.
        const int images = 256 - static_cast<int> (division >> 8);
        const auto parImage = static_cast<double> (division & 0xFF);
        if ((images != 24 && images != 25 && images != 29 && images != 30) || parImage == 0.0)
            return "an SMPTE division of " + juce::String (images) + " frames a second";
        // 29 stands for the 29.97 frames of drop-frame time code.
        ticksParSecondeSmpte = (images == 29 ? 29.97 : images) * parImage;
    }
    else if (division == 0)
        return "a division of zero ticks per quarter note";
    else
        ticksParNoire = static_cast<double> (division);

    std::vector<Evenement> evenements;
    std::vector<Tempo> tempos;
    // `lues` counts track chunks only, so skipped chunks do not use up the announced number.
    for (uint32_t lues = 0; lues < nbPistes;)
    {
        if (fichier.reste() < 8)
            return "the file ends after " + juce::String (lues) + " of its " + juce::String (nbPistes) +
                   " tracks";
        // Chunks of other types may stand between the tracks: they are skipped.
        const bool piste = std::memcmp (fichier.ici(), "MTrk", 4) == 0;
        // Passing the chunk's own type to bloc() makes the comparison succeed, leaving only the
        // length to be checked.
        char type[4];
        std::memcpy (type, fichier.ici(), 4);
        if (!fichier.bloc (type, longueur))
            return "a chunk running past the end of the file";
        if (piste)
        {
            if (const auto raison = lirePiste (fichier.sousLecteur (longueur), evenements, tempos);
                raison.isNotEmpty())
                return "track " + juce::String (lues + 1) + ": " + raison;
            ++lues;
        }
        // lirePiste() worked on a reader of its own, so this one still stands at the start of the
        // content.
        fichier.sauter (longueur);
    }

    // Merges the tracks into the increasing order Horloge needs. Stable, so messages at the same
    // tick keep their order in the file, such as a note-off before the next note-on.
    std::stable_sort (evenements.begin(), evenements.end(),
                      [] (const Evenement& a, const Evenement& b) { return a.tick < b.tick; });
    Horloge horloge (std::move (tempos), ticksParNoire, ticksParSecondeSmpte);
    messages.clear();
    messages.reserve (evenements.size());
    for (auto& e : evenements)
    {
        e.message.secondes = horloge.secondes (e.tick);
        messages.push_back (e.message);
    }
    return {};
}

void ecrireLongueurVariable (juce::OutputStream& flux, uint32_t valeur)
{
    // Filled from the lowest seven bits up, then written backwards with the high bit on all but
    // the last byte: 200 is stored as 0x48, 0x01 and written as 0x81 0x48. Zero still gives one
    // byte.
    uint8_t octets[4];
    int n = 0;
    do
    {
        octets[n++] = static_cast<uint8_t> (valeur & 0x7F);
        valeur >>= 7;
    } while (valeur > 0 && n < 4);
    while (n-- > 0)
        flux.writeByte (static_cast<char> (octets[n] | (n > 0 ? 0x80 : 0)));
}

} // namespace

juce::Result lireFichierMidi (const juce::File& fichier, std::vector<MessageMidi>& messages)
{
    const auto refus = [&] (const juce::String& raison)
    { return juce::Result::fail (nomDe (fichier) + ": " + raison); };
    juce::FileInputStream flux (fichier);
    if (!flux.openedOk() || fichier.isDirectory())
        return refus ("cannot be read");
    juce::MemoryBlock contenu;
    // One byte more than allowed tells a file that is too large, whatever its size claims.
    if (flux.readIntoMemoryBlock (contenu, tailleFichierMidiMax + 1) >
        static_cast<size_t> (tailleFichierMidiMax))
        return refus ("larger than " + juce::String (tailleFichierMidiMax / (1024 * 1024)) + " MiB");
    if (const auto raison = lireContenu (contenu, messages); raison.isNotEmpty())
        return refus (raison);
    return juce::Result::ok();
}

bool ecrireFichierMidi (const std::vector<MessageMidi>& messages, juce::OutputStream& flux)
{
    // Built in memory first, because the chunk's length is written before its content.
    juce::MemoryOutputStream piste;
    // The tempo the ticks are written at.
    piste.write ("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    int64_t precedent = 0;
    for (const auto& m : messages)
    {
        // Rounded from the absolute time, so rounding errors do not add up. A message earlier than
        // the one before takes that one's tick: 0.5 s gives 960, and 0.49 s after it gives 960
        // too, not 941, as a delta cannot be negative.
        const int64_t tick = std::max<int64_t> (precedent, std::llround (m.secondes * ticksParSeconde));
        ecrireLongueurVariable (piste,
                                static_cast<uint32_t> (std::min<int64_t> (tick - precedent, 0x0FFFFFFF)));
        piste.write (m.octets.data(), m.taille);
        precedent = tick;
    }
    // The length is given because the leading zero byte would end a C string.
    piste.write ("\x00\xFF\x2F\x00", 4);

    const auto taille = static_cast<uint32_t> (piste.getDataSize());
    // Format 0 with one track. The chain stops at the first write that fails and returns false.
    return flux.write ("MThd\x00\x00\x00\x06\x00\x00\x00\x01", 12) &&
           flux.writeShortBigEndian (static_cast<short> (divisionEcrite)) && flux.write ("MTrk", 4) &&
           flux.writeIntBigEndian (static_cast<int> (taille)) && flux.write (piste.getData(), taille);
}

} // namespace corla::rendu

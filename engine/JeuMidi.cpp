/*
 * Decodes three-byte MIDI messages into per-channel key state, and keeps a time-ordered queue of
 * plays. Each key event updates a bit set, a count per pitch class and a class mask together, so
 * that reading a play takes only the masks and a bend, never a scan of the keys. The queue
 * separates the play in force at the reader's time from the latest one posed; reading moves the
 * first towards the second.
 */
#include "JeuMidi.h"

#include <cstddef>

namespace corla::moteur
{

namespace
{

constexpr uint8_t noteOff = 0x80, noteOn = 0x90, controleur = 0xB0, bendMidi = 0xE0;
// Controllers: 120 all sound off, 121 reset all controllers, 123 all notes off, 124 to 127 the omni and
// mono/poly modes, each of which also ends every note.
constexpr uint8_t toutSonCoupe = 120, controleursAZero = 121, toutesNotesCoupees = 123, dernierMode = 127;
// A pitch bend's 14-bit value: 8192 at rest, 0 all the way down, 16383 all the way up.
constexpr int bendRepos = 8192, bendMax = 16383;

} // namespace

void ClavierMidi::recevoir (const uint8_t* octets, int32_t taille) noexcept
{
    if (octets == nullptr || taille < 3 || (octets[0] & 0x80) == 0 || ((octets[1] | octets[2]) & 0x80) != 0)
        return;
    const int type = octets[0] & 0xF0, canal = octets[0] & 0x0F;
    const uint8_t a = octets[1], b = octets[2];
    if (type == noteOn || type == noteOff)
        poserTouche (canal, a, type == noteOn && b > 0);
    else if (type == bendMidi)
    {
        const int valeur = a | (b << 7);
        // Each side has its own divisor because the range is lopsided: 16383 gives 8191 / 8191 = 1
        // and 0 gives -8192 / 8192 = -1.
        const float bend = valeur >= bendRepos
                               ? static_cast<float> (valeur - bendRepos) / (bendMax - bendRepos)
                               : static_cast<float> (valeur - bendRepos) / bendRepos;
        bends[static_cast<std::size_t> (canal)] = dernierBend = bend;
    }
    else if (type == controleur && (a == toutSonCoupe || (a >= toutesNotesCoupees && a <= dernierMode)))
    {
        // Keys, counts and mask are cleared together, since later key events adjust the counts
        // from what the key bits say. The bend stays.
        const auto c = static_cast<std::size_t> (canal);
        touches[c] = {};
        parClasse[c] = {};
        classes[c] = 0;
    }
    else if (type == controleur && a == controleursAZero)
        bends[static_cast<std::size_t> (canal)] = dernierBend = 0.0f;
}

void ClavierMidi::poserTouche (int canal, int note, bool tenue) noexcept
{
    const auto c = static_cast<std::size_t> (canal);
    uint64_t& mot = touches[c][static_cast<std::size_t> (note >> 6)];
    const uint64_t bit = uint64_t{1} << (note & 63);
    // A repeated note on or a stray note off stops here, before the count, which therefore cannot
    // drift or wrap below 0.
    if (((mot & bit) != 0) == tenue)
        return;
    mot ^= bit;
    const auto classe = static_cast<std::size_t> (note % 12);
    uint8_t& compte = parClasse[c][classe];
    compte = static_cast<uint8_t> (tenue ? compte + 1 : compte - 1);
    // With keys 60 and 72 held, class 0 counts 2; releasing 60 leaves 1, so its bit stays set.
    if (compte > 0)
        classes[c] = static_cast<uint16_t> (classes[c] | (1u << classe));
    else
        classes[c] = static_cast<uint16_t> (classes[c] & ~(1u << classe));
}

Jeu ClavierMidi::jeu (int32_t canal) const noexcept
{
    if (canal >= 1 && canal <= nbCanaux)
        return {classes[static_cast<std::size_t> (canal - 1)], bends[static_cast<std::size_t> (canal - 1)]};
    uint16_t toutes = 0;
    for (const uint16_t c : classes)
        toutes = static_cast<uint16_t> (toutes | c);
    return {toutes, dernierBend};
}

void ClavierMidi::relacher() noexcept
{
    *this = ClavierMidi{};
}

void SuiteJeux::repartir (const Jeu& jeu) noexcept
{
    premier = nb = 0;
    enVigueur = plusRecent = jeu;
}

void SuiteJeux::poser (int64_t instant, const Jeu& jeu) noexcept
{
    // Compared with the last play posed, not the one in force, as changes may still be waiting.
    if (jeu == plusRecent)
        return;
    plusRecent = jeu;
    // Overwriting a change at the same instant keeps the queued instants strictly increasing.
    if (nb > 0)
        if (Changement& dernier = changements[(premier + nb - 1) % taille]; dernier.instant >= instant)
        {
            dernier.jeu = jeu;
            return;
        }
    // Full: the oldest change takes effect now, a little early, to make room.
    if (nb == taille)
    {
        enVigueur = changements[premier].jeu;
        premier = (premier + 1) % taille;
        --nb;
    }
    changements[(premier + nb) % taille] = {instant, jeu};
    ++nb;
}

const Jeu& SuiteJeux::a (double instant) noexcept
{
    // With changes at 100 and 200, asking for 250 consumes both and returns the second.
    while (nb > 0 && static_cast<double> (changements[premier].instant) <= instant)
    {
        enVigueur = changements[premier].jeu;
        premier = (premier + 1) % taille;
        --nb;
    }
    return enVigueur;
}

} // namespace corla::moteur

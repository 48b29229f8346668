#pragma once

#include <array>
#include <cstdint>

// What a keyboard on the MIDI input plays, as the correction reads it: the pitch classes of the keys
// held and the pitch bend, over input time.
namespace corla::moteur
{

// What the MIDI input plays at one moment on the channel listened to: the pitch classes of the keys held
// (bit i for class i, 0 = C) and the pitch bend, -1 (all the way down) to +1 (all the way up).
struct Jeu
{
    uint16_t notes = 0;
    float bend = 0.0f;
};

inline bool operator== (const Jeu& a, const Jeu& b)
{
    return a.notes == b.notes && a.bend == b.bend;
}

// The keys held on each of the 16 channels, as fixed bit sets, and each channel's pitch bend, from whole
// MIDI messages. Plain state: nothing allocates, locks or waits, whatever the input.
class ClavierMidi
{
public:
    // One MIDI message of `taille` bytes: note on (velocity 0 is a note off), note off, pitch bend, and the
    // controllers that release every key of a channel (all sound off, all notes off, omni and mono/poly
    // mode) or centre its bend (reset all controllers). Anything else, a message cut short or a data byte
    // with its top bit set changes nothing; a note off for a key not held neither.
    void recevoir (const uint8_t* octets, int32_t taille) noexcept;

    // The play on channel `canal` (1 to 16); 0, or any other number, takes the keys of every channel and
    // the bend last received on any.
    Jeu jeu (int32_t canal) const noexcept;

    // Every key up and every bend centred.
    void relacher() noexcept;

private:
    void poserTouche (int canal, int note, bool tenue) noexcept;

    static constexpr int nbCanaux = 16;
    // Bit k of word k / 64: key k is held.
    std::array<std::array<uint64_t, 2>, nbCanaux> touches{};
    // Per channel, how many keys of each pitch class are held (at most 11), and those classes as a mask.
    std::array<std::array<uint8_t, 12>, nbCanaux> parClasse{};
    std::array<uint16_t, nbCanaux> classes{};
    std::array<float, nbCanaux> bends{};
    float dernierBend = 0.0f;
};

// The plays over input time, as the grains read them: each change is kept with the input sample it
// happened at, and a grain takes the play in force at its own input time, so that a key acts on the
// grains that replay the voice from its instant on, not from a block's edge. Fixed room: a flood of
// changes within the few milliseconds before the grains reach them merges into fewer.
class SuiteJeux
{
public:
    // Forgets every change: `jeu` is in force from now on.
    void repartir (const Jeu& jeu) noexcept;

    // `jeu` is in force from input sample `instant` on; instants come in order.
    void poser (int64_t instant, const Jeu& jeu) noexcept;

    // The play in force at input time `instant`; the changes up to it are taken and forgotten, so later
    // calls look no earlier.
    const Jeu& a (double instant) noexcept;

    // The play after every change posed.
    const Jeu& dernier() const noexcept { return plusRecent; }

private:
    struct Changement
    {
        int64_t instant;
        Jeu jeu;
    };
    // Changes the grains have not reached: the grains lag the input by the latency and a period or two,
    // some 30 ms, and more changes than this within that long merge.
    static constexpr uint32_t taille = 256;
    std::array<Changement, taille> changements{};
    uint32_t premier = 0, nb = 0;
    Jeu enVigueur, plusRecent;
};

} // namespace corla::moteur

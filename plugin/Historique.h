#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace corla
{

// The pitch history shared with the editor: one point per 10 ms, 1024 points (about 10 s).
// Written only by the audio thread, values first and `position` last (release), so a reader that
// loads `position` (acquire) sees complete points below it. Readers never block the writer.
struct Historique
{
    static constexpr int taille = 1024;

    std::array<std::atomic<float>, taille> hauteurEntree{}; // mean detected pitch, MIDI; 0 = none
    std::array<std::atomic<float>, taille> hauteurSortie{}; // mean output pitch, MIDI; 0 = none
    // The target of the last voiced sample, as a pitch: note n of the reference's grid is
    // n + moteur::decalageGrille (referenceHz), so its note number is the nearest integer to
    // noteCible - decalageGrille (exactly the integer at A4 = 440 Hz); 0 = none.
    std::array<std::atomic<float>, taille> noteCible{};
    // The Transpose in force, semitones, included in hauteurSortie; the window draws the corrected
    // pitch without it, on the grid of the allowed notes.
    std::array<std::atomic<float>, taille> transposition{};
    std::atomic<int32_t> position{0}; // points written; next at position & 1023

    // Audio thread only.
    void ecrire (float entree, float sortie, float cible, float transpose = 0.0f) noexcept
    {
        const int32_t p = position.load (std::memory_order_relaxed);
        // Orders the counter stored for the previous point before the values below: a reader that sees
        // one of them overwriting an old point then also sees a counter telling it so.
        std::atomic_thread_fence (std::memory_order_release);
        const auto i = static_cast<std::size_t> (p & (taille - 1));
        hauteurEntree[i].store (entree, std::memory_order_relaxed);
        hauteurSortie[i].store (sortie, std::memory_order_relaxed);
        noteCible[i].store (cible, std::memory_order_relaxed);
        transposition[i].store (transpose, std::memory_order_relaxed);
        // At the top of the range the counter jumps back to 1024: the index sequence stays continuous
        // and readers still see a count above zero.
        position.store (p == std::numeric_limits<int32_t>::max() ? taille : p + 1, std::memory_order_release);
    }
};

} // namespace corla

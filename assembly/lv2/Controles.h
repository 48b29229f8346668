#pragma once

#include "Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/ui/ui.h>

#include <array>
#include <atomic>
#include <limits>
#include <mutex>

namespace corla::lv2
{

// The parameters' control ports, between the host, the audio thread and the window.
//
// From the host: a port's value is taken when it differs from the last value seen on that port, at the
// top of the run that sees it, straight into the processor's raw value, so that the block plays it. The
// parameter objects (the window, the leader, the saved tree) catch up on the message thread. A port's
// value therefore never undoes a later change made inside the plug-in (the window, Auto, the leader, a
// restore) until the host itself changes it again.
//
// To the host: a plug-in cannot write its own input ports, so changes made inside the plug-in reach the
// host only through its window, which writes each parameter whose value the host does not know yet, once.
// When the host sends that value back, it is known for an echo and not taken again: neither as an older
// value overtaking a knob that was dragged on, nor as a change to write back.
//
// Threads: lire() on the audio thread (no lock, no allocation, no wait); connecter() from the host's
// audio-class functions and resynchroniser() from its instantiation functions, never during lire();
// rattraper() on the message thread; enAccord() on any thread but the audio thread; annoncer() on the
// window's thread.
class Controles
{
public:
    // Control k is the port portDuParametre (k); its parameter is the k-th of the processor's layout.
    explicit Controles (juce::AudioProcessorValueTreeState& parametres);

    void connecter (uint32_t k, const float* tampon) noexcept;

    // Takes the ports whose values moved since the last run. If catching up is under way on another
    // thread, leaves them for the next run instead of waiting.
    void lire() noexcept;

    // The host has just restored a state, and its ports may hold stale values: the next run takes them
    // as they are, as the last values seen, without applying them.
    void resynchroniser() noexcept;

    // The parameter objects take the values the audio thread took from the ports.
    void rattraper();

    // Runs `action` once the parameters have caught up, with no catch-up beside it: a state saved by
    // `action` holds every value taken from the ports, and a state it restores is not overwritten by one.
    template <typename Action> void enAccord (Action&& action)
    {
        const std::lock_guard<std::mutex> garde (verrou);
        rattraperSousVerrou();
        action();
    }

    // Writes to the host, through the window's write function, each parameter whose value differs from
    // what the host last had on its port and that was not written already.
    void annoncer (LV2UI_Write_Function ecrire, LV2UI_Controller controleur);

private:
    // The values written to the host that it has not sent back yet, oldest first. Written by the window's
    // thread, read and consumed by the audio thread; when the host lets more than it holds pile up, the
    // oldest are forgotten.
    class Echos
    {
    public:
        void ajouter (float valeur) noexcept;
        // Whether `valeur` is the last one written and still awaited.
        bool attend (float valeur) const noexcept;
        // Whether the host's `valeur` is one of ours: it and the older ones are then consumed. A value that
        // is not ours is the host's own change, which makes the older writes moot: all are dropped.
        bool consommer (float valeur) noexcept;
        void vider() noexcept;

    private:
        static constexpr uint32_t taille = 16;
        std::array<std::atomic<float>, taille> valeurs{};
        std::atomic<uint32_t> ecrits{0}, lus{0};
    };

    struct Controle
    {
        juce::RangedAudioParameter* parametre = nullptr;
        // The processor's raw value, which the audio thread reads at every block.
        std::atomic<float>* brut = nullptr;
        const float* tampon = nullptr;
        // Audio thread only: the port's value at the last run, NaN before the first.
        float vu = std::numeric_limits<float>::quiet_NaN();
        // The port's last value as the parameter holds it (snapped into range and step), NaN until known.
        std::atomic<float> hote{std::numeric_limits<float>::quiet_NaN()};
        // The raw value the audio thread last took from the port, for the catch-up to tell whether
        // anything changed it since.
        std::atomic<float> pris{0.0f};
        Echos echos;
    };

    // A value in the parameter's own units as the parameter holds it: clamped, snapped to its step.
    static float tenue (const Controle& controle, float valeur) noexcept;
    void lirePorts() noexcept;
    void rattraperSousVerrou();

    std::array<Controle, nbParametres> controles;
    // Bit k: control k holds a value taken from its port that its parameter object has not caught up
    // with.
    std::atomic<uint32_t> enAttente{0};
    std::atomic<bool> resynchronisation{false};
    // The catch-up reads a raw value and writes it back through the parameter: no port value may land in
    // between. Each side raises its flag and then looks at the other's (sequentially consistent), so at
    // most one goes ahead; the audio side then skips a run rather than wait.
    std::atomic<bool> lectureAudio{false}, rattrapage{false};
    // Between the catch-ups of the message thread and those of state saves and restores.
    std::mutex verrou;
};

} // namespace corla::lv2

/*
 * Passes each parameter's value between the host's port, the raw value that the audio thread plays
 * and the parameter object. A moved port goes through lirePorts() into the raw value and leaves a
 * bit in enAttente; rattraperSousVerrou() later collects the bits and sets the parameter objects.
 * In the other direction annoncer() writes the raw values that differ from hote and records them
 * in the control's Echos ring. lirePorts() looks there before it applies a port, so a value the
 * window wrote comes back without counting as a change by the host.
 */
#include "Controles.h"

#include <cmath>
#include <limits>
#include <thread>

namespace corla::lv2
{

void Controles::Echos::ajouter (float valeur) noexcept
{
    const uint32_t n = ecrits.load (std::memory_order_relaxed);
    // Stored before the count is released, so a reader that sees n + 1 also sees this value.
    valeurs[n % taille].store (valeur, std::memory_order_relaxed);
    ecrits.store (n + 1, std::memory_order_release);
}

bool Controles::Echos::attend (float valeur) const noexcept
{
    const uint32_t n = ecrits.load (std::memory_order_relaxed);
    // Equal counts mean nothing is awaited, which also covers n = 0. With 0.2 then 0.5 awaited,
    // 0.5 gives true and 0.2 false, so a return to 0.2 is written again.
    return n != lus.load (std::memory_order_acquire) &&
           valeurs[(n - 1) % taille].load (std::memory_order_relaxed) == valeur;
}

bool Controles::Echos::consommer (float valeur) noexcept
{
    const uint32_t n = ecrits.load (std::memory_order_acquire);
    uint32_t premier = lus.load (std::memory_order_relaxed);
    // With 20 written and 2 consumed, 18 exceeds the 16 slots: the search starts at 4, since
    // writes 16 to 19 took the slots of 0 to 3.
    if (n - premier > taille)
        premier = n - taille;
    for (uint32_t i = premier; i != n; ++i)
        if (valeurs[i % taille].load (std::memory_order_relaxed) == valeur)
        {
            lus.store (i + 1, std::memory_order_release);
            return true;
        }
    lus.store (n, std::memory_order_release);
    return false;
}

void Controles::Echos::vider() noexcept
{
    lus.store (ecrits.load (std::memory_order_acquire), std::memory_order_release);
}

Controles::Controles (juce::AudioProcessorValueTreeState& parametres)
{
    const auto& liste = parametres.processor.getParameters();
    jassert (liste.size() == static_cast<int> (nbParametres));
    for (size_t k = 0; k < nbParametres; ++k)
    {
        auto& c = controles[k];
        c.parametre = dynamic_cast<juce::RangedAudioParameter*> (liste[static_cast<int> (k)]);
        c.brut = parametres.getRawParameterValue (c.parametre->getParameterID());
        c.pris.store (c.brut->load());
    }
}

void Controles::connecter (uint32_t k, const float* tampon) noexcept
{
    controles[k].tampon = tampon;
}

// For a range of 0 to 10 in steps of 1, 12.3 gives 10 and 3.4 gives 3. Port and raw values both
// pass through here, so that they can be compared with ==.
float Controles::tenue (const Controle& c, float valeur) noexcept
{
    const auto& plage = c.parametre->getNormalisableRange();
    return c.parametre->convertFrom0to1 (
        c.parametre->convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur)));
}

void Controles::lire() noexcept
{
    // A skipped run leaves vu and resynchronisation as they were, so the next one still sees what
    // moved.
    lectureAudio.store (true);
    if (!rattrapage.load())
        lirePorts();
    lectureAudio.store (false);
}

void Controles::lirePorts() noexcept
{
    const bool resynchroniser = resynchronisation.exchange (false);
    uint32_t pris = 0;
    for (uint32_t k = 0; k < nbParametres; ++k)
    {
        auto& c = controles[k];
        if (c.tampon == nullptr)
            continue;
        const float port = *c.tampon;
        // NaN differs from everything, so the first finite value of a port gets through. vu keeps
        // the port's value unsnapped: a port resting between two steps is not seen as moving at
        // every run.
        if (!std::isfinite (port) || (port == c.vu && !resynchroniser))
            continue;
        c.vu = port;
        const float valeur = tenue (c, port);
        // After a restore to 0.7 with the port still at 0.3, the raw value stays 0.7 and hote
        // becomes 0.3, so annoncer() sends 0.7 to the host. Otherwise consommer() comes first in
        // the condition: it must update the ring even when the raw value already matches.
        if (resynchroniser)
            c.echos.vider();
        else if (!c.echos.consommer (port) && valeur != c.brut->load (std::memory_order_relaxed))
        {
            c.brut->store (valeur, std::memory_order_relaxed);
            c.pris.store (valeur, std::memory_order_relaxed);
            pris |= 1u << k;
        }
        // After the raw value: the window, reading this first, never writes the older raw value back.
        c.hote.store (valeur, std::memory_order_release);
    }
    if (pris != 0)
        enAttente.fetch_or (pris, std::memory_order_release);
}

void Controles::resynchroniser() noexcept
{
    resynchronisation.store (true);
}

void Controles::rattraper()
{
    if (enAttente.load (std::memory_order_acquire) == 0)
        return;
    const std::lock_guard<std::mutex> garde (verrou);
    rattraperSousVerrou();
}

void Controles::rattraperSousVerrou()
{
    rattrapage.store (true);
    while (lectureAudio.load())
        std::this_thread::yield();
    // Taken after the wait, so that the bits of a lire() that was just ending are included.
    const uint32_t bits = enAttente.exchange (0, std::memory_order_acquire);
    for (uint32_t k = 0; k < nbParametres; ++k)
    {
        if ((bits & (1u << k)) == 0)
            continue;
        auto& c = controles[k];
        const float valeur = c.brut->load (std::memory_order_relaxed);
        // Changed inside the plug-in since the port's value was taken: the parameter object is newer.
        if (valeur != c.pris.load (std::memory_order_relaxed))
            continue;
        // The value tree copies a parameter's value only when the parameter's raw value moves, and this
        // one is already in place: it is moved aside by one unit in the last place, which every reader
        // rounds back to the same setting, and the parameter then puts it back, as it does for any change.
        c.brut->store (std::nextafter (valeur, std::numeric_limits<float>::infinity()),
                       std::memory_order_relaxed);
        c.parametre->setValueNotifyingHost (c.parametre->convertTo0to1 (valeur));
    }
    rattrapage.store (false);
}

void Controles::annoncer (LV2UI_Write_Function ecrire, LV2UI_Controller controleur)
{
    for (uint32_t k = 0; k < nbParametres; ++k)
    {
        auto& c = controles[k];
        const float hote = c.hote.load (std::memory_order_acquire);
        // Snapping also hides the one-unit shift that rattraperSousVerrou() makes for a moment,
        // which would otherwise look like a change.
        const float valeur = tenue (c, c.brut->load (std::memory_order_relaxed));
        if (std::isnan (hote) || valeur == hote || c.echos.attend (valeur))
            continue;
        // Recorded before the write, in case the host puts the value on the port before ecrire()
        // returns.
        c.echos.ajouter (valeur);
        ecrire (controleur, portDuParametre (k), sizeof (float), 0, &valeur);
    }
}

} // namespace corla::lv2

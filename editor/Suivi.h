#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brenvik::theme
{

// Follows the system's light/dark appearance and calls `rappel` with the new flag when it changes.
// Message thread only; registered with the desktop for its whole life.
class Suivi final : public juce::DarkModeSettingListener
{
public:
    explicit Suivi (std::function<void (bool)> rappel);
    ~Suivi() override;
    void darkModeSettingChanged() override;

    // Stores `nouveau` and calls back when it differs from `sombre`.
    void changer (bool nouveau);

    std::function<void (bool)> rappel;
    bool sombre;

private:
    JUCE_DECLARE_NON_COPYABLE (Suivi)
};

} // namespace brenvik::theme

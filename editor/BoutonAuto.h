#pragma once

#include "Fenetre.h"
#include "Survolable.h"

#include <functional>

namespace corla::editeur
{

// The Auto button: starts, stops and undoes the user's Auto workflow, and shows its progress.
// Message thread only; it reads the workflow's atomic state and counters without waiting.
class Fenetre::BoutonAuto final : public Survolable
{
public:
    explicit BoutonAuto (corla::Processeur& processeurSuivi);
    ~BoutonAuto() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Refreshes the text, state and progress from the workflow; repaints only when they changed, or on
    // every call while listening or computing (the light pulses).
    void majEtat();

    const juce::String& getTexte() const noexcept { return texte; }

    // Called after a click, once the workflow has taken it.
    std::function<void()> surClic;

private:
    corla::Processeur& processeur;
    juce::String texte;
    int etatVu = 0;
    float progressionVue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (BoutonAuto)
};

} // namespace corla::editeur

#pragma once

#include "Fenetre.h"
#include "Survolable.h"

#include <functional>

namespace corla::editeur
{

// A pill-shaped push button with a text (ALL, SCALE). Message thread only.
class Fenetre::Pilule final : public Survolable
{
public:
    // `compacte`: small capitals.
    Pilule (juce::String texte, bool compacte);
    ~Pilule() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> surClic;

private:
    juce::String texte;
    bool compacte;

    JUCE_DECLARE_NON_COPYABLE (Pilule)
};

} // namespace corla::editeur

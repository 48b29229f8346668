#pragma once

#include "Fenetre.h"
#include "Survolable.h"

#include <functional>

namespace corla::editeur
{

// A choice box for a choice parameter (KEY, SCALE): a caption, the current choice, arrows that step
// through the choices with wrap-around and a menu of them all. Message thread only.
class Fenetre::Choix final : public SurvolableParZone
{
public:
    using Noms = std::function<juce::String (int)>;
    using Menu =
        std::function<void (juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)>;

    // `nom` gives the text of choice i; `surChoix`, when set, runs after every change made here.
    Choix (juce::RangedAudioParameter& parametre, const char* titre, Noms nom,
           std::function<void()> surChoix);
    ~Choix() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    int getIndex() const noexcept { return index; }

    // Opens the menu of every choice and answers with the picked item ID, 0 when dismissed. Shows it
    // asynchronously; replaceable so that a test can hold the answer back until the box is gone.
    Menu montrerMenu;

private:
    // −1 outside the box row, 0 left arrow, 1 middle, 2 right arrow.
    int zoneSous (juce::Point<float> p) const override;
    // Sets `nouvel` as one complete host gesture, then tells the owner.
    void choisir (int nouvel);

    juce::RangedAudioParameter& parametre;
    juce::String titre;
    Noms nom;
    std::function<void()> surChoix;
    juce::ParameterAttachment attache;
    int index = 0;

    JUCE_DECLARE_NON_COPYABLE (Choix)
};

} // namespace corla::editeur

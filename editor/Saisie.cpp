/*
 * Turns vertical drags, clicks and typed text into values for a slider and the field that lies
 * over it. A press on Molette records the pointer's height and the value's place in the range,
 * each drag event moves that place by the distance since the last event, and the release reports a
 * click if nothing was dragged. Saisie opens its own editor on release. valeurTapee keeps no state
 * and applies no range, so limiting the number is left to its caller.
 */
#include "Saisie.h"

#include "Palette.h"
#include "SansDessin.h"

namespace corla::editeur
{

using theme::UNIQUE;

namespace
{
// With Shift or Ctrl, a drag moves the value this many times less: fine steps of a tenth.
constexpr double facteurFin = 10.0;
} // namespace

Molette::Molette()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setLookAndFeel (&theme::sansDessin());
    // The last argument stops modifier keys from switching to velocity mode, since mouseDrag gives
    // Shift and Ctrl their own meaning.
    setVelocityModeParameters (1.0, 1, 0.0, false);
}

Molette::~Molette()
{
    setLookAndFeel (nullptr);
}

void Molette::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    if (surSurvol)
        surSurvol (true);
}

void Molette::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    if (surSurvol)
        surSurvol (false);
}

void Molette::mouseDown (const juce::MouseEvent& e)
{
    // The slider starts the host gesture, or returns to the default on Alt-click.
    juce::Slider::mouseDown (e);
    derniereY = e.position.y;
    proportion = valueToProportionOfLength (getValue());
    // When this is false, mouseDrag does nothing and mouseUp reports no click, so an Alt-click
    // can't also count as a plain one.
    glisse = isEnabled() && !e.mods.isAltDown() && !e.mods.isPopupMenu();
}

void Molette::mouseDrag (const juce::MouseEvent& e)
{
    if (!glisse)
        return;
    const bool fin = e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isCommandDown();
    const double distance = getMouseDragSensitivity() * (fin ? facteurFin : 1.0);
    // Y grows downwards, so moving up raises the value. With a sensitivity of 400, 40 pixels up
    // add 0.1 of the range, or 0.01 in fine mode. Limiting at each event means a drag past an end
    // answers at once when it turns back.
    proportion = juce::jlimit (0.0, 1.0, proportion + (derniereY - e.position.y) / distance);
    derniereY = e.position.y;
    setValue (proportionOfLengthToValue (proportion), juce::sendNotificationSync);
}

void Molette::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    if (glisse && surClic && !e.mouseWasDraggedSinceMouseDown())
        surClic (e.getNumberOfClicks());
}

Saisie::Saisie()
{
    setJustificationType (juce::Justification::centred);
    // Label's own opening by click or double-click is off because mouseUp does it; the last flag
    // discards the text when focus is lost.
    setEditable (false, false, true);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
    setColour (juce::Label::textWhenEditingColourId, UNIQUE.textePrincipal);
    setColour (juce::Label::backgroundWhenEditingColourId, UNIQUE.bulleFond);
    setColour (juce::Label::outlineWhenEditingColourId, UNIQUE.accent);
    setColour (juce::TextEditor::highlightColourId, UNIQUE.accent.withAlpha (juce::uint8 (0x66)));
    setColour (juce::TextEditor::highlightedTextColourId, UNIQUE.textePrincipal);
    setColour (juce::CaretComponent::caretColourId, UNIQUE.accentClair);
}

void Saisie::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()) && !e.mouseWasDraggedSinceMouseDown() &&
        !e.mods.isPopupMenu())
        showEditor();
}

void Saisie::editorShown (juce::TextEditor* champ)
{
    juce::Label::editorShown (champ);
    champ->setJustification (juce::Justification::centred);
    champ->setIndents (2, 0);
}

void Saisie::mouseEnter (const juce::MouseEvent&)
{
    if (surSurvol)
        surSurvol (true);
}

void Saisie::mouseExit (const juce::MouseEvent&)
{
    if (surSurvol)
        surSurvol (false);
}

void poserBulle (const juce::String& texte, Molette& molette, Saisie& saisie)
{
    molette.setTooltip (texte);
    saisie.setTooltip (texte);
}

std::optional<double> valeurTapee (const juce::String& saisie)
{
    auto t = saisie.trim().replace (juce::String::fromUTF8 ("\xe2\x88\x92"), "-").replaceCharacter (',', '.');
    // "−1,5 dB" is "-1.5 dB" by now and becomes "-1.5". Letters go from the end alone, so "1e5"
    // keeps its e and is refused below.
    t = t.trimCharactersAtEnd (" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%").trim();
    const auto chiffres = t.trimCharactersAtStart ("+-");
    // Refuses a bare sign or unit, two signs ("+-3"), two points ("1.2.3") and a lone point; ".5"
    // and "5." pass.
    if (chiffres.isEmpty() || t.length() - chiffres.length() > 1 || !chiffres.containsOnly ("0123456789.") ||
        chiffres.indexOfChar ('.') != chiffres.lastIndexOfChar ('.') || chiffres == ".")
        return std::nullopt;
    return t.getDoubleValue();
}

} // namespace corla::editeur

#include "Reference.h"

#include "Palette.h"
#include "Parametres.h"
#include "Typographie.h"

namespace corla::editeur
{

using theme::UNIQUE;

namespace
{
// Pixels of drag for the whole range, 400 to 480 Hz: a fifth of a hertz a pixel, a fiftieth with Shift.
constexpr int glisserPx = 400;

juce::String hertz (double valeur)
{
    return juce::String (valeur, 1).replaceCharacter ('.', ',');
}
} // namespace

Fenetre::Reference::Reference (juce::AudioProcessorValueTreeState& arbre)
    : parametre (*arbre.getParameter ("reference"))
{
    molette.setMouseDragSensitivity (glisserPx);
    molette.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    molette.onValueChange = [this]
    {
        saisie.setText (hertz (molette.getValue()), juce::dontSendNotification);
        repaint();
    };
    molette.surSurvol = [this] (bool dessus)
    {
        survol = dessus;
        repaint();
    };
    molette.surClic = [this] (int clics)
    {
        if (clics == 1)
            startTimer (juce::MouseEvent::getDoubleClickTimeout());
        else
            stopTimer();
    };
    // Also sets the double-click return value to 440 Hz, the parameter's default.
    attache =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (arbre, "reference", molette);

    saisie.setText (hertz (molette.getValue()), juce::dontSendNotification);
    saisie.setFont (theme::chasse (12.5f, true));
    saisie.onTextChange = [this] { appliquerSaisie(); };
    // The field goes over the slider while it is open, and back under it when it closes.
    saisie.onEditorShow = [this] { saisie.toFront (false); };
    saisie.onEditorHide = [this] { molette.toFront (false); };
    addAndMakeVisible (saisie);
    addAndMakeVisible (molette);
}

Fenetre::Reference::~Reference() = default;

void Fenetre::Reference::setTooltip (const juce::String& texteBulle)
{
    juce::SettableTooltipClient::setTooltip (texteBulle);
    poserBulle (texteBulle, molette, saisie);
}

void Fenetre::Reference::resized()
{
    molette.setBounds (getLocalBounds());
    // Over the number, clear of "A =" and "Hz".
    saisie.setBounds (getLocalBounds().reduced (getWidth() / 4, 2));
}

juce::String Fenetre::Reference::texte() const
{
    return "A = " + hertz (molette.getValue()) + " Hz";
}

void Fenetre::Reference::ouvrirSaisie()
{
    stopTimer();
    saisie.showEditor();
}

void Fenetre::Reference::timerCallback()
{
    ouvrirSaisie();
}

void Fenetre::Reference::appliquerSaisie()
{
    if (const auto v = valeurTapee (saisie.getText()))
        corla::reglerBrut (parametre, static_cast<float> (*v));
    saisie.setText (hertz (molette.getValue()), juce::dontSendNotification);
}

void Fenetre::Reference::paint (juce::Graphics& g)
{
    const auto& p = UNIQUE;
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (0.0f, static_cast<float> (getWidth()) - 1),
                                    std::max (0.0f, static_cast<float> (getHeight()) - 1));
    g.setColour (survol ? p.contour : p.fondControle);
    g.fillRoundedRectangle (r, 7);
    g.setColour (survol ? p.accent : p.contour);
    g.drawRoundedRectangle (r, 7, 1);
    if (saisie.isBeingEdited())
        return;
    // Away from 440 Hz, the value takes the accent: the grid is not the usual one.
    const bool usuelle = std::abs (molette.getValue() - molette.getDoubleClickReturnValue()) < 0.05;
    g.setColour (usuelle ? p.textePrincipal : p.accentClair);
    g.setFont (theme::chasse (12.5f, true));
    g.drawText (texte(), getLocalBounds(), juce::Justification::centred, false);
}

} // namespace corla::editeur

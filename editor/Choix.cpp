/*
 * Shows one choice parameter as a captioned box and turns clicks on it into parameter changes. A
 * click is sorted by zoneSous: an arrow goes straight to choisir, the middle opens a menu whose
 * later answer reaches choisir too. choisir only writes the parameter; index follows through the
 * attachment's callback, so host changes and clicks take the same path to the repaint.
 */
#include "Choix.h"

#include "Habillage.h"
#include "Palette.h"
#include "Typographie.h"

namespace corla::editeur
{

using theme::police;
using theme::UNIQUE;

namespace
{
// Pixels: each arrow takes this much of the box's width for its clicks; the box row spans these heights.
constexpr float largeurFleche = 30;
constexpr float hautRangee = 22;
constexpr float basRangee = 56;
} // namespace

Fenetre::Choix::Choix (juce::RangedAudioParameter& parametreLie, const char* titreAffiche, Noms noms,
                       std::function<void()> apresChoix)
    : montrerMenu ([] (juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                       std::function<void (int)> reponse)
                   { menu.showMenuAsync (options, std::move (reponse)); }),
      parametre (parametreLie), titre (titreAffiche), nom (std::move (noms)),
      surChoix (std::move (apresChoix)), attache (parametreLie,
                                                  [this] (float valeur)
                                                  {
                                                      // The attachment delivers the choice as a float;
                                                      // rounding keeps a value such as 2.9999 on choice 3
                                                      // where truncation would give 2.
                                                      index = juce::roundToInt (valeur);
                                                      repaint();
                                                  })
{
    // Runs the callback once so that index starts from the parameter's value. This belongs in the
    // body: index is declared after attache and its initialiser would reset an earlier result to
    // 0.
    attache.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Fenetre::Choix::~Choix() = default;

int Fenetre::Choix::zoneSous (juce::Point<float> p) const
{
    const float w = static_cast<float> (getWidth());
    if (p.y < hautRangee || p.y >= basRangee || p.x < 0 || p.x >= w)
        return -1;
    if (p.x < largeurFleche)
        return 0;
    // In a box 200 pixels wide, x below 30 is the left arrow, 30 up to 170 the middle and 170
    // onwards the right arrow.
    return p.x < w - largeurFleche ? 1 : 2;
}

void Fenetre::Choix::choisir (int nouvel)
{
    // A gesture even when the value does not change (the ticked item picked again): the host sees the
    // user's action, and the owner still reapplies the scale.
    attache.beginGesture();
    attache.setValueAsPartOfGesture (static_cast<float> (nouvel));
    attache.endGesture();
    if (surChoix)
        surChoix();
}

void Fenetre::Choix::mouseDown (const juce::MouseEvent& e)
{
    const int n = parametre.getNumSteps();
    switch (zoneSous (e.position))
    {
    case 0:
        // Adding n first keeps the operand non-negative: with 12 choices, index 0 gives 11 % 12 =
        // 11, whereas -1 % 12 would be -1 in C++.
        choisir ((n + index - 1) % n);
        return;
    case 2:
        choisir ((index + 1) % n);
        return;
    case 1:
        break;
    default:
        return;
    }

    juce::PopupMenu menu;
    menu.setLookAndFeel (&theme::habillageMenus());
    // Item IDs start at 1 because 0 means the menu was dismissed; the answer below subtracts the 1
    // again.
    for (int i = 0; i < n; ++i)
        menu.addItem (i + 1, nom (i), true, i == index);
    const auto boite = juce::Rectangle<int> (0, 22, getWidth(), 34);
    // The menu outlives the click and may answer after the window has closed.
    juce::Component::SafePointer<Choix> soi (this);
    // withTargetComponent also sets the target area to the whole component, so the box's own area
    // has to be given after it.
    montrerMenu (menu,
                 juce::PopupMenu::Options()
                     .withTargetComponent (this)
                     .withTargetScreenArea (localAreaToGlobal (boite))
                     .withMinimumWidth (getWidth()),
                 [soi] (int id)
                 {
                     if (soi != nullptr && id > 0)
                         soi->choisir (id - 1);
                 });
}

void Fenetre::Choix::paint (juce::Graphics& g)
{
    const auto& p = UNIQUE;
    const int w = getWidth();
    const float wf = static_cast<float> (w);

    g.setColour (p.textePrincipal);
    g.setFont (police (11.5f, true).withExtraKerningFactor (theme::crenageCapitales));
    g.drawText (titre, juce::Rectangle<int> (0, 0, w, std::min (getHeight(), 16)),
                juce::Justification::centredLeft, true);

    g.setColour (zoneSurvolee < 0 ? p.fondControle : p.contour);
    g.fillRoundedRectangle (0, hautRangee, wf, 34, 7);
    g.setColour (p.contour);
    // The half-pixel inset centres the 1-pixel stroke inside the filled box, whose rows run from
    // 22 to 56.
    g.drawRoundedRectangle (0.5f, 22.5f, std::max (0.0f, wf - 1), 33, 7, 1);

    // x0 is the base and x1 the tip, so their order sets the direction; the tip's height, 39, is
    // the middle of the box row.
    const auto fleche = [&g, &p, this] (int zone, float x0, float x1)
    {
        juce::Path triangle;
        triangle.addTriangle (x0, 33, x0, 45, x1, 39);
        g.setColour (zoneSurvolee == zone ? p.accent : p.texteDiscret);
        g.fillPath (triangle);
    };
    fleche (0, 19, 10);
    const float xr = wf - 15;
    fleche (2, xr - 4, xr + 5);

    g.setColour (p.accentClair);
    g.setFont (police (14, true));
    // The text keeps clear of the 30 pixels of each arrow and may be squeezed to 80 % of its width
    // to stay on one line.
    g.drawFittedText (nom (index), juce::Rectangle<int> (30, 22, std::max (0, w - 60), 34),
                      juce::Justification::centred, 1, 0.8f);
}

} // namespace corla::editeur

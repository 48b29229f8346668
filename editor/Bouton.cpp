/*
 * Draws a rotary knob entirely by hand on top of a JUCE slider that supplies the mouse handling
 * and the link to the parameter. The slider's value is the one state that matters: a drag or a
 * host change moves the slider, its onValueChange triggers a repaint, and paint turns the value
 * back into an angle. Both size variants share the same drawing code and differ by the table of
 * measures that gabarit returns. Angles are in radians, clockwise from twelve o'clock, in the
 * helpers as in JUCE's own arcs.
 */
#include "Bouton.h"

#include "Palette.h"
#include "SansDessin.h"
#include "Typographie.h"

namespace
{

using brenvik::theme::chasse;
using brenvik::theme::police;
using brenvik::theme::UNIQUE;

constexpr float pi = juce::MathConstants<float>::pi;
// The scale runs 270° clockwise, from −135° to +135° off twelve o'clock.
constexpr float debutEchelle = -0.75f * pi;
// An angle is proportion * etendueEchelle + debutEchelle, so 0 gives −135°, 0.5 points straight up
// and 1 gives +135°.
constexpr float etendueEchelle = 1.5f * pi;
// Below this the value sits on the arc's start: no arc, neutral pointer.
constexpr float angleNul = 0.01f;

// Sizes of the two variants, in the knob's own pixels.
struct Gabarit
{
    // Centre height, arc radius, body radius and arc thickness; the centre's x comes from the
    // component's width.
    float cy, r, b, epaisseur;
    // Side of the square slider. It exceeds the arc's diameter (126 against 116, 66 against 56),
    // so a drag may also start on the arc.
    int cote;
    // Drag distance in pixels that covers the whole range; a larger number makes the knob finer.
    int glisserPx;
    float limiteTitre;
    juce::Font titre;
    // Number of intervals, one less than the marks drawn. Keep it even, or a bipolar knob has no
    // mark at its middle.
    int ticks;
    // Measured from the centre along the 45° diagonal, not horizontally.
    float distanceEtiquettes;
    juce::Font etiquettes;
    float yv, hauteurValeur;
    juce::Font valeur;
    int stries;
    // The tick values are distances added to the arc radius; the two pointer values are line
    // widths.
    float tickDebut, tickMajeur, tickMineur, pointeurOmbre, pointeur;
};

// The values are matched to Gabarit's members by position alone, so adding or moving a member
// means editing both lists in the same order.
Gabarit gabarit (bool grand)
{
    if (grand)
        return {104,
                58,
                44,
                7,
                126,
                320,
                20,
                police (15, true),
                20,
                78,
                police (11, true),
                190,
                24,
                chasse (21, true),
                72,
                9,
                16,
                13,
                3.6f,
                3.2f};
    return {58,
            28,
            20,
            4.5f,
            66,
            240,
            16,
            police (11.5f, true),
            10,
            41,
            police (9.5f, true),
            104,
            15,
            chasse (12.5f, true),
            40,
            6,
            11,
            9,
            2.6f,
            2.4f};
}

// Decodes explicitly as UTF-8, because juce::String's plain char constructor expects ASCII and
// would garble accented captions.
juce::String texte (const char* c)
{
    return c == nullptr ? juce::String() : juce::String::fromUTF8 (c);
}

// The cosine is subtracted because y grows downwards: angle 0 gives (cx, cy - rayon), a quarter
// turn gives (cx + rayon, cy).
juce::Point<float> surCercle (float cx, float cy, float angle, float rayon)
{
    return {cx + rayon * std::sin (angle), cy - rayon * std::cos (angle)};
}

// Draws a radial segment between the radii `de` and `a`; ticks, rim strokes and the pointer are
// all made with it.
void trait (juce::Graphics& g, float cx, float cy, float angle, float de, float a, float epaisseur)
{
    g.drawLine ({surCercle (cx, cy, angle, de), surCercle (cx, cy, angle, a)}, epaisseur);
}

} // namespace

RazaduvaRezovu::Bouton::Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id,
                                const char* titreC, bool grandVariant, Couleur couleurBouton,
                                std::function<juce::String (double)> texteDeValeur, const char* gaucheC,
                                const char* droiteC, const char* aideC)
    : titre (texte (titreC)), gauche (texte (gaucheC)), droite (texte (droiteC)), aide (texte (aideC)),
      grand (grandVariant), couleur (couleurBouton), texteValeur (std::move (texteDeValeur))
{
    molette.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // JUCE wants a start angle that is not negative, so this is the same −135° to +135° scale one
    // full turn later: 225° to 495°. The last argument stops a drag at the ends instead of
    // wrapping.
    molette.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    molette.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    molette.setLookAndFeel (&brenvik::theme::sansDessin());
    molette.setMouseDragSensitivity (gabarit (grand).glisserPx);
    // The slider paints nothing itself, so the knob has to be redrawn whenever the value moves,
    // whether by mouse or by automation.
    molette.onValueChange = [this] { repaint(); };
    addAndMakeVisible (molette);
    // Also sets the double-click (and Alt-click) return value to the parameter's default.
    attache = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (arbre, id, molette);
    // Clicks beside the slider pass through to whatever lies behind, while the child slider still
    // receives its own.
    setInterceptsMouseClicks (false, true);
}

// The shared look-and-feel is detached before the slider goes, as JUCE requires. The attachment is
// declared after the slider, so it is destroyed first, while the slider it listens to still
// exists.
RazaduvaRezovu::Bouton::~Bouton()
{
    molette.setLookAndFeel (nullptr);
}

void RazaduvaRezovu::Bouton::setTooltip (const juce::String& texteBulle)
{
    juce::SettableTooltipClient::setTooltip (texteBulle);
    molette.setTooltip (texteBulle);
}

// The height does not enter the layout: the slider is centred across the width and sits at the
// fixed height cy, the same centre paint uses.
void RazaduvaRezovu::Bouton::resized()
{
    const auto gb = gabarit (grand);
    const float cx = static_cast<float> (getWidth()) / 2.0f;
    molette.setBounds (juce::Rectangle<float> (static_cast<float> (gb.cote), static_cast<float> (gb.cote))
                           .withCentre ({cx, gb.cy})
                           .toNearestInt());
}

// Paints from back to front, so the order of the blocks matters: track, value arc, ticks, shadow,
// body, cap, pointer, then the texts below.
void RazaduvaRezovu::Bouton::paint (juce::Graphics& g)
{
    const auto gb = gabarit (grand);
    const float w = static_cast<float> (getWidth());
    const float cx = w / 2.0f;
    const float cy = gb.cy;
    const float r = gb.r;
    const float b = gb.b;
    const juce::Colour c = couleur == Couleur::clair ? UNIQUE.accentClair : UNIQUE.accent;

    const double v = molette.getValue();
    // Asking the slider for the proportion keeps the pointer right when the parameter's range is
    // skewed.
    const auto proportion = [this] (double x)
    { return static_cast<float> (molette.valueToProportionOfLength (x)); };
    const float av = proportion (v) * etendueEchelle + debutEchelle;
    // Bipolar means that zero lies strictly inside the range; a range starting at 0 fills its arc
    // from the left end.
    const bool bipolaire = molette.getMinimum() < 0.0 && molette.getMaximum() > 0.0;
    const float a0 = bipolaire ? proportion (0.0) * etendueEchelle + debutEchelle : debutEchelle;
    // The threshold of 0.01 rad is about 0.2 % of the 270° scale.
    const bool arc = std::abs (av - a0) >= angleNul;
    const juce::PathStrokeType trace (gb.epaisseur, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);

    g.setColour (UNIQUE.textePrincipal);
    g.setFont (gb.titre.withExtraKerningFactor (brenvik::theme::crenageCapitales));
    g.drawText (titre,
                juce::Rectangle<float> (0, 0, w, std::min (static_cast<float> (getHeight()), gb.limiteTitre)),
                juce::Justification::centred, true);

    juce::Path piste;
    piste.addCentredArc (cx, cy, r, r, 0, debutEchelle, -debutEchelle, true);
    g.setColour (UNIQUE.piste);
    g.strokePath (piste, trace);

    if (arc)
    {
        juce::Path valeur;
        // Below zero on a bipolar knob the value angle is smaller than the origin angle, so the
        // two are sorted before the arc is built.
        valeur.addCentredArc (cx, cy, r, r, 0, std::min (a0, av), std::max (a0, av), true);
        if (grand)
        {
            // Two wide, faint strokes under the real arc make a glow on the large knob.
            g.setColour (c.withAlpha (juce::uint8 (0x1a)));
            g.strokePath (valeur, juce::PathStrokeType (22, trace.getJointStyle(), trace.getEndStyle()));
            g.setColour (c.withAlpha (juce::uint8 (0x2e)));
            g.strokePath (valeur, juce::PathStrokeType (13, trace.getJointStyle(), trace.getEndStyle()));
        }
        g.setColour (c);
        g.strokePath (valeur, trace);
    }

    const auto& p = UNIQUE;
    for (int k = 0; k <= gb.ticks; ++k)
    {
        // Both ends are major marks, and so is the middle one on a bipolar knob: k = 10 of 20, or
        // 5 of 10.
        const bool majeur = k == 0 || k == gb.ticks || (bipolaire && 2 * k == gb.ticks);
        const float angle =
            static_cast<float> (k) * etendueEchelle / static_cast<float> (gb.ticks) + debutEchelle;
        g.setColour (majeur ? p.texteSecondaire
                            : p.texteDiscret.withAlpha (brenvik::theme::alphaTextes (p.opaciteTextes, 0.5f)));
        trait (g, cx, cy, angle, r + gb.tickDebut, r + (majeur ? gb.tickMajeur : gb.tickMineur),
               majeur ? 1.6f : 1.0f);
    }

    // 0.7071 is the cosine of 45°, which puts the labels under the ends of the scale. Each 64 px
    // box is centred 14 px further out than that point.
    const float d = gb.distanceEtiquettes * 0.70710677f;
    g.setColour (p.texteDiscret);
    g.setFont (gb.etiquettes);
    g.drawText (gauche, juce::Rectangle<float> (cx - d - 46, cy + d + 1, 64, 14),
                juce::Justification::centred, false);
    g.drawText (droite, juce::Rectangle<float> (cx + d - 18, cy + d + 1, 64, 14),
                juce::Justification::centred, false);

    // A disc slightly larger than the body and shifted down; the body drawn next hides all but its
    // edge.
    g.setColour (p.ombreBouton);
    const float ro = 1.075f * b;
    g.fillEllipse (cx - ro, cy + 0.14f * b - ro, 2 * ro, 2 * ro);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d3a32), cx - b, cy - b,
                                             juce::Colour (0xff060504), cx + b, cy + b, false));
    g.fillEllipse (cx - b, cy - b, 2 * b, 2 * b);

    const int stries = gb.stries;
    // Alternate strokes are bright and dim. An even count keeps the pattern unbroken where the
    // circle closes.
    for (int i = 0; i < stries; ++i)
    {
        g.setColour (juce::Colours::white.withAlpha (juce::uint8 (i % 2 == 0 ? 0x1c : 0x08)));
        trait (g, cx, cy, static_cast<float> (i) * 2 * pi / static_cast<float> (stries), 0.84f * b,
               0.985f * b, 1);
    }

    // The cap stops at 0.78 of the body radius, inside the strokes, which begin at 0.84.
    const float rc = 0.78f * b;
    g.setColour (juce::Colours::black.withAlpha (juce::uint8 (0xb2)));
    g.drawEllipse (cx - rc, cy - rc, 2 * rc, 2 * rc, 1.2f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff47433a), cx - 0.35f * rc, cy - 0.45f * rc,
                                             juce::Colour (0xff0e0c09), cx + 0.6f * rc, cy + 0.7f * rc,
                                             true));
    g.fillEllipse (cx - rc, cy - rc, 2 * rc, 2 * rc);
    g.setColour (juce::Colours::white.withAlpha (juce::uint8 (0x14)));
    g.fillEllipse (
        juce::Rectangle<float> (0.9f * rc, 0.5f * rc).withCentre ({cx - 0.3f * rc, cy - 0.45f * rc}));

    if (grand && arc)
    {
        g.setColour (c.withAlpha (juce::uint8 (0x59)));
        trait (g, cx, cy, av, 0.24f * b, 0.92f * b, 7);
    }
    // The pointer's shadow is the same segment moved by 0.8 px, drawn first so that the pointer
    // covers most of it.
    g.setColour (juce::Colours::black.withAlpha (juce::uint8 (0x80)));
    const juce::Point<float> decalage (0.8f, 0.8f);
    g.drawLine ({surCercle (cx, cy, av, 0.24f * b) + decalage, surCercle (cx, cy, av, 0.92f * b) + decalage},
                gb.pointeurOmbre);
    g.setColour (arc ? c.interpolatedWith (juce::Colours::white, 0.45f) : juce::Colour (0xfff6f2ea));
    trait (g, cx, cy, av, 0.24f * b, 0.92f * b, gb.pointeur);

    g.setColour (couleur == Couleur::clair ? p.textePrincipal : c);
    g.setFont (gb.valeur);
    // texteValeur must hold a function, since calling an empty std::function throws.
    g.drawText (texteValeur (v),
                juce::Rectangle<float> (0, gb.yv - gb.hauteurValeur / 2, w, gb.hauteurValeur),
                juce::Justification::centred, true);

    if (aide.isNotEmpty())
    {
        g.setColour (p.texteDiscret);
        g.setFont (police (11.5f));
        g.drawText (aide, juce::Rectangle<float> (0, gb.yv + 14, w, 14), juce::Justification::centred, true);
    }
}

#include "Bouton.h"

#include "Palette.h"
#include "Parametres.h"
#include "Typographie.h"

namespace corla::editeur
{

namespace
{

using theme::chasse;
using theme::police;
using theme::UNIQUE;

constexpr float pi = juce::MathConstants<float>::pi;
// The scale runs 270° clockwise, from −135° to +135° off twelve o'clock.
constexpr float debutEchelle = -0.75f * pi;
constexpr float etendueEchelle = 1.5f * pi;
// Radians: closer than this, the value sits on the arc's start (a hundredth of a radian is under 0.6°,
// less than a pixel on the large arc): no arc, neutral pointer.
constexpr float angleNul = 0.01f;
// The end labels sit on the 45° diagonals below the centre.
constexpr float cos45 = 0.70710677f;
const juce::Colour pointeurNeutre{0xfff6f2ea};
// Sizes of the two variants, in the knob's own pixels.
struct Gabarit
{
    float cy, r, b, epaisseur; // centre height, arc radius, body radius, arc thickness
    int cote;                  // side of the slider's square
    int glisserPx;             // drag distance for the whole range
    float limiteTitre;         // caption height limit
    juce::Font titre;
    int ticks; // intervals
    float distanceEtiquettes;
    juce::Font etiquettes;
    float yv, hauteurValeur; // value text centre height, box height
    juce::Font valeur;
    int stries;                              // knurling lines
    float tickDebut, tickMajeur, tickMineur; // tick start and ends, beyond the arc radius
    float pointeurOmbre, pointeur;           // pointer thicknesses
    float largeurSaisie;                     // the typed value's field, clear of the end labels
};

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
                3.2f,
                120};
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
            2.4f,
            62};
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

// The knob's angles, in radians clockwise from twelve o'clock.
struct Angles
{
    float valeur;   // the pointer's
    float zero;     // the value arc's start: the scale's start, or the angle of 0 on a bipolar range
    bool bipolaire; // the range runs from below 0 to above 0
    bool arc;       // the value is off the arc's start
};

juce::PathStrokeType traceArc (float epaisseur)
{
    return {epaisseur, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

// The track, the value arc (with two glow strokes on the large knob) and the ticks.
void dessinerEchelle (juce::Graphics& g, const Gabarit& gb, juce::Point<float> c, const Angles& a,
                      juce::Colour couleur, bool lueur)
{
    juce::Path piste;
    piste.addCentredArc (c.x, c.y, gb.r, gb.r, 0, debutEchelle, -debutEchelle, true);
    g.setColour (UNIQUE.piste);
    g.strokePath (piste, traceArc (gb.epaisseur));

    if (a.arc)
    {
        juce::Path valeur;
        valeur.addCentredArc (c.x, c.y, gb.r, gb.r, 0, std::min (a.zero, a.valeur),
                              std::max (a.zero, a.valeur), true);
        if (lueur)
        {
            g.setColour (couleur.withAlpha (juce::uint8 (0x1a)));
            g.strokePath (valeur, traceArc (22));
            g.setColour (couleur.withAlpha (juce::uint8 (0x2e)));
            g.strokePath (valeur, traceArc (13));
        }
        g.setColour (couleur);
        g.strokePath (valeur, traceArc (gb.epaisseur));
    }

    for (int k = 0; k <= gb.ticks; ++k)
    {
        const bool majeur = k == 0 || k == gb.ticks || (a.bipolaire && 2 * k == gb.ticks);
        const float angle =
            static_cast<float> (k) * etendueEchelle / static_cast<float> (gb.ticks) + debutEchelle;
        g.setColour (majeur
                         ? UNIQUE.texteSecondaire
                         : UNIQUE.texteDiscret.withAlpha (theme::alphaTextes (UNIQUE.opaciteTextes, 0.5f)));
        trait (g, c.x, c.y, angle, gb.r + gb.tickDebut, gb.r + (majeur ? gb.tickMajeur : gb.tickMineur),
               majeur ? 1.6f : 1.0f);
    }
}

void dessinerEtiquettes (juce::Graphics& g, const Gabarit& gb, juce::Point<float> c,
                         const juce::String& gauche, const juce::String& droite)
{
    // Each box's centre lies 14 px outside and 8 px below its point on the diagonal.
    const float d = gb.distanceEtiquettes * cos45;
    g.setColour (UNIQUE.texteDiscret);
    g.setFont (gb.etiquettes);
    g.drawText (gauche, juce::Rectangle<float> (c.x - d - 46, c.y + d + 1, 64, 14),
                juce::Justification::centred, false);
    g.drawText (droite, juce::Rectangle<float> (c.x + d - 18, c.y + d + 1, 64, 14),
                juce::Justification::centred, false);
}

// The machined body: its shadow, the disc, the knurling, the cap with its edge and its highlight.
void dessinerCorps (juce::Graphics& g, const Gabarit& gb, juce::Point<float> c)
{
    const float b = gb.b;
    g.setColour (UNIQUE.ombreBouton);
    const float ro = 1.075f * b;
    g.fillEllipse (c.x - ro, c.y + 0.14f * b - ro, 2 * ro, 2 * ro);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d3a32), c.x - b, c.y - b,
                                             juce::Colour (0xff060504), c.x + b, c.y + b, false));
    g.fillEllipse (c.x - b, c.y - b, 2 * b, 2 * b);

    for (int i = 0; i < gb.stries; ++i)
    {
        g.setColour (juce::Colours::white.withAlpha (juce::uint8 (i % 2 == 0 ? 0x1c : 0x08)));
        trait (g, c.x, c.y, static_cast<float> (i) * 2 * pi / static_cast<float> (gb.stries), 0.84f * b,
               0.985f * b, 1);
    }

    const float rc = 0.78f * b;
    g.setColour (juce::Colours::black.withAlpha (juce::uint8 (0xb2)));
    g.drawEllipse (c.x - rc, c.y - rc, 2 * rc, 2 * rc, 1.2f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff47433a), c.x - 0.35f * rc, c.y - 0.45f * rc,
                                             juce::Colour (0xff0e0c09), c.x + 0.6f * rc, c.y + 0.7f * rc,
                                             true));
    g.fillEllipse (c.x - rc, c.y - rc, 2 * rc, 2 * rc);
    g.setColour (juce::Colours::white.withAlpha (juce::uint8 (0x14)));
    g.fillEllipse (
        juce::Rectangle<float> (0.9f * rc, 0.5f * rc).withCentre (c.translated (-0.3f * rc, -0.45f * rc)));
}

// The pointer from 0.24 b to 0.92 b: a glow on the large knob, a shadow, the line.
void dessinerPointeur (juce::Graphics& g, const Gabarit& gb, juce::Point<float> c, const Angles& a,
                       juce::Colour couleur, bool lueur)
{
    const float debut = 0.24f * gb.b, fin = 0.92f * gb.b;
    if (lueur && a.arc)
    {
        g.setColour (couleur.withAlpha (juce::uint8 (0x59)));
        trait (g, c.x, c.y, a.valeur, debut, fin, 7);
    }
    g.setColour (juce::Colours::black.withAlpha (juce::uint8 (0x80)));
    const juce::Point<float> decalage (0.8f, 0.8f);
    g.drawLine (
        {surCercle (c.x, c.y, a.valeur, debut) + decalage, surCercle (c.x, c.y, a.valeur, fin) + decalage},
        gb.pointeurOmbre);
    g.setColour (a.arc ? couleur.interpolatedWith (juce::Colours::white, 0.45f) : pointeurNeutre);
    trait (g, c.x, c.y, a.valeur, debut, fin, gb.pointeur);
}

} // namespace

Fenetre::Bouton::Bouton (juce::AudioProcessorValueTreeState& arbre, const Description& d)
    : parametre (*arbre.getParameter (d.id)), titre (texte (d.titre)), gauche (texte (d.gauche)),
      droite (texte (d.droite)), aide (texte (d.aide)), grand (d.grand), couleur (d.couleur),
      texteValeur (d.texteValeur)
{
    const auto gb = gabarit (grand);
    molette.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    molette.setMouseDragSensitivity (gb.glisserPx);
    molette.onValueChange = [this]
    {
        saisie.setText (texteValeur (molette.getValue()), juce::dontSendNotification);
        repaint();
    };
    molette.surSurvol = [this] (bool dessus)
    {
        survolMolette = dessus;
        repaint();
    };
    addAndMakeVisible (molette);
    // Also sets the double-click (and Alt-click) return value to the parameter's default.
    attache = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (arbre, d.id, molette);

    saisie.setText (texteValeur (molette.getValue()), juce::dontSendNotification);
    saisie.setFont (gb.valeur);
    saisie.onTextChange = [this] { appliquerSaisie(); };
    saisie.surSurvol = [this] (bool dessus)
    {
        survolValeur = dessus;
        repaint();
    };
    addAndMakeVisible (saisie);
    setInterceptsMouseClicks (false, true);
}

Fenetre::Bouton::~Bouton() = default;

void Fenetre::Bouton::setTooltip (const juce::String& texteBulle)
{
    juce::SettableTooltipClient::setTooltip (texteBulle);
    poserBulle (texteBulle, molette, saisie);
}

void Fenetre::Bouton::resized()
{
    const auto gb = gabarit (grand);
    const float cx = static_cast<float> (getWidth()) / 2.0f;
    molette.setBounds (juce::Rectangle<float> (static_cast<float> (gb.cote), static_cast<float> (gb.cote))
                           .withCentre ({cx, gb.cy})
                           .toNearestInt());
    saisie.setBounds (
        zoneValeur().withSizeKeepingCentre (gb.largeurSaisie, gb.hauteurValeur + 4).toNearestInt());
}

juce::Rectangle<float> Fenetre::Bouton::zoneValeur() const
{
    const auto gb = gabarit (grand);
    return {0, gb.yv - gb.hauteurValeur / 2, static_cast<float> (getWidth()), gb.hauteurValeur};
}

void Fenetre::Bouton::appliquerSaisie()
{
    if (const auto v = valeurTapee (saisie.getText()))
        corla::reglerBrut (parametre, static_cast<float> (*v));
    saisie.setText (texteValeur (molette.getValue()), juce::dontSendNotification);
}

void Fenetre::Bouton::paint (juce::Graphics& g)
{
    const auto gb = gabarit (grand);
    const float w = static_cast<float> (getWidth());
    const juce::Point<float> centre (w / 2.0f, gb.cy);
    const juce::Colour c = couleur == Couleur::clair ? UNIQUE.accentClair : UNIQUE.accent;

    const double v = molette.getValue();
    const auto angle = [this] (double x)
    { return static_cast<float> (molette.valueToProportionOfLength (x)) * etendueEchelle + debutEchelle; };
    Angles a;
    a.valeur = angle (v);
    a.bipolaire = molette.getMinimum() < 0.0 && molette.getMaximum() > 0.0;
    a.zero = a.bipolaire ? angle (0.0) : debutEchelle;
    a.arc = std::abs (a.valeur - a.zero) >= angleNul;

    g.setColour (UNIQUE.textePrincipal);
    g.setFont (gb.titre.withExtraKerningFactor (theme::crenageCapitales));
    g.drawText (titre,
                juce::Rectangle<float> (0, 0, w, std::min (static_cast<float> (getHeight()), gb.limiteTitre)),
                juce::Justification::centred, true);

    dessinerEchelle (g, gb, centre, a, c, grand);
    dessinerEtiquettes (g, gb, centre, gauche, droite);
    dessinerCorps (g, gb, centre);
    if (survolMolette)
    {
        // Between the body and the arc.
        const float rayon = (gb.b + gb.r - gb.epaisseur / 2) / 2;
        g.setColour (c.withAlpha (juce::uint8 (0x99)));
        g.drawEllipse (juce::Rectangle<float> (2 * rayon, 2 * rayon).withCentre (centre), 1.5f);
    }
    dessinerPointeur (g, gb, centre, a, c, grand);

    const auto valeur = texteValeur (v);
    if (survolValeur && !saisie.isBeingEdited())
    {
        g.setColour (UNIQUE.contour);
        g.drawRoundedRectangle (saisie.getBounds().toFloat().reduced (0.5f), 4, 1);
    }
    g.setColour (couleur == Couleur::clair ? UNIQUE.textePrincipal : c);
    g.setFont (gb.valeur);
    g.drawText (valeur, zoneValeur(), juce::Justification::centred, true);
    if (aide.isNotEmpty())
    {
        g.setColour (UNIQUE.texteDiscret);
        g.setFont (police (11.5f));
        g.drawText (aide, juce::Rectangle<float> (0, gb.yv + 14, w, 14), juce::Justification::centred, true);
    }
}

} // namespace corla::editeur

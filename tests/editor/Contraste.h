#pragma once

// How readable every text of a drawing is against what is behind it. The drawing runs twice through a
// graphics context that watches the glyphs go by: once without them (what is behind the texts), once
// with each glyph filled in a colour of its own (which pixels it covers). Each glyph's own colour, with
// its alpha, laid over the pixels behind it gives the contrast ratio a reader sees there.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace contraste
{

// The contrast ratio of two opaque colours, from their relative luminances: 1 (same) to 21 (black and
// white). Readable text needs 4.5.
inline double rapport (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto lineaire = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lineaire (c.getRed()) + 0.7152 * lineaire (c.getGreen()) +
               0.0722 * lineaire (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// One glyph as drawn: its colour (alpha included), where it landed and the contrast it has there.
struct Glyphe
{
    juce::Colour couleur;
    juce::Rectangle<int> zone; // in the drawing's pixels
    int pixels = 0;            // pixels it covers in full
    double contraste = 0.0;    // over those pixels, the lowest but for the worst 5 % (stray bright specks)
    juce::Colour fond;         // the pixel behind it at that contrast
};

// Forwards everything to a software renderer, except glyphs: left out, or each in its marker colour.
class Espion final : public juce::LowLevelGraphicsContext
{
public:
    Espion (const juce::Image& image, bool marquer) : rendu (image), marques (marquer) {}

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { rendu.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override { rendu.addTransform (t); }
    float getPhysicalPixelScaleFactor() override { return rendu.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return rendu.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override
    {
        return rendu.clipToRectangleList (r);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { rendu.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        rendu.clipToPath (p, t);
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        rendu.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override
    {
        return rendu.clipRegionIntersects (r);
    }
    juce::Rectangle<int> getClipBounds() const override { return rendu.getClipBounds(); }
    bool isClipEmpty() const override { return rendu.isClipEmpty(); }
    void saveState() override
    {
        pile.push_back (pile.back());
        rendu.saveState();
    }
    void restoreState() override
    {
        pile.pop_back();
        rendu.restoreState();
    }
    void beginTransparencyLayer (float opacite) override
    {
        pile.push_back (pile.back());
        pile.back().couche *= opacite;
        rendu.beginTransparencyLayer (opacite);
    }
    void endTransparencyLayer() override
    {
        pile.pop_back();
        rendu.endTransparencyLayer();
    }
    void setFill (const juce::FillType& f) override
    {
        pile.back().remplissage = f;
        rendu.setFill (f);
    }
    void setOpacity (float o) override
    {
        pile.back().opacite = o;
        rendu.setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        rendu.setInterpolationQuality (q);
    }
    void fillRect (const juce::Rectangle<int>& r, bool remplacer) override { rendu.fillRect (r, remplacer); }
    void fillRect (const juce::Rectangle<float>& r) override { rendu.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { rendu.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { rendu.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { rendu.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { rendu.drawLine (l); }
    void setFont (const juce::Font& f) override { rendu.setFont (f); }
    const juce::Font& getFont() override { return rendu.getFont(); }

    void drawGlyph (int glyphe, const juce::AffineTransform& t) override
    {
        if (!marques)
            return;
        const auto& etat = pile.back();
        const auto c = etat.remplissage.colour;
        couleurs.push_back (etat.remplissage.isColour()
                                ? c.withAlpha (c.getFloatAlpha() * etat.opacite * etat.couche)
                                : juce::Colours::transparentBlack);
        rendu.setFill (marque (couleurs.size()));
        rendu.setOpacity (1.0f);
        rendu.drawGlyph (glyphe, t);
        rendu.setFill (etat.remplissage);
        rendu.setOpacity (etat.opacite);
    }

    // The marker colour of the n-th glyph (from 1): spread over the colour cube, so that two glyphs and
    // the drawing's own colours hardly ever meet on one.
    static juce::Colour marque (size_t n)
    {
        return juce::Colour (static_cast<juce::uint32> (0xff000000u | ((n * 2654435761u) & 0xffffffu)));
    }

    // The colour each glyph was drawn in, in drawing order.
    std::vector<juce::Colour> couleurs;

private:
    struct Etat
    {
        juce::FillType remplissage;
        float opacite = 1.0f;
        float couche = 1.0f;
    };

    juce::LowLevelGraphicsSoftwareRenderer rendu;
    bool marques;
    std::vector<Etat> pile{Etat{}};
};

// Every glyph `peindre` draws on a `taille` surface, rendered at `echelle` (2 by default: the glyphs'
// stems then cover whole pixels).
inline std::vector<Glyphe> glyphes (juce::Rectangle<int> taille,
                                    const std::function<void (juce::Graphics&)>& peindre,
                                    float echelle = 2.0f)
{
    const int w = juce::roundToInt (static_cast<float> (taille.getWidth()) * echelle);
    const int h = juce::roundToInt (static_cast<float> (taille.getHeight()) * echelle);
    juce::Image fond (juce::Image::ARGB, w, h, true), marque (juce::Image::ARGB, w, h, true);
    const auto passe = [&] (const juce::Image& image, bool marquer)
    {
        Espion espion (image, marquer);
        {
            juce::Graphics g (espion);
            g.addTransform (juce::AffineTransform::scale (echelle));
            peindre (g);
        }
        return espion.couleurs;
    };
    passe (fond, false);
    const auto couleurs = passe (marque, true);

    std::map<juce::uint32, size_t> parMarque;
    for (size_t i = 0; i < couleurs.size(); ++i)
        parMarque[Espion::marque (i + 1).getARGB()] = i;
    std::vector<std::vector<std::pair<double, juce::Colour>>> mesures (couleurs.size());
    std::vector<juce::Rectangle<int>> zones (couleurs.size());
    const juce::Image::BitmapData f (fond, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData m (marque, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto trouve = parMarque.find (m.getPixelColour (x, y).getARGB());
            if (trouve == parMarque.end())
                continue;
            const auto i = trouve->second;
            const auto derriere = f.getPixelColour (x, y);
            // What is behind is opaque where texts stand; a translucent one is taken over black.
            const auto opaque = juce::Colours::black.overlaidWith (derriere);
            mesures[i].emplace_back (rapport (opaque.overlaidWith (couleurs[i]), opaque), opaque);
            zones[i] =
                zones[i].isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : zones[i].getUnion ({x, y, 1, 1});
        }

    std::vector<Glyphe> liste;
    for (size_t i = 0; i < couleurs.size(); ++i)
    {
        Glyphe g;
        g.couleur = couleurs[i];
        g.zone = zones[i];
        g.pixels = static_cast<int> (mesures[i].size());
        if (!mesures[i].empty())
        {
            auto& v = mesures[i];
            std::sort (v.begin(), v.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
            const auto& p = v[v.size() / 20];
            g.contraste = p.first;
            g.fond = p.second;
        }
        liste.push_back (g);
    }
    return liste;
}

// The glyphs among `liste` below `minimum`, as lines for a failure message ("at x, y, w, h: 2.2 (text
// A6FFF6F0 on FFF08A50)"), one per place (adjacent glyphs of a text are merged).
inline std::vector<std::string> illisibles (const std::vector<Glyphe>& liste, float echelle = 2.0f,
                                            double minimum = 4.5)
{
    std::vector<std::string> lignes;
    juce::Rectangle<int> derniere;
    for (const auto& g : liste)
    {
        if (g.pixels == 0 || g.contraste >= minimum)
            continue;
        const auto z = (g.zone.toFloat() / echelle).getSmallestIntegerContainer();
        if (!derniere.isEmpty() && derniere.expanded (4, 0).intersects (z))
        {
            derniere = derniere.getUnion (z);
            continue;
        }
        derniere = z;
        lignes.push_back ("at " + z.toString().toStdString() + ": " +
                          juce::String (g.contraste, 2).toStdString() + " (text " +
                          g.couleur.toDisplayString (true).toStdString() + " on " +
                          g.fond.toDisplayString (false).toStdString() + ")");
    }
    return lignes;
}

} // namespace contraste

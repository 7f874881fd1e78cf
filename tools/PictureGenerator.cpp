// Draws every picture of the program's panel (screens, keys, tabs, knobs,
// icons, lamps and the wooden frame) and writes each as <name>.png.
//
//   kel_picture_gen --out <folder> [--sheet <file.png>]
//
// --sheet also writes a contact sheet that shows the pictures the way the
// program draws them (stretched, scaled, ticks round the knobs), and beside it
// <sheet>_detail.png with the small ones enlarged, to look at.
//
// Everything is drawn here with juce::Graphics and noise from fixed seeds, no
// clock and no outside file, so two runs write the same bytes.

#include "GeneratorCommon.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using juce::Colour;
using juce::ColourGradient;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

using kel::tools::fail;

//==============================================================================
// Noise. A hash of the lattice point rather than a running generator, so a
// pixel's noise does not depend on the order the pixels are drawn in.

float latticeUnit (std::uint32_t seed, int x, int y)
{
    std::uint64_t h = (std::uint64_t) seed * 0x9E3779B97F4A7C15ull;
    h ^= (std::uint64_t) (std::uint32_t) x * 0xBF58476D1CE4E5B9ull;
    h ^= (std::uint64_t) (std::uint32_t) y * 0x94D049BB133111EBull;
    h ^= h >> 31;
    h *= 0x7FB5D329728EA185ull;
    h ^= h >> 27;
    h *= 0x81DADEF4BC2DD44Dull;
    h ^= h >> 33;
    return (float) (h >> 40) * (1.0f / 16777216.0f);
}

float smooth (float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float smoothStep (float edge0, float edge1, float x)
{
    return smooth (juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0)));
}

// Smooth value noise in [0, 1), one lattice cell per unit.
float valueNoise (std::uint32_t seed, float x, float y)
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    const float tx = smooth (x - fx), ty = smooth (y - fy);
    const float top = juce::jmap (tx, latticeUnit (seed, ix, iy), latticeUnit (seed, ix + 1, iy));
    const float bottom = juce::jmap (tx, latticeUnit (seed, ix, iy + 1), latticeUnit (seed, ix + 1, iy + 1));
    return juce::jmap (ty, top, bottom);
}

// Octaves of value noise, each twice as fine and half as strong, in [0, 1).
float fractalNoise (std::uint32_t seed, float x, float y, int octaves)
{
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
    for (int i = 0; i < octaves; ++i)
    {
        sum += amplitude * valueNoise (seed + (std::uint32_t) i * 101u, x, y);
        weight += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    return sum / weight;
}

//==============================================================================
// Drawing helpers.

juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Lightens (amount > 0) or darkens a colour, keeping its alpha.
Colour shade (Colour c, float amount)
{
    return amount >= 0.0f ? c.interpolatedWith (juce::Colours::white.withAlpha (c.getFloatAlpha()), amount)
                          : c.interpolatedWith (juce::Colours::black.withAlpha (c.getFloatAlpha()), -amount);
}

// An opaque picture whose every pixel comes from a function.
juce::Image texture (int width, int height, const std::function<Colour (int, int)>& pixel)
{
    auto image = blankImage (width, height);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, pixel (x, y));
    return image;
}

// A vertical colour ramp through the given stops (position in pixels, colour).
struct Stop
{
    float y;
    Colour colour;
};

Colour rampAt (const std::vector<Stop>& stops, float y)
{
    if (y <= stops.front().y)
        return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i)
        if (y <= stops[i].y)
            return stops[i - 1].colour.interpolatedWith (stops[i].colour, (y - stops[i - 1].y) / (stops[i].y - stops[i - 1].y));
    return stops.back().colour;
}

// Brushed metal: a vertical ramp with fine horizontal streaks. With
// alongRows false the streaks only change from row to row, so every column is
// the same and the picture stretches sideways without a seam.
juce::Image brushedMetal (int width, int height, const std::vector<Stop>& ramp, std::uint32_t seed, float depth,
                          bool alongRows)
{
    return texture (width, height, [&] (int x, int y) {
        float streak = 0.6f * (latticeUnit (seed, 0, y) - 0.5f) + 0.4f * (valueNoise (seed + 1, 0.0f, (float) y / 3.0f) - 0.5f);
        if (alongRows)
            streak += 0.7f * (valueNoise (seed + 2, (float) x / 37.0f, (float) y * 1.7f) - 0.5f)
                      + 0.25f * (latticeUnit (seed + 3, x, y) - 0.5f);
        return shade (rampAt (ramp, (float) y + 0.5f), depth * streak);
    });
}

void fillWith (juce::Graphics& g, const juce::Path& path, const juce::Image& fill)
{
    g.setFillType (juce::FillType (fill, {}));
    g.fillPath (path);
}

void fillWith (juce::Graphics& g, const juce::Path& path, const ColourGradient& fill)
{
    g.setGradientFill (fill);
    g.fillPath (path);
}

void strokeWith (juce::Graphics& g, const juce::Path& path, const ColourGradient& colour, float thickness)
{
    g.setGradientFill (colour);
    g.strokePath (path, juce::PathStrokeType (thickness));
}

juce::Path roundedBox (juce::Rectangle<float> r, float radius)
{
    juce::Path p;
    p.addRoundedRectangle (r, radius);
    return p;
}

// A rectangle with rounded top corners, as a tab.
juce::Path tabBox (juce::Rectangle<float> r, float radius)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, true, true, false, false);
    return p;
}

juce::Path disc (float cx, float cy, float radius)
{
    juce::Path p;
    p.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

ColourGradient vertical (Colour top, float y0, Colour bottom, float y1)
{
    return ColourGradient::vertical (top, y0, bottom, y1);
}

ColourGradient radial (float cx, float cy, float radius, std::initializer_list<std::pair<float, Colour>> stops)
{
    ColourGradient g (stops.begin()->second, cx, cy, (stops.end() - 1)->second, cx + radius, cy, true);
    for (const auto& s : stops)
        g.addColour (s.first, s.second);
    return g;
}

// Makes every column between the end caps a copy of the first, so the middle
// of a three-slice picture stretches without a seam even where anti-aliasing
// would differ by a level. Raw copies: going through Colour would round
// translucent pixels.
void copyMiddleColumns (juce::Image& image, int cap)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = cap + 1; x < image.getWidth() - cap; ++x)
            std::memcpy (data.getPixelPointer (x, y), data.getPixelPointer (cap, y), (size_t) data.pixelStride);
}

//==============================================================================
// Keys: a brushed-metal key in a slot, three-slice with 7-pixel caps. Every
// rounded outline has inset + radius = keyCap, so all columns past the caps are
// straight.

constexpr int keyCap = 7;
constexpr int keyHeight = 38;

enum class Key
{
    up,
    down,
    litTeal,
    litRed
};

const Colour tealDeep (37, 125, 129);
const Colour tealBright (126, 192, 193);
const Colour tealEdge (87, 190, 192);

juce::Image drawKey (int width, Key key)
{
    auto image = blankImage (width, keyHeight);
    juce::Graphics g (image);
    const auto w = (float) width, h = (float) keyHeight;
    const bool lit = key == Key::litTeal || key == Key::litRed;

    // The slot in the panel: shadowed at the top, its lower lip catching light.
    const auto slot = roundedBox ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, 6.5f);
    fillWith (g, slot, vertical (Colour (0xe0050505), 0.0f, Colour (0xb0121212), h));
    strokeWith (g, slot, vertical (Colour (0xb0000000), 0.0f, Colour (0x28ffffff), h), 1.0f);

    if (lit)
    {
        // Light escaping round the key.
        const auto glow = key == Key::litTeal ? tealBright : Colour (240, 110, 80);
        strokeWith (g, roundedBox ({ 1.5f, 1.5f, w - 3.0f, h - 3.0f }, 5.5f),
                    vertical (glow.withAlpha (0.55f), 0.0f, glow.withAlpha (0.35f), h), 2.0f);
    }

    const bool pressed = key != Key::up;
    const juce::Rectangle<float> body (2.0f, pressed ? 3.0f : 2.0f, w - 4.0f, 31.0f);
    const float top = body.getY(), bottom = body.getBottom();
    const auto bodyPath = roundedBox (body, 5.0f);

    if (! pressed)
        fillWith (g, roundedBox (body.translated (0.0f, 2.0f), 5.0f), vertical (Colour (0x90000000), top, Colour (0x60000000), bottom + 2.0f));

    std::vector<Stop> ramp;
    float streaks = 0.10f;
    switch (key)
    {
        case Key::up:
            ramp = { { top, Colour (0xff3c3c3c) }, { bottom, Colour (0xff1e1e1e) } };
            break;
        case Key::down:
            ramp = { { top, Colour (0xff1a1a1a) }, { bottom, Colour (0xff363636) } };
            break;
        case Key::litTeal:
            ramp = { { top, tealBright }, { top + 3.0f, Colour (64, 156, 159) }, { top + 8.0f, tealDeep },
                     { bottom - 8.0f, Colour (33, 114, 118) }, { bottom - 3.0f, Colour (58, 148, 151) }, { bottom, Colour (108, 180, 182) } };
            streaks = 0.05f;
            break;
        case Key::litRed:
            ramp = { { top, Colour (238, 128, 104) }, { top + 3.0f, Colour (186, 56, 40) }, { top + 8.0f, Colour (152, 32, 25) },
                     { bottom - 8.0f, Colour (136, 27, 21) }, { bottom - 3.0f, Colour (176, 48, 34) }, { bottom, Colour (226, 108, 86) } };
            streaks = 0.05f;
            break;
    }
    fillWith (g, bodyPath, brushedMetal (width, keyHeight, ramp, 0x4b45u + (std::uint32_t) key, streaks, false));

    // A one-pixel highlight on the upper edge, or the shadow of the slot's rim
    // on a pressed key.
    const auto inner = roundedBox (body.reduced (1.5f), 3.5f);
    if (key == Key::up)
        strokeWith (g, inner, vertical (Colour (0x50ffffff), top + 1.0f, Colour (0x00ffffff), top + 9.0f), 1.0f);
    else if (key == Key::down)
        strokeWith (g, inner, vertical (Colour (0x70000000), top + 1.0f, Colour (0x14ffffff), bottom - 1.0f), 1.0f);
    else
        strokeWith (g, inner, vertical (Colour (0x60ffffff), top + 1.0f, Colour (0x10ffffff), bottom - 1.0f), 1.0f);

    strokeWith (g, roundedBox (body.reduced (0.5f), 4.5f), vertical (Colour (0x90000000), top, Colour (0xc0000000), bottom), 1.0f);

    copyMiddleColumns (image, keyCap);
    return image;
}

// Tabs: rounded top corners, lit along the lower edge when on.
struct TabLook
{
    int width, height;
    Colour top, bottom;   // the metal's ramp
    std::uint32_t seed;
    bool threeSlice;      // streaks per row only, sides unshaded, middle columns copied
    Colour lit;           // light rising from the lower edge; transparent when off
    Colour edge;          // the lower edge: two pixels when lit, else one
    Colour highlight;     // the inner bevel's top
    Colour outlineTop, outlineBottom;
};

juce::Image drawTab (const TabLook& look)
{
    auto image = blankImage (look.width, look.height);
    juce::Graphics g (image);
    const auto w = (float) look.width, h = (float) look.height;
    const juce::Rectangle<float> body (1.0f, 1.0f, w - 2.0f, h - 1.0f);
    const auto bodyPath = tabBox (body, 6.0f);

    fillWith (g, bodyPath, brushedMetal (look.width, look.height, { { 1.0f, look.top }, { h, look.bottom } }, look.seed,
                                         look.threeSlice ? 0.10f : 0.16f, ! look.threeSlice));
    if (! look.threeSlice)
    {
        // The sides turn away from the light.
        ColourGradient sides (Colour (0x28000000), 1.0f, 0.0f, Colour (0x28000000), w - 1.0f, 0.0f, false);
        sides.addColour (0.08, Colour (0x00000000));
        sides.addColour (0.92, Colour (0x00000000));
        fillWith (g, bodyPath, sides);
    }

    const bool lit = ! look.lit.isTransparent();
    if (lit)
        fillWith (g, bodyPath, vertical (look.lit.withAlpha (0.0f), h - 10.0f, look.lit.withAlpha (0.5f), h - 2.0f));
    g.setColour (look.edge);
    g.fillRect (juce::Rectangle<float> (1.0f, lit ? h - 2.0f : h - 1.0f, w - 2.0f, lit ? 2.0f : 1.0f));

    strokeWith (g, tabBox (body.reduced (1.5f, 0.0f).withTrimmedTop (1.5f), 4.5f),
                vertical (look.highlight, 2.0f, look.highlight.withAlpha (0.0f), look.threeSlice ? 8.0f : 10.0f), 1.0f);
    strokeWith (g, tabBox (body.reduced (0.5f, 0.0f).withTrimmedTop (0.5f).withTrimmedBottom (-1.0f), 5.5f),
                vertical (look.outlineTop, 0.0f, look.outlineBottom, h), 1.0f);

    if (look.threeSlice)
        copyMiddleColumns (image, keyCap);
    return image;
}

// The tone tabs: dark, three-slice like the keys.
juce::Image drawToneTab (int width, int height, bool active)
{
    const Colour outlineTop (0xa0000000), outlineBottom (0xd0000000);
    if (active)
        return drawTab ({ width, height, Colour (0xff4c5052), Colour (0xff2c3032), 0x70a1u, true, tealEdge, tealBright,
                          Colour (0x58ffffff), outlineTop, outlineBottom });
    return drawTab ({ width, height, Colour (0xff363636), Colour (0xff1c1c1c), 0x70a0u, true, Colour(), Colour(),
                      Colour (0x38ffffff), outlineTop, outlineBottom });
}

// The page tabs: light brushed aluminium, drawn unscaled.
juce::Image drawMenuTab (bool selected)
{
    const Colour highlight (0xc0ffffff), outlineTop (0xff7c817c), outlineBottom (0xff5c615c);
    if (selected)
        return drawTab ({ 96, 31, Colour (0xffeef1ee), Colour (0xffc9cec9), 0x3e11u, false, tealEdge, tealEdge, highlight, outlineTop,
                          outlineBottom });
    return drawTab ({ 96, 31, Colour (0xffd0d5d0), Colour (0xffa8ada8), 0x3e10u, false, Colour(), Colour (0xff6f746f), highlight,
                      outlineTop, outlineBottom });
}

//==============================================================================
// Screens: dark teal glass in a dark bezel.

juce::Image drawScreen (int width, int height, bool threeSlice)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const auto w = (float) width, h = (float) height;

    // Bezel, lit from above so its lower inner lip is bright.
    const auto bezel = roundedBox ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, 5.0f);
    const std::vector<Stop> metal { { 0.0f, Colour (0xff2e2f30) }, { h * 0.5f, Colour (0xff262728) }, { h, Colour (0xff48494a) } };
    fillWith (g, bezel, brushedMetal (width, height, metal, threeSlice ? 0x5c01u : 0x5c02u, 0.12f, ! threeSlice));
    strokeWith (g, bezel, vertical (Colour (0x40ffffff), 0.0f, Colour (0xc0000000), h), 1.0f);

    const auto glassArea = juce::Rectangle<float> (3.0f, 3.0f, w - 6.0f, h - 6.0f);
    const auto glass = roundedBox (glassArea, 3.0f);
    fillWith (g, glass, vertical (Colour (0xff0e1f21), glassArea.getY(), Colour (0xff091416), glassArea.getBottom()));

    if (! threeSlice)
    {
        // Backlight pooled in the middle of the wide screen, and a slanting sheen.
        auto backlight = radial (w * 0.5f, h * 0.5f, w * 0.5f, { { 0.0f, tealDeep.withAlpha (0.16f) }, { 1.0f, tealDeep.withAlpha (0.0f) } });
        g.setFillType (juce::FillType (backlight).transformed (juce::AffineTransform::scale (1.0f, 0.16f, w * 0.5f, h * 0.5f)));
        g.fillPath (glass);

        juce::Path sheen;
        sheen.startNewSubPath (w * 0.58f, 0.0f);
        sheen.lineTo (w * 0.70f, 0.0f);
        sheen.lineTo (w * 0.62f, h);
        sheen.lineTo (w * 0.50f, h);
        sheen.closeSubPath();
        g.saveState();
        g.reduceClipRegion (glass);
        g.setGradientFill (vertical (Colour (0x10ffffff), 0.0f, Colour (0x03ffffff), h));
        g.fillPath (sheen);
        g.restoreState();

        // The faintest grain in the glass, so it does not look flat.
        auto grain = texture (width, height, [] (int x, int y) {
            return Colour (0xff0c1a1c).withAlpha (0.25f * latticeUnit (0xec4au, x, y));
        });
        g.saveState();
        g.reduceClipRegion (glass);
        g.drawImageAt (grain, 0, 0);
        g.restoreState();
    }
    else
    {
        fillWith (g, glass, vertical (Colour (0x00000000), glassArea.getY(), tealDeep.withAlpha (0.10f), glassArea.getBottom()));
    }

    // Glossy upper half, and the shadow the bezel casts on the glass.
    fillWith (g, roundedBox (glassArea.withHeight (glassArea.getHeight() * 0.45f), 3.0f),
              vertical (Colour (0x14ffffff), glassArea.getY(), Colour (0x03ffffff), glassArea.getY() + glassArea.getHeight() * 0.45f));
    strokeWith (g, roundedBox (glassArea.reduced (0.5f), 2.5f),
                vertical (Colour (0xd0000000), glassArea.getY(), Colour (0x60000000), glassArea.getBottom()), 1.0f);
    strokeWith (g, roundedBox (glassArea.expanded (0.5f), 3.5f),
                vertical (Colour (0x80000000), glassArea.getY(), Colour (0x50ffffff), glassArea.getBottom()), 1.0f);

    if (threeSlice)
        copyMiddleColumns (image, 8);
    return image;
}

//==============================================================================
// Knobs: a machined cap with a knurled rim on a glow ring in the tick colour.
// The program draws 50 ticks from 0.84 to 1 of half the picture, so the ring
// glows there and the cap stays inside 0.8 of it.

constexpr float capShare = 0.76f;

struct KnobLook
{
    float cx, cy;
    Colour glow;
    float glowAlpha;
    int teeth;
};

juce::Image drawKnob (int width, int height, const KnobLook& look)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const float half = (float) std::min (width, height) * 0.5f;
    const float capRadius = capShare * half;
    const float faceRadius = 0.84f * capRadius;
    const float cx = look.cx, cy = look.cy;

    fillWith (g, disc (cx, cy, half), radial (cx, cy, half, { { 0.0f, look.glow.withAlpha (0.0f) },
                                                                { capShare, look.glow.withAlpha (look.glowAlpha * 0.7f) },
                                                                { 0.90f, look.glow.withAlpha (look.glowAlpha) },
                                                                { 0.97f, look.glow.withAlpha (look.glowAlpha * 0.35f) },
                                                                { 1.0f, look.glow.withAlpha (0.0f) } }));

    // Shadow of the cap, falling down and to the right.
    const float drop = half * 0.03f;
    fillWith (g, disc (cx + drop, cy + 2.0f * drop, capRadius + 4.0f * drop),
              radial (cx + drop, cy + 2.0f * drop, capRadius + 4.0f * drop,
                      { { 0.0f, Colour (0x99000000) }, { (capRadius - drop) / (capRadius + 4.0f * drop), Colour (0x99000000) }, { 1.0f, Colour (0x00000000) } }));

    // The cap's metal, computed per pixel (3 x 3 samples) and then filled
    // into an anti-aliased disc.
    const float lightAngle = -0.75f * pi; // from the upper left
    const float groove = 0.58f * faceRadius;
    auto metalAt = [&] (float x, float y) {
        const float dx = x - cx, dy = y - cy;
        const float r = std::sqrt (dx * dx + dy * dy);
        const float angle = std::atan2 (dy, dx);
        if (r > faceRadius + 2.5f)
        {
            // Knurled rim: each tooth has a face towards the light and one away.
            const float phase = angle / twoPi * (float) look.teeth;
            const float p = phase - std::floor (phase);
            const float facet = p < 0.5f ? -0.9f : 0.9f;
            const float ridge = 1.0f - std::abs (2.0f * p - 1.0f);
            const float lit = std::max (0.0f, std::cos (angle + facet - lightAngle));
            const float edge = smoothStep (capRadius - 3.0f, capRadius, r);
            return (0.16f + 0.62f * lit) * (0.45f + 0.55f * smoothStep (0.0f, 0.3f, ridge)) * (1.0f - 0.5f * edge);
        }
        if (r > faceRadius)
            return 0.45f + 0.42f * std::cos (angle - lightAngle); // chamfer
        // Turned face: concentric tool marks, and the bright bow-tie that
        // turned metal shows along the light's direction.
        const float c = std::cos (angle - lightAngle);
        float v = 0.24f + 0.08f * c + 0.46f * std::pow (c * c, 6.0f);
        v += 0.09f * (valueNoise (0x6b0bu, r * 0.9f, 0.0f) - 0.5f) + 0.05f * (latticeUnit (0x6b0cu, (int) (r * 2.0f), 0) - 0.5f);
        const float d = (r - groove) / 1.6f;
        v *= 1.0f - 0.45f * std::exp (-d * d) * (r < groove ? 1.0f : 0.0f);
        v += 0.18f * std::exp (-d * d) * (r >= groove ? c : 0.0f);
        return v;
    };
    const Colour dark (0xff24262a), light (0xffd7dade);
    auto metal = texture (width, height, [&] (int x, int y) {
        float sum = 0.0f;
        for (int sy = 0; sy < 3; ++sy)
            for (int sx = 0; sx < 3; ++sx)
                sum += metalAt ((float) x + (0.5f + (float) sx) / 3.0f, (float) y + (0.5f + (float) sy) / 3.0f);
        return dark.interpolatedWith (light, juce::jlimit (0.0f, 1.0f, sum / 9.0f));
    });
    const auto cap = disc (cx, cy, capRadius);
    fillWith (g, cap, metal);

    // A crisp dark line round the cap and a light one on the chamfer's top.
    strokeWith (g, disc (cx, cy, capRadius - 0.75f),
                ColourGradient (Colour (0x50000000), cx - capRadius, cy - capRadius, Colour (0xb0000000), cx + capRadius, cy + capRadius, false), 1.5f);
    strokeWith (g, disc (cx, cy, faceRadius + 2.5f),
                ColourGradient (Colour (0x70ffffff), cx - faceRadius, cy - faceRadius, Colour (0x40000000), cx + faceRadius, cy + faceRadius, false), 1.0f);
    return image;
}

// The knob's pointer: a light bar from the pivot (an eighth of the width, mid
// height) to the right end, with its shadow.
juce::Image drawPointer()
{
    constexpr int width = 95, height = 35;
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const float pivotX = (float) width / 8.0f, midY = (float) height * 0.5f;

    juce::Path bar;
    bar.startNewSubPath (pivotX, midY);
    bar.lineTo ((float) width - 4.0f, midY);
    juce::Path thick;
    juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (thick, bar);

    juce::DropShadow (Colour (0xb0000000), 4, { 2, 3 }).drawForPath (g, thick);
    g.setColour (Colour (0x30ffffff));
    g.strokePath (bar, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    fillWith (g, thick, vertical (Colour (0xfffffdf8), midY - 2.0f, Colour (0xffc9c4bc), midY + 2.0f));
    return image;
}

//==============================================================================
// Icons: line pictograms, transparent round the lines.

const Colour iconColour (0xff8a817a);
const Colour iconTouchColour (87, 148, 149);

juce::PathStrokeType iconStroke (float thickness = 2.0f)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Draws the strokes into one coverage mask, then inks it once, so where two
// strokes cross the colour is not blended with itself.
juce::Image inked (int width, int height, Colour colour, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        draw (g);
    }
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    g.setColour (colour);
    g.drawImageAt (mask, 0, 0, true);
    return image;
}

void drawEnvelope (juce::Graphics& g)
{
    g.strokePath (roundedBox ({ 4.0f, 5.0f, 27.0f, 19.0f }, 2.0f), iconStroke());
    juce::Path flap;
    flap.startNewSubPath (5.5f, 7.0f);
    flap.lineTo (17.5f, 16.0f);
    flap.lineTo (29.5f, 7.0f);
    flap.startNewSubPath (5.5f, 22.5f);
    flap.lineTo (14.0f, 14.0f);
    flap.startNewSubPath (29.5f, 22.5f);
    flap.lineTo (21.0f, 14.0f);
    g.strokePath (flap, iconStroke (1.6f));
}

// A generic share sign: three nodes joined by two lines.
void drawShare (juce::Graphics& g)
{
    const juce::Point<float> from (9.5f, 16.5f), up (23.5f, 8.5f), down (23.5f, 24.5f);
    juce::Path links;
    links.startNewSubPath (from);
    links.lineTo (up);
    links.startNewSubPath (from);
    links.lineTo (down);
    g.strokePath (links, iconStroke());
    for (auto p : { from, up, down })
        g.fillPath (disc (p.x, p.y, 4.5f));
}

void drawBook (juce::Graphics& g)
{
    for (const float side : { -1.0f, 1.0f })
    {
        const auto x = [side] (float dx) { return 18.0f + side * dx; };
        juce::Path page;
        page.startNewSubPath (x (0.0f), 11.0f);
        page.cubicTo (x (4.0f), 8.0f, x (10.0f), 7.5f, x (14.5f), 9.0f);
        page.lineTo (x (14.5f), 27.0f);
        page.cubicTo (x (10.0f), 25.5f, x (4.0f), 26.0f, x (0.0f), 29.0f);
        page.closeSubPath();
        g.strokePath (page, iconStroke());

        juce::Path lines;
        for (const float y : { 14.0f, 18.0f, 22.0f })
        {
            lines.startNewSubPath (x (4.0f), y - 0.8f);
            lines.quadraticTo (x (7.5f), y - 1.8f, x (11.0f), y - 1.2f);
        }
        g.strokePath (lines, iconStroke (1.2f));
    }
}

//==============================================================================
// Lamps: a round glass in a chrome bezel, off or lit orange-red.

juce::Image drawLamp (bool lit)
{
    constexpr int width = 42, height = 41;
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const float cx = (float) width * 0.5f, cy = (float) height * 0.5f;
    const float bezel = 12.5f, glassRadius = 9.0f;

    if (lit)
        fillWith (g, disc (cx, cy, 20.0f), radial (cx, cy, 20.0f, { { 0.0f, Colour (0xc0ff5a20) }, { bezel / 20.0f, Colour (0x90ff5a20) },
                                                                      { 0.8f, Colour (0x30ff4a18) }, { 1.0f, Colour (0x00ff4a18) } }));
    fillWith (g, disc (cx + 0.8f, cy + 1.5f, bezel + 3.0f),
              radial (cx + 0.8f, cy + 1.5f, bezel + 3.0f, { { 0.0f, Colour (0x80000000) }, { 0.78f, Colour (0x80000000) }, { 1.0f, Colour (0x00000000) } }));

    // Chrome: bands of light and dark as a polished ring reflects the room.
    ColourGradient chrome (Colour (0xfff4f6f8), cx - bezel, cy - bezel, Colour (0xff2a2c2f), cx + bezel, cy + bezel, false);
    chrome.addColour (0.35, Colour (0xffa9adb2));
    chrome.addColour (0.5, Colour (0xff5c6065));
    chrome.addColour (0.62, Colour (0xffc9ccd0));
    fillWith (g, disc (cx, cy, bezel), chrome);
    ColourGradient inner (Colour (0xff3a3d41), cx - bezel, cy - bezel, Colour (0xffe8eaec), cx + bezel, cy + bezel, false);
    fillWith (g, disc (cx, cy, glassRadius + 1.5f), inner);

    if (lit)
        fillWith (g, disc (cx, cy, glassRadius), radial (cx, cy + 1.0f, glassRadius, { { 0.0f, Colour (0xffffe2b0) }, { 0.35f, Colour (0xffff8a3c) },
                                                                                       { 0.8f, Colour (0xffe83a14) }, { 1.0f, Colour (0xffa8200c) } }));
    else
        fillWith (g, disc (cx, cy, glassRadius), radial (cx, cy + 1.0f, glassRadius, { { 0.0f, Colour (0xff4a1a10) }, { 0.7f, Colour (0xff2c0e09) },
                                                                                       { 1.0f, Colour (0xff140605) } }));

    // The glass's reflection of the light above.
    fillWith (g, disc (cx - 2.5f, cy - 3.5f, 4.0f),
              radial (cx - 2.5f, cy - 3.5f, 4.0f, { { 0.0f, Colour (lit ? 0xd0ffffffu : 0x90ffffffu) }, { 1.0f, Colour (0x00ffffff) } }));
    strokeWith (g, disc (cx, cy, glassRadius - 0.5f), vertical (Colour (0x90000000), cy - glassRadius, Colour (0x20000000), cy + glassRadius), 1.0f);
    strokeWith (g, disc (cx, cy, bezel - 0.5f), vertical (Colour (0x30000000), cy - bezel, Colour (0xa0000000), cy + bezel), 1.0f);
    return image;
}

//==============================================================================
// Varnished wood with its grain along the width. The grain is broad enough to
// read at half size, where overlays and the top strip show it.

juce::Image drawWood()
{
    constexpr int width = 2048, height = 1224;
    const Colour late (0xff45230f), early (0xff94592f), mid (0xff6e3e1e);
    return texture (width, height, [&] (int x, int y) {
        const float fx = (float) x, fy = (float) y;
        // Growth rings: y bent by the slow waves of the trunk.
        const float bend = 46.0f * (fractalNoise (0x3d01u, fx / 900.0f, fy / 260.0f, 4) - 0.5f)
                           + 9.0f * (fractalNoise (0x3d02u, fx / 160.0f, fy / 60.0f, 3) - 0.5f);
        const float u = fy + bend;
        const float ring = u / 34.0f + 3.0f * fractalNoise (0x3d04u, fx / 1400.0f, u / 500.0f, 3);
        const float p = ring - std::floor (ring);
        // Each ring its own width of latewood and its own strength.
        const float width0 = 0.25f + 0.35f * latticeUnit (0x3d03u, (int) std::floor (ring), 0);
        const float strength = 0.25f + 0.45f * latticeUnit (0x3d08u, (int) std::floor (ring), 0);
        const float latewood = strength * smoothStep (1.0f - width0 - 0.1f, 0.9f, p) * (1.0f - smoothStep (0.93f, 1.0f, p));

        // Hairline fibres, long along the grain, and short pore dashes in the earlywood.
        const float fibre = 0.7f * (fractalNoise (0x3d05u, fx / 180.0f, u / 1.1f, 3) - 0.5f)
                            + 0.3f * (valueNoise (0x3d09u, fx / 45.0f, u / 0.6f) - 0.5f);
        const float pore = latticeUnit (0x3d06u, (int) std::floor ((fx + 5.0f * (float) ((int) u % 3)) / 9.0f), (int) std::floor (u));
        const float poreDark = pore > 0.975f ? 0.10f * (1.0f - latewood) : 0.0f;

        // Broad changes of colour along the board, and the soft cross-bands of
        // light that varnished wood shows.
        const float tone = fractalNoise (0x3d07u, fx / 700.0f, fy / 500.0f, 3);
        const float figure = std::sin (fx / 23.0f + 6.0f * valueNoise (0x3d0au, fx / 300.0f, fy / 120.0f));
        auto c = early.interpolatedWith (mid, 0.25f + 0.6f * tone).interpolatedWith (late, latewood);
        c = shade (c, 0.16f * fibre - poreDark + 0.025f * figure);

        // Varnish: a broad soft sheen from the upper left.
        const float sheen = std::exp (-std::pow ((fx * 0.35f + fy - 380.0f) / 520.0f, 2.0f));
        return shade (c, 0.07f * sheen);
    });
}

//==============================================================================

struct Picture
{
    juce::String name;
    juce::Image image;
};

std::vector<Picture> drawAll()
{
    const Colour blue (70, 170, 196), green (118, 200, 92), orange (240, 142, 46);
    // Knob centres: the picture's centre shifted by each knob's own offset.
    return {
        { "ECRAN", drawScreen (367, 40, false) },
        { "PETIT_ECRAN_01_102X28", drawScreen (102, 28, true) },
        { "BOUTON_niveau_02_NORMAL_109X31", drawKey (116, Key::up) },
        { "BOUTON_niveau_02_SELECTIONNE_109X31", drawKey (116, Key::down) },
        { "BOUTON_ON_BLEU_109X31", drawKey (116, Key::litTeal) },
        { "BOUTON_ON_ROUGE_96X31", drawKey (90, Key::litRed) },
        { "BOUTON_MENU_NORMAL_96X31", drawMenuTab (false) },
        { "BOUTON_MENU_SELECTIONNE_96X31", drawMenuTab (true) },
        { "BOUTON_TONALITE_DESACTIVE", drawToneTab (138, 23, false) },
        { "BOUTON_TONALITE_ACTIVE", drawToneTab (127, 24, true) },
        { "BOUTON_ROTATIF_BLEU_62X62HALO", drawKnob (261, 260, { 130.5f, 130.0f, blue, 0.55f, 60 }) },
        { "BOUTON_ROTATIF_VERT_55X55HALO", drawKnob (261, 260, { 128.5f, 132.0f, green, 0.55f, 60 }) },
        { "BOUTON_ROTATIF_ORANGE_55X55HALO", drawKnob (261, 260, { 130.5f, 131.0f, orange, 0.55f, 60 }) },
        { "BOUTON_ROTATIF_PEDALES", drawKnob (414, 414, { 207.0f, 208.0f, Colour (236, 214, 178), 0.35f, 84 }) },
        { "CURSEUROMBRE", drawPointer() },
        { "PICTO_CONTACT", inked (35, 29, iconColour, drawEnvelope) },
        { "PICTO_CONTACT_TOUCH", inked (35, 29, iconTouchColour, drawEnvelope) },
        { "PICTO_FACEBOOK", inked (33, 33, iconColour, drawShare) },
        { "PICTO_FACEBOOK_TOUCH", inked (33, 33, iconTouchColour, drawShare) },
        { "PICTO_MANUEL", inked (36, 36, iconColour, drawBook) },
        { "PICTO_MANUEL_TOUCH", inked (36, 36, iconTouchColour, drawBook) },
        { "FOND_BOIS_2048X1224PX", drawWood() },
        { "louiotte_eteinte_42_41", drawLamp (false) },
        { "LOUPIOTTE_ALLUMEE", drawLamp (true) },
    };
}

const juce::Image& pictureNamed (const std::vector<Picture>& pictures, const char* name)
{
    for (const auto& p : pictures)
        if (p.name == name)
            return p.image;
    fail (juce::String ("no picture ") + name);
}

//==============================================================================
// The contact sheet: the pictures as the program shows them.

void drawThreeSlice (juce::Graphics& g, const juce::Image& image, int cap, juce::Rectangle<int> target)
{
    const int w = image.getWidth(), h = image.getHeight();
    g.drawImage (image, target.getX(), target.getY(), cap, target.getHeight(), 0, 0, cap, h);
    g.drawImage (image, target.getX() + cap, target.getY(), target.getWidth() - 2 * cap, target.getHeight(), cap, 0, w - 2 * cap, h);
    g.drawImage (image, target.getRight() - cap, target.getY(), cap, target.getHeight(), w - cap, 0, cap, h);
}

// A knob at the size the program shows it, with its 50 ticks and pointer.
void drawKnobInUse (juce::Graphics& g, const juce::Image& knob, const juce::Image& pointer, Colour tick, juce::Rectangle<float> target,
                    float value)
{
    g.drawImage (knob, target, juce::RectanglePlacement::stretchToFit);
    const float r = target.getWidth() * 0.5f;
    const auto centre = target.getCentre();
    constexpr int ticks = 50;
    const float start = -0.75f * pi, range = 1.5f * pi;
    for (int i = 0; i < ticks; ++i)
    {
        const float a = start + range * (float) i / (float) (ticks - 1);
        g.setColour ((float) i / (float) (ticks - 1) <= value ? tick : tick.withAlpha (0.3f));
        const juce::Point<float> dir (std::sin (a), -std::cos (a));
        g.drawLine ({ centre + dir * (0.84f * r), centre + dir * r }, 1.5f);
    }
    const float scale = 0.8f * r / (float) pointer.getWidth() * 1.15f;
    const float pivotX = (float) pointer.getWidth() / 8.0f, pivotY = (float) pointer.getHeight() * 0.5f;
    // Angle pi/2 points right, so the pointer's own angle is the knob's less pi/2.
    const float angle = start + range * value - 0.5f * pi;
    g.setOpacity (1.0f);
    g.drawImageTransformed (pointer, juce::AffineTransform::translation (-pivotX, -pivotY).scaled (scale).rotated (angle).translated (centre));
}

juce::Image drawSheet (const std::vector<Picture>& pictures)
{
    constexpr int width = 1400, height = 1100;
    auto sheet = blankImage (width, height);
    juce::Graphics g (sheet);
    const auto& wood = pictureNamed (pictures, "FOND_BOIS_2048X1224PX");
    g.drawImage (wood, sheet.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    // The top strip as a page scales it, across the top.
    g.drawImage (wood, 0, 0, width, 49, 0, 0, 2048, 98);

    // A dark panel to show the dark pictures on, and a half-size wood overlay.
    g.setColour (Colour (0xff151515));
    g.fillRect (20, 70, 640, 500);
    g.drawImage (wood, 680, 70, 700, 418, 0, 0, 2048, 1224);

    const auto text = Colour (0xffcdc8c3);
    const auto stand = [&] (juce::Rectangle<int> r, Colour c) {
        // A bar where a caption would sit, to judge contrast.
        g.setColour (c);
        g.fillRect (r.withSizeKeepingCentre (r.getWidth() / 2, 3));
    };

    int y = 90;
    g.drawImageAt (pictureNamed (pictures, "ECRAN"), 40, y);
    stand ({ 40, y, 367, 40 }, text);
    drawThreeSlice (g, pictureNamed (pictures, "PETIT_ECRAN_01_102X28"), 8, { 430, y + 6, 200, 28 });
    stand ({ 430, y + 6, 200, 28 }, Colour (0xff87d0d0));
    y += 60;
    int x = 40;
    for (auto name : { "BOUTON_niveau_02_NORMAL_109X31", "BOUTON_niveau_02_SELECTIONNE_109X31", "BOUTON_ON_BLEU_109X31", "BOUTON_ON_ROUGE_96X31" })
    {
        const auto& key = pictureNamed (pictures, name);
        g.drawImageAt (key, x, y);
        stand ({ x, y, key.getWidth(), key.getHeight() }, text);
        drawThreeSlice (g, key, keyCap, { x, y + 50, 140, 38 });
        stand ({ x, y + 50, 140, 38 }, text);
        x += 150;
    }
    y += 110;
    x = 40;
    for (auto name : { "BOUTON_TONALITE_DESACTIVE", "BOUTON_TONALITE_ACTIVE" })
    {
        const auto& tab = pictureNamed (pictures, name);
        g.drawImageAt (tab, x, y);
        stand ({ x, y, tab.getWidth(), tab.getHeight() }, text);
        drawThreeSlice (g, tab, keyCap, { x + 150, y, 70, tab.getHeight() });
        x += 300;
    }
    y += 40;
    x = 40;
    for (auto name : { "PICTO_CONTACT", "PICTO_CONTACT_TOUCH", "PICTO_FACEBOOK", "PICTO_FACEBOOK_TOUCH", "PICTO_MANUEL", "PICTO_MANUEL_TOUCH",
                       "louiotte_eteinte_42_41", "LOUPIOTTE_ALLUMEE" })
    {
        const auto& icon = pictureNamed (pictures, name);
        g.drawImageAt (icon, x, y);
        g.drawImage (icon, juce::Rectangle<float> ((float) x, (float) y + 50.0f, icon.getWidth() * 2.0f, icon.getHeight() * 2.0f));
        x += 74;
    }
    y += 140;
    g.drawImageAt (pictureNamed (pictures, "CURSEUROMBRE"), 40, y);
    const auto& pointer = pictureNamed (pictures, "CURSEUROMBRE");
    x = 160;
    const Colour ticks[] { Colour (70, 170, 196), Colour (118, 200, 92), Colour (240, 142, 46) };
    int i = 0;
    for (auto name : { "BOUTON_ROTATIF_BLEU_62X62HALO", "BOUTON_ROTATIF_VERT_55X55HALO", "BOUTON_ROTATIF_ORANGE_55X55HALO" })
    {
        drawKnobInUse (g, pictureNamed (pictures, name), pointer, ticks[i], { (float) x, (float) y, 90.0f, 90.0f }, 0.3f + 0.25f * (float) i);
        ++i;
        x += 110;
    }
    y += 110;

    // Menu tabs on the wood, unscaled.
    g.drawImageAt (pictureNamed (pictures, "BOUTON_MENU_NORMAL_96X31"), 700, 510);
    stand ({ 700, 510, 96, 31 }, Colour (0xff544c42));
    g.drawImageAt (pictureNamed (pictures, "BOUTON_MENU_SELECTIONNE_96X31"), 800, 510);
    stand ({ 800, 510, 96, 31 }, juce::Colours::black);

    // Knobs at their full size.
    g.drawImageAt (pictureNamed (pictures, "BOUTON_ROTATIF_BLEU_62X62HALO"), 20, 590);
    g.drawImageAt (pictureNamed (pictures, "BOUTON_ROTATIF_VERT_55X55HALO"), 290, 590);
    g.drawImageAt (pictureNamed (pictures, "BOUTON_ROTATIF_ORANGE_55X55HALO"), 560, 590);
    g.drawImageAt (pictureNamed (pictures, "BOUTON_ROTATIF_PEDALES"), 840, 560);
    drawKnobInUse (g, pictureNamed (pictures, "BOUTON_ROTATIF_PEDALES"), pointer, Colour (236, 214, 178), { 1250.0f, 880.0f, 140.0f, 140.0f }, 0.6f);

    return sheet;
}

// The detail sheet: the wood at full size, and the small pictures three times
// over, pixel for pixel.
juce::Image drawDetailSheet (const std::vector<Picture>& pictures)
{
    constexpr int width = 950, height = 1100;
    auto sheet = blankImage (width, height);
    juce::Graphics g (sheet);
    g.fillAll (Colour (0xff202020));
    g.drawImage (pictureNamed (pictures, "FOND_BOIS_2048X1224PX"), 0, 0, width, 450, 700, 300, width, 450);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    int x = 10, y = 460;
    for (auto name : { "BOUTON_niveau_02_NORMAL_109X31", "BOUTON_niveau_02_SELECTIONNE_109X31", "BOUTON_ON_BLEU_109X31", "BOUTON_ON_ROUGE_96X31",
                       "BOUTON_MENU_NORMAL_96X31", "BOUTON_MENU_SELECTIONNE_96X31", "BOUTON_TONALITE_DESACTIVE", "BOUTON_TONALITE_ACTIVE",
                       "PETIT_ECRAN_01_102X28", "CURSEUROMBRE", "LOUPIOTTE_ALLUMEE", "louiotte_eteinte_42_41", "PICTO_MANUEL" })
    {
        const auto& small = pictureNamed (pictures, name);
        if (x + small.getWidth() * 3 > width)
        {
            x = 10;
            y += 130;
        }
        g.drawImage (small, juce::Rectangle<float> ((float) x, (float) y, small.getWidth() * 3.0f, small.getHeight() * 3.0f));
        x += small.getWidth() * 3 + 10;
    }
    return sheet;
}

//==============================================================================

void writePng (const juce::Image& image, const juce::File& target)
{
    if (auto folder = target.getParentDirectory().createDirectory(); folder.failed())
        fail ("cannot create the folder " + target.getParentDirectory().getFullPathName() + ": " + folder.getErrorMessage());
    target.deleteFile(); // an output stream would append
    juce::FileOutputStream out (target);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        fail ("cannot write " + target.getFullPathName());
}

} // namespace

int main (int argc, char* argv[])
{
    return kel::tools::runGenerator ("kel_picture_gen", [&] {
        auto options = kel::tools::parseFileOptions (argc, argv, { "--out", "--sheet" }, { "--out" },
                                                     "kel_picture_gen --out <folder> [--sheet <file.png>]");
        const auto pictures = drawAll();
        for (const auto& p : pictures)
            writePng (p.image, options["--out"].getChildFile (p.name + ".png"));
        if (options.count ("--sheet") != 0)
        {
            const auto sheet = options["--sheet"];
            writePng (drawSheet (pictures), sheet);
            writePng (drawDetailSheet (pictures), sheet.getSiblingFile (sheet.getFileNameWithoutExtension() + "_detail.png"));
        }
    });
}

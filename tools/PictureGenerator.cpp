// Draws every picture of the program's panel (screens, keys, tabs, knobs,
// icons, lamps, buttons, the wooden frame and the pages' backgrounds) and
// writes each as <name>.png.
//
//   kel_picture_gen --out <folder> [--instruments <folder>] [--sheet <file.png>]
//
// --instruments also writes the drawings of the bagpipes that the instrument
// screen shows, which the program reads beside its factory library.
//
// --sheet also writes a contact sheet that shows the pictures the way the
// program draws them (stretched, scaled, ticks round the knobs, the home page
// put together, the instruments on their screen), and beside it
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
            return stops[i - 1].colour.interpolatedWith (stops[i].colour,
                                                         (y - stops[i - 1].y) / (stops[i].y - stops[i - 1].y));
    return stops.back().colour;
}

// Brushed metal: a vertical ramp with fine horizontal streaks. With
// alongRows false the streaks only change from row to row, so every column is
// the same and the picture stretches sideways without a seam.
juce::Image brushedMetal (int width, int height, const std::vector<Stop>& ramp, std::uint32_t seed, float depth,
                          bool alongRows)
{
    return texture (width, height, [&] (int x, int y) {
        float streak =
            0.6f * (latticeUnit (seed, 0, y) - 0.5f) + 0.4f * (valueNoise (seed + 1, 0.0f, (float) y / 3.0f) - 0.5f);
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
        fillWith (g, roundedBox (body.translated (0.0f, 2.0f), 5.0f),
                  vertical (Colour (0x90000000), top, Colour (0x60000000), bottom + 2.0f));

    std::vector<Stop> ramp;
    float streaks = 0.10f;
    switch (key)
    {
        case Key::up: ramp = { { top, Colour (0xff3c3c3c) }, { bottom, Colour (0xff1e1e1e) } }; break;
        case Key::down: ramp = { { top, Colour (0xff1a1a1a) }, { bottom, Colour (0xff363636) } }; break;
        case Key::litTeal:
            ramp = { { top, tealBright },
                     { top + 3.0f, Colour (64, 156, 159) },
                     { top + 8.0f, tealDeep },
                     { bottom - 8.0f, Colour (33, 114, 118) },
                     { bottom - 3.0f, Colour (58, 148, 151) },
                     { bottom, Colour (108, 180, 182) } };
            streaks = 0.05f;
            break;
        case Key::litRed:
            ramp = { { top, Colour (238, 128, 104) },         { top + 3.0f, Colour (186, 56, 40) },
                     { top + 8.0f, Colour (152, 32, 25) },    { bottom - 8.0f, Colour (136, 27, 21) },
                     { bottom - 3.0f, Colour (176, 48, 34) }, { bottom, Colour (226, 108, 86) } };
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

    strokeWith (g, roundedBox (body.reduced (0.5f), 4.5f),
                vertical (Colour (0x90000000), top, Colour (0xc0000000), bottom), 1.0f);

    copyMiddleColumns (image, keyCap);
    return image;
}

// Tabs: rounded top corners, lit along the lower edge when on.
struct TabLook
{
    int width, height;
    Colour top, bottom; // the metal's ramp
    std::uint32_t seed;
    bool threeSlice; // streaks per row only, sides unshaded, middle columns copied
    Colour lit; // light rising from the lower edge; transparent when off
    Colour edge; // the lower edge: two pixels when lit, else one
    Colour highlight; // the inner bevel's top
    Colour outlineTop, outlineBottom;
};

juce::Image drawTab (const TabLook& look)
{
    auto image = blankImage (look.width, look.height);
    juce::Graphics g (image);
    const auto w = (float) look.width, h = (float) look.height;
    const juce::Rectangle<float> body (1.0f, 1.0f, w - 2.0f, h - 1.0f);
    const auto bodyPath = tabBox (body, 6.0f);

    fillWith (g, bodyPath,
              brushedMetal (look.width, look.height, { { 1.0f, look.top }, { h, look.bottom } }, look.seed,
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
        return drawTab ({ 96, 31, Colour (0xffeef1ee), Colour (0xffc9cec9), 0x3e11u, false, tealEdge, tealEdge,
                          highlight, outlineTop, outlineBottom });
    return drawTab ({ 96, 31, Colour (0xffd0d5d0), Colour (0xffa8ada8), 0x3e10u, false, Colour(), Colour (0xff6f746f),
                      highlight, outlineTop, outlineBottom });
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
    const std::vector<Stop> metal { { 0.0f, Colour (0xff2e2f30) },
                                    { h * 0.5f, Colour (0xff262728) },
                                    { h, Colour (0xff48494a) } };
    fillWith (g, bezel, brushedMetal (width, height, metal, threeSlice ? 0x5c01u : 0x5c02u, 0.12f, ! threeSlice));
    strokeWith (g, bezel, vertical (Colour (0x40ffffff), 0.0f, Colour (0xc0000000), h), 1.0f);

    const auto glassArea = juce::Rectangle<float> (3.0f, 3.0f, w - 6.0f, h - 6.0f);
    const auto glass = roundedBox (glassArea, 3.0f);
    fillWith (g, glass, vertical (Colour (0xff0e1f21), glassArea.getY(), Colour (0xff091416), glassArea.getBottom()));

    if (! threeSlice)
    {
        // Backlight pooled in the middle of the wide screen, and a slanting sheen.
        auto backlight = radial (w * 0.5f, h * 0.5f, w * 0.5f,
                                 { { 0.0f, tealDeep.withAlpha (0.16f) }, { 1.0f, tealDeep.withAlpha (0.0f) } });
        g.setFillType (
            juce::FillType (backlight).transformed (juce::AffineTransform::scale (1.0f, 0.16f, w * 0.5f, h * 0.5f)));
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
        fillWith (g, glass,
                  vertical (Colour (0x00000000), glassArea.getY(), tealDeep.withAlpha (0.10f), glassArea.getBottom()));
    }

    // Glossy upper half, and the shadow the bezel casts on the glass.
    fillWith (g, roundedBox (glassArea.withHeight (glassArea.getHeight() * 0.45f), 3.0f),
              vertical (Colour (0x14ffffff), glassArea.getY(), Colour (0x03ffffff),
                        glassArea.getY() + glassArea.getHeight() * 0.45f));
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

    fillWith (g, disc (cx, cy, half),
              radial (cx, cy, half,
                      { { 0.0f, look.glow.withAlpha (0.0f) },
                        { capShare, look.glow.withAlpha (look.glowAlpha * 0.7f) },
                        { 0.90f, look.glow.withAlpha (look.glowAlpha) },
                        { 0.97f, look.glow.withAlpha (look.glowAlpha * 0.35f) },
                        { 1.0f, look.glow.withAlpha (0.0f) } }));

    // Shadow of the cap, falling down and to the right.
    const float drop = half * 0.03f;
    fillWith (g, disc (cx + drop, cy + 2.0f * drop, capRadius + 4.0f * drop),
              radial (cx + drop, cy + 2.0f * drop, capRadius + 4.0f * drop,
                      { { 0.0f, Colour (0x99000000) },
                        { (capRadius - drop) / (capRadius + 4.0f * drop), Colour (0x99000000) },
                        { 1.0f, Colour (0x00000000) } }));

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
        v += 0.09f * (valueNoise (0x6b0bu, r * 0.9f, 0.0f) - 0.5f)
             + 0.05f * (latticeUnit (0x6b0cu, (int) (r * 2.0f), 0) - 0.5f);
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
                ColourGradient (Colour (0x50000000), cx - capRadius, cy - capRadius, Colour (0xb0000000),
                                cx + capRadius, cy + capRadius, false),
                1.5f);
    strokeWith (g, disc (cx, cy, faceRadius + 2.5f),
                ColourGradient (Colour (0x70ffffff), cx - faceRadius, cy - faceRadius, Colour (0x40000000),
                                cx + faceRadius, cy + faceRadius, false),
                1.0f);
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
    juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (thick, bar);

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
        fillWith (g, disc (cx, cy, 20.0f),
                  radial (cx, cy, 20.0f,
                          { { 0.0f, Colour (0xc0ff5a20) },
                            { bezel / 20.0f, Colour (0x90ff5a20) },
                            { 0.8f, Colour (0x30ff4a18) },
                            { 1.0f, Colour (0x00ff4a18) } }));
    fillWith (
        g, disc (cx + 0.8f, cy + 1.5f, bezel + 3.0f),
        radial (cx + 0.8f, cy + 1.5f, bezel + 3.0f,
                { { 0.0f, Colour (0x80000000) }, { 0.78f, Colour (0x80000000) }, { 1.0f, Colour (0x00000000) } }));

    // Chrome: bands of light and dark as a polished ring reflects the room.
    ColourGradient chrome (Colour (0xfff4f6f8), cx - bezel, cy - bezel, Colour (0xff2a2c2f), cx + bezel, cy + bezel,
                           false);
    chrome.addColour (0.35, Colour (0xffa9adb2));
    chrome.addColour (0.5, Colour (0xff5c6065));
    chrome.addColour (0.62, Colour (0xffc9ccd0));
    fillWith (g, disc (cx, cy, bezel), chrome);
    ColourGradient inner (Colour (0xff3a3d41), cx - bezel, cy - bezel, Colour (0xffe8eaec), cx + bezel, cy + bezel,
                          false);
    fillWith (g, disc (cx, cy, glassRadius + 1.5f), inner);

    if (lit)
        fillWith (g, disc (cx, cy, glassRadius),
                  radial (cx, cy + 1.0f, glassRadius,
                          { { 0.0f, Colour (0xffffe2b0) },
                            { 0.35f, Colour (0xffff8a3c) },
                            { 0.8f, Colour (0xffe83a14) },
                            { 1.0f, Colour (0xffa8200c) } }));
    else
        fillWith (
            g, disc (cx, cy, glassRadius),
            radial (cx, cy + 1.0f, glassRadius,
                    { { 0.0f, Colour (0xff4a1a10) }, { 0.7f, Colour (0xff2c0e09) }, { 1.0f, Colour (0xff140605) } }));

    // The glass's reflection of the light above.
    fillWith (g, disc (cx - 2.5f, cy - 3.5f, 4.0f),
              radial (cx - 2.5f, cy - 3.5f, 4.0f,
                      { { 0.0f, Colour (lit ? 0xd0ffffffu : 0x90ffffffu) }, { 1.0f, Colour (0x00ffffff) } }));
    strokeWith (g, disc (cx, cy, glassRadius - 0.5f),
                vertical (Colour (0x90000000), cy - glassRadius, Colour (0x20000000), cy + glassRadius), 1.0f);
    strokeWith (g, disc (cx, cy, bezel - 0.5f),
                vertical (Colour (0x30000000), cy - bezel, Colour (0xa0000000), cy + bezel), 1.0f);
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
        const float latewood =
            strength * smoothStep (1.0f - width0 - 0.1f, 0.9f, p) * (1.0f - smoothStep (0.93f, 1.0f, p));

        // Hairline fibres, long along the grain, and short pore dashes in the earlywood.
        const float fibre = 0.7f * (fractalNoise (0x3d05u, fx / 180.0f, u / 1.1f, 3) - 0.5f)
                            + 0.3f * (valueNoise (0x3d09u, fx / 45.0f, u / 0.6f) - 0.5f);
        const float pore =
            latticeUnit (0x3d06u, (int) std::floor ((fx + 5.0f * (float) ((int) u % 3)) / 9.0f), (int) std::floor (u));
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
// The home page's wood: the same boards, with the soft shadows the screens and
// control blocks cast, and the edges darkening away from the light. The rows
// the frame's top strip shows (to 98) are left as they are, and the shadows
// fade in below them, so the strip and the page meet without a seam.
constexpr int homeSeamRow = 98;

juce::Image drawShadowedWood (const juce::Image& wood)
{
    // The home page's screens and control groups, in page units (half the
    // picture, the page 49 units down).
    static constexpr float blocks[][4] { { 10, 0, 633, 125 },   { 10, 223, 633, 310 },  { 648, 0, 248, 162 },
                                         { 904, 0, 106, 162 },  { 648, 184, 154, 234 }, { 816, 184, 194, 234 },
                                         { 648, 429, 362, 104 } };
    constexpr float radius = 14.0f, blur = 30.0f, strength = 0.45f;
    const juce::Point<float> drop (7.0f, 14.0f); // light from the upper left

    auto image = wood.createCopy();
    const int width = image.getWidth(), height = image.getHeight();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = homeSeamRow; y < height; ++y)
    {
        const float fy = (float) y + 0.5f;
        const float fadeIn = smoothStep ((float) homeSeamRow, (float) homeSeamRow + 60.0f, fy);
        for (int x = 0; x < width; ++x)
        {
            const float fx = (float) x + 0.5f;
            float light = 1.0f;
            for (const auto& b : blocks)
            {
                // Signed distance to the block's rounded outline, shifted by the drop.
                const float hw = b[2], hh = b[3];
                const float cx = 2.0f * b[0] + hw + drop.x, cy = 2.0f * (b[1] + 49.0f) + hh + drop.y;
                const float qx = std::abs (fx - cx) - hw + radius, qy = std::abs (fy - cy) - hh + radius;
                const float d =
                    std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f)) + std::min (std::max (qx, qy), 0.0f) - radius;
                light *= 1.0f - strength * fadeIn * (1.0f - smoothStep (-blur, blur, d));
            }
            const float side = std::abs (fx / (float) width * 2.0f - 1.0f);
            light *= 1.0f - 0.30f * smoothStep (0.6f, 1.0f, side) * smoothStep ((float) homeSeamRow, 520.0f, fy);
            light *= 1.0f - 0.28f * smoothStep (0.62f, 1.0f, fy / (float) height);
            data.setPixelColour (x, y, shade (data.getPixelColour (x, y), light - 1.0f));
        }
    }
    return image;
}

//==============================================================================
// The backdrop of every page but the home page: dark slate lit softly in the
// middle, with faint slanting waves. No grain, so the PNG stays small and
// light text reads anywhere on it.

juce::Image drawBackdrop()
{
    constexpr int width = 2048, height = 1224;
    const Colour top (0xff252d35), bottom (0xff161a1f);
    return texture (width, height, [&] (int x, int y) {
        const float fx = (float) x, fy = (float) y;
        auto c = top.interpolatedWith (bottom, smoothStep (0.0f, 1.0f, fy / (float) height));

        // Waves: bright hairlines along a slanting coordinate bent by two slow
        // swells, fading in and out in broad bands.
        const float u = fx * 0.55f + fy + 70.0f * std::sin (fx / 330.0f - fy / 610.0f)
                        + 25.0f * std::sin (fx / 97.0f + fy / 400.0f);
        const float line = std::pow (0.5f + 0.5f * std::cos (twoPi * u / 52.0f), 40.0f);
        const float band = smoothStep (0.2f, 1.0f, 0.5f + 0.5f * std::sin (u / 420.0f + fx / 900.0f));
        c = shade (c, 0.07f * line * band);

        const float dx = (fx / (float) width - 0.5f) * 1.7f, dy = (fy / (float) height - 0.42f) * 2.0f;
        const float r2 = dx * dx + dy * dy;
        c = shade (c, 0.05f * (1.0f - smoothStep (0.0f, 0.5f, r2)));
        return shade (c, -0.5f * smoothStep (0.3f, 1.6f, r2));
    });
}

//==============================================================================
// The home page's screens: dark even glass in a bevelled frame, with one faint
// slanting reflection. The glass carries text and drawings, so no backlight
// pool and no grain.

juce::Image drawLcd (int width, int height, std::uint32_t seed)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const auto w = (float) width, h = (float) height;
    constexpr float frame = 8.0f;

    const auto outer = roundedBox ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, 7.0f);
    const std::vector<Stop> metal { { 0.0f, Colour (0xff3d3f41) },
                                    { frame, Colour (0xff2a2c2e) },
                                    { h - frame, Colour (0xff242628) },
                                    { h, Colour (0xff4c4e50) } };
    fillWith (g, outer, brushedMetal (width, height, metal, seed, 0.10f, true));
    strokeWith (g, outer, vertical (Colour (0x60ffffff), 0.0f, Colour (0xd0000000), h), 1.0f);

    // The bevel down to the glass: in shadow at the top, catching light below.
    const auto bevelArea = juce::Rectangle<float> (4.0f, 4.0f, w - 8.0f, h - 8.0f);
    fillWith (g, roundedBox (bevelArea, 5.0f),
              vertical (Colour (0xff121314), bevelArea.getY(), Colour (0xff5a5c5e), bevelArea.getBottom()));
    strokeWith (g, roundedBox (bevelArea.reduced (0.5f), 4.5f),
                vertical (Colour (0x90000000), bevelArea.getY(), Colour (0x30ffffff), bevelArea.getBottom()), 1.0f);

    const auto glassArea = juce::Rectangle<float> (frame, frame, w - 2.0f * frame, h - 2.0f * frame);
    const auto glass = roundedBox (glassArea, 3.0f);
    fillWith (g, glass, vertical (Colour (0xff0c1719), glassArea.getY(), Colour (0xff081012), glassArea.getBottom()));

    g.saveState();
    g.reduceClipRegion (glass);
    juce::Path reflection;
    reflection.startNewSubPath (w * 0.56f, 0.0f);
    reflection.lineTo (w * 0.56f + h * 0.9f, 0.0f);
    reflection.lineTo (w * 0.56f + h * 0.3f, h);
    reflection.lineTo (w * 0.56f - h * 0.6f, h);
    reflection.closeSubPath();
    fillWith (g, reflection, vertical (Colour (0x0dffffff), 0.0f, Colour (0x04ffffff), h));
    fillWith (g, roundedBox (glassArea.withHeight (glassArea.getHeight() * 0.3f), 3.0f),
              vertical (Colour (0x0affffff), glassArea.getY(), Colour (0x00ffffff),
                        glassArea.getY() + glassArea.getHeight() * 0.3f));
    g.restoreState();

    // The frame's shadow on the glass.
    strokeWith (g, roundedBox (glassArea.reduced (0.5f), 2.5f),
                vertical (Colour (0xe0000000), glassArea.getY(), Colour (0x80000000), glassArea.getBottom()), 1.0f);
    strokeWith (g, roundedBox (glassArea.reduced (1.5f), 1.5f),
                vertical (Colour (0x50000000), glassArea.getY(), Colour (0x10000000), glassArea.getBottom()), 1.0f);
    return image;
}

//==============================================================================
// Round chrome buttons with a light pictogram on a dark face. Pressed, the
// face sinks: darker, shadowed from the rim above, the pictogram dimmer and
// lower.

using Pictogram = std::function<void (juce::Graphics&, juce::Point<float> centre, float size)>;

juce::Image drawRoundButton (int width, int height, bool pressed, const Pictogram& pictogram)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const float cx = (float) width * 0.5f, cy = (float) height * 0.5f - 0.5f;
    const float rim = (float) std::min (width, height) * 0.5f - 2.5f;
    const float face = rim * 0.80f;

    if (! pressed)
        fillWith (
            g, disc (cx + 0.6f, cy + 1.6f, rim + 2.0f),
            radial (cx + 0.6f, cy + 1.6f, rim + 2.0f,
                    { { 0.0f, Colour (0x90000000) }, { 0.86f, Colour (0x80000000) }, { 1.0f, Colour (0x00000000) } }));

    ColourGradient chrome (Colour (0xfff4f6f8), cx - rim, cy - rim, Colour (0xff2a2c2f), cx + rim * 0.6f, cy + rim,
                           false);
    chrome.addColour (0.3, Colour (0xffb3b7bc));
    chrome.addColour (0.48, Colour (0xff5c6065));
    chrome.addColour (0.6, Colour (0xffd2d5d8));
    chrome.addColour (0.8, Colour (0xff7d8186));
    if (pressed)
        for (int i = 0; i < chrome.getNumColours(); ++i)
            chrome.setColour (i, shade (chrome.getColour (i), -0.35f));
    fillWith (g, disc (cx, cy, rim), chrome);
    strokeWith (g, disc (cx, cy, rim - 0.5f), vertical (Colour (0x40000000), cy - rim, Colour (0xb0000000), cy + rim),
                1.0f);

    // The face's seat: a dark groove inside the rim.
    fillWith (g, disc (cx, cy, face + 1.5f), vertical (Colour (0xff1a1c1e), cy - face, Colour (0xff8a8e92), cy + face));

    const auto facePath = disc (cx, cy, face);
    if (pressed)
    {
        fillWith (g, facePath, vertical (Colour (0xff0d0f11), cy - face, Colour (0xff1d2125), cy + face));
        fillWith (
            g, facePath,
            radial (cx, cy + face * 0.35f, face * 1.35f,
                    { { 0.0f, Colour (0x00000000) }, { 0.62f, Colour (0x00000000) }, { 1.0f, Colour (0xd0000000) } }));
    }
    else
    {
        fillWith (g, facePath, vertical (Colour (0xff3b4146), cy - face, Colour (0xff16191c), cy + face));
        fillWith (g, disc (cx, cy - face * 0.42f, face * 0.72f),
                  radial (cx, cy - face * 0.55f, face * 0.8f,
                          { { 0.0f, Colour (0x30ffffff) }, { 1.0f, Colour (0x00ffffff) } }));
    }

    // The pictogram, inked once through a mask so crossing strokes stay even.
    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics m (mask);
        m.setColour (juce::Colours::white);
        pictogram (m, { cx, cy + (pressed ? 1.0f : 0.0f) }, face * 1.1f);
    }
    g.setColour (Colour (pressed ? 0xc0000000u : 0xa0000000u));
    g.drawImageAt (mask, 0, 1, true);
    g.setColour (pressed ? Colour (0xff9aa2a8) : Colour (0xffeef2f4));
    g.drawImageAt (mask, 0, 0, true);
    return image;
}

// A floppy disk: the body with its cut corner, the shutter and the label.
void drawSavePictogram (juce::Graphics& g, juce::Point<float> c, float size)
{
    const float s = size * 0.5f, cut = size * 0.2f;
    juce::Path body;
    body.startNewSubPath (c.x - s, c.y - s);
    body.lineTo (c.x + s - cut, c.y - s);
    body.lineTo (c.x + s, c.y - s + cut);
    body.lineTo (c.x + s, c.y + s);
    body.lineTo (c.x - s, c.y + s);
    body.closeSubPath();
    body = body.createPathWithRoundedCorners (size * 0.08f);
    body.addRectangle (c.x - s * 0.52f, c.y - s * 0.82f, s * 0.98f, s * 0.62f); // shutter
    body.addRoundedRectangle (c.x - s * 0.66f, c.y + s * 0.08f, s * 1.32f, s * 0.74f, size * 0.04f); // label
    body.setUsingNonZeroWinding (false);
    g.fillPath (body);
    g.fillRect (juce::Rectangle<float> (c.x + s * 0.14f, c.y - s * 0.72f, s * 0.2f, s * 0.44f)); // the shutter's slot
}

// A circular arrow, turning clockwise back to where it started.
void drawResetPictogram (juce::Graphics& g, juce::Point<float> c, float size)
{
    const float r = size * 0.34f, thickness = size * 0.14f;
    const float from = 0.35f * pi, to = 2.0f * pi - 0.05f * pi;
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The head, along the circle's tangent at the arc's end.
    const juce::Point<float> tip (c.x + r * std::sin (to), c.y - r * std::cos (to));
    const juce::Point<float> along (std::cos (to), std::sin (to)), out (std::sin (to), -std::cos (to));
    const float head = size * 0.38f;
    juce::Path arrow;
    arrow.addTriangle (tip + along * (head * 0.75f), tip - along * (head * 0.2f) + out * (head * 0.55f),
                       tip - along * (head * 0.2f) - out * (head * 0.55f));
    g.fillPath (arrow);
}

// The preset arrows: a tall chrome chevron with its shadow; pointsLeft picks
// the side its tip is on.
juce::Image drawChevron (bool pointsLeft)
{
    constexpr int width = 17, height = 54;
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const auto x = [pointsLeft] (float v) { return pointsLeft ? v : (float) width - v; };
    // Clear of the edges with its shadow, so the corners stay transparent.
    juce::Path line;
    line.startNewSubPath (x (12.5f), 5.5f);
    line.lineTo (x (5.0f), 25.5f);
    line.lineTo (x (12.5f), 45.5f);
    juce::Path shape;
    juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (shape, line);

    juce::DropShadow (Colour (0xb0000000), 3, { 1, 2 }).drawForPath (g, shape);
    ColourGradient chrome = vertical (Colour (0xfff6f7f9), 3.5f, Colour (0xff55595e), 47.5f);
    chrome.addColour (0.35, Colour (0xffb9bdc2));
    chrome.addColour (0.5, Colour (0xff777c81));
    chrome.addColour (0.62, Colour (0xffdadde0));
    fillWith (g, shape, chrome);
    g.setColour (Colour (0x70000000));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
    return image;
}

//==============================================================================

#include "pictures/FingeringControlPanelPictures.inc"

struct Picture
{
    juce::String name;
    juce::Image image;
};

#include "pictures/StudioPanelPictures.inc"
#include "pictures/TuningPictures.inc"
#include "pictures/SetupPictures.inc"
#include "pictures/PlayerPictures.inc"

std::vector<Picture> drawAll()
{
    const Colour blue (70, 170, 196), green (118, 200, 92), orange (240, 142, 46);
    const auto wood = drawWood();
    // Knob centres: the picture's centre shifted by each knob's own offset.
    std::vector<Picture> pictures {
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
        { "FOND_BOIS_2048X1224PX", wood },
        { "louiotte_eteinte_42_41", drawLamp (false) },
        { "LOUPIOTTE_ALLUMEE", drawLamp (true) },
        { "FOND_HARMONIE_2048X1224PX_V2", drawBackdrop() },
        { "resource_SimpleMainPanel_fondBois2048x1224pxombres", drawShadowedWood (wood) },
        { "resource_SimpleMainPanel_ecranNumeriquePrincipal_633x125px", drawLcd (633, 125, 0x1cd1u) },
        { "resource_SimpleMainPanel_ecranNumeriqueInstrument_633x310px", drawLcd (633, 310, 0x1cd2u) },
        { "resource_SimpleMainPanel_flechesGauche", drawChevron (true) },
        { "resource_SimpleMainPanel_flechesDroite", drawChevron (false) },
        { "resource_KMMainFrame_boutonSauver", drawRoundButton (47, 41, false, drawSavePictogram) },
        { "resource_KMMainFrame_boutonSauver_enfonce", drawRoundButton (54, 48, true, drawSavePictogram) },
        { "resource_KMMainFrame_boutonReglageInitial", drawRoundButton (47, 41, false, drawResetPictogram) },
        { "resource_KMMainFrame_boutonRafraichir_enfonce", drawRoundButton (54, 48, true, drawResetPictogram) },
    };
    for (auto* more : { drawStudioPanelPictures, drawTuningPictures, drawSetupPictures, drawPlayerPictures })
        for (auto& p : more())
            pictures.push_back (std::move (p));
    for (auto& [name, image] : drawFingeringPanelPictures())
        pictures.push_back ({ name, image });
    return pictures;
}

const juce::Image& pictureNamed (const std::vector<Picture>& pictures, const char* name)
{
    for (const auto& p : pictures)
        if (p.name == name)
            return p.image;
    fail (juce::String ("no picture ") + name);
}

//==============================================================================
// Instruments: the bagpipes the instrument screen shows, on a transparent
// ground. Turned pieces are tubes along an axis, shaded across it with the
// light from the upper left; bags are cloth rounded by the same light.

constexpr int instrumentWidth = 880, instrumentHeight = 540;
const juce::Point<float> towardsLight (-0.6f, -0.8f);

// Woods and mounts.
const Colour blackwood (0xff33251f), plumwood (0xff7b4226), boxwood (0xffc2904f), rosewood (0xff5a2a1a);
const Colour ivory (0xffe6dcc4), brass (0xffc49a42), horn (0xff3a3431);

struct Turning
{
    float length, r0, r1; // along the axis; the radius at each end
    Colour colour;
};

// A turned piece: parts end to end from start, along angle (radians,
// clockwise from the right, as the screen's y grows down).
struct Tube
{
    juce::Point<float> start;
    float angle;
    std::vector<Turning> parts;

    juce::AffineTransform toWorld() const { return juce::AffineTransform::rotation (angle).translated (start); }

    juce::Point<float> at (float along, float across = 0.0f) const
    {
        return juce::Point<float> (along, across).transformedBy (toWorld());
    }

    float length() const
    {
        float sum = 0.0f;
        for (const auto& p : parts)
            sum += p.length;
        return sum;
    }

    float radiusAt (float along) const
    {
        for (const auto& p : parts)
        {
            if (along <= p.length)
                return juce::jmap (along / p.length, p.r0, p.r1);
            along -= p.length;
        }
        return parts.back().r1;
    }

    // +1 when the side at positive "across" faces the light.
    float litSide() const
    {
        const auto side = juce::Point<float> (0.0f, 1.0f).transformedBy (juce::AffineTransform::rotation (angle));
        return side.x * towardsLight.x + side.y * towardsLight.y > 0.0f ? 1.0f : -1.0f;
    }
};

// Shading across a tube of radius r at a point along it: a dark edge, the
// highlight a third in from the lit edge, and the far side in shadow.
ColourGradient acrossTube (const Tube& tube, float along, float r, Colour c, float gloss)
{
    const float lit = tube.litSide();
    // The far edge picks up a little light thrown back from below.
    ColourGradient shading (shade (c, -0.25f), tube.at (along, lit * r), shade (c, -0.45f), tube.at (along, -lit * r),
                            false);
    shading.addColour (0.12, shade (c, 0.08f));
    shading.addColour (0.26, shade (c, gloss));
    shading.addColour (0.38, c);
    shading.addColour (0.72, shade (c, -0.4f));
    shading.addColour (0.9, shade (c, -0.72f));
    return shading;
}

float glossOf (Colour c)
{
    // Metal and ivory shine harder than wood.
    return c == brass ? 0.75f : c == ivory ? 0.55f : 0.38f;
}

void drawTube (juce::Graphics& g, const Tube& tube)
{
    float along = 0.0f;
    for (const auto& part : tube.parts)
    {
        juce::Path p;
        p.startNewSubPath (along, -part.r0);
        p.lineTo (along + part.length, -part.r1);
        p.lineTo (along + part.length, part.r1);
        p.lineTo (along, part.r0);
        p.closeSubPath();
        p.applyTransform (tube.toWorld());
        fillWith (g, p,
                  acrossTube (tube, along + part.length * 0.5f, std::max (part.r0, part.r1), part.colour,
                              glossOf (part.colour)));
        g.setColour (shade (part.colour, -0.8f).withAlpha (0.55f));
        g.strokePath (p, juce::PathStrokeType (0.8f));
        along += part.length;
    }
}

// Fine turned grooves round a tube, between two distances along it.
void drawCombing (juce::Graphics& g, const Tube& tube, float from, float to, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float along = juce::jmap ((float) i + 0.5f, 0.0f, (float) count, from, to);
        const float r = tube.radiusAt (along) - 0.3f;
        g.setColour (Colour (0x90000000));
        g.drawLine ({ tube.at (along, -r), tube.at (along, r) }, 1.0f);
        g.setColour (Colour (0x28ffffff));
        g.drawLine ({ tube.at (along + 1.0f, -r), tube.at (along + 1.0f, r) }, 0.8f);
    }
}

// Finger holes on the face towards the viewer, a little to the lit side.
void drawHoles (juce::Graphics& g, const Tube& tube, std::initializer_list<float> positions, float radius)
{
    for (const auto along : positions)
    {
        const auto centre = tube.at (along, tube.litSide() * tube.radiusAt (along) * 0.15f);
        juce::Path hole;
        hole.addEllipse (-radius * 0.85f, -radius, radius * 1.7f, radius * 2.0f);
        hole.applyTransform (juce::AffineTransform::rotation (tube.angle).translated (centre));
        g.setColour (Colour (0x50ffffff));
        g.fillPath (hole, juce::AffineTransform::translation (towardsLight * -0.8f));
        g.setColour (Colour (0xff0b0807));
        g.fillPath (hole);
    }
}

// The open end of a tube, seen a little from the end: a mount ring round a
// dark bore.
void drawBore (juce::Graphics& g, const Tube& tube, Colour mount, float boreShare = 0.55f)
{
    const float along = tube.length(), r = tube.parts.back().r1;
    const auto toEnd = juce::AffineTransform::rotation (tube.angle).translated (tube.at (along));
    juce::Path ring;
    ring.addEllipse (-r * 0.32f, -r, r * 0.64f, r * 2.0f);
    ring.applyTransform (toEnd);
    fillWith (g, ring, acrossTube (tube, along, r, shade (mount, 0.15f), glossOf (mount)));
    juce::Path bore;
    bore.addEllipse (-r * 0.32f * boreShare, -r * boreShare, r * 0.64f * boreShare, r * 2.0f * boreShare);
    bore.applyTransform (toEnd);
    g.setColour (Colour (0xff0a0706));
    g.fillPath (bore);
    g.setColour (shade (mount, -0.6f).withAlpha (0.6f));
    g.strokePath (ring, juce::PathStrokeType (0.8f));
}

// A brass key lying along a tube, on its side at negative "across", with its
// post.
void drawPipeKey (juce::Graphics& g, const Tube& tube, float along, float length)
{
    const float r = tube.radiusAt (along);
    juce::Path lever;
    lever.addRoundedRectangle (along, -r - 3.5f, length, 4.0f, 2.0f);
    lever.addEllipse (along + length - 6.0f, -r - 5.5f, 8.0f, 8.0f);
    lever.applyTransform (tube.toWorld());
    fillWith (g, lever, acrossTube (tube, along, r + 6.0f, brass, 0.8f));
    g.setColour (Colour (0x90302010));
    g.strokePath (lever, juce::PathStrokeType (0.7f));
    juce::Path post;
    post.addRectangle (along + length * 0.4f, -r - 1.0f, 3.0f, 3.0f);
    post.applyTransform (tube.toWorld());
    g.setColour (shade (brass, -0.4f));
    g.fillPath (post);
}

// Parts of the usual pieces.
std::vector<Turning> stock (float length, float r, Colour wood, Colour mount)
{
    return { { length * 0.55f, r, r, wood },
             { length * 0.12f, r + 1.0f, r + 1.0f, mount },
             { length * 0.33f, r - 1.0f, r - 2.0f, wood } };
}

std::vector<Turning> joined (std::initializer_list<std::vector<Turning>> pieces)
{
    std::vector<Turning> all;
    for (const auto& p : pieces)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

// The swelling where one section fits over the next: a bead and a mount.
std::vector<Turning> mountJoint (float r, Colour wood, Colour mount)
{
    return { { 3.0f, r, r + 2.5f, wood },
             { 6.0f, r + 2.5f, r + 3.0f, wood },
             { 7.0f, r + 3.5f, r + 3.5f, mount },
             { 4.0f, r + 2.5f, r + 1.0f, wood } };
}

// A bell flaring from r to bellR over length, in steps.
std::vector<Turning> bell (float length, float r, float bellR, Colour wood, int steps = 6)
{
    std::vector<Turning> parts;
    for (int i = 0; i < steps; ++i)
    {
        const auto radius = [&] (int k) {
            const float t = (float) k / (float) steps;
            return r + (bellR - r) * t * t;
        };
        parts.push_back ({ length / (float) steps, radius (i), radius (i + 1), wood });
    }
    return parts;
}

//==============================================================================
// Cloth, cords and ribbons.

struct Thread
{
    Colour colour;
    int count;
};

// A tartan sett in 2/2 twill, one tile: the stripes, then mirrored.
juce::Image tartan (std::initializer_list<Thread> stripes)
{
    std::vector<Colour> threads;
    for (const auto& s : stripes)
        threads.insert (threads.end(), (size_t) s.count, s.colour);
    threads.insert (threads.end(), threads.rbegin(), threads.rend());
    const int n = (int) threads.size();
    jassert (n % 4 == 0); // so the twill tiles too
    return texture (n, n, [&] (int x, int y) {
        const bool warp = ((x + y) & 3) < 2;
        return shade (warp ? threads[(size_t) x] : threads[(size_t) y], warp ? 0.06f : -0.06f);
    });
}

// Velvet or leather: a colour with a soft sheen wandering over it.
juce::Image cloth (Colour c, std::uint32_t seed, float depth, float scale)
{
    return texture (instrumentWidth, instrumentHeight, [&] (int x, int y) {
        const float n = fractalNoise (seed, (float) x / scale, (float) y / scale, 3) - 0.5f;
        const float fine = latticeUnit (seed + 7, x, y) - 0.5f;
        return shade (c, depth * n + 0.03f * fine);
    });
}

// How the light falls on a stuffed bag: the shape is raised into a dome whose
// height follows the distance to its edge, and each pixel is lit by the slope
// there. Velvet also glows where its pile is seen edge on (sheen). Answers a
// veil, white where lit and black where shadowed.
juce::Image pillowShading (const juce::Path& shape, float gloss, float sheen)
{
    const int w = instrumentWidth, h = instrumentHeight;
    juce::Image mask (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (shape);
    }

    // Chamfer distance to the edge, two passes.
    std::vector<float> d ((size_t) (w * h));
    {
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d[(size_t) (y * w + x)] = *data.getPixelPointer (x, y) >= 128 ? 1.0e9f : 0.0f;
    }
    const float diagonal = std::sqrt (2.0f);
    const auto relax = [&] (int x, int y, int dx, int dy, float step) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && nx < w && ny >= 0 && ny < h)
            d[(size_t) (y * w + x)] = std::min (d[(size_t) (y * w + x)], d[(size_t) (ny * w + nx)] + step);
        else
            d[(size_t) (y * w + x)] = std::min (d[(size_t) (y * w + x)], step);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (d[(size_t) (y * w + x)] > 0.0f)
            {
                relax (x, y, -1, 0, 1.0f);
                relax (x, y, 0, -1, 1.0f);
                relax (x, y, -1, -1, diagonal);
                relax (x, y, 1, -1, diagonal);
            }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x)
            if (d[(size_t) (y * w + x)] > 0.0f)
            {
                relax (x, y, 1, 0, 1.0f);
                relax (x, y, 0, 1, 1.0f);
                relax (x, y, 1, 1, diagonal);
                relax (x, y, -1, 1, diagonal);
            }

    // A round profile rising over the whole bag, smoothed so the chamfer's
    // facets do not show.
    const float deepest = *std::max_element (d.begin(), d.end());
    std::vector<float> height (d.size());
    for (size_t i = 0; i < d.size(); ++i)
    {
        const float t = std::min (d[i] / deepest, 1.0f);
        height[i] = deepest * 0.8f * std::sqrt (1.0f - (1.0f - t) * (1.0f - t));
    }
    for (int pass = 0; pass < 3; ++pass)
    {
        auto blurred = height;
        constexpr int r = 3;
        for (int y = 0; y < h; ++y)
            for (int x = r; x < w - r; ++x)
            {
                float sum = 0.0f;
                for (int k = -r; k <= r; ++k)
                    sum += height[(size_t) (y * w + x + k)];
                blurred[(size_t) (y * w + x)] = sum / (2 * r + 1);
            }
        for (int y = r; y < h - r; ++y)
            for (int x = 0; x < w; ++x)
            {
                float sum = 0.0f;
                for (int k = -r; k <= r; ++k)
                    sum += blurred[(size_t) ((y + k) * w + x)];
                height[(size_t) (y * w + x)] = sum / (2 * r + 1);
            }
    }

    const float lx = -0.45f, ly = -0.6f, lz = 0.66f; // towards the light, normalised
    const float hx = lx, hy = ly, hz = lz + 1.0f, hn = std::sqrt (hx * hx + hy * hy + hz * hz);
    return texture (w, h, [&] (int x, int y) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || d[(size_t) (y * w + x)] <= 0.0f)
            return Colour (0x00000000);
        const auto at = [&] (int px, int py) { return height[(size_t) (py * w + px)]; };
        const float nx = -(at (x + 1, y) - at (x - 1, y)) * 0.5f, ny = -(at (x, y + 1) - at (x, y - 1)) * 0.5f;
        const float n = std::sqrt (nx * nx + ny * ny + 1.0f);
        const float diffuse = std::max (0.0f, (nx * lx + ny * ly + lz) / n);
        const float specular = gloss * std::pow (std::max (0.0f, (nx * hx + ny * hy + hz) / (n * hn)), 40.0f);
        const float lit = diffuse - lz;
        const float edgeOn = 1.0f - 1.0f / n;
        const float v = (lit >= 0.0f ? 0.35f * lit : 1.1f * lit) + specular + sheen * edgeOn * edgeOn * 4.0f;
        if (v >= 0.0f)
            return Colour (0xffffffff).withAlpha (std::min (0.6f, v));
        return Colour (0xff000000).withAlpha (std::min (0.85f, -v));
    });
}

// A bag or its cover: the cloth, rounded by the light, with a cord round its
// edge.
void drawBag (juce::Graphics& g, const juce::Path& bag, const juce::FillType& fill, Colour piping, float gloss,
              float sheen)
{
    juce::DropShadow (Colour (0x60000000), 14, { 4, 8 }).drawForPath (g, bag);
    g.setFillType (fill);
    g.fillPath (bag);
    g.saveState();
    g.reduceClipRegion (bag);
    g.setOpacity (1.0f);
    g.drawImageAt (pillowShading (bag, gloss, sheen), 0, 0);
    g.restoreState();

    g.setColour (shade (piping, -0.6f));
    g.strokePath (bag, juce::PathStrokeType (5.0f));
    g.setColour (piping);
    g.strokePath (bag, juce::PathStrokeType (3.2f));
    // The twist of the cord.
    juce::Path twist;
    const float dashes[] { 2.0f, 3.0f };
    juce::PathStrokeType (1.4f).createDashedStroke (twist, bag, dashes, 2);
    g.setColour (shade (piping, 0.45f).withAlpha (0.8f));
    g.fillPath (twist, juce::AffineTransform::translation (-0.6f, -0.8f));
}

// A soft crease: a blurred shadow with a blurred light beside it, towards the
// light.
void drawCrease (juce::Graphics& g, const juce::Path& crease, float width, float depth)
{
    juce::Path band;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (band, crease);
    juce::DropShadow (Colour (0xff000000).withAlpha (0.55f * depth), (int) (width * 1.2f), {}).drawForPath (g, band);
    band.applyTransform (juce::AffineTransform::translation (towardsLight * (width * 1.1f)));
    juce::DropShadow (Colour (0xffffffff).withAlpha (0.22f * depth), (int) (width * 1.2f), {}).drawForPath (g, band);
}

// Soft folds across a bag, bowed to one side.
void drawFolds (juce::Graphics& g, const juce::Path& bag, std::initializer_list<juce::Line<float>> folds, float bow)
{
    g.saveState();
    g.reduceClipRegion (bag);
    for (const auto& f : folds)
    {
        const auto normal =
            juce::Point<float> (-(f.getEnd().y - f.getStart().y), f.getEnd().x - f.getStart().x) / f.getLength();
        juce::Path crease;
        crease.startNewSubPath (f.getStart());
        crease.quadraticTo (f.getPointAlongLineProportionally (0.5f) + normal * bow, f.getEnd());
        drawCrease (g, crease, 8.0f, 0.4f);
    }
    g.restoreState();
}

// The cloth gathered where a stock is tied into the bag: a hollow round the
// tie and a few short puckers pulled into it.
void drawGathers (juce::Graphics& g, const juce::Path& bag, const Tube& tube, float tie, std::uint32_t seed)
{
    const auto centre = tube.at (tie);
    const float inwards = tube.angle + pi, r = tube.radiusAt (tie);
    g.saveState();
    g.reduceClipRegion (bag);
    fillWith (g, disc (centre.x, centre.y, r * 2.6f),
              radial (centre.x, centre.y, r * 2.6f, { { 0.0f, Colour (0x70000000) }, { 1.0f, Colour (0x00000000) } }));
    for (int i = 0; i < 4; ++i)
    {
        const float a = inwards + ((float) i - 1.5f) * 0.45f + 0.2f * (latticeUnit (seed, i, 0) - 0.5f);
        const float length = r * (1.6f + 1.2f * latticeUnit (seed, i, 1));
        const juce::Point<float> dir (std::cos (a), std::sin (a));
        const auto from = centre + dir * (r * 0.8f);
        juce::Path crease;
        crease.startNewSubPath (from);
        crease.lineTo (from + dir * length);
        juce::Path band;
        juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (band, crease);
        juce::DropShadow (Colour (0x80000000), 3, {}).drawForPath (g, band);
    }
    g.restoreState();
}

// A leather hose along a path, round in section.
void drawHose (juce::Graphics& g, const juce::Path& path, Colour c, float thickness)
{
    const auto stroke = [&] (float t) {
        return juce::PathStrokeType (t, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    };
    g.setColour (Colour (0x50000000));
    g.strokePath (path, stroke (thickness + 2.0f), juce::AffineTransform::translation (2.0f, 3.0f));
    g.setColour (shade (c, -0.6f));
    g.strokePath (path, stroke (thickness + 1.0f));
    g.setColour (c);
    g.strokePath (path, stroke (thickness * 0.7f),
                  juce::AffineTransform::translation (towardsLight * (thickness * 0.1f)));
    g.setColour (shade (c, 0.35f));
    g.strokePath (path, stroke (thickness * 0.25f),
                  juce::AffineTransform::translation (towardsLight * (thickness * 0.22f)));
}

// A twisted cord along a path.
void drawCord (juce::Graphics& g, const juce::Path& path, Colour c, float thickness)
{
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (Colour (0x50000000));
    g.strokePath (path,
                  juce::PathStrokeType (thickness + 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (1.5f, 2.5f));
    g.setColour (shade (c, -0.55f));
    g.strokePath (path,
                  juce::PathStrokeType (thickness + 1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (c);
    g.strokePath (path, stroke);
    juce::Path twist;
    const float dashes[] { thickness * 0.6f, thickness * 0.7f };
    juce::PathStrokeType (thickness * 0.45f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createDashedStroke (twist, path, dashes, 2);
    g.setColour (shade (c, 0.4f));
    g.fillPath (twist, juce::AffineTransform::translation (towardsLight * (thickness * 0.2f)));
}

// A tassel hanging from top: a knotted head and a skirt of threads.
void drawTassel (juce::Graphics& g, juce::Point<float> top, float length, Colour c, std::uint32_t seed)
{
    const float head = length * 0.16f;
    for (int i = 0; i < 26; ++i)
    {
        const float t = (float) i / 25.0f;
        const float spread = (t - 0.5f) * length * 0.42f;
        const float wobble = (latticeUnit (seed, i, 0) - 0.5f) * length * 0.12f;
        juce::Path strand;
        strand.startNewSubPath (top.x + spread * 0.25f, top.y + head * 1.4f);
        strand.quadraticTo (top.x + spread * 0.8f, top.y + length * 0.6f, top.x + spread + wobble,
                            top.y + length * (0.92f + 0.08f * latticeUnit (seed, i, 1)));
        g.setColour (shade (c, (latticeUnit (seed, i, 2) - 0.5f) * 0.5f - 0.15f * std::abs (t - 0.35f)));
        g.strokePath (strand, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    fillWith (g, disc (top.x, top.y + head, head),
              radial (top.x - head * 0.35f, top.y + head * 0.6f, head * 1.4f,
                      { { 0.0f, shade (c, 0.45f) }, { 0.6f, c }, { 1.0f, shade (c, -0.55f) } }));
    g.setColour (shade (c, -0.5f));
    g.fillRect (juce::Rectangle<float> (top.x - head * 0.8f, top.y + head * 1.75f, head * 1.6f, 2.0f));
}

// A satin ribbon hanging along a path, turning as it falls (narrower and
// darker where it shows its edge), ending in a swallow-tail cut.
void drawRibbon (juce::Graphics& g, const juce::Path& path, Colour c, float width, float turns)
{
    const float total = path.getLength();
    std::vector<juce::Point<float>> left, right;
    std::vector<float> widths;
    for (float d = 0.0f;; d += 3.0f)
    {
        const float at = std::min (d, total);
        const auto p = path.getPointAlongPath (at);
        const auto q = path.getPointAlongPath (std::min (at + 1.0f, total));
        const auto r = path.getPointAlongPath (std::max (at - 1.0f, 0.0f));
        const auto dir = (q - r) / std::max (0.001f, q.getDistanceFrom (r));
        const float w = width * (0.35f + 0.65f * std::abs (std::cos (pi * turns * at / total)));
        left.push_back (p + juce::Point<float> (-dir.y, dir.x) * (w * 0.5f));
        right.push_back (p - juce::Point<float> (-dir.y, dir.x) * (w * 0.5f));
        widths.push_back (w / width);
        if (at >= total)
            break;
    }
    const auto end = path.getPointAlongPath (total), before = path.getPointAlongPath (total - 2.0f);
    const auto dir = (end - before) / end.getDistanceFrom (before);

    juce::Path outline;
    outline.startNewSubPath (left.front());
    for (const auto& p : left)
        outline.lineTo (p);
    outline.lineTo (end - dir * (width * 0.55f));
    for (auto p = right.rbegin(); p != right.rend(); ++p)
        outline.lineTo (*p);
    outline.closeSubPath();

    g.setColour (Colour (0x48000000));
    g.fillPath (outline, juce::AffineTransform::translation (2.0f, 3.0f));
    g.setColour (c);
    g.fillPath (outline);
    // Where the ribbon turns its edge to us it falls into shadow.
    for (size_t i = 1; i < left.size(); ++i)
    {
        juce::Path band;
        band.addQuadrilateral (left[i - 1].x, left[i - 1].y, left[i].x, left[i].y, right[i].x, right[i].y,
                               right[i - 1].x, right[i - 1].y);
        const float w = 0.5f * (widths[i - 1] + widths[i]);
        g.setColour (w < 0.7f ? Colour (0xff000000).withAlpha (0.45f * (0.7f - w) / 0.35f)
                              : Colour (0xffffffff).withAlpha (0.25f * (w - 0.7f) / 0.3f));
        g.fillPath (band);
    }
    g.setColour (shade (c, -0.6f).withAlpha (0.8f));
    g.strokePath (outline, juce::PathStrokeType (0.8f));
}

// Fringe hanging from a stretch of a bag's outline.
void drawFringe (juce::Graphics& g, const juce::Path& edge, float from, float to, float length, Colour c,
                 std::uint32_t seed)
{
    const float total = edge.getLength();
    int i = 0;
    for (float d = from * total; d < to * total; d += 2.2f, ++i)
    {
        const auto p = edge.getPointAlongPath (d);
        const float l = length * (0.85f + 0.3f * latticeUnit (seed, i, 0));
        const float sway = (latticeUnit (seed, i, 1) - 0.5f) * 4.0f;
        juce::Path strand;
        strand.startNewSubPath (p);
        strand.quadraticTo (p.x + sway, p.y + l * 0.5f, p.x + sway * 2.0f - 1.0f, p.y + l);
        g.setColour (shade (c, (latticeUnit (seed, i, 2) - 0.5f) * 0.45f - 0.2f * (float) ((i / 3) % 2)));
        g.strokePath (strand, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// A closed smooth outline through the given points (Catmull-Rom).
juce::Path smoothClosed (std::initializer_list<juce::Point<float>> list)
{
    const std::vector<juce::Point<float>> p (list);
    const size_t n = p.size();
    juce::Path path;
    path.startNewSubPath (p[0]);
    for (size_t i = 0; i < n; ++i)
    {
        const auto p0 = p[(i + n - 1) % n], p1 = p[i], p2 = p[(i + 1) % n], p3 = p[(i + 2) % n];
        path.cubicTo (p1 + (p2 - p0) / 6.0f, p2 - (p3 - p1) / 6.0f, p2);
    }
    path.closeSubPath();
    return path;
}

// A mouth-blown piece: stock, blowpipe and a mouthpiece of horn.
Tube blowpipe (juce::Point<float> start, float angle, float length, Colour wood, Colour mount)
{
    return { start, angle,
             joined ({ stock (40.0f, 10.0f, wood, mount),
                       { { 4.0f, 6.0f, 6.0f, mount }, { length, 5.5f, 4.5f, wood } },
                       { { 4.0f, 5.5f, 5.5f, mount }, { 22.0f, 4.5f, 3.0f, horn } } }) };
}

void paintTubes (juce::Graphics& g, std::initializer_list<const Tube*> tubes)
{
    for (const auto* t : tubes)
        drawTube (g, *t);
}

// Offsets a stretch of an outline inwards (to the right of its direction).
juce::Path insideAlong (const juce::Path& outline, float from, float to, float inset)
{
    const float total = outline.getLength();
    juce::Path band;
    for (float d = from * total; d <= to * total; d += 2.0f)
    {
        const auto p = outline.getPointAlongPath (d), q = outline.getPointAlongPath (d + 1.0f);
        const auto dir = (q - p) / std::max (0.001f, q.getDistanceFrom (p));
        const auto at = p + juce::Point<float> (-dir.y, dir.x) * inset;
        if (d == from * total)
            band.startNewSubPath (at);
        else
            band.lineTo (at);
    }
    return band;
}

// The Great Highland pipes: a tartan-covered bag, two tenor drones and the
// longer bass over the shoulder, the chanter below, drone cords and tassels.
juce::Image drawHighlandPipes()
{
    auto image = blankImage (instrumentWidth, instrumentHeight);
    juce::Graphics g (image);

    const auto tenor = [] (juce::Point<float> start, float angle) {
        return Tube { start, angle,
                      joined ({ stock (60.0f, 12.0f, blackwood, ivory),
                                { { 6.0f, 10.5f, 10.5f, ivory }, { 88.0f, 6.5f, 6.5f, blackwood } },
                                mountJoint (6.5f, blackwood, ivory),
                                { { 64.0f, 6.0f, 6.0f, blackwood } },
                                bell (10.0f, 6.0f, 10.5f, blackwood, 4),
                                { { 26.0f, 11.0f, 12.0f, blackwood },
                                  { 4.0f, 12.0f, 13.0f, blackwood },
                                  { 6.0f, 13.5f, 13.5f, ivory } } }) };
    };
    const Tube tenorHigh = tenor ({ 352.0f, 234.0f }, -0.60f);
    const Tube tenorLow = tenor ({ 378.0f, 238.0f }, -0.47f);
    const Tube bass { { 404.0f, 246.0f },
                      -0.33f,
                      joined ({ stock (60.0f, 13.0f, blackwood, ivory),
                                { { 6.0f, 11.0f, 11.0f, ivory }, { 96.0f, 7.0f, 7.0f, blackwood } },
                                mountJoint (7.0f, blackwood, ivory),
                                { { 110.0f, 7.0f, 7.0f, blackwood } },
                                mountJoint (6.5f, blackwood, ivory),
                                { { 84.0f, 6.5f, 6.5f, blackwood } },
                                bell (12.0f, 6.5f, 12.5f, blackwood, 4),
                                { { 30.0f, 13.0f, 14.0f, blackwood },
                                  { 4.0f, 14.0f, 15.0f, blackwood },
                                  { 7.0f, 15.5f, 15.5f, ivory } } }) };
    const Tube chanter { { 230.0f, 352.0f },
                         2.16f,
                         joined ({ stock (48.0f, 12.0f, blackwood, ivory),
                                   { { 5.0f, 9.0f, 9.0f, ivory }, { 9.0f, 8.0f, 9.0f, blackwood } },
                                   { { 118.0f, 6.5f, 9.5f, blackwood } },
                                   bell (8.0f, 9.5f, 12.0f, blackwood, 3),
                                   { { 6.0f, 12.5f, 12.5f, ivory } } }) };
    const Tube blow = blowpipe ({ 206.0f, 262.0f }, -2.36f, 104.0f, blackwood, ivory);

    paintTubes (g, { &blow, &tenorHigh, &tenorLow, &bass, &chanter });
    for (const auto* t : { &tenorHigh, &tenorLow })
    {
        drawCombing (g, *t, 72.0f, 150.0f, 6);
        drawBore (g, *t, ivory);
    }
    drawCombing (g, bass, 72.0f, 150.0f, 6);
    drawCombing (g, bass, 190.0f, 260.0f, 5);
    drawBore (g, bass, ivory);
    drawHoles (g, chanter, { 74.0f, 87.0f, 100.0f, 113.0f, 126.0f, 139.0f, 152.0f }, 2.6f);

    const auto bag = smoothClosed ({ { 140, 300 },
                                     { 172, 252 },
                                     { 240, 226 },
                                     { 320, 216 },
                                     { 400, 212 },
                                     { 462, 230 },
                                     { 494, 284 },
                                     { 480, 350 },
                                     { 422, 398 },
                                     { 330, 414 },
                                     { 250, 396 },
                                     { 188, 356 } });
    const Colour red (0xffa51f27), navy (0xff1b2443), green (0xff1f4d31), black (0xff121212), yellow (0xffd8b440),
        white (0xffe6e0cf);
    const auto sett = tartan ({ { red, 22 },
                                { black, 2 },
                                { red, 3 },
                                { navy, 9 },
                                { red, 3 },
                                { green, 14 },
                                { black, 4 },
                                { yellow, 2 },
                                { white, 1 } });
    drawBag (g, bag, juce::FillType (sett, juce::AffineTransform::scale (1.6f).rotated (-0.18f)), Colour (0xff1a1a1a),
             0.15f, 0.0f);
    drawFolds (g, bag, { { 210.0f, 270.0f, 340.0f, 320.0f }, { 260.0f, 380.0f, 420.0f, 350.0f } }, 14.0f);
    for (const auto* t : { &tenorHigh, &tenorLow, &bass })
        drawGathers (g, bag, *t, 22.0f, 0x6a7bu + (std::uint32_t) (t - &tenorHigh));
    drawGathers (g, bag, chanter, 20.0f, 0x6a7fu);
    drawGathers (g, bag, blow, 20.0f, 0x6a80u);

    // The drone cords: from the bass's mount across both tenors, and the
    // tassels hanging from them.
    const auto a = bass.at (176.0f, 7.0f), b = tenorLow.at (166.0f, 6.0f), c = tenorHigh.at (166.0f, 6.0f);
    const Colour cordColour (0xff9a1d26);
    juce::Path cord;
    cord.startNewSubPath (a);
    cord.quadraticTo ((a.x + b.x) * 0.5f, std::max (a.y, b.y) + 26.0f, b.x, b.y);
    cord.quadraticTo ((b.x + c.x) * 0.5f, std::max (b.y, c.y) + 22.0f, c.x, c.y);
    const auto hangFrom = tenorHigh.at (96.0f, 10.0f);
    cord.quadraticTo (c.x - 12.0f, c.y + 44.0f, hangFrom.x - 6.0f, hangFrom.y + 50.0f);
    drawCord (g, cord, cordColour, 4.5f);
    drawTassel (g, { hangFrom.x - 6.0f, hangFrom.y + 44.0f }, 74.0f, cordColour, 0x7a51u);
    const auto bassTassel = bass.at (250.0f, 8.0f);
    juce::Path drop;
    drop.startNewSubPath (a);
    drop.quadraticTo (a.x + 34.0f, a.y + 36.0f, bassTassel.x, bassTassel.y + 30.0f);
    drawCord (g, drop, cordColour, 4.5f);
    drawTassel (g, { bassTassel.x, bassTassel.y + 24.0f }, 70.0f, cordColour, 0x7a52u);
    return image;
}

// The uilleann pipes: bellows under the arm feeding the bag through its hose,
// the chanter below, and the drones and regulators lying across from their
// common stock, the regulators with their keys.
juce::Image drawUilleannPipes()
{
    auto image = blankImage (instrumentWidth, instrumentHeight);
    juce::Graphics g (image);

    const auto bag = smoothClosed ({ { 262, 206 },
                                     { 296, 146 },
                                     { 376, 116 },
                                     { 462, 118 },
                                     { 526, 144 },
                                     { 552, 196 },
                                     { 536, 252 },
                                     { 474, 284 },
                                     { 392, 292 },
                                     { 314, 276 },
                                     { 272, 244 } });
    const Tube chanter { { 432.0f, 262.0f },
                         1.60f,
                         joined ({ { { 30.0f, 11.0f, 11.0f, blackwood },
                                     { 8.0f, 12.0f, 12.0f, brass },
                                     { 12.0f, 9.0f, 9.0f, blackwood },
                                     { 6.0f, 9.5f, 9.5f, ivory } },
                                   { { 186.0f, 6.0f, 9.0f, blackwood } },
                                   { { 8.0f, 10.0f, 10.0f, brass }, { 8.0f, 9.5f, 8.5f, blackwood } } }) };
    drawTube (g, chanter);
    drawHoles (g, chanter, { 86.0f, 104.0f, 122.0f, 140.0f, 158.0f, 176.0f, 194.0f }, 2.8f);
    drawPipeKey (g, chanter, 128.0f, 28.0f);
    drawPipeKey (g, chanter, 168.0f, 28.0f);

    drawBag (g, bag, juce::FillType (cloth (Colour (0xff1f5a34), 0x91a1u, 0.35f, 70.0f), {}), Colour (0xffc49a42), 0.2f,
             0.18f);
    drawFolds (g, bag, { { 310.0f, 170.0f, 470.0f, 150.0f }, { 330.0f, 250.0f, 480.0f, 230.0f } }, 12.0f);
    drawGathers (g, bag, chanter, 22.0f, 0x91a3u);

    // Drones and regulators, from the common stock to the right.
    std::vector<Tube> drones, regulators;
    const float droneLengths[] { 292.0f, 252.0f, 212.0f }, regulatorLengths[] { 300.0f, 256.0f, 210.0f };
    for (int i = 0; i < 3; ++i)
    {
        const float length = droneLengths[i];
        drones.push_back ({ { 548.0f, 150.0f + 17.0f * (float) i },
                            0.05f + 0.035f * (float) i,
                            joined ({ { { 8.0f, 7.5f, 7.5f, brass }, { length * 0.45f, 6.0f, 6.0f, blackwood } },
                                      mountJoint (6.0f, blackwood, brass),
                                      { { length * 0.45f - 28.0f, 5.5f, 5.5f, blackwood },
                                        { 4.0f, 6.5f, 6.5f, brass },
                                        { 8.0f, 7.0f, 7.0f, blackwood },
                                        { 6.0f, 7.5f, 7.5f, brass } } }) });
        const float reg = regulatorLengths[i];
        regulators.push_back ({ { 548.0f, 212.0f + 22.0f * (float) i },
                                0.09f + 0.045f * (float) i,
                                joined ({ { { 8.0f, 9.5f, 9.5f, brass },
                                            { reg - 40.0f, 8.0f, 8.5f, blackwood },
                                            { 6.0f, 10.0f, 10.0f, brass } },
                                          { { 16.0f, 9.0f, 9.0f, blackwood }, { 10.0f, 10.0f, 10.0f, brass } } }) });
    }
    for (auto* set : { &drones, &regulators })
        for (auto t = set->rbegin(); t != set->rend(); ++t)
            drawTube (g, *t);
    for (const auto& d : drones)
        drawBore (g, d, brass, 0.4f);
    for (size_t i = 0; i < regulators.size(); ++i)
    {
        const auto& r = regulators[i];
        for (int k = 0; k < 4 - (int) i; ++k)
            drawPipeKey (g, r, 60.0f + 50.0f * (float) k, 32.0f);
        drawCombing (g, r, r.length() - 26.0f, r.length() - 16.0f, 2);
    }

    // The common stock they all plug into, tied into the bag's side.
    const Tube common { { 548.0f, 124.0f },
                        1.60f,
                        { { 8.0f, 17.0f, 17.0f, brass },
                          { 52.0f, 15.0f, 15.0f, blackwood },
                          { 6.0f, 16.0f, 16.0f, brass },
                          { 56.0f, 15.0f, 15.0f, blackwood },
                          { 8.0f, 17.0f, 17.0f, brass } } };
    drawTube (g, common);

    // The bellows, seen from above: a pear-shaped board on its leather, tacked
    // round, with the strap over the arm and the hose from its nose.
    const auto board = smoothClosed ({ { 256, 420 },
                                       { 206, 398 },
                                       { 146, 364 },
                                       { 86, 356 },
                                       { 46, 392 },
                                       { 44, 452 },
                                       { 80, 494 },
                                       { 144, 490 },
                                       { 206, 450 },
                                       { 256, 428 } });
    const auto leather = board.createPathWithRoundedCorners (0.0f);
    juce::DropShadow (Colour (0x70000000), 14, { 4, 8 }).drawForPath (g, board);
    g.setColour (Colour (0xff3a2414));
    g.fillPath (leather, juce::AffineTransform::scale (1.06f, 1.08f, 150.0f, 425.0f).translated (3.0f, 5.0f));
    auto grain = texture (instrumentWidth, instrumentHeight, [] (int x, int y) {
        const float fx = (float) x, fy = (float) y;
        const float ring =
            fractalNoise (0x91b0u, fx / 260.0f, fy / 7.0f + 2.0f * valueNoise (0x91b1u, fx / 120.0f, fy / 60.0f), 3);
        return shade (rosewood, 0.28f * (ring - 0.5f) + 0.08f);
    });
    fillWith (g, board, grain);
    g.saveState();
    g.reduceClipRegion (board);
    // A flat face with a rounded edge, lit along its upper rim.
    fillWith (g, board,
              ColourGradient (Colour (0x20ffffff), 60.0f, 360.0f, Colour (0x30000000), 250.0f, 480.0f, false));
    strokeWith (g, board, vertical (Colour (0x80ffffff), 356.0f, Colour (0xa0000000), 494.0f), 10.0f);
    g.restoreState();
    g.setColour (Colour (0xc0000000));
    g.strokePath (board, juce::PathStrokeType (1.0f));
    const auto tacks = insideAlong (board, 0.02f, 0.98f, -9.0f);
    for (float d = 0.0f; d < tacks.getLength(); d += 15.0f)
    {
        const auto p = tacks.getPointAlongPath (d);
        fillWith (
            g, disc (p.x, p.y, 2.4f),
            radial (p.x - 0.8f, p.y - 0.8f, 3.0f, { { 0.0f, Colour (0xfffff0c0) }, { 1.0f, shade (brass, -0.45f) } }));
    }

    // The arm strap: flat leather, stitched along both edges, with its buckle.
    juce::Path strap;
    strap.startNewSubPath (92.0f, 330.0f);
    strap.cubicTo (104.0f, 380.0f, 110.0f, 450.0f, 116.0f, 522.0f);
    g.setColour (Colour (0x60000000));
    g.strokePath (strap, juce::PathStrokeType (22.0f), juce::AffineTransform::translation (3.0f, 4.0f));
    g.setColour (Colour (0xff2e1c10));
    g.strokePath (strap, juce::PathStrokeType (22.0f));
    g.setColour (Colour (0xff5e3c22));
    g.strokePath (strap, juce::PathStrokeType (19.0f));
    for (const float side : { -6.5f, 6.5f })
    {
        juce::Path stitches;
        const float dashes[] { 3.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (stitches, strap, dashes, 2,
                                                        juce::AffineTransform::translation (side, 0.0f));
        g.setColour (Colour (0xffc8a478));
        g.fillPath (stitches);
    }
    const juce::Rectangle<float> buckle (94.0f, 396.0f, 28.0f, 20.0f);
    g.setColour (Colour (0x60000000));
    g.drawRoundedRectangle (buckle.translated (1.5f, 2.0f), 3.0f, 3.5f);
    strokeWith (g, roundedBox (buckle, 3.0f),
                vertical (shade (brass, 0.5f), buckle.getY(), shade (brass, -0.4f), buckle.getBottom()), 3.5f);

    juce::Path hose;
    hose.startNewSubPath (262.0f, 424.0f);
    hose.cubicTo (330.0f, 424.0f, 338.0f, 330.0f, 312.0f, 270.0f);
    drawHose (g, hose, Colour (0xff4a3020), 11.0f);
    const Tube nose { { 240.0f, 424.0f }, 0.0f, { { 24.0f, 5.5f, 6.5f, brass }, { 4.0f, 7.5f, 7.5f, brass } } };
    drawTube (g, nose);
    return image;
}

// The Galician gaita: a velvet-covered bag with its fringe, one long drone
// over the shoulder hung with ribbons, the chanter and its bell below.
juce::Image drawGaita()
{
    auto image = blankImage (instrumentWidth, instrumentHeight);
    juce::Graphics g (image);

    const Tube drone { { 424.0f, 244.0f },
                       -0.40f,
                       joined ({ stock (56.0f, 13.0f, blackwood, ivory),
                                 { { 6.0f, 11.0f, 11.0f, ivory }, { 132.0f, 8.0f, 8.0f, blackwood } },
                                 mountJoint (8.0f, blackwood, ivory),
                                 { { 112.0f, 7.5f, 7.5f, blackwood } },
                                 mountJoint (7.5f, blackwood, ivory),
                                 { { 50.0f, 7.0f, 7.0f, blackwood } },
                                 bell (34.0f, 7.0f, 22.0f, blackwood, 8),
                                 { { 6.0f, 23.0f, 23.0f, ivory } } }) };
    const Tube chanter { { 250.0f, 350.0f },
                         2.20f,
                         joined ({ stock (44.0f, 12.0f, blackwood, ivory),
                                   { { 5.0f, 9.0f, 9.0f, ivory }, { 122.0f, 7.0f, 10.0f, blackwood } },
                                   bell (24.0f, 10.0f, 17.0f, blackwood, 6),
                                   { { 5.0f, 17.5f, 17.5f, ivory } } }) };
    const Tube blow = blowpipe ({ 204.0f, 256.0f }, -2.30f, 110.0f, blackwood, ivory);
    paintTubes (g, { &blow, &drone, &chanter });
    drawCombing (g, drone, 70.0f, 190.0f, 8);
    drawCombing (g, drone, 212.0f, 320.0f, 6);
    drawBore (g, drone, ivory, 0.5f);
    drawHoles (g, chanter, { 60.0f, 75.0f, 90.0f, 105.0f, 120.0f, 135.0f, 150.0f }, 2.6f);

    const auto bag = smoothClosed ({ { 148, 292 },
                                     { 180, 238 },
                                     { 258, 206 },
                                     { 350, 198 },
                                     { 432, 218 },
                                     { 488, 264 },
                                     { 498, 330 },
                                     { 462, 386 },
                                     { 390, 418 },
                                     { 300, 422 },
                                     { 220, 396 },
                                     { 166, 350 } });
    const Colour velvet (0xff23316c), gold (0xffd4a63c);
    drawBag (g, bag, juce::FillType (cloth (velvet, 0x6a1au, 0.4f, 60.0f), {}), gold, 0.2f, 0.18f);
    drawFolds (g, bag, { { 200.0f, 290.0f, 340.0f, 336.0f }, { 280.0f, 232.0f, 440.0f, 262.0f } }, 16.0f);
    drawGathers (g, bag, drone, 22.0f, 0x6a1cu);
    drawGathers (g, bag, chanter, 20.0f, 0x6a1du);
    drawGathers (g, bag, blow, 20.0f, 0x6a1eu);
    drawFringe (g, bag, 0.45f, 0.8f, 26.0f, Colour (0xffb2232b), 0x6a1bu);

    // The ribbons, tied round the drone's stock and falling over the bag.
    const auto knot = drone.at (62.0f, 10.0f);
    const Colour ribbons[] { Colour (0xffc8202c), Colour (0xfff0c93a), Colour (0xff2a63b8), Colour (0xffeeeae0),
                             Colour (0xff2f8a46) };
    for (int i = 0; i < 5; ++i)
    {
        const float spread = (float) i - 2.0f;
        juce::Path fall;
        fall.startNewSubPath (knot);
        fall.cubicTo (knot.x + 30.0f + 14.0f * spread, knot.y + 50.0f, knot.x + 10.0f + 26.0f * spread, knot.y + 150.0f,
                      knot.x + 34.0f + 30.0f * spread, knot.y + 220.0f + 18.0f * std::abs (spread));
        drawRibbon (g, fall, ribbons[i], 13.0f, 1.5f + 0.3f * (float) i);
    }
    fillWith (
        g, disc (knot.x, knot.y, 9.0f),
        radial (knot.x - 3.0f, knot.y - 3.0f, 12.0f, { { 0.0f, Colour (0xffe84050) }, { 1.0f, Colour (0xff6a0c14) } }));
    return image;
}

// The Breton biniou kozh: a small bag, the small high chanter with its wide
// bell, one short drone.
juce::Image drawBiniouKozh()
{
    auto image = blankImage (instrumentWidth, instrumentHeight);
    juce::Graphics g (image);

    const Tube drone { { 470.0f, 250.0f },
                       -0.62f,
                       joined ({ stock (54.0f, 14.0f, boxwood, horn),
                                 { { 6.0f, 12.0f, 12.0f, horn }, { 118.0f, 9.0f, 9.0f, boxwood } },
                                 mountJoint (9.0f, boxwood, horn),
                                 { { 84.0f, 8.5f, 8.5f, boxwood } },
                                 bell (30.0f, 8.5f, 16.0f, boxwood, 6),
                                 { { 7.0f, 17.0f, 17.0f, horn } } }) };
    const Tube chanter { { 322.0f, 356.0f },
                         2.06f,
                         joined ({ stock (42.0f, 15.0f, boxwood, horn),
                                   { { 6.0f, 11.0f, 11.0f, horn }, { 90.0f, 8.0f, 11.0f, boxwood } },
                                   bell (28.0f, 11.0f, 21.0f, boxwood, 6),
                                   { { 6.0f, 21.5f, 21.5f, horn } } }) };
    const Tube blow = blowpipe ({ 262.0f, 262.0f }, -2.42f, 120.0f, boxwood, horn);
    paintTubes (g, { &blow, &drone, &chanter });
    drawCombing (g, drone, 68.0f, 170.0f, 7);
    drawBore (g, drone, horn, 0.55f);
    drawHoles (g, chanter, { 60.0f, 72.0f, 84.0f, 96.0f, 108.0f, 120.0f, 132.0f }, 2.8f);

    const auto bag = smoothClosed ({ { 222, 316 },
                                     { 240, 266 },
                                     { 300, 236 },
                                     { 390, 220 },
                                     { 470, 234 },
                                     { 518, 284 },
                                     { 512, 346 },
                                     { 466, 388 },
                                     { 384, 402 },
                                     { 300, 390 },
                                     { 248, 360 } });
    const Colour velvet (0xff1b1620), orange (0xffe07a22), yellow (0xfff0c040);
    drawBag (g, bag, juce::FillType (cloth (velvet, 0xb1e0u, 0.6f, 50.0f), {}), orange, 0.2f, 0.25f);
    drawFolds (g, bag, { { 280.0f, 300.0f, 420.0f, 326.0f } }, 14.0f);
    drawGathers (g, bag, drone, 22.0f, 0xb1e1u);
    drawGathers (g, bag, chanter, 20.0f, 0xb1e2u);
    drawGathers (g, bag, blow, 20.0f, 0xb1e3u);

    // The embroidered band along the lower edge: couched cords and a chain of
    // small spirals between them.
    for (const auto& [inset, colour] : { std::pair { 9.0f, orange }, std::pair { 22.0f, yellow } })
    {
        const auto line = insideAlong (bag, 0.5f, 0.96f, inset);
        g.setColour (shade (colour, -0.5f));
        g.strokePath (line, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour);
        g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    const auto middle = insideAlong (bag, 0.52f, 0.95f, 15.5f);
    for (float d = 4.0f; d < middle.getLength(); d += 11.0f)
    {
        const auto p = middle.getPointAlongPath (d);
        juce::Path spiral;
        spiral.addCentredArc (p.x, p.y, 3.2f, 3.2f, 0.0f, 0.0f, 1.6f * pi, true);
        g.setColour (Colour (0xffd8401e));
        g.strokePath (spiral, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Two ribbons from the drone's stock.
    const auto knot = drone.at (58.0f, 12.0f);
    for (int i = 0; i < 2; ++i)
    {
        juce::Path fall;
        fall.startNewSubPath (knot);
        fall.cubicTo (knot.x + 40.0f, knot.y + 40.0f, knot.x + 10.0f + 30.0f * (float) i, knot.y + 120.0f,
                      knot.x + 40.0f + 40.0f * (float) i, knot.y + 190.0f - 20.0f * (float) i);
        drawRibbon (g, fall, i == 0 ? Colour (0xff1a1a1a) : Colour (0xffece8df), 12.0f, 1.6f + 0.5f * (float) i);
    }
    return image;
}

// The bagpipe of the Centre of France: the bag in its fringed cover, the
// chanter with the small drone beside it in one stock, and the big drone on
// the shoulder with its wide bell.
juce::Image drawCentreBagpipe()
{
    auto image = blankImage (instrumentWidth, instrumentHeight);
    juce::Graphics g (image);

    const Tube bigDrone { { 466.0f, 236.0f },
                          -0.42f,
                          joined ({ stock (58.0f, 14.0f, plumwood, horn),
                                    { { 6.0f, 12.0f, 12.0f, horn }, { 130.0f, 9.0f, 9.0f, plumwood } },
                                    mountJoint (9.0f, plumwood, horn),
                                    { { 104.0f, 8.5f, 8.5f, plumwood } },
                                    mountJoint (8.5f, plumwood, horn),
                                    { { 14.0f, 8.5f, 8.5f, plumwood } },
                                    bell (50.0f, 8.5f, 28.0f, plumwood, 10),
                                    { { 6.0f, 28.5f, 28.5f, horn } } }) };
    // The double stock, then the chanter and the small drone side by side.
    const Tube doubleStock {
        { 246.0f, 340.0f },
        2.25f,
        { { 44.0f, 23.0f, 23.0f, plumwood }, { 7.0f, 24.0f, 24.0f, horn }, { 14.0f, 22.0f, 21.0f, plumwood } }
    };
    const Tube chanter { doubleStock.at (doubleStock.length() - 4.0f, -8.0f), 2.25f,
                         joined ({ { { 5.0f, 10.0f, 10.0f, horn }, { 126.0f, 8.0f, 9.0f, plumwood } },
                                   bell (16.0f, 9.0f, 14.0f, plumwood, 4),
                                   { { 5.0f, 14.5f, 14.5f, horn } } }) };
    const Tube smallDrone { doubleStock.at (doubleStock.length() - 4.0f, 12.0f), 2.42f,
                            joined ({ { { 5.0f, 7.5f, 7.5f, horn }, { 84.0f, 6.0f, 6.0f, plumwood } },
                                      bell (16.0f, 6.0f, 10.0f, plumwood, 4),
                                      { { 4.0f, 10.5f, 10.5f, horn } } }) };
    const Tube blow = blowpipe ({ 244.0f, 250.0f }, -2.32f, 110.0f, plumwood, horn);
    paintTubes (g, { &blow, &bigDrone, &smallDrone, &chanter, &doubleStock });
    drawCombing (g, bigDrone, 80.0f, 200.0f, 7);
    drawBore (g, bigDrone, horn, 0.6f);
    drawBore (g, smallDrone, horn, 0.5f);
    drawHoles (g, chanter, { 30.0f, 45.0f, 60.0f, 75.0f, 90.0f, 105.0f, 120.0f }, 2.7f);

    const auto bag = smoothClosed ({ { 190, 284 },
                                     { 228, 230 },
                                     { 308, 204 },
                                     { 400, 200 },
                                     { 480, 218 },
                                     { 534, 264 },
                                     { 540, 330 },
                                     { 500, 382 },
                                     { 420, 410 },
                                     { 330, 408 },
                                     { 252, 380 },
                                     { 204, 336 } });
    // A woven cover: small gold lozenges on deep red.
    const Colour ground (0xff6e1620), motif (0xffc9a04a);
    auto weave = texture (24, 24, [&] (int x, int y) {
        const float d = std::abs ((float) x + 0.5f - 12.0f) + std::abs ((float) y + 0.5f - 12.0f);
        const float lozenge = 1.0f - smoothStep (7.0f, 8.5f, d);
        const float hollow = 1.0f - smoothStep (3.0f, 4.5f, d);
        return shade (ground.interpolatedWith (motif, 0.8f * (lozenge - hollow)), ((x + y) & 1) != 0 ? 0.04f : -0.04f);
    });
    drawBag (g, bag, juce::FillType (weave, juce::AffineTransform::rotation (0.15f)), motif, 0.2f, 0.05f);
    drawFolds (g, bag, { { 250.0f, 260.0f, 400.0f, 306.0f }, { 300.0f, 380.0f, 470.0f, 346.0f } }, 14.0f);
    drawGathers (g, bag, bigDrone, 22.0f, 0xc3e2u);
    drawGathers (g, bag, doubleStock, 16.0f, 0xc3e3u);
    drawGathers (g, bag, blow, 20.0f, 0xc3e4u);
    drawFringe (g, bag, 0.45f, 0.84f, 22.0f, motif, 0xc3e1u);

    // A ribbon tied round the big drone's stock.
    const auto knot = bigDrone.at (60.0f, 12.0f);
    juce::Path fall;
    fall.startNewSubPath (knot);
    fall.cubicTo (knot.x + 30.0f, knot.y + 60.0f, knot.x + 10.0f, knot.y + 140.0f, knot.x + 50.0f, knot.y + 200.0f);
    drawRibbon (g, fall, Colour (0xff2a4a8a), 14.0f, 1.8f);
    return image;
}

std::vector<Picture> drawInstruments()
{
    return {
        { "ghb", drawHighlandPipes() },     { "uilleanpipe", drawUilleannPipes() },      { "gaita", drawGaita() },
        { "biniou_koz", drawBiniouKozh() }, { "cornemuse_centre", drawCentreBagpipe() },
    };
}

//==============================================================================
// The contact sheet: the pictures as the program shows them.

void drawThreeSlice (juce::Graphics& g, const juce::Image& image, int cap, juce::Rectangle<int> target)
{
    const int w = image.getWidth(), h = image.getHeight();
    g.drawImage (image, target.getX(), target.getY(), cap, target.getHeight(), 0, 0, cap, h);
    g.drawImage (image, target.getX() + cap, target.getY(), target.getWidth() - 2 * cap, target.getHeight(), cap, 0,
                 w - 2 * cap, h);
    g.drawImage (image, target.getRight() - cap, target.getY(), cap, target.getHeight(), w - cap, 0, cap, h);
}

// A knob at the size the program shows it, with its 50 ticks and pointer.
void drawKnobInUse (juce::Graphics& g, const juce::Image& knob, const juce::Image& pointer, Colour tick,
                    juce::Rectangle<float> target, float value)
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
    g.drawImageTransformed (
        pointer,
        juce::AffineTransform::translation (-pivotX, -pivotY).scaled (scale).rotated (angle).translated (centre));
}

// An instrument drawing on the instrument screen, fitted inside its glass.
void drawInstrumentScreen (juce::Graphics& g, const juce::Image& screen, const juce::Image& instrument,
                           juce::Point<int> at)
{
    g.drawImageAt (screen, at.x, at.y);
    const auto glass = screen.getBounds().translated (at.x, at.y).reduced (14).toFloat();
    g.drawImage (instrument, glass, juce::RectanglePlacement::centred);
}

// The home page as the frame shows it at 1024 x 612: the top strip, the
// shadowed wood from the strip down, the screens and the frame's buttons.
void drawHomePage (juce::Graphics& g, const std::vector<Picture>& pictures, const std::vector<Picture>& instruments,
                   juce::Point<int> at)
{
    g.saveState();
    g.setOrigin (at);
    g.reduceClipRegion (0, 0, 1024, 612);
    g.saveState();
    g.reduceClipRegion (0, 49, 1024, 612 - 49);
    g.drawImage (pictureNamed (pictures, "resource_SimpleMainPanel_fondBois2048x1224pxombres"), 0, 0, 1024, 612, 0, 0,
                 2048, 1224);
    g.restoreState();
    g.drawImage (pictureNamed (pictures, "FOND_BOIS_2048X1224PX"), 0, 0, 1024, 49, 0, 0, 2048, 98);
    g.drawImageAt (pictureNamed (pictures, "resource_KMMainFrame_boutonSauver"), 1024 - 112, 4);
    g.drawImageAt (pictureNamed (pictures, "resource_KMMainFrame_boutonReglageInitial"), 1024 - 58, 4);

    // The page's own units: the frame's less the strip.
    const int top = 49;
    g.drawImageAt (pictureNamed (pictures, "resource_SimpleMainPanel_ecranNumeriquePrincipal_633x125px"), 10, top);
    g.setColour (Colour (0xffcdc8c3));
    g.setFont (juce::Font (34.0f));
    g.drawText ("Highland - Slow air", juce::Rectangle<int> (40, top, 573, 125), juce::Justification::centred);
    g.drawImageAt (pictureNamed (pictures, "resource_SimpleMainPanel_flechesGauche"), 22, top + 36);
    g.drawImageAt (pictureNamed (pictures, "resource_SimpleMainPanel_flechesDroite"), 10 + 633 - 12 - 17, top + 36);
    drawInstrumentScreen (g, pictureNamed (pictures, "resource_SimpleMainPanel_ecranNumeriqueInstrument_633x310px"),
                          instruments.front().image, { 10, top + 223 });

    // The control groups' knobs, to judge the shadows under them.
    const auto& pointer = pictureNamed (pictures, "CURSEUROMBRE");
    const auto& knob = pictureNamed (pictures, "BOUTON_ROTATIF_BLEU_62X62HALO");
    for (const auto& [x, y] :
         { std::pair { 672, 40 }, { 780, 40 }, { 920, 40 }, { 690, 240 }, { 870, 240 }, { 690, 450 }, { 870, 450 } })
        drawKnobInUse (g, knob, pointer, Colour (70, 170, 196), { (float) x, (float) (top + y), 70.0f, 70.0f }, 0.5f);
    g.restoreState();
}

// The backdrop of the other pages as the frame shows it, its top veiled, with
// keys and captions to judge how they read on it.
void drawOtherPage (juce::Graphics& g, const std::vector<Picture>& pictures, juce::Point<int> at)
{
    g.saveState();
    g.setOrigin (at);
    g.reduceClipRegion (0, 0, 1024, 612);
    g.drawImage (pictureNamed (pictures, "FOND_HARMONIE_2048X1224PX_V2"), 0, 0, 1024, 612, 0, 0, 2048, 1224);
    g.setColour (Colour (0x20000000));
    g.fillRect (0, 0, 1024, 114);
    g.setOpacity (1.0f);
    g.setFont (juce::Font (20.0f));
    int x = 40;
    for (auto name : { "BOUTON_niveau_02_NORMAL_109X31", "BOUTON_niveau_02_SELECTIONNE_109X31", "BOUTON_ON_BLEU_109X31",
                       "BOUTON_ON_ROUGE_96X31" })
    {
        const auto& key = pictureNamed (pictures, name);
        g.drawImageAt (key, x, 60);
        x += 140;
    }
    g.setColour (Colour (0xffcdc8c3));
    for (int row = 0; row < 8; ++row)
        g.drawText ("Harmony voice " + juce::String (row + 1) + "   third below, octave up",
                    juce::Rectangle<int> (40, 150 + 52 * row, 600, 30), juce::Justification::centredLeft);
    const auto& pointer = pictureNamed (pictures, "CURSEUROMBRE");
    for (int i = 0; i < 3; ++i)
        drawKnobInUse (g, pictureNamed (pictures, "BOUTON_ROTATIF_ORANGE_55X55HALO"), pointer, Colour (240, 142, 46),
                       { 700.0f + 100.0f * (float) (i % 3), 200.0f, 80.0f, 80.0f }, 0.25f * (float) (i + 1));
    g.restoreState();
}

juce::Image drawSheet (const std::vector<Picture>& pictures, const std::vector<Picture>& instruments)
{
    constexpr int width = 1400, height = 3370;
    auto sheet = blankImage (width, height);
    juce::Graphics g (sheet);
    const auto& wood = pictureNamed (pictures, "FOND_BOIS_2048X1224PX");
    g.fillAll (Colour (0xff202020));
    g.drawImage (wood, 0, 0, width, 1100, 0, 0, wood.getWidth(), wood.getHeight());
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
    for (auto name : { "BOUTON_niveau_02_NORMAL_109X31", "BOUTON_niveau_02_SELECTIONNE_109X31", "BOUTON_ON_BLEU_109X31",
                       "BOUTON_ON_ROUGE_96X31" })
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
    for (auto name : { "PICTO_CONTACT", "PICTO_CONTACT_TOUCH", "PICTO_FACEBOOK", "PICTO_FACEBOOK_TOUCH", "PICTO_MANUEL",
                       "PICTO_MANUEL_TOUCH", "louiotte_eteinte_42_41", "LOUPIOTTE_ALLUMEE" })
    {
        const auto& icon = pictureNamed (pictures, name);
        g.drawImageAt (icon, x, y);
        g.drawImage (icon, juce::Rectangle<float> ((float) x, (float) y + 50.0f, icon.getWidth() * 2.0f,
                                                   icon.getHeight() * 2.0f));
        x += 74;
    }
    y += 140;
    g.drawImageAt (pictureNamed (pictures, "CURSEUROMBRE"), 40, y);
    const auto& pointer = pictureNamed (pictures, "CURSEUROMBRE");
    x = 160;
    const Colour ticks[] { Colour (70, 170, 196), Colour (118, 200, 92), Colour (240, 142, 46) };
    int i = 0;
    for (auto name :
         { "BOUTON_ROTATIF_BLEU_62X62HALO", "BOUTON_ROTATIF_VERT_55X55HALO", "BOUTON_ROTATIF_ORANGE_55X55HALO" })
    {
        drawKnobInUse (g, pictureNamed (pictures, name), pointer, ticks[i], { (float) x, (float) y, 90.0f, 90.0f },
                       0.3f + 0.25f * (float) i);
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
    drawKnobInUse (g, pictureNamed (pictures, "BOUTON_ROTATIF_PEDALES"), pointer, Colour (236, 214, 178),
                   { 1250.0f, 880.0f, 140.0f, 140.0f }, 0.6f);

    // The home page, and beside it the frame's buttons and the arrows, three
    // times over, each normal one beside its pressed one.
    drawHomePage (g, pictures, instruments, { 0, 1110 });
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    y = 1120;
    for (const auto& [normal, pressed] :
         { std::pair { "resource_KMMainFrame_boutonSauver", "resource_KMMainFrame_boutonSauver_enfonce" },
           { "resource_KMMainFrame_boutonReglageInitial", "resource_KMMainFrame_boutonRafraichir_enfonce" } })
    {
        const auto& up = pictureNamed (pictures, normal);
        const auto& down = pictureNamed (pictures, pressed);
        g.drawImage (up, juce::Rectangle<float> (1050.0f, (float) y, up.getWidth() * 3.0f, up.getHeight() * 3.0f));
        g.drawImage (down,
                     juce::Rectangle<float> (1210.0f, (float) y, down.getWidth() * 3.0f, down.getHeight() * 3.0f));
        y += 160;
    }
    x = 1060;
    for (auto name : { "resource_SimpleMainPanel_flechesGauche", "resource_SimpleMainPanel_flechesDroite" })
    {
        const auto& arrow = pictureNamed (pictures, name);
        g.drawImage (arrow,
                     juce::Rectangle<float> ((float) x, (float) y, arrow.getWidth() * 3.0f, arrow.getHeight() * 3.0f));
        x += 80;
    }
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    // The other pages' backdrop, then every instrument on the instrument screen.
    drawOtherPage (g, pictures, { 0, 1732 });
    const auto& screen = pictureNamed (pictures, "resource_SimpleMainPanel_ecranNumeriqueInstrument_633x310px");
    for (size_t n = 0; n < instruments.size(); ++n)
        drawInstrumentScreen (g, screen, instruments[n].image, { n % 2 == 0 ? 20 : 700, 2360 + 330 * (int) (n / 2) });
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
    for (auto name : { "BOUTON_niveau_02_NORMAL_109X31", "BOUTON_niveau_02_SELECTIONNE_109X31", "BOUTON_ON_BLEU_109X31",
                       "BOUTON_ON_ROUGE_96X31", "BOUTON_MENU_NORMAL_96X31", "BOUTON_MENU_SELECTIONNE_96X31",
                       "BOUTON_TONALITE_DESACTIVE", "BOUTON_TONALITE_ACTIVE", "PETIT_ECRAN_01_102X28", "CURSEUROMBRE",
                       "LOUPIOTTE_ALLUMEE", "louiotte_eteinte_42_41", "PICTO_MANUEL" })
    {
        const auto& small = pictureNamed (pictures, name);
        if (x + small.getWidth() * 3 > width)
        {
            x = 10;
            y += 130;
        }
        g.drawImage (small,
                     juce::Rectangle<float> ((float) x, (float) y, small.getWidth() * 3.0f, small.getHeight() * 3.0f));
        x += small.getWidth() * 3 + 10;
    }
    return sheet;
}

//==============================================================================

void writePng (const juce::Image& image, const juce::File& target)
{
    if (auto folder = target.getParentDirectory().createDirectory(); folder.failed())
        fail ("cannot create the folder " + target.getParentDirectory().getFullPathName() + ": "
              + folder.getErrorMessage());
    target.deleteFile(); // an output stream would append
    juce::FileOutputStream out (target);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        fail ("cannot write " + target.getFullPathName());
}

} // namespace

int main (int argc, char* argv[])
{
    return kel::tools::runGenerator ("kel_picture_gen", [&] {
        auto options = kel::tools::parseFileOptions (
            argc, argv, { "--out", "--instruments", "--sheet" }, { "--out" },
            "kel_picture_gen --out <folder> [--instruments <folder>] [--sheet <file.png>]");
        const auto pictures = drawAll();
        for (const auto& p : pictures)
            writePng (p.image, options["--out"].getChildFile (p.name.containsChar ('.') ? p.name : p.name + ".png"));
        const bool wantInstruments = options.count ("--instruments") != 0 || options.count ("--sheet") != 0;
        const auto instruments = wantInstruments ? drawInstruments() : std::vector<Picture>();
        if (options.count ("--instruments") != 0)
            for (const auto& p : instruments)
                writePng (p.image, options["--instruments"].getChildFile (p.name + ".png"));
        if (options.count ("--sheet") != 0)
        {
            const auto sheet = options["--sheet"];
            writePng (drawSheet (pictures, instruments), sheet);
            writePng (drawDetailSheet (pictures),
                      sheet.getSiblingFile (sheet.getFileNameWithoutExtension() + "_detail.png"));
        }
    });
}

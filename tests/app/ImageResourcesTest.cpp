/*
 * Checks the program's pictures by their pixels, so that a redrawn picture still fits the code
 * that draws with it. A table lists every compiled-in picture with its size, and several tests
 * walk it. The helpers load a picture by name in one pixel format and measure its alpha,
 * brightness, mean colour and contrast. Further tests hold the rules for single groups, such as
 * knobs, stretched buttons, backgrounds and lamps. One test runs the picture generator twice and
 * compares its output with what is compiled in.
 */
#include "support/TestSupport.h"

#include <KelResources.h>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The name is the file name without ".png"; a name that has a dot is taken as the full file name.
struct PictureSize
{
    const char* name;
    int width, height;
};

// Every picture the program draws, at the size its drawing code expects.
constexpr PictureSize pictureSizes[] {
    { "ECRAN", 367, 40 },
    { "PETIT_ECRAN_01_102X28", 102, 28 },
    { "BOUTON_niveau_02_NORMAL_109X31", 116, 38 },
    { "BOUTON_niveau_02_SELECTIONNE_109X31", 116, 38 },
    { "BOUTON_ON_BLEU_109X31", 116, 38 },
    { "BOUTON_ON_ROUGE_96X31", 90, 38 },
    { "BOUTON_MENU_NORMAL_96X31", 96, 31 },
    { "BOUTON_MENU_SELECTIONNE_96X31", 96, 31 },
    { "BOUTON_TONALITE_DESACTIVE", 138, 23 },
    { "BOUTON_TONALITE_ACTIVE", 127, 24 },
    { "BOUTON_ROTATIF_BLEU_62X62HALO", 261, 260 },
    { "BOUTON_ROTATIF_VERT_55X55HALO", 261, 260 },
    { "BOUTON_ROTATIF_ORANGE_55X55HALO", 261, 260 },
    { "BOUTON_ROTATIF_PEDALES", 414, 414 },
    { "CURSEUROMBRE", 95, 35 },
    { "PICTO_CONTACT", 35, 29 },
    { "PICTO_CONTACT_TOUCH", 35, 29 },
    { "PICTO_FACEBOOK", 33, 33 },
    { "PICTO_FACEBOOK_TOUCH", 33, 33 },
    { "PICTO_MANUEL", 36, 36 },
    { "PICTO_MANUEL_TOUCH", 36, 36 },
    { "FOND_BOIS_2048X1224PX", 2048, 1224 },
    { "louiotte_eteinte_42_41", 42, 41 },
    { "LOUPIOTTE_ALLUMEE", 42, 41 },
    { "FOND_HARMONIE_2048X1224PX_V2", 2048, 1224 },
    { "resource_SimpleMainPanel_fondBois2048x1224pxombres", 2048, 1224 },
    { "resource_SimpleMainPanel_ecranNumeriquePrincipal_633x125px", 633, 125 },
    { "resource_SimpleMainPanel_ecranNumeriqueInstrument_633x310px", 633, 310 },
    { "resource_SimpleMainPanel_flechesGauche", 17, 54 },
    { "resource_SimpleMainPanel_flechesDroite", 17, 54 },
    { "resource_KMMainFrame_boutonSauver", 47, 41 },
    { "resource_KMMainFrame_boutonSauver_enfonce", 54, 48 },
    { "resource_KMMainFrame_boutonReglageInitial", 47, 41 },
    { "resource_KMMainFrame_boutonRafraichir_enfonce", 54, 48 },
    { "resource_StudioPanel_light_off", 142, 142 },
    { "resource_StudioPanel_loupiotte_rouge", 142, 142 },
    { "resource_StudioPanel_switch_off", 170, 170 },
    { "resource_StudioPanel_switch_on", 170, 170 },
    { "resource_StudioPanel_pedale_eq", 243, 339 },
    { "resource_StudioPanel_pedale_reverb", 243, 339 },
    { "resource_StudioPanel_pedaleDelay", 243, 339 },
    { "resource_StudioPanel_pedaleVibrato", 243, 339 },
    { "resource_StudioPanel_pedaleHumaniser", 243, 339 },
    { "resource_StudioPanel_pedaleSoupape", 243, 339 },
    { "resource_StudioPanel_pedaleGain", 243, 339 },
    { "resource_StudioPanel_pedaleSpread", 243, 339 },
    { "resource_StudioPanel_pedale_flanger", 243, 339 },
    { "resource_StudioPanel_sole.jpg", 145, 282 }, // PNG data under a JPEG's name
    { "resource_StudioPanel_demi_bourdon", 68, 180 },
    { "PICTO_SON_ETEIND", 75, 70 },
    { "PICTO_SON_ALLUME", 75, 70 },
    { "resource_FineTuningPanel_chanter_stylise", 814, 94 },
    { "resource_FineTuningPanel_bourdon_basse_stylise_horizontal", 2407, 166 },
    { "resource_FineTuningPanel_bourdon_tenor_stylise_horizontal", 470, 54 },
    { "resource_HarmonyPanel_chanter_stylise_penche", 972, 388 },
    { "resource_HarmonyPanel_bourdon_basse_stylise", 691, 343 },
    { "resource_HarmonyPanel_bourdon_tenor_stylise", 251, 987 },
    { "resource_HarmonyPanel_bourdon_milieu_stylise", 620, 838 },
    { "logo_transparent", 1024, 1024 },
    { "controllerMidiChanter", 489, 529 },
    { "controllerMidiClavier", 414, 145 },
    { "resource_SimplePlayerPanel_picto_dossier_normal", 47, 41 },
    { "resource_SimplePlayerPanel_picto_dossier_enfonce", 54, 48 },
    { "resource_SimplePlayerPanel_picto_lire_normal", 47, 41 },
    { "resource_SimplePlayerPanel_picto_lire_enfonce", 54, 48 },
    { "resource_SimplePlayerPanel_picto_relire_normal", 47, 41 },
    { "resource_SimplePlayerPanel_picto_relire_enfonce", 54, 48 },
    { "resource_SimplePlayerPanel_picto_enregistrer_normal", 47, 41 },
    { "resource_SimplePlayerPanel_picto_enregistrer_enfonce", 54, 48 },
    { "resource_SimplePlayerPanel_boutonSauver", 47, 41 },
    { "resource_SimplePlayerPanel_boutonSauver_enfonce", 54, 48 },
    { "resource_SimplePlayerPanel_picto_pause", 54, 48 },
    { "resource_SimplePlayerPanel_score", 148, 154 },
    { "resource_SimplePlayerPanel_onoff", 95, 98 },
    { "resource_SimplePlayerPanel_picto_marchearret_allume", 95, 98 },
    { "resource_SimplePlayerPanel_ecranNumeriquePrincipal_633x125px", 633, 125 },
    { "resource_FingeringControlPanel_photo_chanter_seul", 814, 94 },
    { "resource_FingeringControlPanel_actionstrashemptyicon", 128, 128 },
};

// The file a picture is written to, and the name it is compiled in under.
juce::String fileOf (const juce::String& name)
{
    return name.containsChar ('.') ? name : name + ".png";
}

juce::String resourceOf (const juce::String& name)
{
    // The resource compiler replaces the dot, so "ECRAN" becomes "ECRAN.png" and then "ECRAN_png",
    // while "resource_StudioPanel_sole.jpg" ends in "_jpg".
    return fileOf (name).replaceCharacter ('.', '_');
}

juce::Image decode (const void* data, size_t size)
{
    // The loader recognises the format from the data, not from a name, which is what lets PNG data
    // under a .jpg name load. Converting to ARGB gives every picture the same pixel layout, as
    // samePixels needs.
    return juce::ImageFileFormat::loadFrom (data, size).convertedToFormat (juce::Image::ARGB);
}

juce::Image compiledIn (const juce::String& name)
{
    int size = 0;
    const auto* data = KelResources::getNamedResource (resourceOf (name).toRawUTF8(), size);
    // An unknown name gives an invalid image rather than a crash, so callers test isValid before
    // they measure anything.
    return data != nullptr ? decode (data, (size_t) size) : juce::Image();
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

void expectClearCorners (const juce::Image& image)
{
    // The last column and row are at w - 1 and h - 1; JUCE returns a transparent colour for a
    // pixel outside the image, so being off by one would pass unnoticed.
    const int w = image.getWidth(), h = image.getHeight();
    for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
        EXPECT_EQ (alphaAt (image, x, y), 0) << x << "," << y;
}

// WCAG's relative luminance and contrast ratio.
double luminance (juce::Colour c)
{
    // Undoes the sRGB encoding of one channel: the values are not proportional to light, so they
    // cannot be weighted and added as they are.
    const auto linear = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The mean colour of a run of pixels along a row.
juce::Colour meanOfRow (const juce::Image& image, int y, int x0, int x1)
{
    // Takes x0 up to but not including x1, so x1 must be greater. Alpha is ignored, which suits
    // the opaque wood it is used on.
    double r = 0, g = 0, b = 0;
    for (int x = x0; x < x1; ++x)
    {
        const auto c = image.getPixelAt (x, y);
        r += c.getRed();
        g += c.getGreen();
        b += c.getBlue();
    }
    const double n = x1 - x0;
    return juce::Colour ((juce::uint8) std::lround (r / n), (juce::uint8) std::lround (g / n),
                         (juce::uint8) std::lround (b / n));
}

// The mean brightness of what is drawn, each pixel weighted by its alpha.
double drawnBrightness (const juce::Image& image)
{
    // The weighting keeps the empty ground out of the mean, so pictures of different sizes and
    // outlines can be compared.
    double sum = 0, weight = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum += c.getFloatAlpha() * c.getBrightness();
            weight += c.getFloatAlpha();
        }
    // A fully transparent picture has no weight at all; 0 is returned instead of dividing by it.
    return weight > 0 ? sum / weight : 0.0;
}

// The mean colour of the middle half of a picture, where a caption sits.
juce::Colour middleColour (const juce::Image& image)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    // Covers a quarter to three quarters of each side. For the 367 by 40 picture that is columns
    // 91 to 274 and rows 10 to 29, which leaves out borders and rounded ends.
    for (int y = image.getHeight() / 4; y < image.getHeight() * 3 / 4; ++y)
        for (int x = image.getWidth() / 4; x < image.getWidth() * 3 / 4; ++x, ++n)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    return juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Sizes and formats must agree before the raw rows are compared, or memcmp would read past a
    // row or set different layouts side by side.
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    // Compares row by row over the pixels alone, because a row in memory may be followed by
    // padding whose content means nothing.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (ImageResources, EveryPictureIsCompiledInAtItsSize)
{
    int compiledPictures = 0;
    // Counts the compiled-in pictures by their resource names. The sole picture needs its own test
    // because its name ends in "_jpg".
    for (int i = 0; i < KelResources::namedResourceListSize; ++i)
        compiledPictures += juce::String (KelResources::namedResourceList[i]).startsWith ("resource_StudioPanel_sole")
                                    || juce::String (KelResources::namedResourceList[i]).endsWith ("_png")
                                ? 1
                                : 0;
    // Catches a picture that was compiled in but not added to the table; the loop below catches
    // the opposite case.
    EXPECT_EQ (compiledPictures, (int) std::size (pictureSizes));

    for (const auto& p : pictureSizes)
    {
        SCOPED_TRACE (p.name);
        const auto image = compiledIn (p.name);
        // An invalid image has no size to compare, so the test stops here.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), p.width);
        EXPECT_EQ (image.getHeight(), p.height);
    }
}

TEST (ImageResources, KnobCapsAreCentredAndInsideTheirTicks)
{
    struct Knob
    {
        const char* name;
        // For a 261 by 260 picture the plain centre is 130.5, 130. The green knob's 128.5, 132
        // therefore stands for an offset of 2 to the left and 2 down.
        double cx, cy; // the picture's centre shifted by the knob's offset
    };
    for (const auto& k :
         { Knob { "BOUTON_ROTATIF_BLEU_62X62HALO", 130.5, 130.0 },
           Knob { "BOUTON_ROTATIF_VERT_55X55HALO", 128.5, 132.0 },
           Knob { "BOUTON_ROTATIF_ORANGE_55X55HALO", 130.5, 131.0 }, Knob { "BOUTON_ROTATIF_PEDALES", 207.0, 208.0 } })
    {
        SCOPED_TRACE (k.name);
        const auto image = compiledIn (k.name);
        ASSERT_TRUE (image.isValid());
        expectClearCorners (image);
        const int w = image.getWidth(), h = image.getHeight();

        // Rounding down gives the pixel that holds the centre: 130.5 lies in the middle of pixel
        // 130, which spans 130 to 131.
        const int px = (int) std::floor (k.cx), py = (int) std::floor (k.cy);
        // The measuring below starts from this pixel, so it has to be part of the opaque cap.
        ASSERT_EQ (alphaAt (image, px, py), 255);

        // The opaque cap, measured along the row and column through its centre:
        // centred there, and no wider than 0.8 of half the picture so the
        // ticks (0.84 to 1 of it) fall on the glow.
        int left = px, right = px, top = py, bottom = py;
        // Each walk goes outwards while the next pixel is fully opaque, and its bound keeps it
        // within the picture. It ends at the first translucent pixel, so a soft edge or glow is
        // not counted.
        while (left > 0 && alphaAt (image, left - 1, py) == 255)
            --left;
        while (right < w - 1 && alphaAt (image, right + 1, py) == 255)
            ++right;
        while (top > 0 && alphaAt (image, px, top - 1) == 255)
            --top;
        while (bottom < h - 1 && alphaAt (image, px, bottom + 1) == 255)
            ++bottom;
        // The pixel at right ends at right + 1, hence the added 1: with left 40 and right 220 the
        // middle is 261 / 2 = 130.5.
        EXPECT_NEAR ((left + right + 1) * 0.5, k.cx, 1.0);
        EXPECT_NEAR ((top + bottom + 1) * 0.5, k.cy, 1.0);
        // Compares half the cap's width with half the shorter side: for 261 by 260 it may be at
        // most 104.
        EXPECT_LE ((right + 1 - left) * 0.5, 0.8 * std::min (w, h) * 0.5);
        // The lower bound, 78 for the same picture, keeps the cap from shrinking away from its
        // ticks.
        EXPECT_GT ((right + 1 - left) * 0.5, 0.6 * std::min (w, h) * 0.5);
    }
}

TEST (ImageResources, ThreeSliceMiddlesRepeatOneColumn)
{
    struct ThreeSlice
    {
        const char* name;
        // The width in pixels of each end, which is drawn without stretching.
        int cap;
    };
    for (const auto& t :
         { ThreeSlice { "BOUTON_niveau_02_NORMAL_109X31", 7 }, ThreeSlice { "BOUTON_niveau_02_SELECTIONNE_109X31", 7 },
           ThreeSlice { "BOUTON_ON_BLEU_109X31", 7 }, ThreeSlice { "BOUTON_ON_ROUGE_96X31", 7 },
           ThreeSlice { "BOUTON_TONALITE_DESACTIVE", 7 }, ThreeSlice { "BOUTON_TONALITE_ACTIVE", 7 },
           ThreeSlice { "PETIT_ECRAN_01_102X28", 8 } })
    {
        SCOPED_TRACE (t.name);
        const auto image = compiledIn (t.name);
        ASSERT_TRUE (image.isValid());
        // Every column between the ends must equal the first one after the left end. For a width
        // of 116 and a cap of 7, columns 8 to 108 are compared with column 7, so the middle can be
        // stretched to any width without a visible change.
        for (int x = t.cap + 1; x < image.getWidth() - t.cap; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                ASSERT_EQ (image.getPixelAt (x, y), image.getPixelAt (t.cap, y)) << "column " << x << ", row " << y;

        // The rounded ends really are in the caps: their corners are not solid.
        EXPECT_LT (alphaAt (image, 0, 0), 255);
        EXPECT_LT (alphaAt (image, image.getWidth() - 1, 0), 255);
    }
}

// The pages' backgrounds: nothing behind them may show through.
TEST (ImageResources, WoodIsOpaque)
{
    for (auto name : { "FOND_BOIS_2048X1224PX", "resource_SimpleMainPanel_fondBois2048x1224pxombres",
                       "FOND_HARMONIE_2048X1224PX_V2" })
    {
        SCOPED_TRACE (name);
        const auto wood = compiledIn (name);
        ASSERT_TRUE (wood.isValid());
        // Reads the pixels through one mapping of the bitmap, which matters with 2048 times 1224,
        // about 2.5 million, of them.
        const juce::Image::BitmapData data (wood, juce::Image::BitmapData::readOnly);
        int seeThrough = 0;
        for (int y = 0; y < wood.getHeight(); ++y)
            for (int x = 0; x < wood.getWidth(); ++x)
                seeThrough += data.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
        // The pixels are counted first and checked once, so a translucent background gives one
        // failure with a number instead of one for each pixel.
        EXPECT_EQ (seeThrough, 0);
    }
}

// The frame's top strip shows rows 0 to 97 of the plain wood, and the home
// page the shadowed wood from row 98 on. Where they meet, a stretch at a time
// along the width, their colours differ no more than two neighbouring rows of
// the plain wood do.
TEST (ImageResources, HomeWoodContinuesTheFrameStripWithoutASeam)
{
    const auto strip = compiledIn ("FOND_BOIS_2048X1224PX");
    const auto home = compiledIn ("resource_SimpleMainPanel_fondBois2048x1224pxombres");
    ASSERT_TRUE (strip.isValid());
    ASSERT_TRUE (home.isValid());
    // The slack is in steps of a colour channel, out of 255. It leaves room for small differences,
    // such as rounded means, where the plain wood hardly changes from row to row.
    constexpr int seam = 98, stretch = 128, slack = 2;
    // The width of 2048 is exactly 16 stretches of 128, so the last stretch ends at the edge and
    // takes in no pixels from outside.
    for (int x = 0; x < strip.getWidth(); x += stretch)
    {
        SCOPED_TRACE (x);
        const auto above = meanOfRow (strip, seam - 1, x, x + stretch);
        // The plain wood's own row 98 is the yardstick: it shows how much the grain changes there
        // without any join.
        const auto plain = meanOfRow (strip, seam, x, x + stretch), below = meanOfRow (home, seam, x, x + stretch);
        // For example, with a red of 100 above and 103 in the plain row, the home page's row may
        // differ from the one above by 3 + 2 = 5. Each channel is held to this by itself, so a
        // shift in one cannot be hidden by the others.
        EXPECT_LE (std::abs (above.getRed() - below.getRed()), std::abs (above.getRed() - plain.getRed()) + slack);
        EXPECT_LE (std::abs (above.getGreen() - below.getGreen()),
                   std::abs (above.getGreen() - plain.getGreen()) + slack);
        EXPECT_LE (std::abs (above.getBlue() - below.getBlue()), std::abs (above.getBlue() - plain.getBlue()) + slack);
    }
}

// A pressed button reads as pushed in: darker by a twentieth of full
// brightness at least.
TEST (ImageResources, PressedButtonsAreDarkerThanTheirNormalOnes)
{
    // The second pair joins two differently named pictures, so the pairs are listed instead of
    // being built from a suffix.
    for (const auto& [normal, pressed] :
         { std::pair { "resource_KMMainFrame_boutonSauver", "resource_KMMainFrame_boutonSauver_enfonce" },
           std::pair { "resource_KMMainFrame_boutonReglageInitial", "resource_KMMainFrame_boutonRafraichir_enfonce" },
           std::pair { "resource_StudioPanel_switch_off", "resource_StudioPanel_switch_on" } })
    {
        SCOPED_TRACE (pressed);
        const auto up = compiledIn (normal), down = compiledIn (pressed);
        ASSERT_TRUE (up.isValid());
        ASSERT_TRUE (down.isValid());
        // The button pictures differ in size, 47 by 41 against 54 by 48, so they are compared by
        // mean brightness and not pixel by pixel.
        EXPECT_LT (drawnBrightness (down), drawnBrightness (up) - 0.05);
    }
}

// The instruments' drawings are not compiled in: the build puts them beside
// the factory library, where the program looks for them by name.
TEST (ImageResources, InstrumentPicturesAreDrawnOnATransparentGround)
{
    for (auto name : { "ghb", "uilleanpipe", "gaita", "biniou_koz", "cornemuse_centre" })
    {
        SCOPED_TRACE (name);
        // The path is relative to the working directory, so the test has to be run from the folder
        // that holds "resources".
        const auto file = juce::File::getCurrentWorkingDirectory()
                              .getChildFile ("resources/bagpipe_img")
                              .getChildFile (juce::String (name) + ".png");
        ASSERT_TRUE (file.existsAsFile());
        const auto image = juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::ARGB);
        ASSERT_TRUE (image.isValid());
        // These pictures have no fixed size; a width of 840 to 920 and a height of 500 to 580 are
        // accepted.
        EXPECT_NEAR (image.getWidth(), 880, 40);
        EXPECT_NEAR (image.getHeight(), 540, 40);
        expectClearCorners (image);

        int drawn = 0;
        // Looks at every second pixel in both directions, a quarter of them all, which is why the
        // bound below divides by 4. At 880 by 540 that is 118800 samples, of which more than 11880
        // must be opaque.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                drawn += alphaAt (image, x, y) == 255 ? 1 : 0;
        EXPECT_GT (drawn, image.getWidth() * image.getHeight() / 4 / 10); // a tenth of the picture at least
    }
}

TEST (ImageResources, TheTuningPagesEngravingsAreLightAndTranslucentOnATransparentGround)
{
    for (auto name :
         { "resource_FineTuningPanel_chanter_stylise", "resource_FineTuningPanel_bourdon_basse_stylise_horizontal",
           "resource_FineTuningPanel_bourdon_tenor_stylise_horizontal", "resource_HarmonyPanel_chanter_stylise_penche",
           "resource_HarmonyPanel_bourdon_basse_stylise", "resource_HarmonyPanel_bourdon_tenor_stylise",
           "resource_HarmonyPanel_bourdon_milieu_stylise" })
    {
        SCOPED_TRACE (name);
        const auto image = compiledIn (name);
        expectClearCorners (image);
        // Hardly anywhere opaque (only where lines cross), so what lies in
        // front stays readable; light where drawn.
        int drawn = 0, opaque = 0, dark = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A pixel counts as drawn with any alpha above 0, so the faintest edges are
                // included in the total that the limits below are taken from.
                drawn += c.getAlpha() > 0 ? 1 : 0;
                opaque += c.getAlpha() > 200 ? 1 : 0;
                // Very faint pixels are left out here, since their colour can hardly be seen.
                dark += c.getAlpha() > 40 && c.getPerceivedBrightness() < 0.5f ? 1 : 0;
            }
        // More than a fiftieth of the picture must be drawn. This also keeps an empty picture from
        // passing, and gives the next two limits a total to work from.
        EXPECT_GT (drawn, image.getWidth() * image.getHeight() / 50);
        // At most about 2 percent of the drawn pixels may be nearly opaque, and about 5 percent
        // may be dark. Both shares are of what is drawn, so the size of the empty ground does not
        // matter.
        EXPECT_LT (opaque, drawn / 50);
        EXPECT_LT (dark, drawn / 20);
    }

    // The speaker: silent without waves, sounding with teal waves right of it.
    const auto silent = compiledIn ("PICTO_SON_ETEIND"), sounding = compiledIn ("PICTO_SON_ALLUME");
    int silentWaves = 0, tealWaves = 0;
    // The window covers columns 50 to 69 and rows 10 to 59, 1000 pixels in the right part of the
    // 75 by 70 picture.
    for (int y = 10; y < 60; ++y)
        for (int x = 50; x < 70; ++x)
        {
            silentWaves += alphaAt (silent, x, y) > 0 ? 1 : 0;
            const auto c = sounding.getPixelAt (x, y);
            // Teal means that green and blue both exceed red by more than 30, so grey or white
            // pixels do not count as waves.
            tealWaves += c.getAlpha() > 128 && c.getGreen() > c.getRed() + 30 && c.getBlue() > c.getRed() + 30 ? 1 : 0;
        }
    EXPECT_EQ (silentWaves, 0);
    EXPECT_GT (tealWaves, 40);
    EXPECT_GT (alphaAt (silent, 20, 35), 200) << "a solid shape, for the grey silhouette under the mouse";
}

TEST (ImageResources, CaptionsStandOutFromTheirPictures)
{
    struct Caption
    {
        const char* name;
        juce::uint32 text;
        // The least contrast ratio allowed between the caption and the middle of its picture, on
        // the scale from 1 to 21.
        double minContrast;
    };
    // The two text colours shared by most rows; the menu buttons give their own dark ones, because
    // the text is darker than the picture there.
    constexpr juce::uint32 light = 0xffcdc8c3, lcd = 0xff87d0d0;
    for (const auto& c :
         { Caption { "ECRAN", light, 7.0 }, Caption { "PETIT_ECRAN_01_102X28", lcd, 7.0 },
           Caption { "BOUTON_niveau_02_NORMAL_109X31", light, 7.0 },
           Caption { "BOUTON_niveau_02_SELECTIONNE_109X31", light, 7.0 },
           Caption { "BOUTON_ON_BLEU_109X31", light, 3.0 }, // the lit teal is the key's own colour
           Caption { "BOUTON_ON_ROUGE_96X31", light, 4.5 }, Caption { "BOUTON_TONALITE_DESACTIVE", light, 7.0 },
           Caption { "BOUTON_TONALITE_ACTIVE", light, 4.5 }, Caption { "BOUTON_MENU_NORMAL_96X31", 0xff544c42, 4.5 },
           Caption { "BOUTON_MENU_SELECTIONNE_96X31", 0xff000000, 7.0 },
           Caption { "resource_SimpleMainPanel_ecranNumeriquePrincipal_633x125px", light, 7.0 },
           Caption { "resource_SimpleMainPanel_ecranNumeriqueInstrument_633x310px", light, 7.0 },
           Caption { "FOND_HARMONIE_2048X1224PX_V2", light, 7.0 } })
    {
        SCOPED_TRACE (c.name);
        const auto image = compiledIn (c.name);
        ASSERT_TRUE (image.isValid());
        // The ratio is taken against the mean colour of the middle, so a picture may have a light
        // border without failing.
        EXPECT_GE (contrast (middleColour (image), juce::Colour (c.text)), c.minContrast);
    }
}

TEST (ImageResources, ShapesAreClearOutsideAndDrawnInTheirColour)
{
    struct Shape
    {
        const char* name;
        juce::uint32 colour; // of the strongest pixels; 0 when the shape has several
    };
    // Both values are fully opaque ARGB, the touch colour being 0xff579495, so they can be
    // compared directly with pixels whose alpha is 255.
    const juce::uint32 plain = 0xff8a817a, touch = juce::Colour (87, 148, 149).getARGB();
    for (const auto& s :
         { Shape { "PICTO_CONTACT", plain }, Shape { "PICTO_CONTACT_TOUCH", touch }, Shape { "PICTO_FACEBOOK", plain },
           Shape { "PICTO_FACEBOOK_TOUCH", touch }, Shape { "PICTO_MANUEL", plain },
           Shape { "PICTO_MANUEL_TOUCH", touch }, Shape { "louiotte_eteinte_42_41", 0 },
           Shape { "LOUPIOTTE_ALLUMEE", 0 }, Shape { "CURSEUROMBRE", 0 },
           Shape { "resource_SimpleMainPanel_flechesGauche", 0 }, Shape { "resource_SimpleMainPanel_flechesDroite", 0 },
           Shape { "resource_KMMainFrame_boutonSauver", 0 }, Shape { "resource_KMMainFrame_boutonSauver_enfonce", 0 },
           Shape { "resource_KMMainFrame_boutonReglageInitial", 0 },
           Shape { "resource_KMMainFrame_boutonRafraichir_enfonce", 0 } })
    {
        SCOPED_TRACE (s.name);
        const auto image = compiledIn (s.name);
        ASSERT_TRUE (image.isValid());
        expectClearCorners (image);
        const int w = image.getWidth(), h = image.getHeight();

        int solid = 0;
        // Only fully opaque pixels are judged. The smoothed edges are translucent and may differ
        // slightly in colour, so they are passed over.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 255)
                {
                    ++solid;
                    if (s.colour != 0)
                    {
                        // Stops at the first wrong pixel and names its place, instead of reporting
                        // a whole area.
                        ASSERT_EQ (p.getARGB(), s.colour) << x << "," << y;
                    }
                }
        // More than a twentieth must be solid: for a picture of 35 by 29 that is over 50 pixels.
        // Without this an empty picture would pass, as it has no wrong pixels.
        EXPECT_GT (solid, w * h / 20);
    }
}

// The board's pictures stand on a clear ground, so the panels show between
// them, and the lamp reads lit at a glance: a red glass, brighter than dark.
TEST (ImageResources, EffectsPicturesStandClearAndTheLampLightsRed)
{
    // Chosen by prefix from the table, so a picture added there under this prefix is checked
    // without a change here.
    for (const auto& p : pictureSizes)
        if (juce::String (p.name).startsWith ("resource_StudioPanel_"))
        {
            SCOPED_TRACE (p.name);
            const auto image = compiledIn (p.name);
            ASSERT_TRUE (image.isValid());
            expectClearCorners (image);
        }

    const auto dark = compiledIn ("resource_StudioPanel_light_off"),
               lit = compiledIn ("resource_StudioPanel_loupiotte_rouge");
    const auto glassOf = [] (const juce::Image& lamp) {
        // Samples one point a little right of and below the centre, pixel 85, 85 in these pictures
        // of 142 by 142, and the same point in both lamps.
        return lamp.getPixelAt (lamp.getWidth() / 2 + 14, lamp.getHeight() / 2 + 14);
    };
    // The margin is a quarter of the full range, so a barely visible change would not count as
    // lit.
    EXPECT_GT (glassOf (lit).getPerceivedBrightness(), glassOf (dark).getPerceivedBrightness() + 0.25f);
    // Brightness alone would also accept a white light, so red has to be more than twice the green
    // and, below, the blue.
    EXPECT_GT (glassOf (lit).getRed(), 2 * glassOf (lit).getGreen());
    EXPECT_GT (glassOf (lit).getRed(), 2 * glassOf (lit).getBlue());
    // The glow round the lit lamp only.
    EXPECT_GT (alphaAt (lit, 71, 3), 0);
    // Column 71 is the middle of the picture and row 3 lies close to its top edge, well away from
    // the glass.
    EXPECT_EQ (alphaAt (dark, 71, 3), 0);
}

TEST (ImageResources, PointerIsALightBarFromItsPivotToTheRight)
{
    const auto pointer = compiledIn ("CURSEUROMBRE");
    ASSERT_TRUE (pointer.isValid());
    // For the 95 by 35 picture the pivot is at column 11 and the middle row is 17.
    const int pivotX = pointer.getWidth() / 8, midY = pointer.getHeight() / 2;
    // Starts just right of the pivot and leaves out the last 6 columns: columns 12 to 88 have to
    // be one unbroken bar.
    for (int x = pivotX + 1; x < pointer.getWidth() - 6; ++x)
    {
        const auto p = pointer.getPixelAt (x, midY);
        ASSERT_EQ (p.getAlpha(), 255) << x;
        ASSERT_GT (p.getPerceivedBrightness(), 0.75f) << x;
    }
    // Nothing of the bar left of the pivot, nor far above or below it.
    EXPECT_LT (alphaAt (pointer, pivotX / 2, midY), 64);
    // At the middle column, rows 9 and 27 must be nearly clear, which bounds the bar's thickness
    // from both sides. A limit of 64 rather than 0 leaves room for a soft shadow.
    EXPECT_LT (alphaAt (pointer, pointer.getWidth() / 2, midY - 8), 64);
    EXPECT_LT (alphaAt (pointer, pointer.getWidth() / 2, midY + 10), 64);
}

TEST (PictureGenerator, RedrawsTheCommittedPicturesByteForByteEveryRun)
{
    kel::test::TempDataFolder folder;
    // Two separate processes write to two folders, so a result that depends on leftover memory,
    // time or chance would show as a difference between them.
    for (const auto* run : { "a", "b" })
    {
        juce::ChildProcess generator;
        // Only the error stream is captured, so the text added to a failure below is what the
        // generator complained about.
        ASSERT_TRUE (generator.start (
            juce::StringArray { KEL_PICTURE_GEN_PATH, "--out", folder.get().getChildFile (run).getFullPathName() },
            juce::ChildProcess::wantStdErr));
        // Reads until the generator closes its output, before waiting for it to end. In the other
        // order, a generator with much to say could block on a full pipe and never finish.
        const auto errors = generator.readAllProcessOutput();
        // Up to 120000 ms, two minutes; the exit code is asked for only once the process has
        // ended.
        ASSERT_TRUE (generator.waitForProcessToFinish (120000));
        ASSERT_EQ (generator.getExitCode(), 0u) << errors;
    }

    const auto written = folder.get().getChildFile ("a").findChildFiles (juce::File::findFiles, false, "*");
    // Equal counts, together with loading each table entry below, mean that the generator writes
    // no picture the table does not know.
    EXPECT_EQ (written.size(), (int) std::size (pictureSizes));
    for (const auto& p : pictureSizes)
    {
        SCOPED_TRACE (p.name);
        const juce::String file = fileOf (p.name);
        juce::MemoryBlock first, second;
        ASSERT_TRUE (folder.get().getChildFile ("a").getChildFile (file).loadFileAsData (first));
        ASSERT_TRUE (folder.get().getChildFile ("b").getChildFile (file).loadFileAsData (second));
        // Within one build, both runs must agree in every byte of the files, not just in their
        // pixels.
        EXPECT_TRUE (first == second);
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
        // Pixels rather than bytes: another libpng may pack the same picture
        // differently. A sanitizer build's code rounds some of the
        // drawing's geometry differently, so only the build that commits the
        // pictures compares with them.
        EXPECT_TRUE (samePixels (decode (first.getData(), first.getSize()), compiledIn (p.name)))
            << "resources/images is out of date: build kel_pictures";
#endif
    }
}

TEST (ImageResources, TheEmblemAndDevicePicturesAreTransparentAroundTheirObject)
{
    // Hover and chosen tints must fall on the object only.
    for (const char* name : { "logo_transparent", "controllerMidiChanter", "controllerMidiClavier" })
    {
        SCOPED_TRACE (name);
        const auto image = compiledIn (name);
        ASSERT_TRUE (image.isValid());
        // Here w and h are the last valid column and row, not the size, so they can be used
        // directly as corners.
        const int w = image.getWidth() - 1, h = image.getHeight() - 1;
        for (const auto& corner : { juce::Point<int> (0, 0), { w, 0 }, { 0, h }, { w, h } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0);
        // The logo is left out of the centre check, which holds for the two device pictures: for
        // the one of 489 by 529 it looks at pixel 244, 264.
        if (juce::String (name).startsWith ("controller"))
        {
            EXPECT_EQ (image.getPixelAt (w / 2, h / 2).getAlpha(), 255); // the object itself
        }
    }
}

#include "KelLookAndFeel.h"

#include "KelResources.h"

KelLookAndFeel* KelLookAndFeel::singleton = nullptr;
int KelLookAndFeel::nbInstance = 0;

namespace
{
juce::Typeface::Ptr createFace (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // FreeType could not read the compiled-in file: the resource list is wrong.
    jassert (face->getName().isNotEmpty());
    return face;
}
} // namespace

KelLookAndFeel::KelLookAndFeel()
    : typefaceDefault (createFace (KelResources::cuprumlatin400normal_woff, KelResources::cuprumlatin400normal_woffSize)),
      typefaceLcd (createFace (KelResources::vt323latin400normal_woff, KelResources::vt323latin400normal_woffSize)),
      typefaceTitle (createFace (KelResources::voltairelatin400normal_woff, KelResources::voltairelatin400normal_woffSize)),
      typefaceBold (createFace (KelResources::robotoslablatin700normal_woff, KelResources::robotoslablatin700normal_woffSize)),
      typefaceDisplay (createFace (KelResources::BebasNeueRegular_otf, KelResources::BebasNeueRegular_otfSize))
{
}

juce::Font KelLookAndFeel::getFontByNumber (int number, float height, int /*styleFlags*/)
{
    jassert (singleton != nullptr);

    auto face = [number]
    {
        switch (number)
        {
            case 1:  return singleton->typefaceTitle;
            case 3:  return singleton->typefaceLcd;
            case 4:  return singleton->typefaceBold;
            case 5:  return singleton->typefaceDisplay;
            default: return singleton->typefaceDefault;
        }
    }();

    return juce::Font (face).withHeight (height);
}

juce::Typeface::Ptr KelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == "hiragino maru gothic pro")
        return juce::LookAndFeel_V3::getTypefaceForFont (font);

    return typefaceDefault;
}

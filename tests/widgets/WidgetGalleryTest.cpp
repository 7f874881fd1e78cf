// The knob's geometry read along its pointer and ticks, and a gallery of the
// knobs, lamps, meter, list view, chooser and file dialog written beside the
// tests to be looked at.

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/Translation.h"
#include "support/EngineFixture.h"
#include "support/PictureChecks.h"
#include "widgets/BeatDisplay.h"
#include "widgets/KelFileChooserDialogBox.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/KelParameterTab.h"
#include "widgets/KelSlider.h"
#include "widgets/LevelMeter.h"
#include "widgets/ParameterChooserPanel.h"

#include <KelResources.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct GalleryFixture : kel::test::EngineFixture
{
    GalleryFixture() : EngineFixture (false) { juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton); }
    ~GalleryFixture() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

/** A knob of the look-and-feel on a plain JUCE slider: 0 to 1 at a value. */
juce::Image renderKnob (const char* name, double minimum, double maximum, double value, int size = 120)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setName (name);
    knob.setRange (minimum, maximum);
    knob.setValue (value, juce::dontSendNotification);
    knob.setBounds (0, 0, size, size);
    return snapshot (knob);
}
} // namespace

TEST (WidgetGallery, ThePointerTurnsAboutTheCentreAndTheTicksRingTheFace)
{
    GalleryFixture f;
    // JUCE's rotary arc runs from 1.2 pi to 2.8 pi: 0.8125 of it is 2.5 pi, pointing right.
    const int size = 120;
    const auto right = renderKnob ("volume_B", 0, 1, 0.8125, size);
    const float c = size * 0.5f, r = size * 0.5f;
    const auto along = right.getPixelAt ((int) (c + 0.5f * r), (int) c);
    const auto across = right.getPixelAt ((int) c, (int) (c - 0.5f * r));
    EXPECT_GT (along.getBrightness(), across.getBrightness() + 0.2f); // the light bar lies to the right

    // At the maximum every tick is lit: the first one, at the arc's start, is the lit teal.
    const auto full = renderKnob ("volume_B", 0, 1, 1, size);
    const float a = juce::MathConstants<float>::pi * 1.2f;
    const auto tick = full.getPixelAt ((int) std::round (c + 0.92f * r * std::sin (a)),
                                       (int) std::round (c - 0.92f * r * std::cos (a)));
    EXPECT_GT (tick.getAlpha(), 100); // a line two units thick, antialiased
    EXPECT_GT (tick.getGreen(), tick.getRed() + 30);
    // Unlit at the minimum: the same tick is faint.
    const auto empty = renderKnob ("volume_B", 0, 1, 0, size);
    const auto lastTick =
        empty.getPixelAt ((int) std::round (c + 0.92f * r * std::sin (a + 1.5f * juce::MathConstants<float>::pi)),
                          (int) std::round (c - 0.92f * r * std::cos (a + 1.5f * juce::MathConstants<float>::pi)));
    EXPECT_LT (lastTick.getAlpha(), tick.getAlpha());
}

TEST (WidgetGallery, AGalleryOfKnobsLampsMeterListsChooserAndDialog)
{
    GalleryFixture f;
    kel::test::Gallery gallery (1100, 1960,
                                juce::ImageCache::getFromMemory (KelResources::FOND_BOIS_2048X1224PX_png,
                                                                 KelResources::FOND_BOIS_2048X1224PX_pngSize));

    // Each knob face at its minimum, centre and maximum, and a centred range.
    int x = 10;
    for (const char* name : { "k_B", "k_G", "k_R", "k_N", "plain" })
    {
        int y = 10;
        for (const double value : { 0.0, 0.5, 1.0 })
        {
            gallery.place (renderKnob (name, 0, 1, value), x, y, juce::String (name) + " at " + juce::String (value));
            y += 125;
        }
        gallery.place (renderKnob (name, -12, 12, 5), x, y, juce::String (name) + " centred");
        x += 130;
    }

    // A pressed knob shows its enlarged overlay.
    {
        juce::Component window;
        window.setBounds (0, 0, 300, 300);
        KelSlider knob ("volume_B");
        window.addAndMakeVisible (knob);
        knob.setBounds (75, 75, 120, 120);
        knob.setParameterName ("VOLUME", f.engine->getParameterManager());
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 60, 60 }, {},
                                      juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &knob, &knob,
                                      juce::Time::getCurrentTime(), { 60, 60 }, juce::Time::getCurrentTime(), 1, false);
        knob.mouseDown (press);
        gallery.place (snapshot (window), 660, 10, "the pressed knob");
        knob.mouseUp (press);
    }

    // Lamps and meter.
    {
        auto& registry = *f.engine->getParameterManager();
        registry.findParameterAs<KelBoolParameter> ("METRONOME_ON")->setValue (true, true);
        registry.findParameterAs<KelDoubleParameter> ("METRONOME_BEAT")->setValue (2, true);
        BeatDisplay lamps (&registry, f.engine.get());
        lamps.setBounds (0, 0, 300, 50);
        gallery.place (snapshot (lamps), 660, 330, "the lamps");

        registry.findParameterAs<KelDoubleParameter> ("LEVEL_LEFT")->setRawValue (5, true);
        registry.findParameterAs<KelDoubleParameter> ("LEVEL_RIGHT")->setRawValue (7, true);
        LevelMeter meter (&registry);
        meter.setBounds (0, 0, 60, 200);
        gallery.place (snapshot (meter), 980, 330, "the meter");
    }

    // A list view and the chooser over a list.
    auto& list = f.param<KelStringEnumParameter> ("MIDI_CONTROL_SWITCH_TYPE");
    {
        KelParameterTab tab (f.engine->getParameterManager(), "MIDI_CONTROL_SWITCH_TYPE", nullptr);
        tab.setBounds (0, 0, 300, 160);
        gallery.place (snapshot (tab), 660, 400, "the list view");
    }
    {
        juce::Component window;
        window.setBounds (0, 0, ParameterChooserPanel::width, ParameterChooserPanel::height);
        ParameterChooserPanel::create (window, f.engine->getParameterManager());
        ParameterChooserPanel::show (&list);
        gallery.place (snapshot (window), 10, 620, "the chooser");
        ParameterChooserPanel::destroy();
    }

    // The file dialog, laid out but not run.
    {
        juce::WildcardFileFilter filter ("*.PST", "*", "presets");
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode
                                                | juce::FileBrowserComponent::canSelectFiles,
                                            f.folder.get(), &filter, nullptr);
        KelFileChooserDialogBox dialog (Translation::translate ("_save"), "Choose a file", browser, true,
                                        juce::Colours::black, "PST");
        dialog.setBounds (0, 0, 1024, 620);
        gallery.place (snapshot (dialog), 40, 1300, "the file dialog");
    }

    EXPECT_TRUE (gallery.write ("widget_gallery.png"));
}

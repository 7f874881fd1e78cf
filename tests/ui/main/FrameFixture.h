#pragma once

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "support/PresetFixture.h"
#include "ui/main/KMMainFrame.h"
#include "ui/main/MainAppWindow.h"
#include "widgets/KelLookAndFeel.h"

#include <functional>
#include <memory>

namespace kel::test
{
/** A one-colour picture file. */
inline void writePicture (const juce::File& file, juce::Colour colour, int width = 88, int height = 54)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The library most window tests play: user folders "Pipes" (Alpha, Beta)
    and "Tunes" (Gamma, a second Alpha), a factory folder "Factory" (Locked, read-only), and
    two pictures of one colour each. */
inline void writeFrameLibrary (const juce::File& root)
{
    writeSmallChanter (root);
    root.getChildFile ("kel_preset.PST")
        .replaceWithText (presetListText (
            { { "Pipes", { presetText ("Alpha", "IMAGE=\"red.png\""), presetText ("Beta", "IMAGE=\"../blue.png\"") } },
              { "Tunes", { presetText ("Gamma", "IMAGE=\"missing.png\""), presetText ("Alpha") } } }));
    writeFactoryArchive (root, "1.KML",
                         presetListText ({ { "", { presetText ("Locked", "IMAGE=\"blue.png\"") } } }, "Factory"));
    writePicture (root.getChildFile ("bagpipe_img/red.png"), juce::Colours::red);
    writePicture (root.getChildFile ("bagpipe_img/blue.png"), juce::Colours::blue);
}

/** What the first-run flags hold when the window opens. */
struct FirstRun
{
    bool needInit = false;
    double hintNumber = 5;
};

/** The real engine on a data folder and the real window over it, with the
    program's look. The first-run overlays show only when asked for. */
struct FrameFixture : EngineFixture
{
    explicit FrameFixture (const std::function<void (const juce::File&)>& library = writeFrameLibrary,
                           FirstRun firstRun = FirstRun())
        : EngineFixture (false, library)
    {
        common<KelBoolParameter> ("NEED_INIT").setValue (firstRun.needInit, true);
        common<KelDoubleParameter> ("HINT_NUMBER").setValue (firstRun.hintNumber, true);
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
        window = std::make_unique<MainAppWindow> (engine.get());
    }

    ~FrameFixture()
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    template <typename Kind> static Kind& common (const char* name)
    {
        auto* p = dynamic_cast<Kind*> (KelParameterManager::getCommonParameter (name));
        if (p == nullptr)
            throw std::runtime_error (name);
        return *p;
    }

    KMMainFrame& frame() const { return *window->getMainFrame(); }

    /** Runs a block, as the device would, then lets the engine's timer apply
        what was queued. */
    void applyQueued()
    {
        block();
        pumpUntil ([this] { return engine->getNextPresetCode() < 0; });
    }

    /** The frame as it draws itself, at scale 1. */
    juce::Image snapshot() const { return frame().createComponentSnapshot (frame().getLocalBounds(), true, 1.0f); }

    std::unique_ptr<MainAppWindow> window;
};
} // namespace kel::test

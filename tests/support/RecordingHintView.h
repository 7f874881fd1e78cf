#pragma once

#include "ui/setup/HintView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel::test
{
/** The what's-new view the tests use in place of the web browser: it
    records the addresses it is given, and counts the views alive. */
class RecordingHintView : public HintView
{
public:
    explicit RecordingHintView (const juce::String& address) : HintView (address) { ++alive(); }
    ~RecordingHintView() override { --alive(); }

    static int& alive()
    {
        static int n = 0;
        return n;
    }

    /** Installs this view for the whole run. */
    static void install()
    {
        HintView::setFactory (
            [] (const juce::String& address) { return std::make_unique<RecordingHintView> (address); });
    }

    juce::StringArray loads;

protected:
    void load (const juce::String& address) override { loads.add (address); }
};
} // namespace kel::test

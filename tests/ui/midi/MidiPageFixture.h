#pragma once

#include "../main/FrameFixture.h"

#include "app/KelEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/SafeXmlReader.h"
#include "app/SettingsSaver.h"
#include "ui/midi/MidiChanterPanel.h"
#include "widgets/KelFileChooserDialogBox.h"
#include "widgets/KelTabGroup.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace kel::test
{
/** Presses and releases the mouse on a component's centre through its
    window, as the player's click would arrive. */
inline void clickOn (juce::Component& c)
{
    auto* top = c.getTopLevelComponent();
    auto* peer = top->getPeer();
    if (peer == nullptr)
        throw std::runtime_error ("clickOn: no window");
    const auto at = top->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    static juce::int64 clickTime = 0;
    // Far apart in time, so no two clicks make a double click.
    clickTime = juce::jmax (clickTime + 1000, juce::Time::currentTimeMillis());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                            juce::MouseInputSource::defaultPressure, 0, clickTime);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0, clickTime + 20);
    settle();
}

/** The component of that name among a list's, the nth of several. */
template <typename List> juce::Component& named (const List& controls, const juce::String& name, int nth = 0)
{
    for (auto& c : controls)
        if (c->getName() == name && nth-- == 0)
            return *c;
    throw std::runtime_error (("no control " + name).toStdString());
}

/** Whatever steps a script plays inside a modal dialog, one a tick; a dialog
    still open after the last step is cancelled. */
struct DialogScript : juce::Timer
{
    explicit DialogScript (std::vector<std::function<void (KelFileChooserDialogBox&)>> s) : steps (std::move (s))
    {
        startTimer (40);
    }

    static KelFileChooserDialogBox* dialog()
    {
        for (int i = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --i >= 0;)
            if (auto* d = dynamic_cast<KelFileChooserDialogBox*> (
                    juce::ModalComponentManager::getInstance()->getModalComponent (i)))
                return d;
        return nullptr;
    }

    void timerCallback() override
    {
        auto* d = dialog();
        if (d == nullptr)
            return;
        ++shown;
        if (next < steps.size())
        {
            steps[next++](*d);
            return;
        }
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            alert->exitModalState (0);
        else if (d->isCurrentlyModal (false) && ++ticksAfterSteps > settleTicks)
        {
            ++leftOpen;
            d->getContent().cancelButton.triggerClick();
        }
    }

    // A step's click is posted, so a slow (sanitizer) run may still hold the
    // dialog a tick or two after the last step before that click lands.
    static constexpr int settleTicks = 3;

    std::vector<std::function<void (KelFileChooserDialogBox&)>> steps;
    size_t next = 0;
    int shown = 0, leftOpen = 0, ticksAfterSteps = 0;
};

/** Steps for a dialog: type a name, press OK, press CANCEL. */
inline std::function<void (KelFileChooserDialogBox&)> typeName (const juce::String& name)
{
    return [name] (KelFileChooserDialogBox& d) { d.getContent().browser.setFileName (name); };
}
inline void pressOk (KelFileChooserDialogBox& d)
{
    d.getContent().okButton.triggerClick();
}
inline void pressCancel (KelFileChooserDialogBox& d)
{
    d.getContent().cancelButton.triggerClick();
}

inline int configWrites()
{
    return KelParameterManager::getConfigSaver()->getNumWrites();
}

/** The configuration as the poller leaves it. */
inline std::unique_ptr<juce::XmlElement> pollConfig()
{
    MessageThreadPoller::pollNow();
    MessageThreadPoller::pollNow();
    return SafeXmlReader::parseFile (KelParameterManager::getConfigFile());
}

/** The real frame on the factory library, its MIDI page shown. */
struct MidiPageFixture : FrameFixture
{
    explicit MidiPageFixture (const std::function<void (const juce::File&)>& library =
                                  [] (const juce::File& root) { FactoryLibrary::copyTo (root); })
        : FrameFixture (library)
    {
        pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); });
        frame().setCurrentPanel (KMMainFrame::midi);
        settle();
    }

    MidiChanterPanel& page() const { return *dynamic_cast<MidiChanterPanel*> (frame().getPage (KMMainFrame::midi)); }
    KelTabGroup& tabs() const { return page().getTabGroup(); }

    template <typename Panel> Panel& tab (int index) const
    {
        auto* p = dynamic_cast<Panel*> (tabs().getTabContentComponent (index));
        if (p == nullptr)
            throw std::runtime_error ("no such tab");
        return *p;
    }

    /** Shows that tab as a click on it would. */
    void showTab (int index) { clickOn (*tabs().getTabbedButtonBar().getTabButton (index)); }

    /** A block with these messages on the collector, then the message
        thread's turn. */
    void play (const Events& events)
    {
        block (events);
        MessageThreadPoller::pollNow();
        settle();
    }

    template <typename Kind> Kind& common (const char* name) { return FrameFixture::common<Kind> (name); }
};
} // namespace kel::test

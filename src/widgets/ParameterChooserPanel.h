#pragma once

#include "KelParameterTab.h"
#include "KelTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelEnumParameter;
class KelParameterManager;

/** The touch-screen chooser: a full-window overlay listing a list
    parameter's items in large rows, with OK and CANCEL.

    A row touched is only remembered; OK writes it, CANCEL closes without
    writing, a double-clicked row writes and closes. The veil takes every
    touch outside the buttons and the list, so nothing behind it can be
    reached while it is open.

    There is one: the latest constructed is the singleton, which list
    controls reach through show(). The main frame creates it hidden after its
    pages and destroys it with them. Message thread only.
*/
class ParameterChooserPanel : public juce::Component, public juce::Button::Listener, public KelParameterTabListener
{
public:
    static ParameterChooserPanel* singleton;

    /** Builds the chooser over that list (null: none yet) and makes it the
        singleton. */
    ParameterChooserPanel (KelParameterManager* manager, KelEnumParameter* list);
    ~ParameterChooserPanel() override;

    /** Makes the chooser, hidden, as a child of parent at (0, 0). Pair with
        destroy(). */
    static ParameterChooserPanel* create (juce::Component& parent, KelParameterManager* manager);

    /** Deletes the singleton, if any. */
    static void destroy();

    /** Opens the singleton (if any) on that list: its items, its selected
        item ticked, no row chosen, in front of every sibling. */
    static void show (KelEnumParameter* list);

    void buttonClicked (juce::Button* button) override;
    void tabListenerSelected (KelParameterTab* tab) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    KelTextButton& getOkButton() noexcept { return okButton; }
    KelTextButton& getCancelButton() noexcept { return cancelButton; }
    KelParameterTab& getListTab() noexcept { return parameterListTab; }

    static constexpr int width = 1018, height = 620;
    static constexpr juce::uint32 veil = 0x90242424, body = 0xff242424;

private:
    void setUpButton (KelTextButton& button);

    KelTextButton okButton { "okButton", "OK" }; // no dictionary entry: "OK" in every language
    KelTextButton cancelButton { "cancelButton", "_cancel" };
    KelParameterTab parameterListTab;
    KelParameterManager* manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterChooserPanel)
};

#pragma once

#include "KelTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Every file dialog of the program, shown inside the window so that it
    scales with the page: a dark veil over the whole page, and a 600 x 430
    panel with a header, the caller's file browser and OK, CANCEL and
    New folder.

    The caller builds the filter and the browser, adds the dialog to the page
    as a hidden child covering it, brings it to the front and calls show();
    on true it reads getChosenFile(), then removes and destroys the dialog,
    the browser and the filter. The question before overwriting goes through
    QuestionConfirmer and the failure to create a folder through
    WarningPresenter. Message thread only.
*/
class KelFileChooserDialogBox : public juce::Component, public juce::Button::Listener, public juce::FileBrowserListener
{
public:
    static constexpr int panelWidth = 600, panelHeight = 430;

    /** The header, the browser and the buttons. Its name is the title. */
    class ContentComponent : public juce::Component
    {
    public:
        ContentComponent (const juce::String& title, const juce::String& instructions,
                          juce::FileBrowserComponent& browser);

        void resized() override;
        void paint (juce::Graphics& g) override;

        static constexpr int buttonRow = 58, buttonHeight = 38;

        juce::FileBrowserComponent& browser; // the caller's
        KelTextButton okButton, cancelButton, newFolderButton;
        juce::String instructions;
        juce::TextLayout text;
    };

    /** The browser every in-window dialog shows: JUCE's, with the data
        folder among its places after JUCE's own. */
    class Browser : public juce::FileBrowserComponent
    {
    public:
        Browser (int flags, const juce::File& start, const juce::FileFilter* filter);

        void getRoots (juce::StringArray& rootNames, juce::StringArray& rootPaths) override;
    };

    /** The background colour is not used. A save dialog given a default
        extension (without the dot) asks before overwriting the file the
        caller will really write: the typed name with ".EXT" appended when
        it lacks that extension. */
    KelFileChooserDialogBox (const juce::String& title, const juce::String& instructions,
                             juce::FileBrowserComponent& browser, bool warnAboutOverwriting,
                             const juce::Colour& background, const juce::String& defaultExtension = {});
    ~KelFileChooserDialogBox() override;

    /** Runs modally; true when the user accepted a file (OK, a double click,
        or a confirmed overwrite), false when cancelled. Must sit in a showing
        window, or JUCE cancels it at once. */
    bool show();

    /** The browser's first selected file, with the default extension
        appended in upper case when it has another (compared in any case). */
    juce::File getChosenFile() const;

    /** A file with ".EXT" appended unless it already has that extension in
        any case; unchanged for an empty extension. */
    static juce::File withExtension (const juce::File& file, const juce::String& extension);

    /** Where a browser starts for a stored path: the path itself, or
        fallback when it is empty, relative, or its folder (itself when a
        folder, else its parent) no longer exists. A fallback that is not a
        folder stands for the user's home folder. */
    static juce::File startLocation (const juce::String& storedPath, const juce::File& fallback = {});

    ContentComponent& getContent() noexcept { return *content; }

    void buttonClicked (juce::Button* button) override;
    void selectionChanged() override;
    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override;
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File& newRoot) override;

    /** Escape presses CANCEL and Return presses OK while the dialog holds
        the focus. */
    bool keyPressed (const juce::KeyPress& key) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void okButtonPressed();
    void createNewFolder();
    void createNewFolderConfirmed (const juce::String& name);
    static void createNewFolderCallback (int result, KelFileChooserDialogBox* dialog,
                                         juce::Component::SafePointer<juce::AlertWindow> alert);

    std::unique_ptr<ContentComponent> content;
    const bool warnAboutOverwriting;
    bool okPressed = false;
    const juce::String defaultExtension;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelFileChooserDialogBox)
};

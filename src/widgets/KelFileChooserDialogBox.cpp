/*
 * Runs the caller's file browser as a modal panel inside the page and turns the way it closes into
 * a yes or no. The constructor registers the dialog as listener to three buttons and the browser;
 * show() then blocks until a handler hides the dialog or ends the modal state with 1. OK, Return
 * and a double click all lead to okButtonPressed(), which decides whether a file is accepted. The
 * file tested there for overwriting and the file handed to the caller both come from
 * getChosenFile(). The browser is borrowed by reference and must outlive the dialog, whose
 * destructor still calls it.
 */
#include "KelFileChooserDialogBox.h"

#include "app/DataFolder.h"
#include "app/QuestionConfirmer.h"
#include "app/Translation.h"
#include "app/WarningPresenter.h"

namespace
{
// ARGB values: the veil's alpha 0x90 is 144 of 255, so the page shows through at a bit under half
// strength, while the panel is opaque.
constexpr juce::uint32 veil = 0x90242424, panel = 0xff242424;
constexpr int headerMargin = 6, headerGap = 10, buttonGap = 16, buttonRowMargin = 10;

juce::String t (const char* key)
{
    return Translation::translate (key);
}
} // namespace

KelFileChooserDialogBox::ContentComponent::ContentComponent (const juce::String& title, const juce::String& desc,
                                                             juce::FileBrowserComponent& chooser)
    : juce::Component (title), browser (chooser), okButton (chooser.getActionVerb(), "_ok"),
      cancelButton ("_cancel", "_cancel"), newFolderButton ("_new_folder", "_new_folder"), instructions (desc)
{
    for (auto* button : { &okButton, &cancelButton, &newFolderButton })
    {
        button->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        // KelTextButton lets pages set only the on colour; this face is the dialog's own.
        button->juce::Component::setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    }
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    // Starts hidden, unlike the others: selectionChanged() shows it once it finds a save dialog
    // standing in an existing folder.
    addChildComponent (newFolderButton);
    addAndMakeVisible (browser);
    // Clicks on the bare panel pass through to the dialog behind it, while the buttons and the
    // browser still get theirs.
    setInterceptsMouseClicks (false, true);
}

// Cuts the area from the top down. In the 430 high panel, a text 80 high takes 80 + 10 = 90, the
// browser 340 - 58 = 282 and the button row the last 58, of which the 10 unit margins leave 38,
// the button height.
void KelFileChooserDialogBox::ContentComponent::resized()
{
    auto area = getLocalBounds();
    // Wrapped first, because the height of the wrapped text decides where the browser starts.
    text.createLayout (getLookAndFeel().createFileChooserHeaderText (getName(), instructions),
                       (float) (getWidth() - 2 * headerMargin));
    area.removeFromTop (juce::jmin (area.getHeight(), juce::roundToInt (text.getHeight()) + headerGap));
    // If a very tall header leaves less than a button row, the browser gets no height and the
    // buttons get the rest.
    browser.setBounds (area.removeFromTop (juce::jmax (0, area.getHeight() - buttonRow)));

    auto buttons = area.reduced (buttonGap, buttonRowMargin);
    okButton.changeWidthToFitText (buttonHeight);
    // OK is made 16 wider than its text needs. It is cut from the right first, so CANCEL ends up
    // to its left with a 16 gap between them.
    okButton.setBounds (buttons.removeFromRight (okButton.getWidth() + buttonGap));
    buttons.removeFromRight (buttonGap);
    cancelButton.changeWidthToFitText (buttonHeight);
    cancelButton.setBounds (buttons.removeFromRight (cancelButton.getWidth()));
    newFolderButton.changeWidthToFitText (buttonHeight);
    newFolderButton.setBounds (buttons.removeFromLeft (newFolderButton.getWidth()));
}

void KelFileChooserDialogBox::ContentComponent::paint (juce::Graphics& g)
{
    // Draws the layout made by the last resized(), so new instructions show after the next layout.
    text.draw (g, getLocalBounds().reduced (headerMargin).removeFromTop ((int) text.getHeight()).toFloat());
}

KelFileChooserDialogBox::Browser::Browser (int browserFlags, const juce::File& start, const juce::FileFilter* filter)
    : juce::FileBrowserComponent (browserFlags, start, filter, nullptr)
{
    // The base lists its places before this class exists: list them again,
    // then show the start folder again in the emptied box.
    resetRecentPaths();
    setRoot (getRoot());
}

// The two arrays run in parallel: name i belongs to path i, so each gets exactly one entry here.
void KelFileChooserDialogBox::Browser::getRoots (juce::StringArray& rootNames, juce::StringArray& rootPaths)
{
    getDefaultRoots (rootNames, rootPaths);
    const auto data = DataFolder::get();
    rootNames.add (data.getFileName());
    rootPaths.add (data.getFullPathName());
}

// Leading dots are dropped, so ".wav" and "wav" both store "wav"; withExtension() puts the dot
// back itself.
KelFileChooserDialogBox::KelFileChooserDialogBox (const juce::String& title, const juce::String& instructions,
                                                  juce::FileBrowserComponent& browser, bool warn, const juce::Colour&,
                                                  const juce::String& extension)
    : juce::Component (title), content (std::make_unique<ContentComponent> (title, instructions, browser)),
      warnAboutOverwriting (warn), defaultExtension (extension.trimCharactersAtStart ("."))
{
    addAndMakeVisible (*content);
    for (auto* button : { &content->okButton, &content->cancelButton, &content->newFolderButton })
        button->addListener (this);
    browser.addListener (this);
    // Holds the focus when shown, so that Escape and Return reach it.
    setWantsKeyboardFocus (true);
    // No selection event has come yet, so this sets OK and New folder to match the browser's first
    // state.
    selectionChanged();
}

// The browser lives on after the dialog and would otherwise keep a pointer to a dead listener.
// content is still alive in this body, so all four can be reached.
KelFileChooserDialogBox::~KelFileChooserDialogBox()
{
    content->browser.removeListener (this);
    for (auto* button : { &content->okButton, &content->cancelButton, &content->newFolderButton })
        button->removeListener (this);
}

// Hiding the dialog ends the loop with 0 for OK and CANCEL alike, so okPressed tells them apart:
// OK on a new file gives 0 and true, CANCEL gives 0 and false. A confirmed overwrite ends the loop
// with 1 instead.
bool KelFileChooserDialogBox::show()
{
    JUCE_ASSERT_MESSAGE_THREAD
    okPressed = false;
    const int result = runModalLoop();
    // Detaches content without destroying it, so getChosenFile() still works after show() returns.
    // Nothing adds it back, so one dialog serves for one show().
    removeAllChildren();
    setVisible (false);
    return result != 0 || okPressed;
}

// Appends and does not replace. With "wav", "song" becomes "song.WAV", "song.mid" becomes
// "song.mid.WAV" and "song.Wav" stays as it is.
juce::File KelFileChooserDialogBox::withExtension (const juce::File& file, const juce::String& extension)
{
    if (extension.isEmpty() || file.hasFileExtension (extension))
        return file;
    return juce::File (file.getFullPathName() + "." + extension.toUpperCase());
}

juce::File KelFileChooserDialogBox::getChosenFile() const
{
    return withExtension (content->browser.getSelectedFile (0), defaultExtension);
}

// A stored file need not exist as long as its folder does: "/a/b.wav" is returned while "/a" is
// there, even when b.wav is gone.
juce::File KelFileChooserDialogBox::startLocation (const juce::String& storedPath, const juce::File& fallback)
{
    const auto home =
        fallback.isDirectory() ? fallback : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // juce::File asserts on a relative path.
    if (storedPath.isEmpty() || ! juce::File::isAbsolutePath (storedPath))
        return home;

    const juce::File stored (storedPath);
    if (stored.isDirectory() || stored.getParentDirectory().isDirectory())
        return stored;
    return home;
}

void KelFileChooserDialogBox::buttonClicked (juce::Button* button)
{
    if (button == &content->okButton)
        okButtonPressed();
    else if (button == &content->cancelButton)
        setVisible (false); // ends the modal loop with 0
    else if (button == &content->newFolderButton)
        createNewFolder();
}

// Called by the browser when its selection changes, and directly by the constructor and by
// fileDoubleClicked().
void KelFileChooserDialogBox::selectionChanged()
{
    auto& browser = content->browser;
    content->okButton.setEnabled (browser.currentFileIsValid());
    content->newFolderButton.setVisible (browser.isSaveMode() && browser.getRoot().isDirectory());
}

void KelFileChooserDialogBox::fileClicked (const juce::File&, const juce::MouseEvent&) {}

// JUCE's browser opens a double-clicked folder by itself and reports files here. They take the
// same path as OK, so the overwriting question is asked here too.
void KelFileChooserDialogBox::fileDoubleClicked (const juce::File&)
{
    selectionChanged();
    okButtonPressed();
}

void KelFileChooserDialogBox::browserRootChanged (const juce::File&) {}

bool KelFileChooserDialogBox::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        // triggerClick() posts a message, so the click is handled after this method has returned.
        content->cancelButton.triggerClick();
        return true;
    }
    // Return counts as handled even while OK is disabled, so it does not travel on to a parent
    // component.
    if (key == juce::KeyPress::returnKey)
    {
        if (content->okButton.isEnabled())
            content->okButton.triggerClick();
        return true;
    }
    return false;
}

void KelFileChooserDialogBox::okButtonPressed()
{
    const auto file = getChosenFile();
    // The test uses the name with its extension: typing "song" asks when "song.WAV" exists. If the
    // answer is no, the dialog stays open for another name.
    if (warnAboutOverwriting && content->browser.isSaveMode() && file.exists())
    {
        if (QuestionConfirmer::ask (QuestionConfirmer::Icon::warning, t ("_file_already_exists"),
                                    t ("_there_is_already_a_file_called") + "\n\n" + file.getFullPathName() + "\n\n"
                                        + t ("_are_you_sure_you_want_to_overwrite_it"),
                                    t ("_Overwrite"), t ("_cancel")))
            exitModalState (1);
        return;
    }

    // Set before hiding, because hiding ends the modal loop and show() then reads the flag.
    okPressed = true;
    setVisible (false);
}

void KelFileChooserDialogBox::createNewFolder()
{
    // Tested again, as the folder may have vanished since selectionChanged() showed the button.
    if (! content->browser.getRoot().isDirectory())
        return;

    auto* alert = new juce::AlertWindow (t ("_new_folder"), t ("_please_enter_the_name_for_the_folder"),
                                         juce::MessageBoxIconType::NoIcon, this);
    // createNewFolderCallback() finds the text by this editor name, so the two strings must stay
    // the same.
    alert->addTextEditor ("Folder Name", {}, {}, false);
    alert->addButton (t ("_create_folder"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton (t ("_cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Returns at once; the answer arrives in createNewFolderCallback(). Both pointers handed to it
    // turn null if their component is destroyed meanwhile. The last argument makes JUCE delete the
    // alert once it is dismissed.
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::forComponent (
                                createNewFolderCallback, this, juce::Component::SafePointer<juce::AlertWindow> (alert)),
                            true);
}

void KelFileChooserDialogBox::createNewFolderCallback (int result, KelFileChooserDialogBox* dialog,
                                                       juce::Component::SafePointer<juce::AlertWindow> alert)
{
    if (result != 0 && alert != nullptr && dialog != nullptr)
    {
        // Hidden first, so that a warning about a failed folder does not appear over the question.
        alert->setVisible (false);
        dialog->createNewFolderConfirmed (alert->getTextEditorContents ("Folder Name"));
    }
}

void KelFileChooserDialogBox::createNewFolderConfirmed (const juce::String& name)
{
    // "." and ".." survive createLegalFileName but name the root or its parent.
    const auto legal = juce::File::createLegalFileName (name);
    // A name that is empty, or made up of illegal characters alone, ends here without a message.
    if (legal.isEmpty() || legal == "." || legal == "..")
        return;

    // JUCE reports success for a folder that already exists, so the warning is for a real failure.
    // The list is refreshed in either case.
    if (! content->browser.getRoot().getChildFile (legal).createDirectory())
        WarningPresenter::show (t ("_new_folder"), t ("_couldn_t_create_the_folder"));
    content->browser.refresh();
}

void KelFileChooserDialogBox::resized()
{
    // The panel keeps its size whatever the page's: in a page of 1000 x 700 it sits at (200, 135).
    content->centreWithSize (panelWidth, panelHeight);
}

void KelFileChooserDialogBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (veil));
    g.setColour (juce::Colour (panel));
    // Painted here because content itself draws nothing but its header text.
    g.fillRect (content->getBounds());
}

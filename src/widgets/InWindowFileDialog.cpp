/*
 * Builds the dialog on the stack, lays it over the host, blocks until it is answered, then copies
 * the answer out before the dialog is destroyed.
 */
#include "InWindowFileDialog.h"

#include "KelFileChooserDialogBox.h"

InWindowFileDialog::Result InWindowFileDialog::run (juce::Component& host, juce::ComponentAnimator* animator,
                                                    int fadeInMs) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::WildcardFileFilter filter (filePatterns, "*.*", description);
    const int flags = (saving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                      | juce::FileBrowserComponent::canSelectFiles;
    // The browser keeps a pointer to the filter and the dialog is built around the browser, so
    // each is declared after what it uses and destroyed before it.
    KelFileChooserDialogBox::Browser browser (flags, start, &filter);
    KelFileChooserDialogBox dialog (title, instructions, browser, saving, juce::Colours::black, defaultExtension);

    // Added hidden, so it has its bounds before it first shows.
    host.addChildComponent (dialog);
    dialog.setBounds (host.getLocalBounds());
    dialog.toFront (true);
    if (animator != nullptr)
        animator->fadeIn (&dialog, fadeInMs);
    else
        dialog.setVisible (true);

    Result result;
    result.accepted = dialog.show();
    // A quick answer can come while the fade still runs on this stack object; the animator must
    // let go of it first.
    if (animator != nullptr)
        animator->cancelAnimation (&dialog, false);
    if (result.accepted)
    {
        result.selected = browser.getSelectedFile (0);
        result.chosen = dialog.getChosenFile();
    }
    host.removeChildComponent (&dialog);
    return result;
}

KelFileChooserDialogBox* InWindowFileDialog::findShown (const juce::Component& host)
{
    for (auto* child : host.getChildren())
        if (auto* dialog = dynamic_cast<KelFileChooserDialogBox*> (child))
            return dialog;
    return nullptr;
}

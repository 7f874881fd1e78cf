#pragma once

#include "widgets/ControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class AabcConverterPanel;
class BWWReader;
class KelBoolParameter;
class KelDoubleParameter;
class KelFileChooserDialogBox;
class KelParameterManager;
class KelSource;
class KelStringParameter;
class KMMainFrame;

/** PLAY/REC: the tune player (open, play and pause, rewind, seek,
    articulation, transposition, the tune's title and comments on the
    screen), the MIDI take (record, save under a name), the metronome (beat
    lamps, tempo, switch, click volume, measure, sync ratio) and the WAV
    recorder (target, automatic start and stop, record).

    Everything but the file choices, rewind and the comment editor works
    through the controls' bindings: the tune player, the engine and the
    metronome own the parameters and answer their changes. What the audio
    thread changes (position, play switch, recorder state, beat) reaches the
    page only through the parameters' change messages; the page runs no timer
    and takes no lock. The ABC export dialog is built, hidden, above the
    rest; its button is never shown. Message thread.
*/
class SimplePlayerPanel : public juce::Component,
                          public juce::ChangeListener,
                          public juce::Slider::Listener,
                          public juce::Button::Listener
{
public:
    static constexpr int width = 1024, height = 490;

    SimplePlayerPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~SimplePlayerPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button* button) override;

    /** One control of the page: a row of the shared kinds, or one of the
        kinds only this page has (then the row's kind is not used). */
    struct Row
    {
        enum Extra
        {
            none,
            positionBar, // KelSlider drawn as a horizontal bar
            switchButton, // KelImageButton bound to a switch, pictures by the page
            measureList, // KelComboBox bound to a list
            beatLamps, // BeatDisplay
            commentEditor // read-only juce::TextEditor
        };
        ControlRow control;
        Extra extra = none;
    };

    /** The layout, in creation order (bottom to top). */
    static const std::vector<Row>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    AabcConverterPanel& getAbcDialog() const noexcept { return *abcDialog; }
    juce::TextEditor& getCommentEditor() const noexcept { return *commentEditor; }
    juce::ImageButton& getOpenButton() const noexcept { return *openButton; }
    juce::ImageButton& getPlayButton() const noexcept { return *playButton; }
    juce::ImageButton& getRewindButton() const noexcept { return *rewindButton; }
    juce::ImageButton& getAbcButton() const noexcept { return *abcButton; }
    juce::ImageButton& getTakeSaveButton() const noexcept { return *takeSaveButton; }
    juce::ImageButton& getWavFileButton() const noexcept { return *wavFileButton; }

    /** Where the take-save dialog starts: the documents folder, or home
        when there is none. */
    static juce::File takeFolder();

    /** The file dialog while it shows. */
    KelFileChooserDialogBox* getShownFileDialog() const;

private:
    void openTune();
    void saveTake();
    void chooseWavFile();
    void reloadComments();
    void showPlayState();
    std::array<juce::ChangeBroadcaster*, 4> listened() const;

    /** Runs the in-window dialog over the page; the chosen file, or none when
        cancelled. */
    juce::File runFileDialog (const juce::String& titleKey, const juce::String& instructionsKey, bool saving,
                              const juce::File& start, const juce::String& pattern, const juce::String& extension);

    KelSource* const engine;
    BWWReader* const tunePlayer;
    KelDoubleParameter* commentVersion = nullptr;
    KelBoolParameter* isPlaying = nullptr;
    KelStringParameter* lastFile = nullptr;
    KelStringParameter* recorderLastFile = nullptr;
    KelBoolParameter* touchScreen = nullptr;
    juce::Image screen;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::unique_ptr<AabcConverterPanel> abcDialog;

    juce::TextEditor* commentEditor = nullptr;
    juce::ImageButton* openButton = nullptr;
    juce::ImageButton* playButton = nullptr;
    juce::ImageButton* rewindButton = nullptr;
    juce::ImageButton* abcButton = nullptr;
    juce::ImageButton* takeRecordButton = nullptr;
    juce::ImageButton* takeSaveButton = nullptr;
    juce::ImageButton* wavFileButton = nullptr;
    juce::ImageButton* wavRecordButton = nullptr;
    juce::ImageButton* metronomeButton = nullptr;
    juce::Button* autoStopButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimplePlayerPanel)
};

#pragma once

#include "app/KeptElement.h"
#include "app/SettingsSaver.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelStringParameter;

/** The preferences: what the user last had on this machine (volume, tuning
    switches, recorder and import folders, the device setup), in getFile().

    It reads and writes the values of the engine's parameters it persists and
    keeps the device setup as read; the engine adds what its parts (the tune
    player, the metronome) keep, applies the pitch and selects the preset.
    Owned by KelSource; message thread, but for requestSave().
*/
class KelPreferences
{
public:
    /** Resolves the parameters it persists in the engine's registry. */
    explicit KelPreferences (const KelParameterManager& registry);
    ~KelPreferences();

    /** Where the preferences live: data folder + "/local/kel_prefs.xml". */
    static juce::File getFile();

    /** The preferences file's root, or the configuration's while there is no
        preferences file (same root, and the hint count); null when it does
        not read. */
    static std::unique_ptr<juce::XmlElement> read();

    /** Sets the parameters from a root and keeps its device setup. Answers
        the A3 frequency the pitch follows when the root overrides A3. */
    std::optional<double> apply (const juce::XmlElement& root);

    /** A KEL_CONFIG root holding the parameters' values and the device setup. */
    std::unique_ptr<juce::XmlElement> build() const;

    /** From now on, saves write the root that build gives. */
    void startSaving (std::function<std::unique_ptr<juce::XmlElement>()> buildRoot);
    /** Writes a last save now, then stops saving. */
    void stopSaving();
    /** Asks for a save, written by the message thread's poller. Any thread;
        nothing before startSaving(). */
    void requestSave() noexcept;
    /** The file's saver; null before startSaving() and after stopSaving(). */
    const SettingsSaver* getSaver() const noexcept { return saver.get(); }

private:
    std::unique_ptr<SettingsSaver> saver;
    KeptElement deviceSetup { "DEVICESETUP" }; // written back as read

    KelStringParameter* presetName;
    KelDoubleParameter* volume;
    KelBoolParameter *overrideA, *la440, *tempered;
    KelDoubleParameter* la3Frequency;
    KelBoolParameter* recorderAutoStop;
    KelStringParameter *recorderLastFile, *presetLastImportExport, *midiLastImportExport;
    KelBoolParameter* backgroundAllowed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelPreferences)
};

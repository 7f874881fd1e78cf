#pragma once

#include "KelMIDIParameter.h"
#include "KelParameter.h"
#include "ParameterRow.h"

#include <memory>

class SettingsSaver;

/** The registry through which every part of the program reaches a setting by
    its exact name, and the keeper of the configuration file.

    The engine's registry (common = false) creates every per-engine parameter;
    the common registry (common = true) is a singleton that holds none of its
    own but owns several application-wide settings and saves the configuration
    when one changes. The application-wide parameters and the MIDI-learn list
    are class-wide.

    The lists are built on the message thread at start-up and only read after
    that, from any thread. The common registry's SettingsSaver writes the
    configuration on the message thread, once for however many changes came
    since the poller's last tick, and at the last release.
*/
class KelParameterManager : public KelParameterOwner
{
public:
    static KelParameterManager* singleton;
    static int nbInstance;

    explicit KelParameterManager (bool common);
    ~KelParameterManager() override;

    /** Creates the common registry and the application-wide parameters on the
        first call; counts every call. */
    static void InitCommonParameter();

    /** The application-wide MIDI parameters and the MIDI-learn list, only
        while exactly one InitCommonParameter is outstanding. */
    static void InitCommonMidiParameter();

    /** Releases the application-wide side when the last user leaves, writing
        the configuration first, pending save or not. */
    static void DeleteCommonParameter();

    /** Appends a MIDI-learn entry unless one of that name exists. */
    static void setMidifiable (const juce::String& name, bool continuous, const juce::String& label,
                               const juce::String& group);

    /** This registry's parameters, then the application-wide ones, by exact
        name. A name that matches nothing gives this registry's first
        parameter (VOLUME on the engine's), or null on the common registry. */
    KelParameter* getParameter (const juce::String& name) const;

    /** As getParameter, but null when nothing has that exact name. */
    KelParameter* findParameter (const juce::String& name) const;

    /** findParameter as a given kind; null when absent or of another kind.
        Every name the program asks for is registered, so a miss is a bug. */
    template <typename Kind> Kind* findParameterAs (const juce::String& name) const
    {
        auto* p = dynamic_cast<Kind*> (findParameter (name));
        jassert (p != nullptr);
        return p;
    }

    /** The application-wide parameter of that exact name, or null. */
    static KelParameter* getCommonParameter (const juce::String& name);

    /** The MIDI-learn entry of the parameter of that name, or null. */
    static KelMIDIParameter* getMIDIParameter (const juce::String& name);

    static int getNbMIDIParam();

    /** The MIDI-learn entry at a row, or null out of range. */
    static KelMIDIParameter* getMIDIParam (int index);

    /** Sets a text parameter, the owner told; does nothing unless the name is
        a text parameter's. */
    void setParameterStringValue (const juce::String& name, const juce::String& value);

    /** The text of a text parameter; "" unless the name is one's. */
    juce::String getParameterStringValue (const juce::String& name) const;

    int getNumParameters() const noexcept { return parameterList.size(); }
    KelParameter* getParameterAt (int index) const noexcept { return parameterList[index]; }
    static int getNumCommonParameters() noexcept;
    static KelParameter* getCommonParameterAt (int index) noexcept;

    /** Asks for the configuration to be written at the poller's next tick.
        Any thread; does nothing while the common registry does not exist. */
    static void saveConfig();

    /** Reads the configuration into the application-wide settings, silently,
        and keeps a copy of its MIDI element. Message thread. */
    static void loadConfig();

    /** Where the configuration lives. */
    static juce::File getConfigFile();

    /** The saver of the configuration, or null while the common registry does
        not exist. */
    static SettingsSaver* getConfigSaver() noexcept;

    /** Asks for the configuration to be rewritten when one of the settings it
        owns changes. Any thread. */
    void parameterChanged (KelParameter* p) override;

    /** Creates the parameter a table row describes. */
    static std::unique_ptr<KelParameter> createParameter (const ParameterRow& row);

private:
    static bool writeConfig();
    static KelParameter* findIn (const juce::OwnedArray<KelParameter>& list, const juce::String& name);
    static void addCommon (const ParameterRow& row, bool ownedByRegistry);

    const bool isCommon;
    juce::OwnedArray<KelParameter> parameterList;
    std::unique_ptr<SettingsSaver> configSaver; // the common registry's only

    static juce::OwnedArray<KelParameter> commonParameterList;
    static juce::OwnedArray<KelMIDIParameter> midiParameterList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelParameterManager)
};

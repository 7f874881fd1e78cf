#pragma once

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "engine/KelSource.h"
#include "support/FactoryLibrary.h"
#include "support/TestSupport.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kel::test
{
// An engine on a data folder, driven block by block as the device would.
class EngineFixture
{
public:
    using Events = std::vector<juce::MidiMessage>;
    static constexpr int blockSize = 512;
    static constexpr double rate = 44100.0;

    explicit EngineFixture (bool withFactoryLibrary = true,
                            const std::function<void (const juce::File&)>& addFiles = {})
    {
        if (withFactoryLibrary)
            FactoryLibrary::copyTo (folder.get());
        if (addFiles)
            addFiles (folder.get());
        services = std::make_unique<ScopedServices>();
        engine = std::make_unique<KelSource>();
        engine->prepareToPlay (blockSize, rate);
    }

    ~EngineFixture()
    {
        engine.reset();
        services.reset();
    }

    // One block with these events, queued just before it is pulled; what
    // it outputs is also appended to the recording.
    const juce::AudioBuffer<float>& block (const Events& events = {}, int frames = blockSize)
    {
        for (const auto& e : events)
            engine->addMessageToQueue (
                juce::MidiMessage (e).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        out.setSize (2, frames, false, false, true);
        engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, frames));
        for (int ch = 0; ch < 2; ++ch)
            recording[(size_t) ch].insert (recording[(size_t) ch].end(), out.getReadPointer (ch),
                                           out.getReadPointer (ch) + frames);
        return out;
    }

    // Forgets what was recorded; answers where the next block will start.
    size_t restartRecording()
    {
        for (auto& channel : recording)
            channel.clear();
        return 0;
    }

    void blocks (int count)
    {
        for (int i = 0; i < count; ++i)
            block();
    }

    template <typename Kind> Kind& param (const char* name)
    {
        auto* p = dynamic_cast<Kind*> (engine->getParameterManager()->findParameter (name));
        if (p == nullptr)
            throw std::runtime_error (name);
        return *p;
    }

    int currentNote() { return param<KelNoteParameter> ("CURRENT_NOTE").getValue(); }

    /** The codes of the presets in the list, its folders left out. */
    std::vector<int> presetCodes()
    {
        std::vector<int> codes;
        auto& list = param<KelStringEnumParameter> ("PRESET_LIST");
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemId (i) % 1000 != 0)
                codes.push_back (list.getItemId (i));
        return codes;
    }

    /** Sets parameters by name as a page would, their owners told: switches,
        list items by id, numbers. */
    void set (std::initializer_list<std::pair<const char*, double>> values)
    {
        for (const auto& [name, value] : values)
        {
            auto* p = engine->getParameterManager()->findParameter (name);
            if (auto* toggle = dynamic_cast<KelBoolParameter*> (p))
                toggle->setValue (value != 0, false);
            else if (auto* list = dynamic_cast<KelEnumParameter*> (p))
                list->setSelectedId ((int) value, false);
            else if (auto* number = dynamic_cast<KelDoubleParameter*> (p))
                number->setValue (value, false);
            else
                throw std::runtime_error (std::string ("no switch, list or number named ") + name);
        }
    }

    TempDataFolder folder;
    RecordingWarningPresenter warnings;
    std::unique_ptr<ScopedServices> services;
    std::unique_ptr<KelSource> engine;
    juce::AudioBuffer<float> out;
    std::array<std::vector<float>, 2> recording;
};
} // namespace kel::test

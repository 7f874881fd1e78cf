// The MIDI mapper without an engine: a fake host stands in for it, so what
// the mapper asks of the engine goes through MapperHost alone.

#include "input/MidiMapper.h"

#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "input/MapperHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
constexpr int chanterChannel = 1;

// Answers from public fields that a test may change between two calls, and records in stops and
// queued what the mapper asked for.
class FakeHost final : public MapperHost
{
public:
    KelParameterManager& getParameterManager() noexcept override { return registry; }
    int getChanterReferenceNote() const noexcept override { return reference; }
    // Every note counts as playable, so no translated note is redirected and a change of the
    // reference shows up one for one.
    bool chanterHasNote (int) const override { return true; }
    void stopChanter() noexcept override { ++stops; }
    int getPresetCode (const juce::String& name) const override
    {
        const auto found = presets.find (name);
        return found != presets.end() ? found->second : -1;
    }
    void queuePreset (int code) override { queued.push_back (code); }

    KelParameterManager registry { false };
    int reference = 70;
    int stops = 0;
    std::map<juce::String, int> presets;
    std::vector<int> queued;
};

// Services first, then the host's registry, then the mapper on it.
struct HostedMapper
{
    // Members are destroyed in reverse order, so the mapper goes before the host it refers to, and
    // the folder goes last.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    FakeHost host;
    MidiMapper mapper { host };

    bool send (juce::MidiMessage message) { return mapper.processMidiMessage (message); }
};
} // namespace

TEST (MidiMapperHost, ChanterNotesFollowTheHostsReferenceNote)
{
    HostedMapper f;
    constexpr int device = 72;
    // Measured rather than written down, so the test holds whatever the starting mode makes of 72.
    // Moving the host's reference from 70 to 60 must then lower the result by 10, and moving it to
    // 81 must raise it by 11.
    const int atSeventy = f.mapper.translateChanterToInstrumentNote (device);
    ASSERT_NE (atSeventy, MidiMapper::noSuchNote);

    for (int reference : { 60, 70, 81 })
    {
        SCOPED_TRACE (reference);
        f.host.reference = reference;
        const int expected = atSeventy + reference - 70;
        EXPECT_EQ (f.mapper.translateChanterToInstrumentNote (device), expected);

        ASSERT_TRUE (f.send (juce::MidiMessage::noteOn (chanterChannel, device, (juce::uint8) 100)));
        EXPECT_EQ (f.mapper.getRewrittenNote(), expected);
        f.host.reference = 0; // the release ends what the note-on became
        // Translated afresh under reference 0, the release would come out lower by the whole
        // reference, 60 semitones in the first pass.
        ASSERT_TRUE (f.send (juce::MidiMessage::noteOff (chanterChannel, device, (juce::uint8) 0)));
        EXPECT_EQ (f.mapper.getRewrittenNote(), expected);
    }
}

TEST (MidiMapperHost, PanicsStopTheHostsChanterAndTheDrones)
{
    const struct
    {
        const char* name;
        std::function<void (HostedMapper&)> panic;
    } cases[] = {
        { "controller 123", [] (HostedMapper& f) { f.send (juce::MidiMessage::allNotesOff (chanterChannel)); } },
        { "a page's panic, at the next block",
          [] (HostedMapper& f) {
              f.mapper.midiPanic();
              EXPECT_EQ (f.host.stops, 0);
              f.mapper.notifyStartMidiBufferProcess();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built anew for each case, so stops starts at 0 and a count of 1 comes from this panic
        // alone.
        HostedMapper f;
        auto* drones = f.host.registry.findParameterAs<KelBoolParameter> ("DRONE_ON");
        ASSERT_NE (drones, nullptr);
        // The drones must be on beforehand, or finding them off afterwards would prove nothing.
        drones->setValue (true, false);

        c.panic (f);
        EXPECT_EQ (f.host.stops, 1);
        EXPECT_FALSE (drones->getValue());
    }
}

TEST (MidiMapperHost, ABoundProgramChangeQueuesThePresetTheHostKnows)
{
    HostedMapper f;
    f.host.presets = { { "Highland", 1005 } };
    MidiMapper::setPresetPC ("Highland", 5);
    MidiMapper::setPresetPC ("Gone", 6);

    const struct
    {
        // Counted from 1, as in the setPresetPC calls above; the message carries one less, so
        // program 5 goes out as 4.
        int program;
        std::vector<int> queued;
    } cases[] = {
        { 5, { 1005 } },
        { 6, {} }, // bound to a preset the host does not have
        { 7, {} }, // bound to nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        // The rows share one host, so without this the 1005 of the first row would still be there
        // for the next two.
        f.host.queued.clear();
        EXPECT_FALSE (f.send (juce::MidiMessage::programChange (chanterChannel, c.program - 1))); // never a note
        f.mapper.pollMessageThreadWork();
        EXPECT_EQ (f.host.queued, c.queued);
    }
    MidiMapper::loadPC (nullptr);
}

/*
 * Stores an on/off value and sends its changes, whether from buttons, the DAW or a MIDI key,
 * through change(), which ends an open gesture and reports a value that differs. Key events are
 * first turned into on/off by the descriptor's switch type. Automatic switches time the press with
 * a clock shared by all instances.
 */
#include "KelBoolParameter.h"

#include <cmath>

namespace
{
juce::int64 monotonicMilliseconds()
{
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

std::atomic<KelBoolParameter::Clock> clockInUse { &monotonicMilliseconds };
} // namespace

KelBoolParameter::KelBoolParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                                    const juce::String& parameterGroup, bool defaultValue)
    : KelParameter (boolKind, parameterName, parameterLabel, parameterGroup), value (defaultValue)
{}

void KelBoolParameter::setClock (Clock clock) noexcept
{
    clockInUse = clock != nullptr ? clock : &monotonicMilliseconds;
}

juce::int64 KelBoolParameter::now() noexcept
{
    return clockInUse.load()();
}

void KelBoolParameter::change (bool v, bool silent)
{
    if (isInGesture())
        endGesture();

    // The exchange stores and compares in one step, so setting the present value again tells no
    // one.
    if (value.exchange (v) == v)
        return;

    valueChanged (silent);
}

void KelBoolParameter::setValue (bool v, bool silent)
{
    change (v, silent);
}

void KelBoolParameter::setMMIValue (bool v)
{
    change (v, false);
}

void KelBoolParameter::setMidiValue (bool pressed)
{
    const auto* descriptor = getMIDIParameter();
    // Inversion swaps press and release before the switch type applies, so an inverted toggle
    // flips on release.
    const bool p = (descriptor != nullptr && descriptor->isInverted()) ? ! pressed : pressed;
    const int type = descriptor != nullptr ? descriptor->getSwitchType() : (int) KelMIDIParameter::momentary;

    switch (type)
    {
        case KelMIDIParameter::automatic:
            if (p)
            {
                // Kept before switching on, since the release needs the earlier state.
                valueAtPress = value.load();
                if (! value)
                    change (true, false);
                pressTime = now();
            }
            else
            {
                const auto held = now() - pressTime;
                // From off, a release after 300 ms leaves the switch on and one after 1500 ms
                // turns it off; from on, both turn it off.
                change (held <= longestTogglePressMs ? ! valueAtPress : false, false);
            }
            break;

        case KelMIDIParameter::toggle:
            if (p)
                change (! value, false);
            break;

        default: change (p, false); break;
    }
}

juce::String KelBoolParameter::getDAWString (float x) const
{
    return std::abs (x) <= 0.001f ? "OFF" : "ON";
}

void KelBoolParameter::setDAWValue (float x)
{
    if (std::abs (x - 1.0f) <= 0.001f)
        change (true, false);
    else if (std::abs (x) <= 0.001f)
        change (false, false);
}

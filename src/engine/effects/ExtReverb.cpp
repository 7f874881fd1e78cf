#include "ExtReverb.h"

#include <algorithm>

namespace
{
constexpr float inputGain = 0.015f;
constexpr float allpassFeedback = 0.5f;
// setroomsize maps 0..1 onto 0.7..0.98.
constexpr float roomScale = 0.28f;
constexpr float roomOffset = 0.7f;
constexpr float initialRoom = 0.84f;
constexpr float initialDamp = 0.2f;
constexpr float freezeFrom = 0.5f;
} // namespace

void ExtReverb::comb::mute() noexcept
{
    std::fill (buffer, buffer + bufsize, 0.0f);
}

void ExtReverb::allpass::mute() noexcept
{
    std::fill (buffer, buffer + bufsize, 0.0f);
}

ExtReverb::ExtReverb()
{
    float* line = lines.data();
    const auto attach = [&line] (auto& cell, int length) {
        cell.setbuffer (line, length);
        line += length;
    };
    for (int i = 0; i < numCombs; ++i)
    {
        attach (combL[i], combLengths[i]);
        attach (combR[i], combLengths[i] + stereoSpread);
    }
    for (int i = 0; i < numAllpasses; ++i)
    {
        attach (allpassL[i], allpassLengths[i]);
        attach (allpassR[i], allpassLengths[i] + stereoSpread);
        allpassL[i].setfeedback (allpassFeedback);
        allpassR[i].setfeedback (allpassFeedback);
    }

    setwet (0.5f);
    roomsize = initialRoom;
    update();
    dry = 0.5f;
    damp = initialDamp;
    update();
    setwidth (1.0f);
    mode = 0.0f;
    update();
    mute();
}

void ExtReverb::setwet (float x) noexcept
{
    wet = x;
    update();
}

void ExtReverb::setroomsize (float x) noexcept
{
    roomsize = x * roomScale + roomOffset;
    update();
}

void ExtReverb::setdry (float x) noexcept
{
    dry = x;
}

void ExtReverb::setwidth (float x) noexcept
{
    width = x;
    update();
}

void ExtReverb::mute() noexcept
{
    if (mode >= freezeFrom)
        return;
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].mute();
        combR[i].mute();
    }
    for (int i = 0; i < numAllpasses; ++i)
    {
        allpassL[i].mute();
        allpassR[i].mute();
    }
}

void ExtReverb::clear() noexcept
{
    lines.fill (0.0f);
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].clearStore();
        combR[i].clearStore();
    }
}

void ExtReverb::update() noexcept
{
    wet1 = wet * (width * 0.5f + 0.5f);
    wet2 = (1.0f - width) * 0.5f * wet;

    if (mode >= freezeFrom)
    {
        roomsize1 = 1.0f;
        damp1 = 0.0f;
        gain = 0.0f;
    }
    else
    {
        roomsize1 = roomsize;
        damp1 = damp;
        gain = inputGain;
    }

    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].setfeedback (roomsize1);
        combR[i].setfeedback (roomsize1);
    }
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].setdamp (damp1);
        combR[i].setdamp (damp1);
    }
}

void ExtReverb::processreplace (const float* inputL, const float* inputR, float* outputL, float* outputR, int numSamples,
                                int skip) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const float input = (*inputL + *inputR) * gain;
        float outL = 0.0f, outR = 0.0f;

        for (int i = 0; i < numCombs; ++i)
        {
            outL += combL[i].process (input);
            outR += combR[i].process (input);
        }
        for (int i = 0; i < numAllpasses; ++i)
        {
            outL = allpassL[i].process (outL);
            outR = allpassR[i].process (outR);
        }

        // Read both inputs before writing: the blocks may be the same.
        const float dryL = *inputL * dry, dryR = *inputR * dry;
        *outputL = dryL + (outL * wet1 + outR * wet2);
        *outputR = dryR + (outR * wet1 + outL * wet2);

        inputL += skip;
        inputR += skip;
        outputL += skip;
        outputR += skip;
    }
}

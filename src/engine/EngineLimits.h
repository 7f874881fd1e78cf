#pragma once

/** The block sizes the engine is built for, shared by the engine and the
    parts it runs (effects size their memory by them). */
struct EngineLimits
{
    /** Block sizes up to this are rendered whole; longer blocks in pieces. */
    static constexpr int largestBlock = 4096;

    /** While a tune plays, the player decides its note at least this often
        (frames), so its notes start on time whatever the device's block. */
    static constexpr int playerSliceFrames = 64;

    EngineLimits() = delete;
};

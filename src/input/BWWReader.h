#pragma once

class KelParameterManager;
class KelSource;

/** The BWW and MIDI tune player. For now it holds no tune, so it never
    overrides the chanter note. */
class BWWReader
{
public:
    BWWReader (KelParameterManager&, KelSource&) {}

    bool isTuneLoaded() const noexcept { return false; }

    /** The note the tune wants now: -1 silence, a note, or liveNote unchanged
        (which may be -2, no change). Audio thread. */
    int getCurrentNote (float /*seconds*/, int liveNote) noexcept { return liveNote; }
};

#pragma once

#include "StandInEffect.h"

class KelParameterManager;

/** The delay of the chanter path, and the tap-tempo clock. For now it leaves
    the sound unchanged and keeps no time. */
class KelDelay : public StandInEffect
{
public:
    explicit KelDelay (KelParameterManager& registry) : StandInEffect (registry, "DELAY") {}

    /** Advances the tap-tempo clock by one block. Audio thread. */
    void time (double /*blockSeconds*/) noexcept {}

    /** A tap of the tempo button. Message thread. */
    void tap() {}
};

#pragma once

#include "StandInEffect.h"

class KelParameterManager;

/** The chanter or drone reverb. For now it leaves the sound unchanged and keeps its preset element. */
class KelReverb : public StandInEffect
{
public:
    KelReverb (KelParameterManager& registry, bool chanter) : StandInEffect (registry, chanter ? "REVERB_CHANTER" : "REVERB_DRONE") {}
};

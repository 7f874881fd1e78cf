#pragma once

#include "StandInEffect.h"

class KelParameterManager;

/** The chanter or drone equaliser. For now it leaves the sound unchanged and keeps its preset element. */
class KelEQ : public StandInEffect
{
public:
    KelEQ (KelParameterManager& registry, bool chanter) : StandInEffect (registry, chanter ? "EQ_CHANTER" : "EQ_DRONE") {}
};

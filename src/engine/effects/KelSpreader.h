#pragma once

#include "StandInEffect.h"

class KelParameterManager;

/** The stereo spreader on the output. For now it leaves the sound unchanged and keeps its preset element. */
class KelSpreader : public StandInEffect
{
public:
    explicit KelSpreader (KelParameterManager& registry) : StandInEffect (registry, "SPREADER") {}
};

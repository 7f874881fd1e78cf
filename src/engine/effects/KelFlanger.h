#pragma once

#include "StandInEffect.h"

class KelParameterManager;

/** The flanger on the output. For now it leaves the sound unchanged and keeps its preset element. */
class KelFlanger : public StandInEffect
{
public:
    explicit KelFlanger (KelParameterManager& registry) : StandInEffect (registry, "FLANGER") {}
};

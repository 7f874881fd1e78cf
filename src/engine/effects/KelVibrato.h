#pragma once

#include "StandInEffect.h"

class KelParameterManager;

/** The vibrato of the chanter path. For now it leaves the sound unchanged and keeps its preset element. */
class KelVibrato : public StandInEffect
{
public:
    explicit KelVibrato (KelParameterManager& registry) : StandInEffect (registry, "VIBRATO") {}
};

#pragma once

#include "StandInEffect.h"

class KelParameterManager;
class KelSource;

/** Gives the chanter small, living changes of pitch and level by writing the
    engine's humanize factors. For now it writes nothing, so both stay 1. */
class KelHumanize : public StandInEffect
{
public:
    KelHumanize (KelParameterManager& registry, KelSource&) : StandInEffect (registry, "HUMANIZE") {}
};

#pragma once

#include "KelGenericEffect.h"

class KelParameterManager;
class KelSource;

/** Gives the chanter small, living changes of pitch and level by writing the
    engine's humanize factors. For now it writes nothing, so both stay 1. */
class KelHumanize : public KelGenericEffect
{
public:
    KelHumanize (KelParameterManager&, KelSource&) {}
};

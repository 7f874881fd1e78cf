#pragma once

#include "KelGenericEffect.h"

class KelParameterManager;

/** The flanger on the output. For now it leaves the sound unchanged. */
class KelFlanger : public KelGenericEffect
{
public:
    explicit KelFlanger (KelParameterManager&) {}
};

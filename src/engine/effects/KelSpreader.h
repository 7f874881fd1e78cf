#pragma once

#include "KelGenericEffect.h"

class KelParameterManager;

/** The stereo spreader on the output. For now it leaves the sound unchanged. */
class KelSpreader : public KelGenericEffect
{
public:
    explicit KelSpreader (KelParameterManager&) {}
};

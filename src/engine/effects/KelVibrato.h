#pragma once

#include "KelGenericEffect.h"

class KelParameterManager;

/** The vibrato of the chanter path. For now it leaves the sound unchanged. */
class KelVibrato : public KelGenericEffect
{
public:
    explicit KelVibrato (KelParameterManager&) {}
};

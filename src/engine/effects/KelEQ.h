#pragma once

#include "KelGenericEffect.h"

class KelParameterManager;

/** The chanter or drone equaliser. For now it leaves the sound unchanged. */
class KelEQ : public KelGenericEffect
{
public:
    KelEQ (KelParameterManager&, bool) {}
};

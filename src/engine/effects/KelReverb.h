#pragma once

#include "KelGenericEffect.h"

class KelParameterManager;

/** The chanter or drone reverb. For now it leaves the sound unchanged. */
class KelReverb : public KelGenericEffect
{
public:
    KelReverb (KelParameterManager&, bool) {}
};

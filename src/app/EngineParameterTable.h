#pragma once

#include "ParameterRow.h"

/** The per-engine parameters, in registration order (VOLUME first). */
ParameterTable getEngineParameterTable();

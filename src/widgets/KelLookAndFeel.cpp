#include "KelLookAndFeel.h"

KelLookAndFeel* KelLookAndFeel::singleton = nullptr;
int KelLookAndFeel::nbInstance = 0;

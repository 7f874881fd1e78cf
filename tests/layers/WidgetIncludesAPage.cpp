// Must not compile: the widgets lie below the pages.
#include "ui/setup/KMPreferencesPanel.h"

// Must not compile: the model lies below the pages.
#include "ui/main/KMMainFrame.h"

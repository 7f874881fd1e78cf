// Must not compile: the model links no GUI module.
#include <juce_gui_basics/juce_gui_basics.h>

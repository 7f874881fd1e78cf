#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <KelResources.h>

/** A picture compiled into the program, by its resource name without the
    "_png" suffix, decoded once through the image cache. */
#define KEL_IMAGE(name) juce::ImageCache::getFromMemory (KelResources::name##_png, KelResources::name##_pngSize)

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <KelResources.h>

/** A picture compiled into the program, by its resource name without the
    "_png" suffix, decoded once through the image cache. */
#define KEL_IMAGE(name) compiledImage (KelResources::name##_png, KelResources::name##_pngSize)

/** The same picture rescaled to width x height, made once and shared
    through the image cache: the full-window overlays all lie on one wood. */
#define KEL_IMAGE_RESCALED(name, width, height) \
    rescaledCompiledImage (KelResources::name##_png, KelResources::name##_pngSize, width, height)

/** The picture for a compiled-in resource: from the image cache, decoded
    into it when it is not there. Message thread. */
juce::Image compiledImage (const void* data, int size);

juce::Image rescaledCompiledImage (const void* data, int size, int width, int height);

/** How many compiled-in pictures have been decoded (rescales not counted),
    so tests can tell that building a page decodes nothing. */
int getCompiledImageDecodeCount() noexcept;

/** True when that compiled-in picture is in the image cache now. */
bool isCompiledImageCached (const void* data);

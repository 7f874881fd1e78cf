#pragma once

#include "EngineSession.h"

#include <juce_core/juce_core.h>

namespace kel::bench
{
/** A temporary data folder holding a copy of the factory library, removed
    with it. For kel_bench, which knows the library's path. */
class FactoryDataFolder
{
public:
    FactoryDataFolder() : folder (juce::File::createTempFile ("kel-bench"))
    {
        const juce::File library (KEL_FACTORY_LIBRARY);
        if (! folder.createDirectory() || ! library.copyFileTo (folder.getChildFile (library.getFileName())))
            throw Error ("cannot copy the factory library " + library.getFullPathName() + " into "
                         + folder.getFullPathName());
    }

    ~FactoryDataFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (FactoryDataFolder)
};
} // namespace kel::bench

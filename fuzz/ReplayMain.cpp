// The main() of a fuzz target built without libFuzzer: it runs the target
// once on each file named, and on every file under each folder named, so
// CTest replays the corpus and the reproducers with the normal compiler.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
juce::Array<juce::File> inputsIn (const juce::File& path)
{
    if (! path.isDirectory())
        return { path };

    // Name order, so a replay is the same every time; hidden files are not inputs.
    auto files = path.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    files.removeIf ([] (const juce::File& f) { return f.isHidden() || f.getFileName().startsWithChar ('.'); });
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}
} // namespace

int main (int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        if (! path.exists())
        {
            std::fprintf (stderr, "no such file or folder: %s\n", argv[i]);
            return 1;
        }

        for (const auto& file : inputsIn (path))
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
            std::printf ("%s\n", file.getFullPathName().toRawUTF8());
            std::fflush (stdout);
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    }

    if (replayed == 0)
    {
        std::fprintf (stderr, "no input to replay\n");
        return 1;
    }

    std::printf ("replayed %d inputs\n", replayed);
    return 0;
}

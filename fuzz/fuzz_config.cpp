// The configuration file: the input is kel_config.xml, read as the program
// reads it at start-up and written back as a save writes it. What one save
// writes must read back to the same content, or a setting would change or
// vanish between two runs. Only white space inside text may change: the
// writer indents the elements it kept, and mixed text moves with it.

#include "FuzzSupport.h"

#include "app/KelParameterManager.h"
#include "app/SettingsSaver.h"

#include <cstdio>
#include <cstdlib>

namespace
{
juce::String collapsedWhiteSpace (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, " \t\r\n", {});
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

// Children that carry something: text of white space alone is layout.
juce::Array<const juce::XmlElement*> contentOf (const juce::XmlElement& e)
{
    juce::Array<const juce::XmlElement*> children;
    for (const auto* child : e.getChildIterator())
        if (! child->isTextElement() || collapsedWhiteSpace (child->getText()).isNotEmpty())
            children.add (child);
    return children;
}

bool sameContent (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.isTextElement() || b.isTextElement())
        return a.isTextElement() && b.isTextElement() && collapsedWhiteSpace (a.getText()) == collapsedWhiteSpace (b.getText());

    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
        return false;
    for (int i = 0; i < a.getNumAttributes(); ++i)
        if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
            return false;

    const auto childrenOfA = contentOf (a), childrenOfB = contentOf (b);
    if (childrenOfA.size() != childrenOfB.size())
        return false;
    for (int i = 0; i < childrenOfA.size(); ++i)
        if (! sameContent (*childrenOfA[i], *childrenOfB[i]))
            return false;
    return true;
}

bool sameContent (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    if (a == b)
        return true;
    const auto rootA = juce::parseXML (a.toString()), rootB = juce::parseXML (b.toString());
    return rootA != nullptr && rootB != nullptr && sameContent (*rootA, *rootB);
}

// Reads the file as given and answers what the save then wrote.
juce::MemoryBlock readAndSave (const void* data, size_t size)
{
    const auto config = KelParameterManager::getConfigFile();
    kel::fuzz::writeFile (config, data, size);
    KelParameterManager::loadConfig();
    KelParameterManager::getConfigSaver()->saveNow();

    juce::MemoryBlock written;
    config.loadFileAsData (written);
    return written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kel::fuzz::freshDataFolder();
    const auto first = readAndSave (data, size);
    const auto second = readAndSave (first.getData(), first.getSize());
    if (! sameContent (first, second))
    {
        std::fprintf (stderr, "the configuration changed on its second reading:\n%.*s\n---\n%.*s\n",
                      (int) first.getSize(), static_cast<const char*> (first.getData()),
                      (int) second.getSize(), static_cast<const char*> (second.getData()));
        std::abort();
    }
    return 0;
}

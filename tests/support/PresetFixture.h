#pragma once

#include "app/KelStringEnumParameter.h"
#include "support/EngineFixture.h"
#include "support/WavFixture.h"
#include "support/ZipFixture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kel::test
{
/** A PRESET element's text playing the small chanter "T" that
    writeSmallChanter() makes, with more attributes and children. */
inline juce::String presetText (const juce::String& name, const juce::String& attributes = {},
                                const juce::String& children = {}, const juce::String& instrument = "T")
{
    return "<PRESET NAME=\"" + name + "\" VERSION=\"3\" " + attributes + "><VOICE ISCHANTER=\"1\"><NOTE INSTRUMENT=\""
           + instrument + "\" SAMPLE=\"A\"/><NOTE INSTRUMENT=\"" + instrument + "\" SAMPLE=\"B\"/></VOICE>" + children
           + "</PRESET>";
}

/** A preset list file's text: folders of presets (a folder name of "" puts
    its presets on the root). */
inline juce::String presetListText (const std::vector<std::pair<juce::String, juce::StringArray>>& folders,
                                    const juce::String& rootName = {})
{
    juce::String text = "<KEL_PRESET_LIST" + (rootName.isEmpty() ? juce::String() : " NAME=\"" + rootName + "\"") + ">";
    for (const auto& [folder, presets] : folders)
    {
        if (folder.isNotEmpty())
            text << "<LIST_GROUP NAME=\"" << folder << "\">";
        for (const auto& p : presets)
            text << (p.startsWith ("<") ? p : presetText (p));
        if (folder.isNotEmpty())
            text << "</LIST_GROUP>";
    }
    return text + "</KEL_PRESET_LIST>";
}

/** A chanter instrument of two notes (70 and 72) in the data folder. */
inline void writeSmallChanter (const juce::File& root, const juce::String& name = "T")
{
    const auto wav = root.getChildFile ("t.wav");
    if (! wav.existsAsFile())
        writeSoundFile (wav, 8000, 1, EngineFixture::rate,
                        [] (int, int i) { return 0.3f * (float) std::sin (i * 0.06); });
    root.getChildFile (name.removeCharacters (" ") + ".CHT")
        .replaceWithText ("<KEL_INSTRUMENT NAME=\"" + name
                          + "\" Bb3=\"70\">"
                            "<SAMPLE><NAME>A</NAME><FILE>t.wav</FILE><FREQ>440</FREQ><NOTE>70</NOTE></SAMPLE>"
                            "<SAMPLE><NAME>B</NAME><FILE>t.wav</FILE><FREQ>494</FREQ><NOTE>72</NOTE></SAMPLE>"
                            "</KEL_INSTRUMENT>");
}

/** A factory archive (.KML) in the data folder holding one preset list file. */
inline void writeFactoryArchive (const juce::File& root, const juce::String& archiveName, const juce::String& listText)
{
    juce::ZipFile::Builder builder;
    addZipEntry (builder, "presets.PST", listText);
    const auto zip = writeZip (builder);
    root.getChildFile (archiveName).replaceWithData (zip.getData(), zip.getSize());
}

/** The ids and texts of a list parameter, in order. */
inline std::vector<std::pair<int, juce::String>> itemsOf (const KelStringEnumParameter& list)
{
    std::vector<std::pair<int, juce::String>> items;
    for (int i = 0; i < list.getNumItems(); ++i)
        items.emplace_back (list.getItemId (i), list.getItemKey (i));
    return items;
}
} // namespace kel::test

namespace kel::test
{
/** True when two elements have the same tags, attributes in the same order
    and children, numbers equal to 12 significant digits: a value written
    from its registered default and read back quantised differs only in the
    last bits of a double. */
inline bool sameElement (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes()
        || a.getNumChildElements() != b.getNumChildElements())
        return false;
    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        if (a.getAttributeName (i) != b.getAttributeName (i))
            return false;
        const auto x = a.getAttributeValue (i), y = b.getAttributeValue (i);
        if (x == y)
            continue;
        const bool numbers = x.containsOnly ("0123456789.-+eE") && y.containsOnly ("0123456789.-+eE");
        const double dx = x.getDoubleValue(), dy = y.getDoubleValue();
        if (! numbers || std::abs (dx - dy) > 1e-12 * std::max (1.0, std::abs (dx)))
            return false;
    }
    for (int i = 0; i < a.getNumChildElements(); ++i)
        if (! sameElement (*a.getChildElement (i), *b.getChildElement (i)))
            return false;
    return true;
}
} // namespace kel::test

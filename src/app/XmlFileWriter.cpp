#include "XmlFileWriter.h"

#include "FileBytesWriter.h"
#include "NumberFormatter.h"

juce::String XmlFileWriter::toDocument (const juce::XmlElement& element)
{
    juce::XmlElement::TextFormat format; // header, UTF-8, "\r\n", width 60
    return element.toString (format);
}

bool XmlFileWriter::write (const juce::XmlElement& element, const juce::File& target)
{
    return writeWithReason (element, target).wasOk();
}

juce::Result XmlFileWriter::writeWithReason (const juce::XmlElement& element, const juce::File& target)
{
    // The document then the zero byte the readers expect.
    juce::MemoryOutputStream bytes;
    // writeString() ends the text with the zero byte itself; writeText() would not.
    bytes.writeString (toDocument (element));
    return FileBytesWriter::write (bytes.getData(), bytes.getDataSize(), target);
}

bool XmlFileWriter::isLeftover (const juce::File& file)
{
    // The framework's hidden temporary name: "." + the target's name without
    // its extension + "_temp" + a hexadecimal number, then the extension.
    const auto stem = file.getFileNameWithoutExtension();
    // For ".notes_temp1a2f.xml" the marker is at 6 and the number is "1a2f". A missing marker
    // gives -1, and at 1 there is no target name after the dot, so both are refused.
    const int marker = stem.lastIndexOf ("_temp");
    if (! stem.startsWithChar ('.') || marker < 2)
        return false;

    const auto number = stem.substring (marker + 5);
    return number.isNotEmpty() && number.length() <= 8 && number.containsOnly ("0123456789abcdefABCDEF");
}

int XmlFileWriter::removeLeftovers (const juce::File& folder)
{
    int removed = 0;
    // Must not run while a write is under way, as its temporary file would match too. A file that
    // cannot be deleted is not counted.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isLeftover (entry.getFile()) && entry.getFile().deleteFile())
            ++removed;
    return removed;
}

void XmlFileWriter::setDoubleAttribute (juce::XmlElement& element, const juce::Identifier& name, double value)
{
    element.setAttribute (name, NumberFormatter::formatForFile (value));
}

void XmlFileWriter::setBoolAttribute (juce::XmlElement& element, const juce::Identifier& name, bool value)
{
    element.setAttribute (name, value ? 1 : 0);
}

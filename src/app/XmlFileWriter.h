#pragma once

#include <juce_core/juce_core.h>

/** Writes every persistent XML file of the program.

    The bytes: the XML header with encoding "UTF-8", the element laid out with
    a line width of 60, then one zero byte. They go to a temporary file beside
    the target, which is renamed over the target only once it is complete, so
    a failed write leaves the old file whole. Message thread.
*/
class XmlFileWriter
{
public:
    /** Writes the element to the target; false when nothing could be written
        (the old file, if any, is untouched). */
    static bool write (const juce::XmlElement& element, const juce::File& target);

    /** As write(), with the system's reason when nothing could be written. */
    static juce::Result writeWithReason (const juce::XmlElement& element, const juce::File& target);

    /** True for a temporary file a write left beside its target when the
        program died before the rename. */
    static bool isLeftover (const juce::File& file);

    /** Removes the leftovers of interrupted writes from a folder (not its
        sub-folders); answers how many went. */
    static int removeLeftovers (const juce::File& folder);

    /** The document text that write() puts before the zero byte. */
    static juce::String toDocument (const juce::XmlElement& element);

    /** Sets a double attribute in general notation with up to 20 significant
        digits, so 5 is written "5". */
    static void setDoubleAttribute (juce::XmlElement& element, const juce::Identifier& name, double value);

    /** Sets a bool attribute as "1" or "0". */
    static void setBoolAttribute (juce::XmlElement& element, const juce::Identifier& name, bool value);

private:
    XmlFileWriter() = delete;
};

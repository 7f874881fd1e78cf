#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A copy of one child element of a preset or of the preferences, kept for
    an owner that does not read it (yet), so that a file saved meanwhile
    writes it back as it came. Message thread. */
class KeptElement
{
public:
    explicit KeptElement (const juce::String& tagToKeep) : tag (tagToKeep) {}

    /** Keeps a copy of the element when it has the tag; ignores any other. */
    void load (const juce::XmlElement* element)
    {
        if (element != nullptr && element->hasTagName (tag))
            kept = std::make_unique<juce::XmlElement> (*element);
    }

    /** Appends the kept copy, if there is one. */
    void save (juce::XmlElement* parent) const
    {
        if (parent != nullptr && kept != nullptr)
            parent->addChildElement (new juce::XmlElement (*kept));
    }

    void clear() { kept.reset(); }

    const juce::XmlElement* get() const noexcept { return kept.get(); }

private:
    const juce::String tag;
    std::unique_ptr<juce::XmlElement> kept;

    JUCE_DECLARE_NON_COPYABLE (KeptElement)
};

/*
 * Carries effect parameters to XML attributes and back, driven by a table whose entries each point
 * to one number, one switch or one list. Writing covers the whole table in one pass. Reading
 * handles one stage per call, so the caller decides the order of the stages.
 */
#include "EffectFields.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelEnumParameter.h"
#include "app/XmlFileWriter.h"

#include <cmath>

EffectField::EffectField (const char* a, KelDoubleParameter& p, Stage s, bool single) noexcept
    : attribute (a), stage (s), number (&p), singlePrecision (single)
{}

// The switch's fallback is kept as 1 or 0 in the int that lists also use; read turns it back with
// != 0.
EffectField::EffectField (const char* a, KelBoolParameter& p, Stage s, bool f) noexcept
    : attribute (a), stage (s), flag (&p), fallback (f ? 1 : 0)
{}

EffectField::EffectField (const char* a, KelEnumParameter& p, Stage s, int f, bool quiet, bool listed) noexcept
    : attribute (a), stage (s), choice (&p), fallback (f), silent (quiet), onlyListed (listed)
{}

void EffectFields::write (juce::XmlElement* parent, const char* tag, const Table& fields)
{
    if (parent == nullptr)
        return;

    auto* e = parent->createNewChildElement (tag);
    for (const auto& field : fields)
    {
        // Each constructor sets exactly one of the three pointers, so a field with neither number
        // nor flag must have a choice.
        if (field.number != nullptr)
            XmlFileWriter::setDoubleAttribute (*e, field.attribute, field.number->getValue());
        else if (field.flag != nullptr)
            XmlFileWriter::setBoolAttribute (*e, field.attribute, field.flag->getValue());
        else
            e->setAttribute (field.attribute, field.choice->getSelectedId());
    }
}

void EffectFields::read (const juce::XmlElement& element, const Table& fields, EffectField::Stage stage)
{
    // Numbers and switches first, silently; then the lists, so an owner told
    // of a new selection sees the rest of the stage in place.
    for (const auto& field : fields)
    {
        if (field.stage != stage)
            continue;

        if (field.number != nullptr)
        {
            const double value = readNumber (element, field.attribute, *field.number);
            // The trip through float changes the value slightly: 0.1 becomes about 0.1000000015.
            field.number->setValue (field.singlePrecision ? (double) (float) value : value, true);
        }
        else if (field.flag != nullptr)
        {
            field.flag->setValue (element.getBoolAttribute (field.attribute, field.fallback != 0), true);
        }
    }

    for (const auto& field : fields)
    {
        if (field.stage != stage || field.choice == nullptr)
            continue;

        const int id = element.getIntAttribute (field.attribute, field.fallback);
        // With onlyListed and fallback 1, a stored id of 9 that the list lacks selects 1. Without
        // it, 9 is passed on as it is.
        field.choice->setSelectedId (field.onlyListed && ! field.choice->containsId (id) ? field.fallback : id,
                                     field.silent);
    }
}

double EffectFields::readNumber (const juce::XmlElement& element, const char* attribute,
                                 const KelDoubleParameter& parameter)
{
    const double fallback = parameter.getDefaultValue();
    if (! element.hasAttribute (attribute))
        return fallback;
    const double value = element.getDoubleAttribute (attribute, fallback);
    // Keeps an attribute that parses to NaN or infinity from reaching the parameter.
    return std::isfinite (value) ? value : fallback;
}

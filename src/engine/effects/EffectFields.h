#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class KelBoolParameter;
class KelDoubleParameter;
class KelEnumParameter;

/** One attribute of an effect's preset element and the parameter it holds.
    A number missing or damaged reads as the parameter's registered default;
    a switch or a list as the fallback given here. */
struct EffectField
{
    /** When a load reads the field, relative to the effect's named list:
        before it, the list itself, after it, only with the custom setting,
        after all the others; byOwner fields the effect reads itself. */
    enum class Stage
    {
        first,
        list,
        afterList,
        custom,
        last,
        byOwner
    };

    /** singlePrecision: the value read is rounded to a float first. */
    EffectField (const char* attribute, KelDoubleParameter& number, Stage stage, bool singlePrecision = false) noexcept;
    EffectField (const char* attribute, KelBoolParameter& flag, Stage stage, bool fallback) noexcept;
    /** silent: selecting tells the owner nothing; onlyListed: an id the list
        does not hold reads as the fallback (otherwise it selects nothing). */
    EffectField (const char* attribute, KelEnumParameter& choice, Stage stage, int fallback, bool silent,
                 bool onlyListed = false) noexcept;

    const char* attribute;
    Stage stage;
    KelDoubleParameter* number = nullptr;
    KelBoolParameter* flag = nullptr;
    KelEnumParameter* choice = nullptr;
    int fallback = 0;
    bool singlePrecision = false, silent = true, onlyListed = false;
};

/** The one reader and writer of the effects' preset elements, over each
    effect's table of fields (in the order they are written). Message
    thread. */
struct EffectFields
{
    using Table = std::vector<EffectField>;

    /** Appends an element of that tag to the parent holding every field, in
        the table's order; nothing when there is no parent. */
    static void write (juce::XmlElement* parent, const char* tag, const Table& fields);

    /** Sets the parameters of the fields of that stage, in the table's order:
        numbers and switches (silently), then lists. */
    static void read (const juce::XmlElement& element, const Table& fields, EffectField::Stage stage);

    /** A number attribute, or the parameter's registered default when absent
        or not finite. */
    static double readNumber (const juce::XmlElement& element, const char* attribute,
                              const KelDoubleParameter& parameter);

    EffectFields() = delete;
};

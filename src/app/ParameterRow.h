#pragma once

#include <cstddef>

/** One row of a parameter table: everything a registry needs to create the
    parameter. The tables are data, written once in registration order. */
struct ParameterRow
{
    enum class Kind
    {
        number, // KelDoubleParameter
        note, // KelNoteParameter
        toggle, // KelBoolParameter (a switch)
        text, // KelStringParameter
        list, // KelStringEnumParameter
        noteList // KelNoteEnumParameter
    };

    Kind kind;
    const char* name;
    const char* label;
    const char* group;

    // number: range, step, default, decimals, fine-adjust factor, unit key,
    // dB display and linear display = value * displayScale + displayOffset.
    // note: defaultValue is the note; switch: 0 or 1.
    double minimum = 0, maximum = 0, step = 0, defaultValue = 0;
    int decimals = 0;
    double microFactor = 1;
    const char* unit = "";
    bool dB = false;
    double displayScale = 1, displayOffset = 0;

    const char* defaultText = ""; // text
    bool firstFlag = false; // list: the constructor's first flag
    bool keepsDropDown = false; // list: keeps its drop-down in touch-screen mode

    static constexpr ParameterRow number (const char* name, const char* label, const char* group, double minimum,
                                          double maximum, double step, double defaultValue, int decimals,
                                          double microFactor, const char* unit, bool dB = false,
                                          double displayScale = 1, double displayOffset = 0)
    {
        ParameterRow r { Kind::number, name, label, group };
        r.minimum = minimum;
        r.maximum = maximum;
        r.step = step;
        r.defaultValue = defaultValue;
        r.decimals = decimals;
        r.microFactor = microFactor;
        r.unit = unit;
        r.dB = dB;
        r.displayScale = displayScale;
        r.displayOffset = displayOffset;
        return r;
    }

    static constexpr ParameterRow note (const char* name, const char* label, const char* group, int defaultNote)
    {
        ParameterRow r { Kind::note, name, label, group };
        r.defaultValue = defaultNote;
        return r;
    }

    static constexpr ParameterRow toggle (const char* name, const char* label, const char* group, bool defaultOn)
    {
        ParameterRow r { Kind::toggle, name, label, group };
        r.defaultValue = defaultOn ? 1 : 0;
        return r;
    }

    static constexpr ParameterRow text (const char* name, const char* label, const char* group, const char* defaultText)
    {
        ParameterRow r { Kind::text, name, label, group };
        r.defaultText = defaultText;
        return r;
    }

    static constexpr ParameterRow list (const char* name, const char* label, const char* group, bool firstFlag = false,
                                        bool keepsDropDown = false)
    {
        ParameterRow r { Kind::list, name, label, group };
        r.firstFlag = firstFlag;
        r.keepsDropDown = keepsDropDown;
        return r;
    }

    static constexpr ParameterRow noteList (const char* name, const char* label, const char* group)
    {
        return ParameterRow { Kind::noteList, name, label, group };
    }
};

/** A table of rows and its length. */
struct ParameterTable
{
    const ParameterRow* rows;
    std::size_t size;

    const ParameterRow* begin() const noexcept { return rows; }
    const ParameterRow* end() const noexcept { return rows + size; }
};

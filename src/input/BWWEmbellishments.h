#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/** The pipe embellishments of BWW music lines: each family's words and the
    grace notes each word stands for.

    A word's notes are written as BWW names them, in playing order, with a
    length in grace units in parentheses when it is not one unit ("LG(2)");
    "[HG]" first stands for an HG grace note put before the tune's last
    entry, that is before the melody note the word follows.
*/
namespace BWWEmbellishments
{
struct Movement
{
    std::string_view word;
    std::string_view notes;
};

struct Family
{
    const Movement* movements;
    size_t size;

    /** The movement of that word, compared whole and with its letter case;
        nullptr when the word is not of this family. */
    const Movement* find (std::string_view word) const noexcept;
};

extern const Family singleGraceNotes, doubleGraceNotes, doublings, strikes, doubleStrikes, tripleStrikes, birls, grips,
    pibrochMovements, echoBeats;

/** A grace note of a movement. */
struct GraceNote
{
    int note = 0;
    float units = 1.0f;
    bool beforeLast = false;
};

/** Calls add (GraceNote) for each grace note of a movement, in order. */
template <typename Add> void forEachGraceNote (const Movement& movement, Add&& add);

/** The MIDI note of a BWW note name (LG ... HA), or -1. */
int noteNumber (std::string_view name) noexcept;

/** "2)" or "1.5)": the units of a grace note written with its length. */
float parseUnits (std::string_view text) noexcept;
} // namespace BWWEmbellishments

template <typename Add> void BWWEmbellishments::forEachGraceNote (const Movement& movement, Add&& add)
{
    auto rest = movement.notes;
    while (! rest.empty())
    {
        const auto space = rest.find (' ');
        auto token = rest.substr (0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr (space + 1);

        GraceNote grace;
        if (token.size() > 2 && token.front() == '[' && token.back() == ']')
        {
            grace.beforeLast = true;
            token = token.substr (1, token.size() - 2);
        }
        if (const auto open = token.find ('('); open != std::string_view::npos)
        {
            grace.units = parseUnits (token.substr (open + 1));
            token = token.substr (0, open);
        }
        grace.note = noteNumber (token);
        jassert (grace.note > 0 && grace.units > 0);
        add (grace);
    }
}

/*
 * Keeps the application-wide parameters, their MIDI counterparts and the MIDI-learn list as
 * compile-time arrays, and hands each out as a pointer to its first row with a row count. Nothing
 * is copied or allocated: the arrays last as long as the program, so a returned table stays valid
 * however long a caller keeps it. The counts are taken from the arrays themselves, so a table and
 * its size cannot disagree. The rows are constant and no state changes here, so the getters may be
 * called in any order and as often as needed.
 */
#include "CommonParameterTable.h"

namespace
{
using R = ParameterRow;

// clang-format off
constexpr ParameterRow commonParameters[] = {
    R::list ("LANGUAGE", "_language", "_pref", false, true),
    R::list ("NOTATION", "_notation", "_pref", false, true),
    R::list ("AUDIO_DRIVER_LIST", "_audio_driver_list", "_audio"),
    R::list ("AUDIO_DEVICE_LIST", "_audio_device_list", "_audio"),
    R::list ("SAMPLE_RATE_LIST", "_sample_rate_list", "_audio"),
    R::list ("BUFFER_SIZE_LIST", "_buffer_size_list", "_audio"),
    R::list ("MIDI_OUTPUT_LIST", "_midi_output_list", "_audio"),
    R::toggle ("BACKGROUND_ALLOWED", "_background_allowed", "_audio", true),
    R::list ("AUDIO_CHANNEL_LIST", "_audio_channel_list", "_audio"),
    R::list ("AUDIO_OUTPUT_TYPE", "_audio_output_type", "_audio", false, true),
    R::number ("CPU", "_cpu", "_general", 0, 100, 1, 0, 0, 1, "%"),
    R::toggle ("NEED_INIT", "_need_init", "_general", true),
    R::number ("HINT_NUMBER", "_hint", "_general", 0, 1000, 1, 1, 0, 1, ""),
    R::toggle ("TOUCH_SCREEN", "_touch_screen", "_general", false)
};

// A row's name and its label key are separate strings and do not always match:
// MIDI_CHANTER_TYPE_DEFAULT is shown under "_midi_control_type_default". Neither can be derived
// from the other, so renaming one does not rename the other. The group key is also set row by row:
// the first row belongs to "_drone", the others to "_midi".
constexpr ParameterRow commonMidiParameters[] = {
    R::toggle ("DRONE_AUTO_ON_OFF", "_drone_auto_on_off", "_drone", false),
    R::toggle ("MIDI_KEYBOARD_ON", "_midi_keyboard_on", "_midi", false),
    R::list ("MIDI_KEYBOARD_CHANNEL", "_midi_keyboard_channel", "_midi"),
    R::number ("MIDI_KEYBOARD_DETUNE", "_midi_keyboard_detune", "_midi", -36, 36, 1, 0, 0, 2, "_1/2_tone"),
    R::number ("MIDI_HOLDTIME", "_midi_holdtime", "_midi", 0.005, 2, 0.005, 0.1, 3, 10, "s"),
    R::toggle ("MIDI_CHANTER_ON", "_midi_chanter_on", "_midi", true),
    R::list ("MIDI_CHANTER_CHANNEL", "_midi_chanter_channel", "_midi"),
    R::list ("MIDI_CHANTER_TYPE_DEFAULT", "_midi_control_type_default", "_midi"),
    R::toggle ("MIDI_CHANTER_MODE_MGT_ON", "_midi_chanter_mode_mgt_on", "_midi", true),
    R::note ("MIDI_BB3_EQUIV", "_midi_bb3_equiv", "_midi", 69),
    R::list ("MIDI_CONTROL_CHANNEL", "_midi_control_channel", "_midi"),
    R::toggle ("MIDI_STACCATO", "_midi_staccato", "_midi", false),
    R::toggle ("MIDI_VELOCITY", "_midi_velocity", "_midi", false)
};

// The index of an entry is its row in the MIDI parameters tab.
constexpr MidiLearnRow midiLearnEntries[] = {
    { "VOLUME", true, "_volume", "_general" },
    { "GAIN", true, "_gain", "_general" },
    { "BALANCE", true, "_balance", "_drones" },
    { "DRONE_ON", false, "_drone_on", "_drones" },
    { "DRONE_ON_SHORT", false, "_drone_on_short", "_drones" },
    { "FINETUNING", true, "_fine", "_tone_grp" },
    { "TONE", true, "_tone", "_tone_grp" },
    { "TEMPERED", false, "_tempered", "_tone_grp" },
    { "OVERRIDE", false, "_override", "_tone_grp" },
    { "LA440", false, "_la_440", "_tone_grp" },
    { "PITCHBENDUP", true, "_pitch_up", "_chanter" },
    { "PITCHBENDDOWN", true, "_pitch_down", "_chanter" },
    { "CHT_MUTE", false, "_cht_mute", "_chanter" },
    { "GLISSANDO_NOTE", true, "_glissando_note", "_chanter" },
    { "GLISSANDO", true, "_glissando", "_chanter" },
    { "EQ_DRO_ON", false, "_eq_dro_on", "_eq_dro" },
    { "EQ_DRO_BASS", true, "_eq_dro_bass", "_eq_dro" },
    { "EQ_DRO_MID", true, "_eq_dro_mid", "_eq_dro" },
    { "EQ_DRO_TREB", true, "_eq_dro_treb", "_eq_dro" },
    { "EQ_CHT_ON", false, "_eq_cht_on", "_eq_cht" },
    { "EQ_CHT_BASS", true, "_eq_cht_bass", "_eq_cht" },
    { "EQ_CHT_MID", true, "_eq_cht_mid", "_eq_cht" },
    { "EQ_CHT_TREB", true, "_eq_cht_treb", "_eq_cht" },
    { "REV_DRO_ON", false, "_rev_dro_on", "_rev_dro" },
    { "REV_DRO_QTY", true, "_rev_dro_qty", "_rev_dro" },
    { "REV_DRO_WIDTH", true, "_rev_dro_width", "_rev_dro" },
    { "REV_DRO_SIZE", true, "_rev_dro_size", "_rev_dro" },
    { "REV_CHT_ON", false, "_rev_cht_on", "_rev_cht" },
    { "REV_CHT_QTY", true, "_rev_cht_qty", "_rev_cht" },
    { "REV_CHT_WIDTH", true, "_rev_cht_width", "_rev_cht" },
    { "REV_CHT_SIZE", true, "_rev_cht_size", "_rev_cht" },
    { "HUMANIZE_ON", false, "_humanize_on", "_humanize" },
    { "HUMANIZE_RATE", true, "_humanize_rate", "_humanize" },
    { "HUMANIZE_TONE", true, "_humanize_tone", "_humanize" },
    { "HUMANIZE_VOLUME", true, "_humanize_volume", "_humanize" },
    { "VALVE_ON", false, "_valve_on", "_valve" },
    { "VALVE_VOLUME", true, "_valve_volume", "_valve" },
    { "SPREAD_ON", false, "_spread_on", "_spreader" },
    { "SPREAD_VOLUME", true, "_spread_volume", "_spreader" },
    { "CHANTER_SECOND_ACTIVE", false, "_chanter_second_active", "_second_voice" },
    { "CHANTER_SECOND_HARMONY", true, "_chanter_second_harmony", "_second_voice" },
    { "CHANTER_SECOND_PRESENCE", true, "_chanter_second_presence", "_second_voice" },
    { "MIDI_GLISSANDO", false, "_midi_glissando", "_chanter" },
    { "DELAY_ON", false, "_delay_on", "_delay" },
    { "DELAY_FEEDBACK", false, "_delay_feedback", "_delay" },
    { "DELAY_MIX", true, "_delay_mix", "_delay" },
    { "DELAY_TIME", true, "_delay_time", "_delay" },
    { "DELAY_TEMPO", true, "_delay_tempo", "_delay" },
    { "FLANGER_ON", false, "_flanger_on", "_flanger" },
    { "FLANGER_MIX", true, "_flanger_mix", "_flanger" },
    { "FLANGER_DELAY", true, "_flanger_delay", "_flanger" },
    { "FLANGER_FREQ", true, "_flanger_freq", "_flanger" },
    { "FLANGER_REGEN", true, "_flanger_regen", "_flanger" },
    { "VIBRATO_ON", false, "_vibrato_on", "_vibrato" },
    { "VIBRATO_DELAY", true, "_vibrato_delay", "_vibrato" },
    { "VIBRATO_FREQ", true, "_vibrato_freq", "_vibrato" },
    { "VIBRATO_REGEN", true, "_vibrato_regen", "_vibrato" },
    { "METRONOME_ON", false, "_metronome_on", "_metronome" },
    { "METRONOME_VOLUME", true, "_metronome_volume", "_metronome" },
    { "METRONOME_TEMPO", true, "_metronome_tempo", "_metronome" },
    { "PLAYER_TEMPO", true, "_player_tempo", "_player" },
    { "PLAYER_ARTICULATION", true, "_player_articulation", "_player" },
    { "PLAYER_DETUNE", true, "_player_detune", "_player" },
    { "MIDI_CHANTER_ALTERATION", false, "_midi_chanter_alteration", "_midi_chanter" }
};
// clang-format on

template <typename Row, std::size_t n> constexpr std::size_t count (const Row (&)[n])
{
    // Taking the array by reference lets the compiler deduce n from its type, where a plain
    // pointer would have lost the length and is rejected. For the 13 rows of commonMidiParameters
    // it gives 13. Being constexpr, it can also be used in the static_assert below.
    return n;
}
} // namespace

// The table points straight at commonParameters, so its rows come in the order written there, from
// LANGUAGE to TOUCH_SCREEN.
ParameterTable getCommonParameterTable()
{
    return { commonParameters, count (commonParameters) };
}

// These rows are a separate array from the general ones, so a caller that wants all the common
// parameters has to read both tables. A row added to the array is picked up here without another
// edit.
ParameterTable getCommonMidiParameterTable()
{
    return { commonMidiParameters, count (commonMidiParameters) };
}

// Position carries meaning in this table: index 0 is VOLUME and index 63 is
// MIDI_CHANTER_ALTERATION. Inserting or removing a row in the middle shifts the index of all rows
// after it, while one appended at the end leaves the existing ones where they were.
MidiLearnTable getMidiLearnTable()
{
    // Adding or removing an entry stops the build until this number is changed too. It checks only
    // the count: two swapped rows still compile, although both then have a new index.
    static_assert (count (midiLearnEntries) == 64);
    // Walking the result with begin() and end() covers indices 0 to 63, as end() is rows + 64, one
    // past the last.
    return { midiLearnEntries, count (midiLearnEntries) };
}

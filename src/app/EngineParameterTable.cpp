/*
 * Holds the fixed definition of the engine's parameters as one compile-time array and hands it out
 * as a pointer with a row count. Each row is built by the ParameterRow function for its kind of
 * value, so the array itself needs no code at run time and never changes. The position of a row is
 * its place in the registration order, which makes moving a row a change of behaviour and not of
 * layout. Only the first string tells rows apart: the second and third repeat, as in the nine
 * SENSOR_PITCH_ rows, which share both, and the second is empty for the 27 hole toggles.
 */
#include "EngineParameterTable.h"

namespace
{
using R = ParameterRow;

// Registration order: VOLUME first, because a name that matches nothing answers VOLUME.
// One row per line, so clang-format must not pack them.
// clang-format off
constexpr ParameterRow engineParameters[] = {
    // Output levels and gains
    R::number ("VOLUME", "_volume", "_general", 0, 1, 0.001, 1, 1, 10, "dB", true),
    R::number ("GAIN", "_gain", "_general", 0, 10, 0.01, 1, 1, 10, "dB", true),
    R::number ("BALANCE", "_balance", "_drones", 0.1, 10, 0.01, 1, 1, 10, "dB", true),

    // Drones, all three at once
    R::toggle ("DRONE_ON", "_drone_on", "_drones", false),
    R::toggle ("DRONE_ON_SHORT", "_drone_on_short", "_drones", false),

    // Tuning
    R::number ("FINETUNING", "_fine", "_tone_grp", 0, 2, 0.01, 1, 2, 100, ""),
    R::number ("LA3_FREQUENCY", "_la3_frequency", "_tone_grp", 410, 470, 0.01, 440, 2, 100, "Hz"),
    R::number ("TONE", "_tone", "_tone_grp", -12, 12, 1, 0, 0, 2, "_1/2_tone"),
    R::toggle ("TEMPERED", "_tempered", "_tone_grp", false),
    R::toggle ("OVERRIDE", "_override", "_tone_grp", false),
    R::toggle ("LA440", "_la_440", "_tone_grp", false),
    R::note ("FONDAMENTAL", "_fondamental", "_tone_grp", 70),
    R::number ("FOND_TUNING", "_fond_tuning", "_tone_grp", 1, 3000, 0.01, 440, 2, 100, "Hz"),

    // Chanter playing state
    R::number ("PITCHBEND", "_pitchbend", "_chanter", 0, 2, 0.000001, 1, 6, 100, ""),
    R::number ("PITCHBEND_EMPHASIZER", "_pitchbend_emphasizer", "_chanter", -100, 400, 1, 0, 1, 30, "%"),
    R::number ("PITCHBENDUP", "_pitch_up", "_chanter", 0, 1, 0.000001, 0, 6, 100, ""),
    R::number ("PITCHBENDDOWN", "_pitch_down", "_chanter", 0, 1, 0.000001, 0, 6, 100, ""),
    R::toggle ("CHT_MUTE", "_cht_mute", "_chanter", false),
    R::note ("CURRENT_NOTE", "_current_note", "_chanter", -1),
    R::note ("NEXT_NOTE", "_next_note", "_chanter", -1),
    R::note ("GLISSANDO_NOTE", "_glissando_note", "_chanter", -1),
    R::number ("GLISSANDO", "_glissando", "_chanter", 0, 1, 0.000001, 0, 6, 100, ""),

    // Current preset; only the four preset lists set the first list flag
    R::text ("PRESET_NAME", "_preset", "_preset", "preset courant"),
    R::text ("PRESET_IMAGE", "_image", "_preset", "ghb.png"),
    R::text ("PRESET_FOLDER", "_folder", "_preset", "folder courant"),
    R::toggle ("PRESET_MODIFIED", "_preset_modified", "_preset", false),
    R::toggle ("PRESET_FACTORY", "_preset_factory", "_preset", false),
    R::toggle ("PRESET_USER", "_preset_user", "_preset", false),
    R::list ("PRESET_LIST", "_preset_list", "_preset", true, false),
    R::list ("PRESET_LIST_PLUG", "_preset_list_plug", "_preset", true, false),
    R::toggle ("PRESET_PC_LEARN", "_preset_learn", "_preset", false),
    R::number ("PRESET_PC_VALUE", "_preset_pc_value", "_preset", -1, 127, 1, -1, 0, 1, ""),
    R::text ("PRESET_LAST_IMPORT_EXPORT", "_preset_last_import_export", "_preset", ""),
    R::list ("PRESET_FOLDER_CHOOSER_LIST", "_preset_folder_chooser_list", "_preset", true, false),
    R::list ("PRESET_CHOOSER_LIST", "_preset_chooser_list", "_preset", true, false),

    // Equalisers: the display is the change from unity gain, in %
    R::toggle ("EQ_DRO_ON", "_eq_dro_on", "_eq_dro", false),
    R::number ("EQ_DRO_BASS", "_eq_dro_bass", "_eq_dro", 0.1, 2, 0.01, 1, 0, 10, "%", false, 100, -100),
    R::number ("EQ_DRO_MID", "_eq_dro_mid", "_eq_dro", 0.1, 2, 0.01, 1, 0, 10, "%", false, 100, -100),
    R::number ("EQ_DRO_TREB", "_eq_dro_treb", "_eq_dro", 0.1, 2, 0.01, 1, 0, 10, "%", false, 100, -100),
    R::toggle ("EQ_CHT_ON", "_eq_cht_on", "_eq_cht", false),
    R::number ("EQ_CHT_BASS", "_eq_cht_bass", "_eq_cht", 0.1, 2, 0.01, 1, 0, 10, "%", false, 100, -100),
    R::number ("EQ_CHT_MID", "_eq_cht_mid", "_eq_cht", 0.1, 2, 0.01, 1, 0, 10, "%", false, 100, -100),
    R::number ("EQ_CHT_TREB", "_eq_cht_treb", "_eq_cht", 0.1, 2, 0.01, 1, 0, 10, "%", false, 100, -100),

    // Reverbs; REV_DRO_LIST really does carry the chanter reverb's label and group keys
    R::toggle ("REV_DRO_ON", "_rev_dro_on", "_rev_dro", false),
    R::number ("REV_DRO_QTY", "_rev_dro_qty", "_rev_dro", 0, 1, 0.01, 0.85, 0, 10, "%", false, 100),
    R::number ("REV_DRO_WIDTH", "_rev_dro_width", "_rev_dro", 0, 2.5, 0.01, 1.9, 0, 10, "%", false, 40),
    R::number ("REV_DRO_SIZE", "_rev_dro_size", "_rev_dro", 0, 1, 0.01, 0.7, 0, 10, "%", false, 100),
    R::list ("REV_DRO_LIST", "_rev_cht_list", "_rev_cht", false, true),
    R::toggle ("REV_CHT_ON", "_rev_cht_on", "_rev_cht", false),
    R::number ("REV_CHT_QTY", "_rev_cht_qty", "_rev_cht", 0, 1, 0.01, 0.85, 0, 10, "%", false, 100),
    R::number ("REV_CHT_WIDTH", "_rev_cht_width", "_rev_cht", 0, 2.5, 0.01, 1.9, 0, 10, "%", false, 40),
    R::number ("REV_CHT_SIZE", "_rev_cht_size", "_rev_cht", 0, 1, 0.01, 0.7, 0, 10, "%", false, 100),
    R::list ("REV_CHT_LIST", "_rev_cht_list", "_rev_cht", false, true),

    // Humanize
    R::toggle ("HUMANIZE_ON", "_humanize_on", "_humanize", false),
    R::number ("HUMANIZE_RATE", "_humanize_rate", "_humanize", 0, 100, 0.1, 0, 1, 10, "%"),
    R::number ("HUMANIZE_TONE", "_humanize_tone", "_humanize", 0, 100, 0.1, 0, 1, 10, "%"),
    R::number ("HUMANIZE_VOLUME", "_humanize_volume", "_humanize", 0, 100, 0.1, 0, 1, 10, "%"),
    R::list ("HUMANIZE_LIST", "_humanize_list", "_humanize", false, true),

    // Bag-valve noise and spreader
    R::toggle ("VALVE_ON", "_valve_on", "_valve", false),
    R::number ("VALVE_VOLUME", "_valve_volume", "_valve", 0, 1, 0.01, 0, 2, 10, "dB", true),
    R::toggle ("SPREAD_ON", "_spread_on", "_spreader", false),
    R::number ("SPREAD_VOLUME", "_spread_volume", "_spreader", 1, 1.6, 0.01, 1.3, 2, 10, "%"),

    // Chanter voice and second (harmony) voice
    R::list ("CHANTER_LIST", "_chanter_list", "_chanter"),
    R::number ("CHANTER_SIDE", "_chanter_side", "_chanter", -100, 100, 0.1, 0, 1, 10, "%"),
    R::noteList ("CHANTER_NOTE", "_chanter_note", "_chanter"),
    R::number ("CHANTER_GAIN", "_chanter_gain", "_chanter", 0, 1, 0.01, 1, 0, 10, "%", false, 100),
    R::number ("CHANTER_TUNING", "_chanter_tuning", "_chanter", 430, 470, 0.01, 440, 2, 100, "Hz"),
    R::list ("CHANTER_SAMPLE", "_chanter_sample", "_chanter"),
    R::noteList ("CHANTER_SECOND_NOTE", "_chanter_second_note", "_second_voice"),
    R::number ("CHANTER_SECOND_DETUNE", "_chanter_second_detune", "_second_voice", -12, 12, 1, 0, 0, 2, "_1/2_tone"),
    R::list ("CHANTER_SECOND_HARMONY", "_chanter_second_harmony", "_second_voice"),
    R::toggle ("CHANTER_SECOND_ACTIVE", "_chanter_second_active", "_second_voice", false),
    R::number ("CHANTER_SECOND_PRESENCE", "_chanter_second_presence", "_second_voice", 0.1, 3, 0.01, 0.316228, 1, 10,
               "dB", true),

    // Drone 1
    R::toggle ("DRONE_ON_1", "_drone_on", "_drone_1", false),
    R::number ("DRONE_PAN_1", "_drone_pan", "_drone_1", -1, 1, 0.01, 0, 0, 10, "%", false, 100),
    R::number ("DRONE_DETUNE_1", "_drone_detune", "_drone_1", -12, 12, 1, 0, 0, 2, "_1/2_tone"),
    R::note ("DRONE_NOTE_1", "_drone_note", "_drone_1", 69),
    R::number ("DRONE_GAIN_1", "_drone_gain", "_drone_1", 0, 1, 0.01, 1, 0, 10, "%", false, 100),
    R::number ("DRONE_TUNING_1", "_drone_tuning", "_drone_1", 430, 470, 0.01, 440, 2, 100, "Hz"),
    R::list ("DRONE_SAMPLE_1", "_drone_sample", "_drone_1"),

    // Drone 2
    R::toggle ("DRONE_ON_2", "_drone_on", "_drone_2", false),
    R::number ("DRONE_PAN_2", "_drone_pan", "_drone_2", -1, 1, 0.01, 0, 0, 10, "%", false, 100),
    R::number ("DRONE_DETUNE_2", "_drone_detune", "_drone_2", -12, 12, 1, 0, 0, 2, "_1/2_tone"),
    R::note ("DRONE_NOTE_2", "_drone_note", "_drone_2", 69),
    R::number ("DRONE_GAIN_2", "_drone_gain", "_drone_2", 0, 1, 0.01, 1, 0, 10, "%", false, 100),
    R::number ("DRONE_TUNING_2", "_drone_tuning", "_drone_2", 430, 470, 0.01, 440, 2, 100, "Hz"),
    R::list ("DRONE_SAMPLE_2", "_drone_sample", "_drone_2"),

    // Drone 3
    R::toggle ("DRONE_ON_3", "_drone_on", "_drone_3", false),
    R::number ("DRONE_PAN_3", "_drone_pan", "_drone_3", -1, 1, 0.01, 0, 0, 10, "%", false, 100),
    R::number ("DRONE_DETUNE_3", "_drone_detune", "_drone_3", -12, 12, 1, 0, 0, 2, "_1/2_tone"),
    R::note ("DRONE_NOTE_3", "_drone_note", "_drone_3", 69),
    R::number ("DRONE_GAIN_3", "_drone_gain", "_drone_3", 0, 1, 0.01, 1, 0, 10, "%", false, 100),
    R::number ("DRONE_TUNING_3", "_drone_tuning", "_drone_3", 430, 470, 0.01, 440, 2, 100, "Hz"),
    R::list ("DRONE_SAMPLE_3", "_drone_sample", "_drone_3"),

    // Output meters, steps 0 to 7
    R::number ("LEVEL_LEFT", "_level_left", "_general", 0, 7, 1, 0, 0, 1, "%"),
    R::number ("LEVEL_RIGHT", "_level_right", "_general", 0, 7, 1, 0, 0, 1, "%"),

    // MIDI chanter definition, activity lamps, learn, MIDI-learn editor and console
    R::list ("MIDI_CHANTER_TYPE_CURRENT", "_midi_control_type_current", "_midi"),
    R::number ("MIDI_CHANTER_ACTIVITY", "_midi_control_activity", "_midi", 0, 4, 1, 0, 0, 1, ""),
    R::toggle ("MIDI_CHANTER_LEARN", "_midi_chanter_learn", "_midi", false),
    R::text ("MIDI_CHANTER_LEARN_TIMER", "_midi_control_learn_timer", "_midi", ""),
    R::number ("MIDI_KEYBOARD_ACTIVITY", "_midi_control_activity", "_midi", 0, 4, 1, 0, 0, 1, ""),
    R::list ("MIDI_CONTROL_SWITCH_TYPE", "_midi_control_switch_type", "_midi", false, true),
    R::toggle ("MIDI_CONTROL_INVERSED", "_midi_control_inversed", "_midi", false),
    R::list ("MIDI_CONTROL_PARAMETER", "_midi_control_parameter", "_midi"),
    R::note ("MIDI_CONTROL_VALUE", "_midi_control_value", "_midi", 1),
    R::list ("MIDI_CONTROL_CC_NOTE", "_midi_control_cc_note", "_midi", false, true),
    R::toggle ("MIDI_CONTROL_LEARN", "_midi_control_learn", "_midi", false),
    R::number ("MIDI_CONTROL_ACTIVITY", "_midi_control_activity", "_midi", 0, 4, 1, 0, 0, 1, ""),
    R::text ("MIDI_LAST_INPUT", "_midi_input", "_midi", ""),
    R::toggle ("MIDI_CONSOLE_ACTIVE", "_midi_console_active", "_midi", false),

    // Glissando between chanter notes
    R::toggle ("MIDI_GLISSANDO", "_midi_glissando", "_chanter", false),
    R::number ("GLISSANDO_RATE", "_glissando_rate", "_chanter", -5, 5, 0.001, 0, 0, 2, ""),

    // Program-change list file and last MIDI event
    R::text ("MIDI_LAST_IMPORT_EXPORT", "_midi_last_import_export", "_midi", ""),
    R::text ("MIDI_LAST_EVENT", "_midi_last_event", "_midi", ""),

    // Delay
    R::toggle ("DELAY_ON", "_delay_on", "_delay", false),
    R::toggle ("DELAY_FEEDBACK", "_delay_feedback", "_delay", true),
    R::number ("DELAY_MIX", "_delay_mix", "_delay", 0, 100, 0.1, 50, 1, 10, "%"),
    R::number ("DELAY_TIME", "_delay_time", "_delay", 0, 2, 0.001, 1, 3, 10, "s"),
    R::number ("DELAY_TEMPO", "_delay_tempo", "_delay", 1, 360, 1, 60, 0, 10, "bpm"),
    R::list ("DELAY_LIST", "_delay_list", "_delay", false, true),
    R::list ("DELAY_SYNC_LIST", "_delay_sync_list", "_delay", false, true),

    // Flanger; FLANGER_LIST's group key really is "_flanger_cht", unlike its siblings'
    R::toggle ("FLANGER_ON", "_flanger_on", "_flanger", false),
    R::number ("FLANGER_MIX", "_flanger_mix", "_flanger", 0, 100, 0.1, 50, 1, 10, "%"),
    R::number ("FLANGER_DELAY", "_flanger_delay", "_flanger", 0.01, 3, 0.01, 1, 2, 10, "ms"),
    R::number ("FLANGER_FREQ", "_flanger_freq", "_flanger", 0.01, 1, 0.01, 0.1, 2, 10, "Hz"),
    R::number ("FLANGER_REGEN", "_flanger_regen", "_flanger", 0, 100, 0.1, 10, 1, 10, "%"),
    R::list ("FLANGER_LIST", "_flanger_list", "_flanger_cht", false, true),

    // Vibrato
    R::toggle ("VIBRATO_ON", "_vibrato_on", "_vibrato", false),
    R::number ("VIBRATO_DELAY", "_vibrato_delay", "_vibrato", 0, 3, 0.01, 1, 2, 10, "ms"),
    R::number ("VIBRATO_FREQ", "_vibrato_freq", "_vibrato", 0, 12, 0.01, 1, 2, 10, "Hz"),
    R::number ("VIBRATO_REGEN", "_vibrato_regen", "_vibrato", 0, 100, 0.1, 10, 1, 10, "%"),
    R::list ("VIBRATO_SHAPE", "_vibrato_shape", "_vibrato"),
    R::list ("VIBRATO_LIST", "_vibrato_list", "_vibrato", false, true),

    // Metronome
    R::number ("METRONOME_TEMPO", "_metronome_tempo", "_metronome", 1, 360, 1, 60, 0, 10, "bpm"),
    R::toggle ("METRONOME_ON", "_metronome_on", "_metronome", false),
    R::number ("METRONOME_VOLUME", "_metronome_volume", "_metronome", 0, 8, 0.01, 1, 2, 10, "dB", true),
    R::list ("METRONOME_SYNC", "_metronome_sync", "_metronome", false, true),
    R::number ("METRONOME_BEAT", "_metronome_beat", "_metronome", 0, 16, 1, 16, 0, 1, ""),
    R::list ("METRONOME_MEASURE", "_metronome_measure", "_metronome", false, true),

    // Tune player; PLAYER_ISRECORDING belongs to the recorders' group
    R::number ("PLAYER_TEMPO", "_player_tempo", "_player", 1, 360, 1, 60, 0, 10, "bpm"),
    R::number ("PLAYER_ARTICULATION", "_player_articulation", "_player", 32, 128, 0.1, 64, 1, 10, ""),
    R::number ("PLAYER_DETUNE", "_player_detune", "_player", -36, 36, 1, 0, 0, 2, "_1/2_tone"),
    R::text ("PLAYER_LAST_FILE", "_player_last_file", "_player", ""),
    R::text ("PLAYER_LAST_FILE_NAME", "_player_last_file_name", "_player", ""),
    R::text ("PLAYER_TITLE", "_player_title", "_player", ""),
    R::text ("PLAYER_TYPE", "_player_type", "_player", ""),
    R::number ("PLAYER_COMMENT_VERSION", "_player_comment_version", "_player", 0, 100000, 1, 0, 1, 1, ""),
    R::toggle ("PLAYER_ISRECORDING", "_player_isrecording", "_recorder", false),
    R::toggle ("PLAYER_ISPLAYING", "_player_isplaying", "_player", false),
    R::toggle ("PLAYER_REWIND", "_player_rewind", "_player", false),
    R::number ("PLAYER_DURATION", "_player_duration", "_player", 0, 3600, 0.1, 0, 1, 1, "sec"),
    R::text ("PLAYER_DURATION_MIN", "_player_duration_min", "_player", ""),
    R::number ("PLAYER_POSITION", "_player_position", "_player", 0, 3600, 0.00001, 0, 1, 3, ""),
    R::number ("PLAYER_POSITION_SEC", "_player_position_sec", "_player", 0, 3600, 0.00001, 0, 1, 3, "sec"),
    R::text ("PLAYER_POSITION_MIN", "_player_position_min", "_player", ""),
    R::list ("PLAYER_FILE_LIST", "_player_file_list", "_player"),

    // WAV recorder
    R::text ("RECORDER_LAST_FILE", "_recorder_last_file", "_recorder", ""),
    R::toggle ("RECORDER_ISRECORDING", "_recorder_isrecording", "_recorder", false),
    R::toggle ("RECORDER_AUTO_STOP", "_recorder_auto_stop", "_recorder", false),

    // Scale modes and alterations of the MIDI chanter
    R::list ("MIDI_CHANTER_MODE", "_midi_chanter_mode", "_midi_chanter"),
    R::toggle ("MIDI_CHANTER_PITCHBEND", "_midi_chanter_pitchbend", "_midi_chanter", true),
    R::toggle ("MIDI_CHANTER_ALTERATION", "_midi_chanter_alteration", "_midi_chanter", true),
    R::number ("MIDI_CHANTER_DETUNE", "_midi_chanter_detune", "_midi_chanter", -12, 12, 1, 0, 0, 2, "_1/2_tone"),
    R::noteList ("MIDI_CHANTER_IN_NOTE", "_midi_chanter_in_note", "_midi_chanter"),
    R::noteList ("MIDI_CHANTER_OUT_NOTE", "_midi_chanter_out_note", "_midi_chanter"),

    // Sensor chanter: calibration and device settings
    R::list ("SENSOR_SELECTION", "_sensor_selection", "_sensor"),
    R::number ("SENSOR_LEVEL", "_sensor_level", "_sensor", 0, 1024, 1, 0, 0, 2, ""),
    R::number ("SENSOR_ON_THRESHOLD", "_sensor_on_threshold", "_sensor", 0, 1024, 1, 0, 0, 10, ""),
    R::number ("SENSOR_OFF_THRESHOLD", "_sensor_off_threshold", "_sensor", 0, 1024, 1, 0, 0, 10, ""),
    R::toggle ("SENSOR_CALIBRATION_ON", "_sensor_calibration_on", "_sensor", false),
    R::toggle ("SENSOR_CALIBRATION_SLOW", "_sensor_calibration_slow", "_sensor", false),
    R::toggle ("SENSOR_RAW_MODE", "_sensor_raw_mode", "_sensor", false),
    R::toggle ("SENSOR_MVM_MODE", "_sensor_mvm_mode", "_sensor", false),
    R::toggle ("SENSOR_FOLLOW", "_sensor_follow", "_sensor", false),
    R::toggle ("SENSOR_START_CHT_PRESSURE", "_sensor_start_cht_pressure", "_sensor", false),
    R::toggle ("SENSOR_START_DRO_PRESSURE", "_sensor_start_dro_pressure", "_sensor", false),

    // Holes 1 to 9: closed now
    R::toggle ("SENSOR_1", "", "_sensor", false),
    R::toggle ("SENSOR_2", "", "_sensor", false),
    R::toggle ("SENSOR_3", "", "_sensor", false),
    R::toggle ("SENSOR_4", "", "_sensor", false),
    R::toggle ("SENSOR_5", "", "_sensor", false),
    R::toggle ("SENSOR_6", "", "_sensor", false),
    R::toggle ("SENSOR_7", "", "_sensor", false),
    R::toggle ("SENSOR_8", "", "_sensor", false),
    R::toggle ("SENSOR_9", "", "_sensor", false),

    // Holes 1 to 9: closed in the edited mapping
    R::toggle ("FINGERING_1", "", "_sensor", false),
    R::toggle ("FINGERING_2", "", "_sensor", false),
    R::toggle ("FINGERING_3", "", "_sensor", false),
    R::toggle ("FINGERING_4", "", "_sensor", false),
    R::toggle ("FINGERING_5", "", "_sensor", false),
    R::toggle ("FINGERING_6", "", "_sensor", false),
    R::toggle ("FINGERING_7", "", "_sensor", false),
    R::toggle ("FINGERING_8", "", "_sensor", false),
    R::toggle ("FINGERING_9", "", "_sensor", false),

    // Holes 1 to 9: ignored in the edited mapping
    R::toggle ("SENSOR_IGNORE_1", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_2", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_3", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_4", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_5", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_6", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_7", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_8", "", "_sensor", false),
    R::toggle ("SENSOR_IGNORE_9", "", "_sensor", false),

    // Holes 1 to 9: live coverage
    R::number ("SENSOR_PITCH_1", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_2", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_3", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_4", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_5", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_6", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_7", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_8", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),
    R::number ("SENSOR_PITCH_9", "_sensor_pitch", "_sensor", 0, 127, 1, 0, 0, 2, ""),

    // Replay, mappings and connection; SENSOR_IS_MORVIN comes last
    R::toggle ("SENSOR_PLAY", "_sensor_play", "_sensor", false),
    R::number ("SENSOR_PLAY_SPEED", "_sensor_play_speed", "_sensor", 0.1, 1, 0.01, 1, 0, 2, ""),
    R::list ("SENSOR_MAPPING", "_sensor_mapping", "_sensor"),
    R::note ("SENSOR_NOTE", "_sensor_note", "_sensor", 60),
    R::number ("SENSOR_PITCH", "_sensor_pitch", "_sensor", -2000, 2000, 1, 0, 0, 2, ""),
    R::number ("SENSOR_GLISSANDO_THRESHOLD", "_sensor_glissando_threshold", "_sensor", 0, 1000, 0.1, 200, 0, 2, "ms"),
    R::list ("SENSOR_MAPPING_LIST", "_sensor_mapping_list", "_sensor"),
    R::toggle ("SENSOR_IS_MORVIN", "MORVIN", "_sensor", false)
};
// clang-format on
} // namespace

// Builds its answer from constants alone, so every call describes the same rows in the same order
// and there is no set-up call to make first. The array is constexpr and therefore initialised
// before any run-time initialisation, which lets even a static object in another source file ask
// for the table while it is being constructed.
ParameterTable getEngineParameterTable()
{
    // Ties the table to its expected size: a row added or dropped by accident stops the build
    // here. A deliberate change has to update the number too; a fourth drone with the same seven
    // rows as the others would make it 227, and a tenth hole, with one row in each of the four
    // hole groups, 224. Only the count is checked, so two swapped rows or a mistyped name still
    // compile.
    static_assert (sizeof (engineParameters) / sizeof (engineParameters[0]) == 220);
    // The array has static storage, so the pointer stays valid for the whole run and the caller
    // has nothing to free. The count is the array's size in bytes divided by that of one row,
    // which works only where the array itself is visible; applied to a pointer to the rows, the
    // same division would not give the number of rows.
    return { engineParameters, sizeof (engineParameters) / sizeof (engineParameters[0]) };
}

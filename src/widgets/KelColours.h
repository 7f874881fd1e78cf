#pragma once

#include <juce_core/juce_core.h>

/** The program's colours, by name, in one place: the look-and-feel and the
    pages take them from here instead of writing values inline. ARGB values,
    so they also fit the colour field of a page's control table.

    The palette comes first; the names after it say where a colour is used
    and, where a role shares a palette colour, are defined by it, so
    changing a palette colour changes every role that uses it. */
namespace KelColours
{
//==============================================================================
// The palette.

/** The light text of labels, buttons and dialogs. */
inline constexpr juce::uint32 lightText = 0xffcdc8c3;
/** The grey of titles. */
inline constexpr juce::uint32 titleText = 0xff8a817a;
/** Text on the small screens. */
inline constexpr juce::uint32 lcdCyan = 0xff87d0d0;
/** The outline and caption of a group. */
inline constexpr juce::uint32 azure = 0xfff0ffff;
/** A switch that is on. */
inline constexpr juce::uint32 green = 0xff008000;
/** A button that does something (preset operations, Continue, UPDATE). */
inline constexpr juce::uint32 orange = 0xffffa100;
/** A knob that tunes; a switch that warns. */
inline constexpr juce::uint32 red = 0xffff0000;
/** The volume knob. */
inline constexpr juce::uint32 aqua = 0xff00ffff;
inline constexpr juce::uint32 white = 0xffffffff;
inline constexpr juce::uint32 grey = 0xff808080;
inline constexpr juce::uint32 black = 0xff000000;
/** Nothing: a group that only holds its controls, an overlay that is not there. */
inline constexpr juce::uint32 none = 0x00000000;
/** The window behind every page. */
inline constexpr juce::uint32 windowBackground = 0xff232323;
/** The body of a dialog or of an information box. */
inline constexpr juce::uint32 dialogBody = 0xff242424;

//==============================================================================
// The top bar.

/** The page tabs: HOME, HARMONY and EFFECTS each have their own green. */
inline constexpr juce::uint32 homeTab = green;
inline constexpr juce::uint32 harmonyTab = 0xff3f7e00;
inline constexpr juce::uint32 effectsTab = 0xff098f00;
inline constexpr juce::uint32 pageTab = 0xff018002;
/** The "KEL", "MARA" and "SKERROW" logo. */
inline constexpr juce::uint32 logoText = 0xff707070;
/** Darkens the wood behind the top bar. */
inline constexpr juce::uint32 topBarVeil = 0x20000000;

//==============================================================================
// Pages.

/** The faint frames of HARDWARE and PREFERENCES. */
inline constexpr juce::uint32 faintFrame = 0x66ffffff;
/** The address line under the PREFERENCES logo. */
inline constexpr juce::uint32 linkText = 0xccffffff;
/** HOME: the "user" mark of a preset of one's own. */
inline constexpr juce::uint32 userPresetText = 0xff55969b;
/** HARMONY: its switches, in the colour of its tab. */
inline constexpr juce::uint32 harmonySwitch = harmonyTab;
/** HARMONY: the strip behind the key-naming tabs. */
inline constexpr juce::uint32 harmonyTabStrip = 0x2fffffff;
/** HARMONY: the shaded panel behind the current view, top to bottom. */
inline constexpr juce::uint32 harmonyPanelTop = 0x7f787878;
inline constexpr juce::uint32 harmonyPanelBottom = 0x7f545454;
/** EFFECTS: the dark panels of the pedal-board and their title bands. */
inline constexpr juce::uint32 pedalPanel = 0x51000000;
inline constexpr juce::uint32 pedalBand = 0x5a000000;
/** PLAY/REC: a record button's picture while pressed. */
inline constexpr juce::uint32 recordPressed = 0x33ff0000;
/** PLAY/REC: the metronome switch under the mouse. */
inline constexpr juce::uint32 switchHover = 0x45808080;
/** MIDI: program-change LEARN. */
inline constexpr juce::uint32 learnProgramChange = 0xff0fb02b;
/** MIDI: the pages of the tab group let the window show through. */
inline constexpr juce::uint32 midiTabBackground = 0x00232323;
/** A drone switch's silhouette under the mouse. */
inline constexpr juce::uint32 droneSwitchHover = grey;
/** A page not built yet: its caption. */
inline constexpr juce::uint32 standInCaption = 0x80f0ffff;

//==============================================================================
// The sensor chanter's calibration graph.

inline constexpr juce::uint32 graphBackground = azure;
inline constexpr juce::uint32 closedThreshold = green;
inline constexpr juce::uint32 openThreshold = red;
/** A little below the open threshold, where a level starts to warn. */
inline constexpr juce::uint32 warningThreshold = 0xffffa500;
inline constexpr juce::uint32 sensorLevel = 0xff0000ff;
/** The second values the sensor reports beside its level. */
inline constexpr juce::uint32 sensorSecondValue = black;

//==============================================================================
// Dialogs and overlays.

/** Behind a dialog: the page, darkened. */
inline constexpr juce::uint32 dialogVeil = 0x90242424;
/** Behind the ABC export dialog, whose body is the window's colour. */
inline constexpr juce::uint32 abcVeil = 0xa0232323;
/** The first-run device pictures under the mouse, and once chosen. */
inline constexpr juce::uint32 chanterPictureHover = 0x82808080;
inline constexpr juce::uint32 keyboardPictureHover = 0x7e808080;
inline constexpr juce::uint32 chosenPictureTint = 0xa04f7d81;
/** A warning or a question box; an information box has a dialog's body. */
inline constexpr juce::uint32 warningBackground = red;

//==============================================================================
// The look-and-feel's drawing.

/** The text a text editor shows, and a combo box's arrow button. */
inline constexpr juce::uint32 controlGrey = 0xff696969;
inline constexpr juce::uint32 listOutline = 0xffbebebe;
inline constexpr juce::uint32 comboText = 0xff4c4847;
/** The copy drawn under a title or a button's text. */
inline constexpr juce::uint32 textShadow = 0x80000000;
/** The caption of the tab in front. */
inline constexpr juce::uint32 frontTabText = 0xff257d81;
/** The fills a label's name asks for (StyleKeys::LabelFill), top to bottom
    or, for the teal one, centre to edge. */
inline constexpr juce::uint32 redFillTop = 0xff963210;
inline constexpr juce::uint32 redFillBottom = 0xff770d00;
inline constexpr juce::uint32 oliveFillTop = 0xff2e312d;
inline constexpr juce::uint32 oliveFillBottom = 0xff4f5049;
inline constexpr juce::uint32 tealFillCentre = 0xff094b4b;
inline constexpr juce::uint32 tealFillEdge = 0xff1c1c1e;
inline constexpr juce::uint32 greyFillTop = 0xffc4c4c4;
inline constexpr juce::uint32 greyFillBottom = 0xff6c6c6c;
/** The dark pill of a "caf_" button, and its text while pressed. */
inline constexpr juce::uint32 pillTop = 0xff262626;
inline constexpr juce::uint32 pillBottom = 0xff131313;
inline constexpr juce::uint32 pillOutline = 0xff848174;
inline constexpr juce::uint32 pillTextDown = 0xff579495;
/** A shaded group panel, top to bottom; a plain group is the faint bottom
    shade all over, with its rounded outline. */
inline constexpr juce::uint32 groupShadeTop = 0x60000000;
inline constexpr juce::uint32 groupShadeBottom = 0x20000000;
inline constexpr juce::uint32 plainGroupOutline = 0xff5a534e;
/** A disabled knob's face picture is drawn half transparent. */
inline constexpr juce::uint32 disabledKnobFace = 0x80808080;
} // namespace KelColours

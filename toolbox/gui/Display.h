// Where windows are shown and where events come from, chosen by the host at
// run time:
//   - no display: no window can be opened (the process starts so);
//   - headless: windows live in memory, events come from an event script,
//     and the script can save a window's pixels as a PNG snapshot;
//   - a real window through SDL2, with the mouse and keyboard turned into
//     events.
//
// The event script has one command a line; blank lines and lines whose first
// non-blank character is '#' are skipped. Coordinates are those of the front
// window's content (its items' coordinates; the title bar lies above, at
// negative v), or of the screen while no window is open:
//   press X Y | move X Y | release X Y | click X Y
//   press-item N DX DY | move-item N DX DY | release-item N DX DY   (from item N's top-left corner)
//   click-item N                                                    (item N's centre)
//   type TEXT                      every character of the rest of the line
//   key NAME                       return, enter, escape, tab, backspace, cmd-period
//   snapshot FILE.png              the front window's content
// While the button is down, each look at the button (StillDown) takes the
// next move; a release somewhere else moves the mouse there first. When the
// script has run out and input is still wanted, Escape is typed.
#pragma once

#include <cstddef>

#include "toolbox/gui/Windows.h"

typedef int16_t TBDisplayKind;
enum : TBDisplayKind {
  kTBNoDisplay = 0,
  kTBHeadlessDisplay = 1,
  kTBWindowDisplay = 2,
};

extern "C" {

TBDisplayKind TBCurrentDisplay(void);
// Each choice closes the windows of the previous display's presentation (the
// toolbox windows themselves stay) and empties the event queue.
void TBUseNoDisplay(void);
// A main screen of the given size, with an empty event script.
void TBUseHeadlessDisplay(int16_t screenWidth, int16_t screenHeight);
// A real window through SDL2. False when there is no display to show it on
// (no window system, or SDL fell back to its offscreen or dummy driver),
// with the reason in whyNot; the previous choice then stays.
Boolean TBUseWindowDisplay(char* whyNot, size_t whyNotSize);

// Replaces the headless display's event script. On a malformed line returns
// false, sets *badLine to its number and puts the reason in why; the
// previous script then stays.
Boolean TBSetEventScript(const char* text, int32_t* badLine, char* why, size_t whySize);
// Whether the script ran out while input was still wanted, so that Escape
// was typed in its place.
Boolean TBEventScriptEnded(void);
// Commands of the script not yet carried out.
int32_t TBEventScriptRemaining(void);
// A command that could not be carried out (an item the dialog does not
// have, a snapshot that could not be written): false when there was none,
// else its line and reason. The script stops at such a command.
Boolean TBEventScriptProblem(int32_t* line, char* why, size_t whySize);

// Writes the window's content as an 8-bit RGB PNG. ioErr when the file
// cannot be written, paramErr for no window.
OSErr TBSnapshotWindow(WindowRef window, const char* pngPath);
// From now on each visible dialog window is written to pngPath as it closes
// (its content as it last looked; a later one overwrites an earlier one).
// Null or "" stops it. The result: noErr once one was written, fnfErr while
// none has closed, ioErr when the last one could not be written.
void TBSetCloseSnapshot(const char* pngPath);
OSErr TBCloseSnapshotResult(void);

Boolean TBCursorIsArrow(void);

// Whether a window (a dialog's, say) was refused because no display had been
// chosen, since the last choice of display: how the host tells a dialog that
// could not be shown from one the user cancelled.
Boolean TBWindowRefusedForNoDisplay(void);

}  // extern "C"

// Ending a program by a signal as its close box ends it.
//
// SIGTERM (logout, shutdown, kill), SIGINT (Ctrl+C in its terminal) and
// SIGHUP (its terminal gone) end a process at once by default: no
// ExitInstance, no settings written, the user's work lost without a question.
// Once a thread registers here, the first of them is turned into the close
// box's own command on that thread: WM_SYSCOMMAND SC_CLOSE sent to the main
// window from the thread's message loop (the handler only writes a byte that
// the thread's wait watches). A modal window of the program that is open
// then ends first, as its Cancel button would (WM_CLOSE), so that the close
// runs where the user's click would have run it.
//
// Questions the close asks are asked as usual where the program shows its
// windows to a user. On the headless display nobody could answer them: from
// the signal on, message boxes answer at once as "don't save" would (No;
// OK where there is no No; Cancel for Retry/Cancel; Ignore; Continue).
//
// A further signal while the close is under way ends the process by the
// signal's default action (a close stuck on a question can still be ended).
// When the program stays open (the user answered Cancel), the next signal
// asks again.
#pragma once
#include <win/types.h>

extern "C" {
// The calling thread runs the program's message loop; hWndMain is the window
// whose close box ends the program. NULL: the thread's foremost visible
// top-level window when the signal comes (a program whose main window is a
// modal dialog), or, with none, the end of the thread's loop (WM_QUIT).
// Replaces an earlier registration. FALSE when the signals cannot be watched.
NVAPI BOOL WINAPI NvCloseOnSignals(HWND hWndMain);
// For a program without a main window (a server's message loop): the signals
// end the calling thread's loop with WM_QUIT.
NVAPI BOOL WINAPI NvQuitOnSignals(void);
// The signals take their default action again (only the registering thread
// ends its registration).
NVAPI void WINAPI NvStopCloseOnSignals(void);
}

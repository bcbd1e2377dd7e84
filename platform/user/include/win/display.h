// Display backends: where the windows of the process are shown and where
// input comes from (C++, between the window manager and a backend).
//
// The window manager keeps the window tree, clipping, painting and input
// routing; a backend only shows pixels and reports input. Each top-level or
// popup window owns one Surface: a 32-bit bitmap the window manager paints
// into (child windows paint into their top-level's surface), shown by the
// backend at a screen rectangle. After painting, the window manager presents
// the changed area. The screen DC draws on the backend's desktop surface.
//
// Input travels the other way: the backend turns what it reads (X events;
// for headless, what the test driver injects) into calls on the EventSink the
// window manager installed, in screen coordinates. A backend that reads from
// a connection gives its descriptor; every thread's message wait polls it and
// calls Dispatch when it is readable.
//
// Thread safety: the window manager calls a backend from any thread, possibly
// holding its own lock; a backend guards its state itself and never holds a
// lock of its own while it calls the EventSink (the sink takes the window
// manager's lock).
#pragma once
#include <win/types.h>

#include <memory>
#include <string>

namespace nv::display {

struct SurfaceInfo {
  HWND hwnd = nullptr;
  RECT rect{};          // screen rectangle of the window
  DWORD style = 0;      // window style and extended style at creation
  DWORD exStyle = 0;
  bool popup = false;   // shown without decoration by a desktop window manager (override-redirect)
  // A floating tool window of its owner (NvSetFloatingToolWindow): a popup
  // the desktop's window manager keeps, unlike a menu or a tip.
  bool floatingTool = false;
  HWND owner = nullptr; // owner window, for transient hints
  // An owner in another process of the session: its window on the display
  // (that process's Surface::NativeWindow), when both show on the same one.
  unsigned long long foreignOwner = 0;
  std::string title;
};

class NVAPI Surface {
 public:
  Surface();  // counted: SurfaceCount()
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  virtual ~Surface();
  // The 32-bit top-down bitmap the window manager paints into; it stays the
  // same object until Configure changes the size.
  virtual HBITMAP Bitmap() = 0;
  // Moves and resizes. A new size gives a new bitmap that keeps the old
  // pixels at its top-left (the rest white).
  virtual void Configure(const RECT& screenRect) = 0;
  virtual void Show(bool visible) = 0;
  // Stacks the surface directly below `above` (null: on top of all).
  virtual void PlaceBelow(Surface* above) = 0;
  // Shows the pixels of `dirty` (surface coordinates).
  virtual void Present(const RECT& dirty) = 0;
  virtual void SetTitle(const char* title) = 0;
  // The window's shape in surface coordinates (SetWindowRgn); null: the whole rectangle.
  virtual void SetShape(HRGN region) = 0;
  // Layered-window attributes: LWA_COLORKEY and/or LWA_ALPHA (0: opaque).
  virtual void SetLayered(COLORREF key, BYTE alpha, DWORD flags) = 0;
  // The window manager made this window the active one.
  virtual void Activate() = 0;
  // The popup became a floating tool window of its owner (a floating pane
  // or toolbar): a window the desktop's window manager knows, kept above
  // its owner but not above other programs, hidden with the owner when the
  // desktop minimises it and moved by the desktop's rules, with no
  // decoration of the desktop's (the program draws its caption). It takes
  // the keyboard only when the program activates it. A backend without a
  // desktop window manager has nothing to do.
  virtual void SetFloatingTool() {}
  // The window's identity on the display server, which another process
  // showing on the same display (Backend::NativeScope) can name as an owner;
  // 0 when the backend has none.
  virtual unsigned long long NativeWindow() { return 0; }
  // Answers an input check (EventSink::InputCheck) with its token: the
  // window's thread has handled every input that came before the check.
  virtual void AnswerInputCheck(unsigned long token) { (void)token; }
};

// What the backend reports; implemented by the window manager.
class NVAPI EventSink {
 public:
  virtual ~EventSink();
  virtual void MouseMove(POINT screen) = 0;
  // button: 0 left, 1 right, 2 middle. time: when the hand pressed or let
  // go, on the GetTickCount clock (a double click is measured with it).
  virtual void MouseButton(int button, bool down, POINT screen, DWORD time) = 0;
  virtual void MouseWheel(int delta, POINT screen, bool horizontal) = 0;
  // vk is a virtual key, scan its scan code (extended keys: extended = true).
  virtual void Key(UINT vk, UINT scan, bool down, bool extended) = 0;
  // The surface of hwnd needs its pixels shown again (the backend lost them).
  virtual void Expose(HWND hwnd, const RECT& surfaceRect) = 0;
  // Someone else (a desktop window manager) moved or resized the window.
  virtual void Configured(HWND hwnd, const RECT& screenRect) = 0;
  virtual void CloseRequested(HWND hwnd) = 0;
  virtual void FocusChanged(HWND hwnd, bool focused) = 0;
  // Someone watching the display (a test driving the program) asks whether
  // the thread of hwnd has handled all input reported before this call. The
  // window manager answers through hwnd's surface (AnswerInputCheck) once
  // that thread has taken and handled all of it and has nothing left to do.
  virtual void InputCheck(HWND hwnd, unsigned long token) {
    (void)hwnd;
    (void)token;
  }
};

class NVAPI Backend {
 public:
  virtual ~Backend();
  virtual const char* Name() const = 0;
  // Names the display the surfaces are shown on, so that processes can tell
  // whether their native windows live on the same one; empty when windows
  // cannot be shared with other processes.
  virtual std::string NativeScope() { return std::string(); }
  virtual std::unique_ptr<Surface> CreateSurface(const SurfaceInfo& info) = 0;
  // Size of the screen in pixels.
  virtual SIZE ScreenSize() = 0;
  // The bitmap the screen DC draws on (the whole screen). A backend installs
  // it for the drawing engine (NvGdiSetDesktopSurface) when it is created.
  virtual HBITMAP DesktopSurface() = 0;
  // A screen DC drew on `rect` of the desktop surface (XOR outlines).
  virtual void DesktopDrawn(const RECT& rect) = 0;
  virtual void SetCursor(HCURSOR cursor) = 0;
  // Moves the pointer (SetCursorPos); the window manager tracks the position itself.
  virtual void WarpPointer(POINT screen) = 0;
  // Descriptor to poll for input (-1: none) and reading what arrived.
  virtual int ConnectionFd() = 0;
  virtual void Dispatch(EventSink& sink) = 0;
  // Makes everything presented so far visible (a round trip for a connection).
  virtual void Sync() = 0;
  // Another process's window on this display, named by its native identity
  // (Surface::NativeWindow of a process with the same NativeScope): its
  // screen rectangle while it is shown; false when it is not shown or the
  // backend cannot tell.
  virtual bool NativeWindowRect(unsigned long long native, RECT* out) {
    (void)native;
    (void)out;
    return false;
  }
  // Gives the keyboard to another process's window on this display, as the
  // desktop gives it to an owner whose owned window went away.
  virtual void ActivateNative(unsigned long long native) { (void)native; }
  // The system colours changed and every window was told. A backend that
  // composes the screen itself shows it again; one whose server shows the
  // windows has nothing to do.
  virtual void SystemColorsChanged() {}
};

using BackendFactory = std::unique_ptr<Backend> (*)();
// Registers a backend by name. The window manager has none of its own: the
// backend module's sources register "headless" and "x11" from static
// initialisers.
NVAPI bool RegisterBackend(const char* name, BackendFactory factory);
// The process's backend: NORVALE_DISPLAY names one (x11 | headless); else x11
// when DISPLAY is set and an x11 backend is registered; else headless. Made
// on first use; a backend that cannot start falls back to headless.
NVAPI Backend& Current();
// A headless backend calls this when it shows a top-level window: when the
// process runs headless without having asked for it (no DISPLAY, or an X
// display that would not open), it says so once on standard error, with how
// to stop the program.
NVAPI void HeadlessWindowShown();
// Installed by the window manager; backends report input to it.
NVAPI void SetEventSink(EventSink* sink);
NVAPI EventSink* Sink();
// Number of live surfaces (the window manager uses it to refuse Select).
NVAPI long SurfaceCount();

}  // namespace nv::display

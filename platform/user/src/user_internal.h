// Internals of the window manager: the window tree, classes, thread queues.
//
// Locking. One lock (Lock()) guards the window tree, classes, queues and the
// input state. It is never held while a window procedure, hook, timer
// callback or the display backend runs: code takes what it needs under the
// lock, lets go, and calls out. Window pointers are only valid under the
// lock; across a call-out, code keeps the HWND and looks the window up again.
// Functions named ...Locked expect the lock held.
#pragma once
#include <win/display.h>
#include <win/kernel.h>
#include <win/kobject.h>
#include <win/user.h>
#include <win/userwait.h>
#include <win/binding.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nv::user {

std::mutex& Lock();
using Guard = std::unique_lock<std::mutex>;

struct ThreadQueue;
struct Window;

inline HWND ToHwnd(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
inline uint32_t FromHwnd(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// ------------------------------------------------------------------ classes
struct WndClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE inst = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  LPCSTR menuNamePtr = nullptr;  // what GetClassInfo gives back
  std::vector<BYTE> extra;
  bool global = false;  // CS_GLOBALCLASS or a system class
  bool system = false;
  int windows = 0;      // live windows of the class
};

// ------------------------------------------------------------------ windows
enum WindowFlags : uint32_t {
  kInCreate = 0x0001,       // between allocation and the end of CreateWindowEx
  kDestroying = 0x0002,     // DestroyWindow has begun
  kDestroyed = 0x0004,      // WM_NCDESTROY sent; only the handle entry is left
  kSizeSent = 0x0008,       // WM_SIZE/WM_MOVE sent at least once
  kShownOnce = 0x0010,      // ShowWindow has run (SW_SHOWDEFAULT rules)
  kMessageOnly = 0x0020,
  kMapped = 0x0040,         // the surface is shown by the backend
  kNcDirty = 0x0080,        // the frame needs WM_NCPAINT
  kEraseNeeded = 0x0100,    // the update region wants WM_ERASEBKGND
  kInternalPaint = 0x0200,
  kPaintCounted = 0x0400,   // counted in its queue's paintCount
  kInPaint = 0x0800,        // between BeginPaint and EndPaint
  kRestoreToMax = 0x1000,   // restore from minimized goes back to maximized
  kHiddenByOwner = 0x2000,  // ShowOwnedPopups hid it
  kRedrawOff = 0x4000,      // WM_SETREDRAW FALSE took WS_VISIBLE away; the surface stays shown
  kNcActive = 0x8000,       // the frame is drawn active (WM_NCACTIVATE)
  kPublished = 0x10000,     // listed for the other processes of the session (xproc.h)
  kPlacedAmongOthers = 0x20000,  // its first show looked for other programs' windows in its place
  kFrameStale = 0x40000,    // its frame changed while WM_SETREDRAW FALSE held its drawing back
  kFloatingTool = 0x80000,  // a floating tool window of its owner (NvSetFloatingToolWindow)
};

struct Prop {
  std::string name;  // "#123" for atoms
  HANDLE data;
};

struct Window {
  HWND handle = nullptr;
  WndClass* cls = nullptr;
  ThreadQueue* queue = nullptr;  // holds a reference
  DWORD tid = 0;
  Window* parent = nullptr;  // the desktop for top-level windows
  Window* owner = nullptr;
  // A top-level window of another process of the session owns this one: it
  // takes no part in this process's owner rules; the display shows the
  // relation when both windows are on it (foreignNative: the owner's window there).
  HWND foreignOwner = nullptr;
  unsigned long long foreignNative = 0;
  std::vector<Window*> children;  // z-order, topmost first
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT wnd{};     // window rectangle, parent client coordinates
  RECT client{};  // client rectangle, parent client coordinates
  WNDPROC proc = nullptr;
  HINSTANCE inst = nullptr;
  LONG_PTR userData = 0;
  UINT_PTR id = 0;  // control id or menu handle
  std::vector<BYTE> extra;
  std::string text;
  std::vector<Prop> props;
  uint32_t flags = 0;
  // Placement.
  RECT normal{};  // restored rectangle (parent client coordinates)
  POINT minPos{-1, -1};
  POINT maxPos{-1, -1};
  // Painting: the invalid part of the client area, in client coordinates.
  HRGN update = nullptr;
  HRGN windowRgn = nullptr;  // SetWindowRgn, window coordinates
  COLORREF layeredKey = 0;
  BYTE layeredAlpha = 255;
  DWORD layeredFlags = 0;
  std::unique_ptr<display::Surface> surface;  // top-level and popup windows
  RECT dirty{};                                // painted, not yet presented (surface coordinates)
  RECT surfaceRect{};                          // where the surface was last configured (screen)
  HMENU menu = nullptr;
  HMENU sysMenu = nullptr;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  HWND lastActivePopup = nullptr;
  int dcCount = 0;  // DCs handed out and not released
  // The binding (win/binding.h): slot pointers, the subclass chain (innermost
  // first) and the procedure the chain ends in.
  void* bound[2] = {nullptr, nullptr};
  std::vector<std::pair<nv::SUBCLASSPROC, void*>> subclasses;
  WNDPROC superProc = nullptr;
};

inline bool IsChildStyle(const Window* w) { return (w->style & (WS_CHILD | WS_POPUP)) == WS_CHILD; }

// ------------------------------------------------------------------ messages
// A message sent by another thread, or a notification, or the callback of SendMessageCallback.
struct SentMessage {
  // kCallback asks for an answer through SendMessageCallback; kReply carries
  // that answer back to the sender's thread, which runs the callback.
  enum Kind { kSend, kNotify, kCallback, kReply } kind = kSend;
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  std::atomic<bool> done{false};
  bool replied = false;  // ReplyMessage answered before the procedure returned
  DWORD senderTid = 0;
  SENDASYNCPROC callback = nullptr;
  ULONG_PTR callbackData = 0;
};
using SentPtr = std::shared_ptr<SentMessage>;

struct PostedMessage {
  MSG msg;
  LPARAM extra;
};

// A piece of hardware input waiting in a thread's queue. Mouse events carry
// their screen point; which window gets them is decided when the thread
// retrieves them (capture, hit testing), as on the original platform.
struct InputEvent {
  enum Kind { kMouseMove, kButton, kWheel, kKey } kind;
  UINT message = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN ..., WM_MOUSEWHEEL, WM_KEYDOWN/UP
  POINT pt{};
  DWORD time = 0;
  WPARAM wParam = 0;  // wheel delta (high word) / virtual key
  LPARAM lParam = 0;  // key: scan code and flags
  uint64_t seq = 0;
  LPARAM extra = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  ULONGLONG due = 0;
  bool system = false;   // platform-internal (caret, hover)
  bool fired = false;    // due and reported to the wait once
};

struct Hook {
  HHOOK handle = nullptr;
  int id = 0;
  HOOKPROC proc = nullptr;
  DWORD tid = 0;
  bool removed = false;
};

// Per-thread window-manager state. Fields are guarded by Lock() unless noted.
struct ThreadQueue {
  DWORD tid = 0;
  std::atomic<long> refs{1};
  std::deque<PostedMessage> posted;
  std::deque<SentPtr> sent;
  std::deque<InputEvent> input;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  int paintCount = 0;
  // QS_ bits that arrived since the thread last looked. Written under Lock();
  // the thread's wait reads it without (see HookReady).
  std::atomic<DWORD> changed{0};
  bool exiting = false;
  // When the thread last looked at its queue, and whether it waits in it now:
  // a thread that does neither for a while is hung (SMTO_ABORTIFHUNG).
  std::atomic<ULONGLONG> lastLook{0};
  std::atomic<int> waiting{0};
  // Sent messages or tasks may wait: set under Lock() with every wake for
  // them, cleared under it when both are found empty. Serving that finds it
  // clear takes no lock (a message that comes meanwhile wakes the thread).
  std::atomic<bool> inbox{false};
  // Timers or a hover report may fall due: set under Lock() with each timer
  // and hover deadline, cleared under it when there are none. A wait that
  // finds it clear need not look at them.
  std::atomic<bool> timed{false};
  // Focus, activation, capture.
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  int captureKind = 0;  // 0 normal, 1 size/move loop, 2 menu
  HWND moveSize = nullptr;
  BYTE keyState[256] = {};
  // The last message retrieved.
  DWORD lastTime = 0;
  POINT lastPos{};
  LPARAM lastExtra = 0;
  // Double clicks.
  HWND dblHwnd = nullptr;
  UINT dblMsg = 0;
  DWORD dblTime = 0;
  POINT dblPt{};
  // Mouse tracking (TrackMouseEvent).
  HWND trackHwnd = nullptr;
  DWORD trackFlags = 0;
  DWORD hoverTime = 0;
  ULONGLONG hoverDue = 0;
  POINT hoverPt{};
  int trackHit = HTCLIENT;
  // Hooks of this thread, per WH_ id + 1.
  // Work the display backend handed over, to run on this thread (window
  // procedures may not run inside the wait where the backend reports).
  std::deque<std::function<void()>> tasks;
  // An input check from the display (EventSink::InputCheck), answered through
  // the surface of inputCheckHwnd when the thread next finds its queue empty.
  // The flag is read without the lock on every such look; the rest is locked.
  std::atomic<bool> inputCheck{false};
  HWND inputCheckHwnd = nullptr;
  unsigned long inputCheckToken = 0;
  void AddRef() { refs.fetch_add(1, std::memory_order_relaxed); }
  void Release();
};

// ------------------------------------------------------------------ globals
struct Globals {
  std::unordered_map<uint32_t, Window*> windows;
  Window* desktop = nullptr;
  Window* messageRoot = nullptr;
  std::vector<WndClass*> classes;
  std::unordered_map<DWORD, ThreadQueue*> queues;
  ThreadQueue* foreground = nullptr;  // queue of the foreground (active) window
  // The queue of the window the desktop has just given the keyboard to, until
  // that window's thread has made it the foreground window: keys typed in
  // between belong to it, not to the old foreground thread.
  ThreadQueue* keyboardGiven = nullptr;
  POINT cursor{};
  HCURSOR cursorShape = nullptr;
  int cursorCount = 0;
  RECT clipCursor{};
  bool clipping = false;
  BYTE asyncKeys[256] = {};  // bit 0x80 down, 0x01 pressed since last asked
  HWND lockedWindow = nullptr;  // LockWindowUpdate
  uint64_t inputSeq = 0;
  std::vector<Hook*> allHooks;
};
Globals& G();

// The window of a handle, or null (stale, foreign or a special value). Locked.
Window* FindLocked(HWND h);
// As FindLocked, and sets ERROR_INVALID_WINDOW_HANDLE when missing.
Window* GetLocked(HWND h);
// The desktop window (made on first use). Locked.
Window* DesktopLocked();

// ------------------------------------------------------------------ queues
// The calling thread's queue, made on first use (and its wake hook registered).
ThreadQueue* CurrentQueue();
// The queue of a thread, or null. With create, makes one for a thread the
// platform knows. Locked.
ThreadQueue* QueueOfLocked(DWORD tid, bool create);
// Marks bits as arrived and wakes the thread. Locked.
void WakeQueueLocked(ThreadQueue* q, DWORD bits);
// Bits of what the queue holds now (QS_*). Locked.
DWORD CurrentBitsLocked(ThreadQueue* q, ULONGLONG now);
void PostLocked(ThreadQueue* q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Delivers a message to a window procedure on the calling thread (hooks,
// in-send bookkeeping). hwnd must belong to the calling thread.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// SendMessage without the foreign-window path.
LRESULT SendInternal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Serves the sent messages waiting for the calling thread. True when any ran.
bool ServeSent();
// The calling thread is in a wait that serves no sent messages (a send with
// SMTO_BLOCK): messages from other processes wait as well.
bool SentBlocked();
uint32_t AllocHandleValue();
// A handle of another process's window (through the installed ForeignWindows).
bool IsForeignWindow(HWND h);
// A top-level window of another process of the session shown on this
// process's display: its window there (Surface::NativeWindow); 0 otherwise.
unsigned long long ForeignNativeWindow(HWND h);
// Its screen rectangle while it is shown there; false otherwise.
bool ForeignWindowRect(HWND h, RECT* out);

// ------------------------------------------------------------------ windows
WndClass* FindClassLocked(LPCSTR name, HINSTANCE inst);
// Top-level ancestor (child of the desktop), or the window itself.
Window* RootLocked(Window* w);
bool IsDescendantLocked(Window* ancestor, Window* w);
// Screen position of the window's client origin / window origin.
POINT ClientOriginLocked(Window* w);
POINT WindowOriginLocked(Window* w);
RECT ScreenWindowRectLocked(Window* w);
RECT ScreenClientRectLocked(Window* w);
// Visible on screen: the window and all its ancestors have WS_VISIBLE.
bool ReallyVisibleLocked(Window* w);
// Windows of a thread in the order they are to be torn down.
void DestroyThreadWindows(ThreadQueue* q);
void UnlinkLocked(Window* w);
void LinkLocked(Window* w, Window* parent, HWND insertAfter);
LONG_PTR SetStyleLocked(Window* w, int index, DWORD value);
// Applies the calling thread's armed creation hook (win/binding.h) to a window
// being created: binds and subclasses under the lock, disarms the hook and
// gives back the callback to run, with the lock released, before the window's
// first message. False when no hook was armed.
bool TakeCreationHookLocked(Window* w, void (**attached)(void*, HWND), void** object);

// ------------------------------------------------------------------ timers
// Fires timers due on the calling thread's queue into *msg (WM_TIMER). Locked.
bool TakeTimerLocked(ThreadQueue* q, HWND filter, bool remove, MSG* msg, ULONGLONG now);
void KillWindowTimersLocked(ThreadQueue* q, HWND hwnd);
void StartTimerWake();
// `next`, when given: the next deadline as the queue's wake hook found it
// under the lock just before this wait's poll (0: none).
int TimerWakeFd(ThreadQueue* q, const ULONGLONG* next = nullptr);
// The next timer or hover deadline of the queue (0: none).
ULONGLONG NextDueLocked(const ThreadQueue* q);

// ------------------------------------------------------------------ geometry
struct PosRequest {
  HWND hwnd;
  HWND after;
  int x, y, cx, cy;
  UINT flags;
};
BOOL SetWindowPosInternal(const PosRequest& r);
void GetMinMaxInfo(HWND hwnd, MINMAXINFO* mmi);
// Sends the first WM_SIZE and WM_MOVE a window hears, once: at the end of its
// creation (reported as restored) or when it is first shown (the size type of
// its state). False when the window is gone. Not locked (sends messages).
bool SendFirstSize(HWND hwnd, bool asRestored);
// Computes the default client rectangle from a window rectangle (WM_NCCALCSIZE defaults).
void DefaultNcCalc(DWORD style, DWORD exStyle, bool menu, RECT* r);
Window* WindowFromPointLocked(Window* root, POINT screen, bool skipTransparent);
// The same search, looking through the windows in `skip` (those that answered
// HTTRANSPARENT): lower siblings first, then the parent.
Window* WindowFromPointSkippingLocked(Window* root, POINT screen, const std::vector<HWND>& skip);
void ShowOwnedPopupsInternal(HWND owner, BOOL show);
void ActivateOtherWindow(HWND hwnd);

// ------------------------------------------------------------------ painting
// GetDCEx: take the clipping flags from the window's and class's styles.
constexpr DWORD DCX_USESTYLE_INTERNAL = 0x00010000;
HRGN VisibleRegionLocked(Window* w, bool window, DWORD flags);
void InvalidateLocked(Window* w, HRGN rgn /* client coords, null = all */, UINT flags);
void UpdatePaintStateLocked(Window* w);
bool NeedsPaintLocked(Window* w);
Window* FindPaintWindowLocked(ThreadQueue* q, HWND filter);
void FreePaintStateLocked(Window* w);
// Presents the surfaces this thread painted. Not locked.
void FlushSurfaces();
void MarkDirtyLocked(Window* w, const RECT& windowRect);
// The surface window holding w's pixels (its top-level), or null.
Window* SurfaceWindowLocked(Window* w);
void CreateSurfaceLocked(Window* w);
void SyncSurfaceLocked(Window* w);
void DestroySurface(Window* w);  // not locked; w already unlinked
void RestackSurfacesLocked();
// Scrolls/copies pixels of the surface: used when windows move.
void RedrawAfterMove(HWND hwnd, const RECT& oldScreen, bool redrawParent);

// ------------------------------------------------------------------ input
// Retrieves and translates the next input message of the calling thread's
// queue that passes the filter. Not locked (sends messages).
bool TakeInput(ThreadQueue* q, HWND filter, UINT first, UINT last, bool remove, MSG* out);
void InputWindowDestroyedLocked(Window* w);
void ResetKeyStateLocked(ThreadQueue* q);
void SetFocusInternal(HWND hwnd);
bool SetActiveInternal(HWND hwnd, bool mouse, bool foreground);
LRESULT CallHooks(int id, int code, WPARAM wp, LPARAM lp, bool* called);
bool HasHooksLocked(ThreadQueue* q, int id);
// Whether any hook of the kind exists at all (lock-free; for hot paths).
bool AnyHooks(int id);
// Runs the tasks queued for the calling thread. Not locked.
bool RunTasks(ThreadQueue* q);
void RemoveThreadHooksLocked(ThreadQueue* q);
// The calling thread's caret belonged to a window that is going away.
void CaretWindowDestroyed(HWND hwnd);
void UpdateCursorShape();
// The program is closing on a signal where nobody sees its windows: message
// boxes answer at once as "don't save" would (see closesignals.h).
void SetNoOneToAsk(bool noOne);
void InstallEventSink();

// ------------------------------------------------------------------ system
int Metric(int index);
UINT DoubleClickTimeValue();
UINT HoverTimeValue();
SIZE HoverSizeValue();
COLORREF SysColor(int index);
HCURSOR StandardCursor(LPCSTR id);
HFONT CaptionFont(bool small);

// ------------------------------------------------------------------ non-client
LRESULT DefNcCalcSize(HWND hwnd, WPARAM wp, LPARAM lp);
LRESULT DefNcHitTest(HWND hwnd, POINT screen);
void DefNcPaint(HWND hwnd, HRGN clip, bool active);
LRESULT DefNcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lp);
LRESULT DefNcLButtonDblClk(HWND hwnd, WPARAM hit, LPARAM lp);
LRESULT DefSysCommand(HWND hwnd, WPARAM wp, LPARAM lp);
void SizeMoveLoop(HWND hwnd, WPARAM wp, LPARAM lp);
bool IsActiveFrame(HWND hwnd);
// The seams of <win/userhooks.h>.
void RunClassLoader();
void ScrollStateDestroyed(HWND hwnd);

// ------------------------------------------------------------------ menus, dialogs, clipboard
// The dialog and menu window classes, registered on first need.
void EnsureSystemClasses();
// DefWindowProc's keyboard part of the menu bar (Alt or F10 alone, Alt with a
// character); true when the message was used.
bool MenuDefKey(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// A key went down on this thread (taken from its input, whether or not the
// message ever reaches DefWindowProc): Alt or F10 is then no longer alone.
void MenuKeyWentDown(int vk);
// WM_SYSCOMMAND SC_KEYMENU and SC_MOUSEMENU.
void MenuSysCommand(HWND hwnd, WPARAM wp, LPARAM lp);
// Draws the window's menu bar into `bar` (window coordinates of hdc).
void DrawMenuBarInternal(HWND hwnd, HDC hdc, const RECT& bar);
// A window is being destroyed (before WM_DESTROY): the clipboard renders the
// formats it still owes and forgets it as owner.
void ClipboardWindowDestroying(HWND hwnd);

// Thread-local message context (InSendMessage, ReplyMessage, nesting).
struct MessageContext {
  SentMessage* incoming = nullptr;  // the cross-thread message being served
  MessageContext* prev = nullptr;
};
MessageContext*& CurrentContext();

// Text helpers.
bool EqualNoCase(const std::string& a, const char* b);
std::string ClassKey(LPCSTR name);  // "#123" for integer atoms

}  // namespace nv::user

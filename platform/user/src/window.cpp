// Window classes, creation and destruction, the window tree, window longs,
// properties, text and enumeration.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <win/assert.h>
#include <win/session.h>

#include "user_internal.h"
#include "xproc.h"

namespace nv::user {

namespace {

// Keeps the process's window classes and window tree and implements the calls that register,
// create, destroy, link, query and enumerate them. The shared state is what G() returns, and it is
// guarded by Lock(): functions ending in Locked expect the caller to hold it. Window messages,
// hooks and enumeration callbacks run with it released, so code that continues after one looks its
// window up by handle again. Creation goes from CreateWindowEx through AddWindow to the message
// sequence in CreateInternal; destruction goes from DestroyWindow through SendDestroy to
// DestroyStorage. Several lookups that miss in this process turn to xproc for the windows of other
// processes in the session.
constexpr uint32_t kDesktopHandle = 0x00010010;
constexpr uint32_t kMessageRootHandle = 0x00010020;
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CLASS_HAS_WINDOWS 1412L

// Handle values: the session hands each process blocks of 65535 values
// (block numbers from a counter file under a lock); values are never reused
// within the process, so a stale handle stays invalid. Block numbers stay
// below 0x7FFF so handles survive a trip through a signed 32-bit integer.
struct HandleBlocks {
  uint32_t block = 0;
  uint32_t next = 0x10000;  // forces a new block on first use
};

// Reads the last block number from the counter file under an exclusive file lock, writes back the
// next one and returns it. If the file holds 5, the caller gets 6 and the file then holds 6. A
// failure to open, lock or write falls through to a number derived from the process id.
uint32_t NewBlock() {
  std::string dir = SessionSubdirectory("user");
  if (!dir.empty()) {
    int fd = open((dir + "/window-blocks").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      uint32_t block = 0;
      if (flock(fd, LOCK_EX) == 0) {
        uint32_t last = 0;
        // A new, empty file gives a short read. Last then counts as 1, so the first block handed
        // out is 2. Block 1 must stay unused because the desktop and message root handles,
        // 0x00010010 and 0x00010020, have 1 in their upper half.
        if (pread(fd, &last, sizeof last, 0) != static_cast<ssize_t>(sizeof last)) last = 1;
        block = last + 1;
        if (block < 2 || block > 0x7FFE) block = 2;  // wraps after 32765 blocks
        // A number that could not be recorded is dropped, because the next process to read the
        // file would be given the same one.
        if (pwrite(fd, &block, sizeof block, 0) != static_cast<ssize_t>(sizeof block)) block = 0;
        flock(fd, LOCK_UN);
      }
      close(fd);
      if (block) return block;
    }
  }
  // The result lies between 2 and 32765, so it keeps the same limits as the counter. Process id
  // 40000 gives 2 + 40000 % 32764 = 7238.
  return 2 + static_cast<uint32_t>(getpid()) % 0x7FFC;
}

// Atom for the next class, taken under the lock by RegisterInternal. UnregisterClass does not give
// numbers back.
ATOM g_nextAtom = 0xC000;

}  // namespace

// Extra bytes of windows and classes. The system's code was written where a
// pointer is four bytes: it keeps pointers in four-byte slots (index 0, 4, 8
// ...). Each four-byte index therefore owns an eight-byte cell here, so a
// pointer stored at index 0 does not run into index 4.
size_t ExtraCells(int cbExtra) { return static_cast<size_t>(cbExtra) * 2 + 8; }

// Doubles the start of the four-byte slot and keeps the offset within it: index 4 maps to 8, index
// 8 to 16, and index 6 to 4 * 2 + 2 = 10.
static size_t CellOffset(int index) { return static_cast<size_t>(index - index % 4) * 2 + static_cast<size_t>(index % 4); }

// The first check counts at most four bytes of the value, since callers size their extra bytes for
// four-byte pointers. With cbExtra 4, an eight-byte read at index 0 passes (0 + 4 <= 4) and fits
// the 16 bytes ExtraCells gives. Index 4 fails. The second check holds the real size against the
// storage itself.
bool ExtraGet(const std::vector<BYTE>& extra, int cbExtra, int index, void* out, size_t size) {
  if (index < 0 || static_cast<size_t>(index) + std::min<size_t>(size, 4) > static_cast<size_t>(cbExtra)) return false;
  size_t off = CellOffset(index);
  if (off + size > extra.size()) return false;
  memcpy(out, extra.data() + off, size);
  return true;
}

// Applies the same limits as ExtraGet. The setters call ExtraGet first with the same index and
// size, so a bad index fails before anything is written.
bool ExtraSet(std::vector<BYTE>& extra, int cbExtra, int index, const void* in, size_t size) {
  if (index < 0 || static_cast<size_t>(index) + std::min<size_t>(size, 4) > static_cast<size_t>(cbExtra)) return false;
  size_t off = CellOffset(index);
  if (off + size > extra.size()) return false;
  memcpy(extra.data() + off, in, size);
  return true;
}

// The block goes in the upper 16 bits and a running number from 1 to 0xFFFF in the lower, so block
// 2 yields 0x00020001 up to 0x0002FFFF before another block is fetched. The counter has no lock of
// its own: NewWindowLocked calls this with the global lock held.
uint32_t AllocHandleValue() {
  static HandleBlocks* b = new HandleBlocks;
  if (b->next > 0xFFFF) {
    b->block = NewBlock();
    b->next = 1;
  }
  return (b->block << 16) | b->next++;
}

bool EqualNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Gives integer names a text form so that they share the string tables: atom 32770 becomes
// "#32770". Class names and property names both go through here. A null name would turn into "#0",
// so callers rule it out first.
std::string ClassKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
  return name;
}

// Returns null for a null or unknown handle and sets no error itself. The desktop is matched by
// its fixed value because it is not in the windows table; the message root is in the table.
Window* FindLocked(HWND h) {
  if (!h) return nullptr;
  uint32_t v = FromHwnd(h);
  if (v == kDesktopHandle) return DesktopLocked();
  auto it = G().windows.find(v);
  return it == G().windows.end() ? nullptr : it->second;
}

// FindLocked for entry points that must report a bad handle. Code that resumes after a message
// mostly uses FindLocked, since a window that has vanished by then is an expected outcome.
Window* GetLocked(HWND h) {
  Window* w = FindLocked(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Builds the desktop, its class and the message-only root on the first call and returns the same
// desktop afterwards. Code that reads G().desktop or G().messageRoot directly needs this to have
// run before.
Window* DesktopLocked() {
  Globals& g = G();
  if (!g.desktop) {
    auto* cls = new WndClass;
    cls->name = "#32769";
    cls->atom = 32769;
    cls->proc = DefWindowProc;
    // The system flag makes AddWindow and UnregisterClass refuse this class and lets
    // RegisterInternal ignore it when it looks for duplicates. The global flag lets
    // FindClassLocked return it for any instance handle.
    cls->system = cls->global = true;
    cls->background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BACKGROUND + 1));
    g.classes.push_back(cls);
    auto* d = new Window;
    d->handle = ToHwnd(kDesktopHandle);
    d->cls = cls;
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    d->proc = DefWindowProc;
    d->wnd = d->client = d->normal = RECT{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
    g.desktop = d;
    // The second root has neither a parent nor WS_VISIBLE, so ReallyVisibleLocked reports windows
    // below it as not visible.
    auto* m = new Window;
    m->handle = ToHwnd(kMessageRootHandle);
    m->cls = cls;
    m->style = WS_POPUP;
    m->proc = DefWindowProc;
    m->flags = kMessageOnly;
    g.messageRoot = m;
    g.windows[kMessageRootHandle] = m;
  }
  return g.desktop;
}

// Climbs until the parent is the desktop or the message root. A button in a dialog gives the
// dialog, a top-level window gives itself, and null gives null. Owner links are not followed.
Window* RootLocked(Window* w) {
  Window* d = DesktopLocked();
  while (w && w->parent && w->parent != d && w->parent != G().messageRoot) w = w->parent;
  return w;
}

// Follows parent links only, and w does not count as its own descendant. Callers that want to
// include the window itself compare it separately, as SetParent and DestroyWindow do.
bool IsDescendantLocked(Window* ancestor, Window* w) {
  for (Window* p = w ? w->parent : nullptr; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Stored rectangles are relative to the parent's client area, so the screen position is the sum of
// the client corners up to the root. A child with its client at (10, 20) in a top-level window
// with its client at (100, 120) gives (110, 140).
POINT ClientOriginLocked(Window* w) {
  POINT p{0, 0};
  for (Window* x = w; x && x->parent; x = x->parent) {
    p.x += x->client.left;
    p.y += x->client.top;
  }
  return p;
}

// Uses the window's own outer corner but the parent's client origin, since wnd is measured from
// the parent's client area. A child with wnd at (8, 18) under a client origin of (100, 120) starts
// at (108, 138).
POINT WindowOriginLocked(Window* w) {
  POINT p{w->wnd.left, w->wnd.top};
  if (w->parent) {
    POINT o = ClientOriginLocked(w->parent);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

// Moves the outer rectangle to screen coordinates and keeps its width and height.
RECT ScreenWindowRectLocked(Window* w) {
  POINT o = WindowOriginLocked(w);
  return RECT{o.x, o.y, o.x + (w->wnd.right - w->wnd.left), o.y + (w->wnd.bottom - w->wnd.top)};
}

RECT ScreenClientRectLocked(Window* w) {
  POINT o = ClientOriginLocked(w);
  return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

// The window and each ancestor below the desktop must carry WS_VISIBLE. A chain that ends anywhere
// but at the desktop counts as hidden. A null w would skip the loop and give true, so
// IsWindowVisible tests for null first.
bool ReallyVisibleLocked(Window* w) {
  Window* d = DesktopLocked();
  for (Window* x = w; x && x != d; x = x->parent) {
    if (!(x->style & WS_VISIBLE)) return false;
    if (x->flags & kMessageOnly) return false;
    if (!x->parent) return false;
  }
  return true;
}

// Takes w out of its parent's list but leaves w->parent as it was: LinkLocked overwrites it when
// the window moves. A second call finds nothing to erase and does no harm.
void UnlinkLocked(Window* w) {
  if (!w->parent) return;
  auto& c = w->parent->children;
  auto it = std::find(c.begin(), c.end(), w);
  if (it != c.end()) c.erase(it);
}

// Inserts w among parent's children: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST,
// HWND_NOTOPMOST or after a sibling. Topmost windows stay above the others.
void LinkLocked(Window* w, Window* parent, HWND after) {
  w->parent = parent;
  // The children are kept in z-order with the top window at the front. GetWindow, the enumerations
  // and the searches depend on this order.
  auto& c = parent->children;
  // The topmost band exists only among the desktop's children; elsewhere WS_EX_TOPMOST does not
  // affect the position.
  const bool topLevel = parent == G().desktop;
  auto topmost = [](Window* x) { return (x->exStyle & WS_EX_TOPMOST) != 0; };
  size_t pos;
  if (after == HWND_BOTTOM) {
    pos = c.size();
    // For a topmost window the bottom is the end of the topmost band. Among [T1, T2, N1], with T
    // for topmost, it goes to index 2 and not to 3.
    if (topLevel && topmost(w)) {
      pos = 0;
      while (pos < c.size() && topmost(c[pos])) ++pos;
    }
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after) {
    // The window's own WS_EX_TOPMOST bit decides the place, not which of these constants was
    // passed. A caller that changes the band must therefore set or clear the bit before linking.
    pos = 0;
    if (topLevel && !topmost(w))
      while (pos < c.size() && topmost(c[pos])) ++pos;
  } else {
    Window* a = FindLocked(after);
    auto it = a ? std::find(c.begin(), c.end(), a) : c.end();
    // A handle that is unknown or belongs to another parent counts as a request for the top.
    pos = it == c.end() ? 0 : static_cast<size_t>(it - c.begin()) + 1;
    if (topLevel) {
      // Keep the topmost band together.
      size_t band = 0;
      while (band < c.size() && topmost(c[band])) ++band;
      // Both clamps bring the window back to the edge of the band. In [T1, T2, N1, N2] the band is
      // 2: a topmost window placed after N1 moves from 3 to 2, and an ordinary one placed after T1
      // moves from 1 to 2.
      if (topmost(w) && pos > band) pos = band;
      if (!topmost(w) && pos < band) pos = band;
    }
  }
  c.insert(c.begin() + static_cast<long>(pos), w);
}

// Looks for a class in three steps: a non-global class registered by this instance wins at once,
// then the first global match, then the first match of any instance. Integer names are compared
// with the class atom, strings with the name regardless of case.
WndClass* FindClassLocked(LPCSTR name, HINSTANCE inst) {
  if (!name) return nullptr;
  // Makes sure the desktop's class is in the list before it is searched.
  DesktopLocked();
  std::string key = ClassKey(name);
  WndClass* global = nullptr;
  WndClass* any = nullptr;
  ATOM atom = IS_INTRESOURCE(name) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)) : 0;
  for (WndClass* c : G().classes) {
    bool match = atom ? c->atom == atom : EqualNoCase(c->name, key.c_str());
    if (!match) continue;
    if (!c->global && c->inst == inst) return c;
    if (c->global && !global) global = c;
    if (!any) any = c;
  }
  // A module that registered a class with its own instance handle may have
  // its windows created with another one; take it rather than fail.
  return global ? global : any;
}

namespace {

// Checks the description, refuses duplicates and copies it into a new WndClass. Returns the atom,
// or 0 with the last error set. The extra byte counts must lie between 0 and 40000, which also
// keeps the size computed by ExtraCells small.
ATOM RegisterInternal(const WNDCLASSEX& wc) {
  if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !*wc.lpszClassName) || wc.cbClsExtra < 0 ||
      wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard g(Lock());
  DesktopLocked();
  std::string key = ClassKey(wc.lpszClassName);
  bool global = (wc.style & CS_GLOBALCLASS) != 0;
  for (WndClass* c : G().classes) {
    // System classes do not block a name. A module may register its own class under the same name,
    // and FindClassLocked then finds a non-global one first for that instance.
    if (!EqualNoCase(c->name, key.c_str()) || c->system) continue;
    // The same name may be registered once for each instance, but two global classes may not share
    // it, since a lookup could not tell them apart.
    if (c->inst == wc.hInstance || (global && c->global)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto* c = new WndClass;
  c->name = key;
  c->atom = g_nextAtom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  c->inst = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSm = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // The raw pointer is kept for integer resource ids. A string is also copied below, so that class
  // queries do not depend on the caller keeping its buffer.
  c->menuNamePtr = wc.lpszMenuName;
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
    c->menuName = wc.lpszMenuName;
  }
  // Even a class without extra bytes gets one eight-byte cell. Access to it is still refused,
  // because ExtraGet checks against clsExtra.
  c->extra.assign(ExtraCells(wc.cbClsExtra), 0);
  c->global = global;
  G().classes.push_back(c);
  return c->atom;
}

// The menu and class name pointers lead into the class object itself, so they are valid only until
// the class is unregistered. The cbSize field is left as the caller set it.
void FillClassInfo(const WndClass* c, WNDCLASSEX* out) {
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->inst;
  out->hIcon = c->icon;
  out->hIconSm = c->iconSm;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->lpszMenuName = c->menuName.empty() ? c->menuNamePtr : c->menuName.c_str();
  out->lpszClassName = c->name.c_str();
}

// Text copied into a caller's buffer without cutting a UTF-8 sequence.
int CopyText(const std::string& s, LPSTR buf, int size) {
  // With no room for a terminator nothing is written, and the result is 0.
  if (!buf || size <= 0) return 0;
  // One byte is reserved for the terminator, then the loop steps back while the first byte left
  // out is a UTF-8 continuation byte. For "a" followed by a two-byte character and size 3, n
  // starts at 2, drops to 1, and only "a" is copied.
  size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  memcpy(buf, s.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

// Frees what the window holds and forgets its handle. The window is already
// unlinked. Returns the surface for destruction outside the lock.
std::unique_ptr<display::Surface> FreeWindowLocked(Window* w) {
  Globals& g = G();
  // From here a lookup of the handle fails, although the object still exists until the caller
  // deletes it.
  g.windows.erase(FromHwnd(w->handle));
  for (auto& [v, other] : g.windows) {
    // The owner is a raw pointer, so each window that still names w must drop it before w is
    // deleted.
    if (other->owner == w) other->owner = nullptr;
    if (other->lastActivePopup == w->handle) other->lastActivePopup = nullptr;
  }
  // Timers and hover tracking refer to the window by handle in the queue of its thread and are
  // cancelled there.
  if (w->queue) {
    KillWindowTimersLocked(w->queue, w->handle);
    ThreadQueue* q = w->queue;
    if (q->trackHwnd == w->handle) {
      q->trackHwnd = nullptr;
      q->hoverDue = 0;
    }
  }
  InputWindowDestroyedLocked(w);
  if (g.lockedWindow == w->handle) g.lockedWindow = nullptr;
  FreePaintStateLocked(w);
  if (w->windowRgn) {
    DeleteObject(w->windowRgn);
    w->windowRgn = nullptr;
  }
  // Balances the increment in NewWindowLocked. UnregisterClass refuses the class while this count
  // is above zero.
  if (w->cls) w->cls->windows--;
  return std::move(w->surface);
}

// Tells the parent, then goes on upwards with the parent as the child, so each receiver gets the
// handle of its own direct child. It stops at a window without child style, at one with
// WS_EX_NOPARENTNOTIFY, or below the desktop. The window is looked up anew on each round because a
// handler may have destroyed it.
void SendParentNotify(HWND hwnd, UINT event) {
  for (;;) {
    HWND parent;
    WPARAM wp;
    {
      Guard g(Lock());
      Window* w = FindLocked(hwnd);
      if (!w || !IsChildStyle(w) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
      if (!w->parent || w->parent == G().desktop) return;
      parent = w->parent->handle;
      // The event goes in the low word and the child's id, cut to 16 bits, in the high word.
      wp = MAKEWPARAM(event, static_cast<WORD>(w->id));
    }
    SendMessage(parent, WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(hwnd));
    hwnd = parent;
  }
}

// WM_DESTROY to the window, then to each child and its children.
void SendDestroy(HWND hwnd) {
  bool active = false;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    active = w->queue && w->queue->active == hwnd;
  }
  // Activation moves on before WM_DESTROY, while the window can still take part in the change.
  if (active) ActivateOtherWindow(hwnd);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // The list is taken only after WM_DESTROY, because the handler may have created or destroyed
  // children. It holds handles, so a child that disappears during the loop is simply not found.
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    for (Window* c : w->children) kids.push_back(c->handle);
  }
  for (HWND c : kids) SendDestroy(c);
}

// WM_NCDESTROY children first, then the window's storage.
void DestroyStorage(HWND hwnd) {
  std::vector<HWND> kids;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    // A window already marked as destroyed is being finished by a call further up the stack, so a
    // nested call leaves it alone.
    if (!w || (w->flags & kDestroyed)) return;
    for (Window* c : w->children) kids.push_back(c->handle);
  }
  // Children go first, so that the parent still exists while they handle WM_NCDESTROY.
  for (HWND c : kids) DestroyStorage(c);
  WNDPROC proc = nullptr;
  bool ownThread = false;
  bool published = false;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w || (w->flags & kDestroyed)) return;
    // While this flag is set, DestroyWindow called from a handler returns TRUE without starting a
    // second destruction. Paths that come here directly, such as a creation refused by a hook,
    // have not set it before.
    w->flags |= kDestroying;
    proc = w->proc;
    ownThread = w->tid == GetCurrentThreadId();
    published = (w->flags & kPublished) != 0;
  }
  if (published) xproc::Unpublish(hwnd);
  // On the window's own thread the procedure read under the lock is called directly; from another
  // thread the message goes through SendMessage.
  if (ownThread) CallProc(proc, hwnd, WM_NCDESTROY, 0, 0);
  else SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  ScrollStateDestroyed(hwnd);
  std::unique_ptr<display::Surface> surface;
  Window* dead = nullptr;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return;
    // IsWindow answers FALSE from now on, while the handle stays in the table until
    // FreeWindowLocked.
    w->flags |= kDestroyed;
    // Children that are left (created meanwhile) go with it.
    while (!w->children.empty()) {
      Window* c = w->children.front();
      // The recursive call takes the lock itself and sends messages, so it must be free here.
      // Afterwards w may be gone and is looked up again. Unlinking a child that is still in front
      // guarantees that the loop ends.
      g.unlock();
      DestroyStorage(c->handle);
      g.lock();
      w = FindLocked(hwnd);
      if (!w) return;
      if (!w->children.empty() && w->children.front() == c) UnlinkLocked(c);  // could not be destroyed
    }
    UnlinkLocked(w);
    surface = FreeWindowLocked(w);
    dead = w;
  }
  // The surface is destroyed after the lock has been released and before the window object is
  // deleted.
  surface.reset();
  if (dead) {
    // The window's menus go with it.
    HMENU menu = IsChildStyle(dead) ? nullptr : dead->menu;
    HMENU sysMenu = dead->sysMenu;
    // Gives back the reference that NewWindowLocked took on the queue.
    if (dead->queue) dead->queue->Release();
    delete dead;
    if (menu) DestroyMenu(menu);
    if (sysMenu) DestroyMenu(sysMenu);
  }
}

}  // namespace

// Each round picks one window of the queue, frees its whole subtree and starts over, until none is
// left. Children that belong to other threads go with their parent.
void DestroyThreadWindows(ThreadQueue* q) {
  // Without messages: the thread is gone.
  for (;;) {
    std::vector<Window*> doomed;
    std::vector<std::unique_ptr<display::Surface>> surfaces;
    {
      Guard g(Lock());
      Window* victim = nullptr;
      for (auto& [v, w] : G().windows) {
        // The message root lives as long as the process and must never be chosen.
        if (w->queue == q && w != G().messageRoot) {
          victim = w;
          // The search stops at the first hit because freeing windows erases entries from the
          // table being walked.
          break;
        }
      }
      if (!victim) break;
      // The whole subtree, deepest first.
      std::vector<Window*> stack{victim};
      std::vector<Window*> order;
      while (!stack.empty()) {
        Window* x = stack.back();
        stack.pop_back();
        order.push_back(x);
        for (Window* c : x->children) stack.push_back(c);
      }
      // The walk puts each parent before its children, so reversing it puts children first. A with
      // child B and grandchild C is visited as A, B, C and freed as C, B, A.
      std::reverse(order.begin(), order.end());
      for (Window* x : order) {
        UnlinkLocked(x);
        x->children.clear();
        x->flags |= kDestroyed;
        surfaces.push_back(FreeWindowLocked(x));
        doomed.push_back(x);
      }
    }
    // Surfaces go first, then the objects, and both wait until the lock is released.
    surfaces.clear();
    for (Window* x : doomed) {
      if (x->flags & kPublished) xproc::Unpublish(x->handle);
      HMENU menu = IsChildStyle(x) ? nullptr : x->menu;
      HMENU sysMenu = x->sysMenu;
      if (x->queue) x->queue->Release();
      delete x;
      if (menu) DestroyMenu(menu);
      if (sysMenu) DestroyMenu(sysMenu);
    }
  }
}

// Stores the style and returns the old one; sending the style messages is left to the caller. The
// old value is sign-extended from 32 bits, so a style with WS_POPUP (0x80000000) comes back
// negative. Any index but GWL_STYLE means the extended style.
LONG_PTR SetStyleLocked(Window* w, int index, DWORD value) {
  LONG_PTR old;
  if (index == GWL_STYLE) {
    old = static_cast<LONG>(w->style);
    w->style = value;
  } else {
    old = static_cast<LONG>(w->exStyle);
    w->exStyle = value;
  }
  return old;
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

namespace {

// What CreateWindowEx was asked for, and what the steps of the creation
// settle as they go.
struct Creation {
  DWORD exStyle;
  LPCSTR className;
  LPCSTR windowName;
  DWORD style;
  int x, y, cx, cy;
  HWND hwndParent;
  HMENU menu;
  HINSTANCE inst;
  LPVOID param;
  DWORD origStyle;  // as asked, before the stored styles are settled
  // An owner that is a top-level window of another process of the session
  // (a server's dialog for its client's window).
  xproc::Entry foreign{};
  bool foreignOwner = false;
  bool foreignOwnerShown = false;  // and its rectangle on the display is known
  RECT foreignOwnerRect{};
  // Settled under the lock.
  Window* parent = nullptr;
  Window* owner = nullptr;
  bool messageOnly = false;
  HWND hwnd = nullptr;
  // The hook and the creation messages receive a pointer to this structure and may change it.
  // ApplyTrackSizes reads position and size from here, so the hook's changes take effect.
  CREATESTRUCT cs{};
  // The object the creation hook binds to the window, if any.
  bool hooked = false;
  void (*attached)(void*, HWND) = nullptr;
  void* attachedObject = nullptr;
};

// A foreign owner's entry is a file, and its rectangle is asked of the
// display: both are looked up before the lock.
void LookUpForeignOwner(Creation& c) {
  // Child windows need a parent in this process and HWND_MESSAGE is no window, so neither is
  // looked up elsewhere.
  if (c.hwndParent && c.hwndParent != HWND_MESSAGE && !(c.style & WS_CHILD)) {
    bool ours;
    {
      Guard g(Lock());
      ours = FindLocked(c.hwndParent) != nullptr;
    }
    // A window of this process takes precedence; the session is asked only when the handle is
    // unknown here.
    c.foreignOwner = !ours && xproc::Lookup(c.hwndParent, &c.foreign);
    // The native window number has a meaning only within one display scope. If the scopes differ
    // or none was recorded, it is cleared, so it is neither used for centring nor stored in the
    // window.
    if (c.foreignOwner && (c.foreign.scope.empty() || c.foreign.scope != display::Current().NativeScope()))
      c.foreign.native = 0;
  }
  // Where a window without a place of its own is centred.
  c.foreignOwnerShown = c.foreignOwner && c.foreign.native && c.x == CW_USEDEFAULT &&
                        display::Current().NativeWindowRect(c.foreign.native, &c.foreignOwnerRect);
}

// The parent (the desktop, the message-only root or the given window) and, for
// a top-level window, the owner: the root of the given window. False, with the
// error set, when the given window does not suit the style.
bool ResolveParentLocked(Creation& c, Window* desktop) {
  c.parent = desktop;
  if (c.hwndParent == HWND_MESSAGE) {
    c.parent = G().messageRoot;
    c.messageOnly = true;
  } else if (c.style & WS_CHILD) {
    if (!c.hwndParent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return false;
    }
    // Any window of this process can be the parent, including another child. A bad handle fails
    // with the error GetLocked sets.
    c.parent = GetLocked(c.hwndParent);
    if (!c.parent) return false;
  } else if (c.hwndParent && !c.foreignOwner) {
    Window* p = GetLocked(c.hwndParent);
    if (!p) return false;
    // Owners are stored as root windows: passing a button inside a dialog makes the dialog the
    // owner. GetAncestor relies on this when it follows owner links. The desktop as owner means no
    // owner.
    c.owner = RootLocked(p);
    if (c.owner == desktop) c.owner = nullptr;
  }
  return true;
}

// Styles as the original stores them.
void SettleStyles(Creation& c) {
  // Anything but a pure child gets WS_CLIPSIBLINGS, and an overlapped window a caption as well.
  // Style 0 thus becomes WS_CLIPSIBLINGS | WS_CAPTION.
  if ((c.style & (WS_CHILD | WS_POPUP)) != WS_CHILD) {
    c.style |= WS_CLIPSIBLINGS;
    if (!(c.style & WS_POPUP)) c.style |= WS_CAPTION;
  }
  // WS_EX_WINDOWEDGE is derived from the frame, whatever the caller passed. WS_CAPTION contains
  // WS_DLGFRAME, so the caption added above already gives an overlapped window the edge. Without
  // such a frame the bit is removed.
  if (c.exStyle & WS_EX_DLGMODALFRAME) {
    c.exStyle |= WS_EX_WINDOWEDGE;
  } else if (c.style & (WS_DLGFRAME | WS_THICKFRAME)) {
    if (!((c.exStyle & WS_EX_STATICEDGE) && (c.style & (WS_CHILD | WS_POPUP)))) c.exStyle |= WS_EX_WINDOWEDGE;
  } else {
    c.exStyle &= ~WS_EX_WINDOWEDGE;
  }
}

// Default positions: a main window, or a pop-up with a caption, opens
// centred over its owner (while that is shown) or the work area; the
// process's further main windows at the default place cascade from there.
void PlaceByDefaultLocked(Creation& c) {
  const DWORD style = c.style;
  const bool overlapped = !(style & (WS_CHILD | WS_POPUP)) && !c.messageOnly;
  // WS_CAPTION is made of two bits, so both are compared; a pop-up with only WS_BORDER does not
  // count as captioned.
  const bool captioned = (style & (WS_CHILD | WS_POPUP)) == WS_POPUP && (style & WS_CAPTION) == WS_CAPTION;
  if (overlapped || captioned) {
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // A default width replaces the height too, whatever height was passed. On a work area of 1920
    // by 1040 an overlapped window becomes 1440 by 780, while a captioned pop-up starts at 0 by 0.
    if (c.cx == CW_USEDEFAULT) {
      c.cx = overlapped ? (work.right - work.left) * 3 / 4 : 0;
      c.cy = overlapped ? (work.bottom - work.top) * 3 / 4 : 0;
    }
    // A default x also replaces y. The owner is a root window, so its wnd can be compared directly
    // with the work area.
    if (c.x == CW_USEDEFAULT) {
      RECT around = work;
      if (c.owner && (c.owner->style & WS_VISIBLE) && !(c.owner->style & WS_MINIMIZE)) around = c.owner->wnd;
      else if (c.foreignOwnerShown) around = c.foreignOwnerRect;
      // Shared by all threads and guarded by the lock held here. Only overlapped windows at the
      // default place advance it, and the offset returns to zero after eight of them.
      static int cascade = 0;
      const int n = overlapped ? cascade++ % 8 : 0;
      const int step = Metric(SM_CYCAPTION) + Metric(SM_CYFRAME);
      const int w = std::max(c.cx, 0), h = std::max(c.cy, 0);
      // Centres, then shifts by the cascade. With a work area 1920 wide, a window 1440 wide, a
      // step of 30 and n = 2, x is 240 + 60 = 300.
      c.x = around.left + ((around.right - around.left) - w) / 2 + step * n;
      c.y = around.top + ((around.bottom - around.top) - h) / 2 + step * n;
      // Whole on the work area where it fits.
      c.x = std::max<int>(work.left, std::min<int>(c.x, work.right - w));
      // The outer max is applied last, so a window taller than the work area keeps its top edge on
      // it and runs over the bottom.
      c.y = std::max<int>(work.top, std::min<int>(c.y, work.bottom - h));
    }
  } else {
    // Windows that are neither overlapped nor captioned pop-ups go to the parent's origin, with
    // size 0 where the default was asked for.
    if (c.x == CW_USEDEFAULT) c.x = c.y = 0;
    if (c.cx == CW_USEDEFAULT) c.cx = c.cy = 0;
  }
  // Catches the default value when it was given only for y or for the height, as in x = 50 with y
  // = CW_USEDEFAULT, which opens at y = 0.
  if (c.y == CW_USEDEFAULT) c.y = 0;
  if (c.cy == CW_USEDEFAULT) c.cy = 0;
}

// Allocates the window, links it into the tree, fills the CREATESTRUCT its
// creation messages carry and takes the object the creation hook binds to it.
void NewWindowLocked(Creation& c, WndClass* cls, ThreadQueue* q) {
  NV_ASSERT(cls && q && c.parent, "the class, the creating thread's queue and the parent are settled first");
  auto* w = new Window;
  w->handle = ToHwnd(AllocHandleValue());
  w->cls = cls;
  // Counted here and released in FreeWindowLocked, which keeps the class registered as long as
  // windows point to it.
  cls->windows++;
  w->queue = q;
  // The window keeps its queue alive. Both destruction paths release this reference just before
  // they delete the window.
  q->AddRef();
  w->tid = GetCurrentThreadId();
  w->owner = c.owner;
  if (c.foreignOwner) {
    w->foreignOwner = c.hwndParent;
    w->foreignNative = c.foreign.native;
  }
  // The window stays hidden while its creation messages run; CreateInternal shows it at the end.
  // The CREATESTRUCT still carries WS_VISIBLE as it was asked for.
  w->style = c.style & ~WS_VISIBLE;
  w->exStyle = c.exStyle;
  // The procedure is copied from the class, so a later change to the class procedure does not
  // reach this window.
  w->proc = cls->proc;
  w->inst = c.inst;
  w->extra.assign(ExtraCells(cls->wndExtra), 0);
  // The same argument is a control id for a child window and a menu handle for other windows.
  if (c.style & WS_CHILD) w->id = reinterpret_cast<UINT_PTR>(c.menu);
  else w->menu = c.menu;
  w->flags = kInCreate | (c.messageOnly ? static_cast<uint32_t>(kMessageOnly) : 0u);
  w->wnd = RECT{c.x, c.y, c.x + std::max(c.cx, 0), c.y + std::max(c.cy, 0)};
  w->client = w->wnd;
  w->normal = w->wnd;
  G().windows[FromHwnd(w->handle)] = w;
  // A new child goes below its siblings, so children are listed in the order they were created.
  // Other windows open at the top of their band.
  LinkLocked(w, c.parent, (c.style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
  if (c.owner) c.owner->lastActivePopup = w->handle;
  c.hwnd = w->handle;
  CREATESTRUCT& cs = c.cs;
  cs.lpCreateParams = c.param;
  cs.hInstance = c.inst;
  cs.hMenu = c.menu;
  cs.hwndParent = c.messageOnly ? HWND_MESSAGE : c.hwndParent;
  cs.cx = c.cx;
  cs.cy = c.cy;
  cs.x = c.x;
  cs.y = c.y;
  cs.style = static_cast<LONG>(c.style);
  cs.lpszName = c.windowName;
  cs.lpszClass = c.className;
  cs.dwExStyle = c.exStyle;
  // The hook's object is claimed under the lock, but its callback runs later in CreateInternal,
  // without the lock.
  c.hooked = TakeCreationHookLocked(w, &c.attached, &c.attachedObject);
}

// The window's storage in the tree. False, with the error set, when the class
// or the given parent or owner is missing.
bool AddWindow(Creation& c, ThreadQueue* q) {
  // Each check that can fail comes before NewWindowLocked, so an error leaves the tree, the handle
  // counter and the class count as they were. Styles are settled before they are stored in the
  // window.
  Guard g(Lock());
  Window* desktop = DesktopLocked();
  WndClass* cls = FindClassLocked(c.className, c.inst);
  if (!cls || cls->system) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return false;
  }
  if (!ResolveParentLocked(c, desktop)) return false;
  SettleStyles(c);
  PlaceByDefaultLocked(c);
  NewWindowLocked(c, cls, q);
  return true;
}

// Track sizes apply to overlapped and sizable windows; the window takes the
// size they leave and its surface before it hears a message. False when the
// window is gone.
bool ApplyTrackSizes(Creation& c) {
  CREATESTRUCT& cs = c.cs;
  if ((c.style & WS_THICKFRAME) || !(c.style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi;
    GetMinMaxInfo(c.hwnd, &mmi);
    if (cs.cx > mmi.ptMaxTrackSize.x) cs.cx = mmi.ptMaxTrackSize.x;
    if (cs.cy > mmi.ptMaxTrackSize.y) cs.cy = mmi.ptMaxTrackSize.y;
    // The minimum is applied after the maximum and wins when they conflict: a width of 200 with
    // maximum 100 and minimum 120 ends at 120.
    if (cs.cx < mmi.ptMinTrackSize.x) cs.cx = mmi.ptMinTrackSize.x;
    if (cs.cy < mmi.ptMinTrackSize.y) cs.cy = mmi.ptMinTrackSize.y;
  }
  if (cs.cx < 0) cs.cx = 0;
  if (cs.cy < 0) cs.cy = 0;
  Guard g(Lock());
  // The size query above ran without the lock, so the window may have been destroyed in the
  // meantime.
  Window* w = FindLocked(c.hwnd);
  if (!w) return false;
  w->wnd = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  // Until WM_NCCALCSIZE has been handled, the client area is the whole window.
  w->client = w->wnd;
  w->normal = w->wnd;
  CreateSurfaceLocked(w);
  return true;
}

// The client area the window's WM_NCCALCSIZE leaves of its frame. False when
// the window is gone.
bool SetClientFromFrame(HWND hwnd) {
  RECT r;
  {
    Guard g(Lock());
    Window* w = FindLocked(hwnd);
    if (!w) return false;
    r = w->wnd;
  }
  // The handler turns r from the window rectangle into the client rectangle in place, so the outer
  // one is kept here.
  RECT wr = r;
  SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (!w) return false;
  // A frame larger than the window would leave a negative size; the client area then becomes empty
  // at its left or top edge.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  // Both rectangles are stored from the same measurement, so the client area always belongs to the
  // outer rectangle beside it.
  w->wnd = wr;
  w->client = r;
  return true;
}

// Created minimized or maximized: the state is applied like ShowWindow's, without showing.
void ApplyCreatedState(HWND hwnd, DWORD origStyle) {
  if (!(origStyle & (WS_MINIMIZE | WS_MAXIMIZE))) return;
  {
    Guard g(Lock());
    // The bits are cleared first, so that the state is entered from a restored window rather than
    // found to be already set.
    if (Window* w = FindLocked(hwnd)) w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  }
  if (origStyle & WS_MINIMIZE) {
    CloseWindow(hwnd);
    return;
  }
  // Shown maximized: ShowWindow applies the state when the window is shown.
  if (origStyle & WS_VISIBLE) return;
  // Maximized but hidden: only the geometry.
  MINMAXINFO mmi;
  GetMinMaxInfo(hwnd, &mmi);
  {
    Guard g(Lock());
    if (Window* w = FindLocked(hwnd)) {
      // The restored rectangle must be saved before the window takes its maximized size, or there
      // would be nothing to return to.
      w->normal = w->wnd;
      w->style |= WS_MAXIMIZE;
    }
  }
  SetWindowPos(hwnd, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The window is made: it leaves the creation state. False when it is gone.
bool EndCreation(HWND hwnd) {
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  if (!w) return false;
  NV_ASSERT(w->flags & kInCreate, "a window is in its creation until this step, and only this step ends it");
  w->flags &= ~kInCreate;
  return true;
}

// Runs the creation steps in the order applications expect: creation hook, sizes, WM_NCCREATE,
// client area, WM_CREATE, first size, state, parent notification, publishing, showing. Nearly
// every step can run application code that destroys the window, so steps report whether it still
// exists, and the result is null once it is gone.
HWND CreateInternal(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND hwndParent, HMENU menu, HINSTANCE inst, LPVOID param) {
  ThreadQueue* q = CurrentQueue();
  Creation c{exStyle, className, windowName, style, x, y, cx, cy, hwndParent, menu, inst, param, style};
  LookUpForeignOwner(c);
  if (!AddWindow(c, q)) return nullptr;
  const HWND hwnd = c.hwnd;
  // The object learns its window before any message reaches it.
  if (c.hooked && c.attached) c.attached(c.attachedObject, hwnd);

  // The creation hook may refuse the window.
  CBT_CREATEWND cbt{&c.cs, HWND_TOP};
  bool called = false;
  // A nonzero hook result refuses the window. No creation message has been sent yet, so only its
  // storage is removed and no WM_DESTROY is sent.
  if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), &called)) {
    DestroyStorage(hwnd);
    return nullptr;
  }
  if (!ApplyTrackSizes(c)) return nullptr;
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&c.cs))) {
    // The same short way out applies when WM_NCCREATE is refused: the window gets WM_NCDESTROY but
    // no WM_DESTROY.
    DestroyStorage(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!SetClientFromFrame(hwnd)) return nullptr;
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&c.cs)) == -1) {
    // By now the window has handled WM_CREATE, so it goes through the full destruction, with
    // WM_DESTROY.
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The first size is reported as restored: a state asked for is applied after it.
  if (!SendFirstSize(hwnd, true)) return nullptr;
  ApplyCreatedState(hwnd, c.origStyle);
  SendParentNotify(hwnd, WM_CREATE);
  if (!EndCreation(hwnd)) return nullptr;
  // Published only after creation has ended, so other processes find a finished window.
  xproc::Publish(hwnd);
  // The style as asked is used here because WS_VISIBLE was left out of the stored style.
  if (c.origStyle & WS_VISIBLE) {
    const DWORD asked = c.origStyle;
    ShowWindow(hwnd, (asked & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (asked & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
  }
  // Showing the window sends messages, and a handler may have destroyed it.
  if (!IsWindow(hwnd)) return nullptr;
  return hwnd;
}

}  // namespace

extern "C" {

// Widens the description to the extended form. The small icon, which the short form lacks, stays
// null.
ATOM WINAPI RegisterClass(const WNDCLASS* lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEX ex{};
  ex.cbSize = sizeof ex;
  ex.style = lpWndClass->style;
  ex.lpfnWndProc = lpWndClass->lpfnWndProc;
  ex.cbClsExtra = lpWndClass->cbClsExtra;
  ex.cbWndExtra = lpWndClass->cbWndExtra;
  ex.hInstance = lpWndClass->hInstance;
  ex.hIcon = lpWndClass->hIcon;
  ex.hCursor = lpWndClass->hCursor;
  ex.hbrBackground = lpWndClass->hbrBackground;
  ex.lpszMenuName = lpWndClass->lpszMenuName;
  ex.lpszClassName = lpWndClass->lpszClassName;
  return RegisterInternal(ex);
}

ATOM WINAPI RegisterClassEx(const WNDCLASSEX* lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return RegisterInternal(*lpWndClass);
}

// Fails while any window still uses the class, because windows hold a raw pointer to it. System
// classes cannot be removed.
BOOL WINAPI UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance) {
  Guard g(Lock());
  WndClass* c = FindClassLocked(lpClassName, hInstance);
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& v = G().classes;
  v.erase(std::find(v.begin(), v.end(), c));
  delete c;
  return TRUE;
}

BOOL WINAPI GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEX lpwcx) {
  // Both calls may register classes and therefore run before the lock is taken and the list is
  // searched.
  RunClassLoader();
  EnsureSystemClasses();
  Guard g(Lock());
  WndClass* c = FindClassLocked(lpszClass, hInstance);
  if (!c || !lpwcx) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  FillClassInfo(c, lpwcx);
  // The atom serves as the true result.
  return c->atom;
}

BOOL WINAPI GetClassInfo(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASS lpWndClass) {
  WNDCLASSEX ex{};
  ex.cbSize = sizeof ex;
  if (!GetClassInfoEx(hInstance, lpClassName, &ex)) return FALSE;
  // A null structure is allowed here: the call then only tells whether the class exists.
  if (lpWndClass) {
    lpWndClass->style = ex.style;
    lpWndClass->lpfnWndProc = ex.lpfnWndProc;
    lpWndClass->cbClsExtra = ex.cbClsExtra;
    lpWndClass->cbWndExtra = ex.cbWndExtra;
    lpWndClass->hInstance = ex.hInstance;
    lpWndClass->hIcon = ex.hIcon;
    lpWndClass->hCursor = ex.hCursor;
    lpWndClass->hbrBackground = ex.hbrBackground;
    lpWndClass->lpszMenuName = ex.lpszMenuName;
    lpWndClass->lpszClassName = ex.lpszClassName;
  }
  return TRUE;
}

// Looks in this process first, then in the session's entries, so it also works for a window of
// another process. The count returned leaves out the terminator.
int WINAPI GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  {
    Guard g(Lock());
    if (Window* w = FindLocked(hWnd)) return CopyText(w->cls->name, lpClassName, nMaxCount);
  }
  xproc::Entry e;
  if (xproc::Lookup(hWnd, &e)) return CopyText(e.cls, lpClassName, nMaxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

// Indexes from 0 up address the class's extra bytes and negative ones its named fields. Since 0
// can also be a stored value, only the last error tells a failure apart.
ULONG_PTR WINAPI GetClassLongPtr(HWND hWnd, int nIndex) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return 0;
  WndClass* c = w->cls;
  if (nIndex >= 0) {
    ULONG_PTR v = 0;
    if (!ExtraGet(c->extra, c->clsExtra, nIndex, &v, sizeof v)) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return v;
  }
  switch (nIndex) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c->menuName.empty() ? c->menuNamePtr : c->menuName.c_str());
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c->iconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c->inst);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->proc);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c->wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c->clsExtra);
    case GCL_STYLE: return c->style;
    case GCW_ATOM: return c->atom;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Changes the class that all its windows share and returns the old value. A new GCLP_WNDPROC
// affects only windows created later, since each window copied the procedure at its creation.
ULONG_PTR WINAPI SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return 0;
  WndClass* c = w->cls;
  ULONG_PTR old = 0;
  if (nIndex >= 0) {
    if (!ExtraGet(c->extra, c->clsExtra, nIndex, &old, sizeof old) ||
        !ExtraSet(c->extra, c->clsExtra, nIndex, &dwNewLong, sizeof dwNewLong)) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return old;
  }
  switch (nIndex) {
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(c->background);
      c->background = reinterpret_cast<HBRUSH>(dwNewLong);
      return old;
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c->cursor);
      c->cursor = reinterpret_cast<HCURSOR>(dwNewLong);
      return old;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(c->icon);
      c->icon = reinterpret_cast<HICON>(dwNewLong);
      return old;
    case GCLP_HICONSM:
      old = reinterpret_cast<ULONG_PTR>(c->iconSm);
      c->iconSm = reinterpret_cast<HICON>(dwNewLong);
      return old;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c->proc);
      c->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GCL_STYLE:
      old = c->style;
      c->style = static_cast<UINT>(dwNewLong);
      return old;
    case GCLP_HMODULE:
      old = reinterpret_cast<ULONG_PTR>(c->inst);
      c->inst = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Keeps only the low 32 bits, so pointers and handles need GetClassLongPtr.
DWORD WINAPI GetClassLong(HWND hWnd, int nIndex) { return static_cast<DWORD>(GetClassLongPtr(hWnd, nIndex)); }

DWORD WINAPI SetClassLong(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<DWORD>(SetClassLongPtr(hWnd, nIndex, dwNewLong));
}

WORD WINAPI GetClassWord(HWND hWnd, int nIndex) { return static_cast<WORD>(GetClassLongPtr(hWnd, nIndex)); }

HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                           int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                           LPVOID lpParam) {
  // Classes must be registered before AddWindow looks for the requested one, and this has to
  // happen outside the lock.
  RunClassLoader();
  EnsureSystemClasses();
  return CreateInternal(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu,
                        hInstance, lpParam);
}

// Only the thread that created the window may destroy it, and never the desktop or the message
// root. The order is hook, parent notification, capture, hiding, owned windows, WM_DESTROY from
// the top down, then WM_NCDESTROY and storage from the bottom up. TRUE is also returned when a
// handler has already finished the job.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  bool isChild;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w || w == G().desktop || w == G().messageRoot) {
      if (w) SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls this again for a window on its way out gets success, and no second
    // round of messages starts.
    if (w->flags & (kDestroying | kDestroyed)) return TRUE;
    isChild = IsChildStyle(w);
  }
  bool called = false;
  // A nonzero hook result keeps the window. Nothing has been changed up to this point, so there is
  // nothing to undo.
  if (CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0, &called)) return FALSE;
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (!w) return TRUE;
    w->flags |= kDestroying;
  }
  ClipboardWindowDestroying(hWnd);
  // The parent is told while the child is still linked and its handle still works.
  if (isChild) SendParentNotify(hWnd, WM_DESTROY);
  // Capture held by the window or a child goes first.
  {
    HWND cap = nullptr;
    {
      Guard g(Lock());
      Window* w = FindLocked(hWnd);
      ThreadQueue* q = w ? w->queue : nullptr;
      if (q && q->capture) {
        Window* c = FindLocked(q->capture);
        // The handle is copied under the lock and the capture released after it, since
        // ReleaseCapture must run without the lock.
        if (c && (c == w || IsDescendantLocked(w, c))) cap = q->capture;
      }
    }
    if (cap) ReleaseCapture();
  }
  // The style bit is tested as well, because IsWindowVisible is false for a window with WS_VISIBLE
  // under a hidden parent.
  if (IsWindowVisible(hWnd) || (GetWindowLong(hWnd, GWL_STYLE) & WS_VISIBLE)) {
    if (isChild) ShowWindow(hWnd, SW_HIDE);
    else
      SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  // Hiding sends messages, and one of them may have completed the destruction.
  if (!IsWindow(hWnd)) return TRUE;
  if (!isChild) {
    // Owned windows go first; those of other threads lose their owner.
    std::vector<HWND> owned;
    {
      Guard g(Lock());
      Window* w = FindLocked(hWnd);
      if (w) {
        for (Window* o : DesktopLocked()->children) {
          if (o->owner != w) continue;
          // Handles are collected first because each destruction changes the desktop's child list.
          // The recursion then takes care of windows owned by the owned ones.
          if (o->tid == w->tid) owned.push_back(o->handle);
          else o->owner = nullptr;
        }
      }
    }
    for (HWND o : owned) DestroyWindow(o);
  }
  SendDestroy(hWnd);
  if (!IsWindow(hWnd)) return TRUE;
  CaretWindowDestroyed(hWnd);
  DestroyStorage(hWnd);
  return TRUE;
}

// A window marked as destroyed can still be in the table while DestroyStorage finishes, so the
// flag is tested too. TRUE is also given for windows of other processes, so it does not promise
// that FindLocked will find the handle.
BOOL WINAPI IsWindow(HWND hWnd) {
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    if (w) return (w->flags & kDestroyed) ? FALSE : TRUE;
  }
  return IsForeignWindow(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  Guard g(Lock());
  Window* p = FindLocked(hWndParent);
  Window* w = FindLocked(hWnd);
  if (!p || !w) return FALSE;
  // Only through child windows: an owned popup is not a child.
  for (Window* x = w; x && IsChildStyle(x); x = x->parent)
    if (x->parent == p) return TRUE;
  return FALSE;
}

// The answer depends on the style: a pop-up gives its owner, a child its parent, and an overlapped
// window null even if it has an owner.
HWND WINAPI GetParent(HWND hWnd) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return nullptr;
  if (w->style & WS_POPUP) return w->owner ? w->owner->handle : nullptr;
  if (w->style & WS_CHILD) return w->parent ? w->parent->handle : nullptr;
  return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  Guard g(Lock());
  Window* w = GetLocked(hwnd);
  if (!w) return nullptr;
  Window* d = DesktopLocked();
  // The desktop has no ancestors, so the result is null without an error.
  if (w == d) return nullptr;
  switch (gaFlags) {
    case GA_PARENT:
      return w->parent ? w->parent->handle : nullptr;
    case GA_ROOT:
      return RootLocked(w)->handle;
    case GA_ROOTOWNER: {
      // Owners are stored as root windows, so following owner links alone is enough after the
      // first climb.
      Window* r = RootLocked(w);
      while (r->owner) r = r->owner;
      return r->handle;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Sibling commands read neighbours from the parent's list, where next means further down the
// z-order. A null result at either end sets no error; an unknown command does.
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return nullptr;
  switch (uCmd) {
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      if (!w->parent) return nullptr;
      auto& c = w->parent->children;
      if (uCmd == GW_HWNDFIRST) return c.empty() ? nullptr : c.front()->handle;
      if (uCmd == GW_HWNDLAST) return c.empty() ? nullptr : c.back()->handle;
      auto it = std::find(c.begin(), c.end(), w);
      if (it == c.end()) return nullptr;
      if (uCmd == GW_HWNDNEXT) return (it + 1) == c.end() ? nullptr : (*(it + 1))->handle;
      return it == c.begin() ? nullptr : (*(it - 1))->handle;
    }
    case GW_OWNER:
      return w->owner ? w->owner->handle : nullptr;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front()->handle;
    case GW_ENABLEDPOPUP: {
      // The first match in z-order is the uppermost visible and enabled window that w owns.
      for (Window* o : DesktopLocked()->children)
        if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->handle;
      return nullptr;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND WINAPI GetTopWindow(HWND hWnd) {
  if (!hWnd) hWnd = GetDesktopWindow();
  return GetWindow(hWnd, GW_CHILD);
}

HWND WINAPI GetDesktopWindow() {
  Guard g(Lock());
  return DesktopLocked()->handle;
}

HWND WINAPI GetLastActivePopup(HWND hWnd) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return nullptr;
  if (w->lastActivePopup) {
    Window* p = FindLocked(w->lastActivePopup);
    if (p && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED)) return p->handle;
  }
  // Without a usable popup, because none was recorded or it is gone, hidden or disabled, the
  // window itself is the answer.
  return hWnd;
}

// Hides the window, links it under the new parent and shows it again if it was visible. The lock
// is released between the steps because ShowWindow sends messages, so both windows are looked up a
// second time. WS_CHILD and WS_POPUP are not changed here.
HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  HWND old;
  bool wasVisible;
  RECT pos;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWndChild);
    if (!w) return nullptr;
    Window* d = DesktopLocked();
    Window* np = hWndNewParent == HWND_MESSAGE ? G().messageRoot : hWndNewParent ? GetLocked(hWndNewParent) : d;
    if (!np || w == d) return nullptr;
    // A window placed below itself or its own descendant would form a ring, and the loops that
    // climb parent links would never end.
    if (np == w || IsDescendantLocked(w, np)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = w->parent ? w->parent->handle : nullptr;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    pos = w->wnd;
  }
  if (wasVisible) ShowWindow(hWndChild, SW_HIDE);
  {
    Guard g(Lock());
    Window* w = FindLocked(hWndChild);
    Window* d = DesktopLocked();
    Window* np = hWndNewParent == HWND_MESSAGE ? G().messageRoot : hWndNewParent ? FindLocked(hWndNewParent) : d;
    if (!w || !np) return nullptr;
    UnlinkLocked(w);
    LinkLocked(w, np, HWND_TOP);
    // The flag has to follow the move, because ReallyVisibleLocked hides any window that carries
    // it.
    if (np == G().messageRoot) w->flags |= kMessageOnly;
    else w->flags &= ~kMessageOnly;
    SyncSurfaceLocked(w);
  }
  // Same numbers, now relative to the new parent's client area.
  SetWindowPos(hWndChild, HWND_TOP, pos.left, pos.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  if (wasVisible) ShowWindow(hWndChild, SW_SHOWNA);
  if (old == GetDesktopWindow()) return old;
  return old;
}

LONG_PTR WINAPI GetWindowLongPtr(HWND hWnd, int nIndex) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return 0;
  if (nIndex >= 0) {
    LONG_PTR v = 0;
    if (!ExtraGet(w->extra, w->cls->wndExtra, nIndex, &v, sizeof v)) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return v;
  }
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->inst);
    case GWLP_HWNDPARENT:
      // A window without child style gives its owner here, even an overlapped one, for which
      // GetParent gives null.
      if (IsChildStyle(w)) return w->parent ? reinterpret_cast<LONG_PTR>(w->parent->handle) : 0;
      return w->owner ? reinterpret_cast<LONG_PTR>(w->owner->handle) : 0;
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWLP_USERDATA: return w->userData;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR WINAPI SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  // The style indexes take their own path because two messages surround the change, and they must
  // be sent without the lock.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
    STYLESTRUCT ss;
    {
      Guard g(Lock());
      Window* w = GetLocked(hWnd);
      if (!w) return 0;
      ss.styleOld = nIndex == GWL_STYLE ? w->style : w->exStyle;
      ss.styleNew = static_cast<DWORD>(dwNewLong);
    }
    // The handler may edit ss.styleNew, and the edited value is what gets stored below.
    SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    LONG_PTR old;
    bool layeredOff = false;
    {
      Guard g(Lock());
      Window* w = FindLocked(hWnd);
      if (!w) return 0;
      if (nIndex == GWL_EXSTYLE) {
        // The topmost bit follows SetWindowPos only.
        ss.styleNew = (ss.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
        layeredOff = (w->exStyle & WS_EX_LAYERED) && !(ss.styleNew & WS_EX_LAYERED);
      }
      old = SetStyleLocked(w, nIndex, ss.styleNew);
      // When WS_EX_LAYERED is dropped, the alpha goes back to 255, so the window is opaque again
      // and a later layered style does not inherit the old setting.
      if (layeredOff) {
        w->layeredFlags = 0;
        w->layeredAlpha = 255;
        if (w->surface) w->surface->SetLayered(0, 255, 0);
      }
    }
    SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    return old;
  }
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (nIndex >= 0) {
    // The old value is read first, which also checks the index before anything is written.
    if (!ExtraGet(w->extra, w->cls->wndExtra, nIndex, &old, sizeof old) ||
        !ExtraSet(w->extra, w->cls->wndExtra, nIndex, &dwNewLong, sizeof dwNewLong)) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return old;
  }
  switch (nIndex) {
    case GWLP_WNDPROC:
      // The procedure may be replaced only on the window's own thread. The returned old one can be
      // passed to CallWindowProc.
      if (w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->inst);
      w->inst = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWLP_HWNDPARENT: {
      // Changes the owner of a top-level window.
      old = w->owner ? reinterpret_cast<LONG_PTR>(w->owner->handle) : 0;
      Window* o = FindLocked(reinterpret_cast<HWND>(dwNewLong));
      // The new owner is raised to its root, as it is at creation. The window itself or the
      // desktop means no owner, which prevents the simplest endless owner loop. A child window
      // keeps its owner field unchanged.
      if (o) o = RootLocked(o);
      if (o == w || o == G().desktop) o = nullptr;
      if (!IsChildStyle(w)) w->owner = o;
      return old;
    }
    case GWLP_ID:
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<UINT_PTR>(dwNewLong);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = dwNewLong;
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG WINAPI GetWindowLong(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex)); }

LONG WINAPI SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex >= 0) {
    // A 32-bit value fills its whole cell (sign-extended, as a LONG_PTR read expects).
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return 0;
    // Widening the value matters: writing -1 fills all eight bytes, so GetWindowLongPtr reads -1
    // back and no upper half of an older pointer remains.
    LONG_PTR old = 0, v = dwNewLong;
    if (!ExtraGet(w->extra, w->cls->wndExtra, nIndex, &old, sizeof old) ||
        !ExtraSet(w->extra, w->cls->wndExtra, nIndex, &v, sizeof v)) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return static_cast<LONG>(old);
  }
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, static_cast<LONG_PTR>(static_cast<DWORD>(dwNewLong))));
  return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, dwNewLong));
}

// Reads two bytes inside a cell: index 2 is offset 2 and index 6 is offset 10, so words 4 and 6
// are the halves of the long at index 4. Negative indexes fail, since no named field is served
// here.
WORD WINAPI GetWindowWord(HWND hWnd, int nIndex) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return 0;
  WORD v = 0;
  if (!ExtraGet(w->extra, w->cls->wndExtra, nIndex, &v, sizeof v)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return v;
}

WORD WINAPI SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return 0;
  WORD v = 0;
  if (!ExtraGet(w->extra, w->cls->wndExtra, nIndex, &v, sizeof v) ||
      !ExtraSet(w->extra, w->cls->wndExtra, nIndex, &wNewWord, sizeof wNewWord)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return v;
}

LRESULT WINAPI CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure gives 0 instead of a call through it.
  if (!lpPrevWndFunc) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI SetProp(HWND hWnd, LPCSTR lpString, HANDLE hData) {
  if (!lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  if (!w) return FALSE;
  // Names are compared without case, and integer names in their "#number" form. Setting an
  // existing name replaces its value, so a name occurs once in the list.
  std::string key = ClassKey(lpString);
  for (Prop& p : w->props) {
    if (EqualNoCase(p.name, key.c_str())) {
      p.data = hData;
      return TRUE;
    }
  }
  w->props.push_back({key, hData});
  return TRUE;
}

// A bad handle, a null name and an absent property all give null, and no error is set here.
HANDLE WINAPI GetProp(HWND hWnd, LPCSTR lpString) {
  if (!lpString) return nullptr;
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  if (!w) return nullptr;
  std::string key = ClassKey(lpString);
  for (Prop& p : w->props)
    if (EqualNoCase(p.name, key.c_str())) return p.data;
  return nullptr;
}

HANDLE WINAPI RemoveProp(HWND hWnd, LPCSTR lpString) {
  if (!lpString) return nullptr;
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  if (!w) return nullptr;
  std::string key = ClassKey(lpString);
  for (auto it = w->props.begin(); it != w->props.end(); ++it) {
    if (EqualNoCase(it->name, key.c_str())) {
      // The handle is returned to the caller and is not closed here.
      HANDLE d = it->data;
      w->props.erase(it);
      return d;
    }
  }
  return nullptr;
}

int WINAPI EnumProps(HWND hWnd, PROPENUMPROC lpEnumFunc) {
  std::vector<Prop> props;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w || !lpEnumFunc) return -1;
    // The callbacks work from a copy, so they may add or remove properties of the window while the
    // enumeration runs.
    props = w->props;
  }
  // Stays -1 when the window has no properties; otherwise the result is the value of the last
  // callback made.
  int r = -1;
  for (auto& p : props) {
    LPCSTR name = p.name.c_str();
    // Undoes ClassKey for integer names: "#123" reaches the callback as atom 123.
    if (p.name[0] == '#') name = MAKEINTATOM(atoi(p.name.c_str() + 1));
    r = lpEnumFunc(hWnd, name, p.data);
    if (!r) break;
  }
  return r;
}

BOOL WINAPI SetWindowText(HWND hWnd, LPCSTR lpString) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through WM_SETTEXT, so a replaced window procedure sees the change. Null is sent
  // as an empty string.
  return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Terminated at once, so the buffer holds an empty string if the handle turns out to be bad.
  lpString[0] = 0;
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT n = SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString));
  // The procedure's result is brought into range before it is used as an index. With nMaxCount 10,
  // an answer of 25 becomes 9, the last place in the buffer.
  if (n < 0) n = 0;
  if (n >= nMaxCount) n = nMaxCount - 1;
  lpString[n] = 0;
  return static_cast<int>(n);
}

int WINAPI GetWindowTextLength(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int WINAPI InternalGetWindowText(HWND hWnd, LPWSTR pString, int cchMaxCount) {
  std::string text;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w) return 0;
    // The stored text is read directly and no WM_GETTEXT is sent, so the window procedure has no
    // say in the result.
    text = w->text;
  }
  if (!pString || cchMaxCount <= 0) return 0;
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), pString, cchMaxCount - 1);
  if (n < 0) n = 0;
  pString[n] = 0;
  return n;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  // Other windows keep a menu instead of an id, so they report 0.
  if (!w || !IsChildStyle(w)) return 0;
  return static_cast<int>(w->id);
}

// Searches only the direct children, from the top of the z-order, and the first match wins when
// ids repeat.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Guard g(Lock());
  Window* w = GetLocked(hDlg);
  if (!w) return nullptr;
  for (Window* c : w->children)
    if (static_cast<int>(c->id) == nIDDlgItem && IsChildStyle(c)) return c->handle;
  SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

// Takes the handles under the lock and calls back without it, so callbacks may create and destroy
// windows. Those destroyed meanwhile are skipped and new ones are not reported. Only top-level
// windows of this process are listed.
BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  std::vector<HWND> list;
  {
    Guard g(Lock());
    for (Window* w : DesktopLocked()->children) list.push_back(w->handle);
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!lpEnumFunc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  std::vector<HWND> list;
  {
    Guard g(Lock());
    Window* p = hWndParent ? GetLocked(hWndParent) : DesktopLocked();
    if (!p) return FALSE;
    // Each child, then its descendants, before the next sibling.
    std::vector<Window*> stack(p->children.rbegin(), p->children.rend());
    // Children are pushed in reverse so that the uppermost is popped first. With children A and B,
    // where A contains A1, the list is A, A1, B.
    while (!stack.empty()) {
      Window* w = stack.back();
      stack.pop_back();
      list.push_back(w->handle);
      for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!lpEnumFunc(h, lParam)) return FALSE;
  }
  return TRUE;
}

// Works like EnumWindows, limited to top-level windows that the given thread created.
BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  if (!lpfn) return FALSE;
  std::vector<HWND> list;
  {
    Guard g(Lock());
    for (Window* w : DesktopLocked()->children)
      if (w->tid == dwThreadId) list.push_back(w->handle);
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!lpfn(h, lParam)) return FALSE;
  }
  return TRUE;
}

// The top-level windows of the other processes of the session, after
// `after` (one of them) when given. Classes named by atom are this process's
// own numbers and match nothing elsewhere.
static HWND FindInSession(HWND after, LPCSTR cls, LPCSTR title) {
  if (!cls || !IS_INTRESOURCE(cls)) {
    // With `after` given, entries up to and including it are skipped. If it is not in the list,
    // nothing matches.
    bool started = !after;
    for (const xproc::Entry& e : xproc::List()) {
      if (!started) {
        started = e.hwnd == after;
        continue;
      }
      if (cls && strcasecmp(e.cls.c_str(), cls) != 0) continue;
      if (title && strcasecmp(e.title.c_str(), title) != 0) continue;
      return e.hwnd;
    }
  }
  // Tells a starting window that no longer exists apart from a search that found nothing.
  SetLastError(after && !IsWindow(after) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_FILE_NOT_FOUND);
  return nullptr;
}

// Collects the children whose class matches under the lock, then compares titles one by one.
// Windows of this process come first; a search without a parent then continues with the rest of
// the session. Titles are compared with the stored text, regardless of case.
HWND WINAPI FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
  std::vector<std::pair<HWND, bool>> candidates;  // window, class matches
  {
    Guard g(Lock());
    Window* p = hWndParent == HWND_MESSAGE ? (DesktopLocked(), G().messageRoot)
                : hWndParent               ? GetLocked(hWndParent)
                                           : DesktopLocked();
    if (!p) return nullptr;
    size_t start = 0;
    if (hWndChildAfter) {
      Window* a = FindLocked(hWndChildAfter);
      auto it = std::find(p->children.begin(), p->children.end(), a);
      if (it == p->children.end()) {
        // Only a handle unknown to this process, in a search without a parent, can belong to
        // another process. A known window that is not a child of p is an error.
        if (!hWndParent && !a) {
          // After a window of another process: the rest of the session.
          g.unlock();
          return FindInSession(hWndChildAfter, lpszClass, lpszWindow);
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // The search starts with the sibling just below the given one, so a caller can pass each
      // result back in to get the next match.
      start = static_cast<size_t>(it - p->children.begin()) + 1;
    }
    WndClass* cls = nullptr;
    if (lpszClass) {
      std::string key = ClassKey(lpszClass);
      ATOM atom = IS_INTRESOURCE(lpszClass) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(lpszClass)) : 0;
      for (size_t i = start; i < p->children.size(); ++i) {
        Window* w = p->children[i];
        bool match = atom ? w->cls->atom == atom : EqualNoCase(w->cls->name, key.c_str());
        if (match) candidates.push_back({w->handle, true});
      }
      (void)cls;
    } else {
      for (size_t i = start; i < p->children.size(); ++i) candidates.push_back({p->children[i]->handle, true});
    }
  }
  for (auto& [h, ok] : candidates) {
    if (!lpszWindow) return h;
    std::string text;
    {
      Guard g(Lock());
      Window* w = FindLocked(h);
      // The lock was released since the list was made, so a window destroyed in between is passed
      // over.
      if (!w) continue;
      text = w->text;
    }
    if (strcasecmp(text.c_str(), lpszWindow) == 0) return h;
  }
  if (!hWndParent) return FindInSession(nullptr, lpszClass, lpszWindow);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

HWND WINAPI FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName) {
  return FindWindowEx(nullptr, nullptr, lpClassName, lpWindowName);
}

// A window found in this process reports this process's id and its creating thread; otherwise both
// come from the session's entry.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  {
    Guard g(Lock());
    if (Window* w = FindLocked(hWnd)) {
      if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(getpid());
      return w->tid;
    }
  }
  xproc::Entry e;
  if (xproc::Lookup(hWnd, &e)) {
    if (lpdwProcessId) *lpdwProcessId = e.pid;
    return e.tid;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  if (!w) return FALSE;
  // The desktop is the end point of the visibility walk and is answered directly.
  if (w == G().desktop) return TRUE;
  return ReallyVisibleLocked(w) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND hWnd) {
  Guard g(Lock());
  Window* w = FindLocked(hWnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Window text is passed to procedures as char strings, so no window counts as Unicode.
BOOL WINAPI IsWindowUnicode(HWND) { return FALSE; }

HMENU WINAPI GetMenu(HWND hWnd) {
  Guard g(Lock());
  Window* w = GetLocked(hWnd);
  // The menu argument of a child window was stored as its id, so a child has no menu to return.
  if (!w || IsChildStyle(w)) return nullptr;
  return w->menu;
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  if (hMenu && !IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w || IsChildStyle(w)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // The menu replaced is not destroyed here. The new one belongs to the window from now on and
    // is destroyed with it by DestroyStorage.
    w->menu = hMenu;
  }
  // The menu bar changes the client area.
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_FRAMECHANGED);
  return TRUE;
}

}  // extern "C"

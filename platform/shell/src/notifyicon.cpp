// Notification-area icons: the process's bookkeeping of its icons, the
// callback messages the desktop sends, and the choice of a presenter that
// shows them in a real tray.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <win/display.h>
#include <win/gdisurface.h>
#include <win/kernel.h>

#include "shell_control.h"
#include "shell_internal.h"

namespace nv::shell {

namespace {

// Keeps one list of tray icons for the process, guarded by a single mutex, and turns requests on
// it into window messages. Shell_NotifyIcon changes an entry, lays out the list again and hands a
// rendered picture to the presenter if there is one; clicks and balloon events travel back as
// posted callback messages. Functions ending in Locked expect the caller to hold the mutex.
// Messages are gathered under the lock and posted after it is released. The control functions at
// the end read the same list and imitate a user's clicks.
constexpr int kSlot = 24;  // size of a place in the notification area

// Entries are copied as plain values and have no destructor, so the handle in copy is freed by
// hand, in DropLocked or when ApplyLocked replaces it.
struct Entry {
  uint64_t token = 0;
  HWND hwnd = nullptr;
  UINT id = 0;
  bool hasGuid = false;
  GUID guid{};
  UINT callbackMessage = 0;
  HICON passed = nullptr;  // what the program gave
  HICON copy = nullptr;    // ours, for drawing
  std::string tip;
  bool showTip = false;
  bool hidden = false;
  UINT version = 0;
  bool focused = false;
  bool balloon = false;
  std::string infoTitle;
  std::string info;
  DWORD infoFlags = 0;
  RECT rect{};
  bool docked = false;
  RECT dockedRect{};
};

struct Tray {
  std::mutex m;
  std::vector<Entry> icons;
  uint64_t nextToken = 1;
  bool presenterChosen = false;
  std::unique_ptr<TrayPresenter> presenter;

  // The presenter is moved out under the lock but destroyed after it, because p outlives the inner
  // block. A thread waiting for m in SetTrayDocked could not finish if it were stopped while the
  // lock was held.
  ~Tray() {
    // Stops a presenter's thread before the rest of the platform goes away.
    std::unique_ptr<TrayPresenter> p;
    {
      std::lock_guard<std::mutex> lock(m);
      p = std::move(presenter);
    }
  }
};

Tray& T() {
  static Tray tray;
  return tray;
}

// A posted callback, sent once the bookkeeping lock is released.
struct Post {
  HWND hwnd;
  UINT message;
  UINT id;
  // Copied from the entry, so SendPosts can pick the message layout without going back to the
  // list.
  UINT version;
  UINT what;
  POINT pt;
};

// Text from a fixed field of the record: up to the terminator or the field's
// end, never splitting a UTF-8 sequence when the field had no terminator.
std::string FieldText(const char* s, size_t cap) {
  size_t n = strnlen(s, cap);
  if (n == cap) {
    // With cap 8 and a three-byte character starting at byte 6, n starts at 7, sees a continuation
    // byte, and stops at 6, so the cut character is left out whole.
    n = cap - 1;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  }
  return std::string(s, n);
}

void ChoosePresenterLocked(Tray& t) {
  if (t.presenterChosen) return;
  // Set before the attempt, so the choice is made once per process and a null presenter is not
  // tried again.
  t.presenterChosen = true;
  const char* force = getenv("NORVALE_TRAY");
  bool x11;
  // A non-empty variable overrides the display's name in both directions: any value other than
  // "x11" leaves the tray without a presenter.
  if (force && *force) x11 = strcmp(force, "x11") == 0;
  else x11 = strcmp(display::Current().Name(), "x11") == 0;
  if (x11) t.presenter = CreateX11TrayPresenter();
}

// The icon's picture, premultiplied: drawn once on black and once on white,
// the difference gives the coverage of every pixel whatever the icon's format.
void RenderIcon(HICON icon, TrayItem& item) {
  item.width = item.height = 0;
  item.argb.clear();
  if (!icon) return;
  ICONINFO ii{};
  if (!GetIconInfo(icon, &ii)) return;
  BITMAP bm{};
  int w = 0, h = 0;
  if (ii.hbmColor && GetObject(ii.hbmColor, sizeof bm, &bm)) {
    w = bm.bmWidth;
    h = bm.bmHeight;
  } else if (ii.hbmMask && GetObject(ii.hbmMask, sizeof bm, &bm)) {
    w = bm.bmWidth;
    // An icon without a colour bitmap stacks two masks in one bitmap, so a 32x64 mask means a
    // 32x32 icon.
    h = bm.bmHeight / 2;
  }
  // GetIconInfo hands over copies of both bitmaps, which the caller has to delete.
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return;

  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  uint32_t* px[2] = {nullptr, nullptr};
  HBITMAP bmp[2];
  for (int i = 0; i < 2; ++i) {
    bmp[i] = NvGdiCreateDib32(w, h, &px[i]);
    if (!bmp[i]) {
      if (i == 1) DeleteObject(bmp[0]);
      DeleteDC(dc);
      return;
    }
    memset(px[i], i ? 0xFF : 0x00, static_cast<size_t>(w) * h * 4);
    HGDIOBJ old = SelectObject(dc, bmp[i]);
    DrawIconEx(dc, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    // The bitmap has to leave the device context before it can be deleted further down.
    SelectObject(dc, old);
  }
  item.width = w;
  item.height = h;
  item.argb.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < item.argb.size(); ++i) {
    uint32_t b = px[0][i], wh = px[1][i];
    // Worked out from the green channel. An opaque pixel is the same on both grounds, giving 255 -
    // 0 = 255; an untouched one is 0 and 255, giving 0; half-covered white is 128 and 255, giving
    // 128.
    int cover = 255 - static_cast<int>(((wh >> 8) & 0xFF) - ((b >> 8) & 0xFF));
    cover = cover < 0 ? 0 : cover > 255 ? 255 : cover;
    // The colour drawn on black is already scaled by its coverage, so it is used unchanged as the
    // premultiplied value.
    item.argb[i] = (static_cast<uint32_t>(cover) << 24) | (b & 0xFFFFFF);
  }
  DeleteObject(bmp[0]);
  DeleteObject(bmp[1]);
  DeleteDC(dc);
}

// Leaves the balloon text empty; Shell_NotifyIcon fills it in when the call at hand raised a
// balloon.
TrayItem ItemOf(const Entry& e) {
  TrayItem it;
  it.token = e.token;
  it.hwnd = e.hwnd;
  it.id = e.id;
  it.callbackMessage = e.callbackMessage;
  it.version = e.version;
  it.hidden = e.hidden;
  it.tip = e.tip;
  RenderIcon(e.copy, it);
  return it;
}

// Places the visible icons from the bottom-right corner of the primary
// monitor leftwards, in the order they were added.
void LayoutLocked(Tray& t) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int slot = 0;
  for (Entry& e : t.icons) {
    if (e.docked) {
      e.rect = e.dockedRect;
    } else if (e.hidden) {
      e.rect = RECT{};
    } else {
      // On a 1920x1080 screen slot 0 is (1896,1056)-(1920,1080) and slot 1 is
      // (1872,1056)-(1896,1080).
      e.rect = RECT{sw - (slot + 1) * kSlot, sh - kSlot, sw - slot * kSlot, sh};
    }
    // A docked icon that is not hidden uses up a slot too, so docking one does not shift its
    // neighbours.
    if (!e.hidden) ++slot;
  }
}

// Erasing shifts the later entries, so pointers to them are stale afterwards. The layout is left
// to the caller.
void DropLocked(Tray& t, size_t i) {
  Entry& e = t.icons[i];
  if (t.presenter) t.presenter->Remove(e.token);
  if (e.copy) DestroyIcon(e.copy);
  t.icons.erase(t.icons.begin() + static_cast<std::ptrdiff_t>(i));
}

// The desktop forgets the icons of windows that went away without deleting them.
void PruneLocked(Tray& t) {
  bool dropped = false;
  // Runs backwards so that erasing an entry does not move one that is still to be checked.
  for (size_t i = t.icons.size(); i-- > 0;)
    if (!IsWindow(t.icons[i].hwnd)) {
      DropLocked(t, i);
      dropped = true;
    }
  if (dropped) LayoutLocked(t);
}

// A lookup by GUID ignores the window and id. The pointer returned is good only until the list
// grows or shrinks.
Entry* FindLocked(Tray& t, const NOTIFYICONDATA& d, bool byGuid) {
  for (Entry& e : t.icons) {
    if (byGuid ? (e.hasGuid && e.guid == d.guidItem) : (e.hwnd == d.hWnd && e.id == d.uID)) return &e;
  }
  return nullptr;
}

// Applies the fields the flags name; balloon notifications to send go to posts.
// *balloonNow tells whether this call put up a balloon.
void ApplyLocked(Entry& e, const NOTIFYICONDATA& d, bool adding, std::vector<Post>& posts, bool* balloonNow) {
  const DWORD size = d.cbSize;
  const bool v2 = size >= NOTIFYICONDATA_V2_SIZE;
  const UINT f = d.uFlags;
  if (f & NIF_MESSAGE) e.callbackMessage = d.uCallbackMessage;
  if (f & NIF_ICON) {
    if (e.copy) DestroyIcon(e.copy);
    e.passed = d.hIcon;
    e.copy = d.hIcon ? CopyIcon(d.hIcon) : nullptr;
  }
  // Records below the version 2 size have just 64 bytes of tip, so reading the full field would
  // run into other data.
  if (f & NIF_TIP) e.tip = FieldText(d.szTip, v2 ? sizeof d.szTip : 64);
  if (adding || (f & NIF_TIP)) e.showTip = (f & NIF_SHOWTIP) != 0;
  // The hidden state is settled before the balloon, since a hidden icon gets no balloon even when
  // one call sets both.
  if (v2 && (f & NIF_STATE) && (d.dwStateMask & NIS_HIDDEN)) e.hidden = (d.dwState & NIS_HIDDEN) != 0;
  if (v2 && (f & NIF_INFO)) {
    std::string info = FieldText(d.szInfo, sizeof d.szInfo);
    e.infoTitle = FieldText(d.szInfoTitle, sizeof d.szInfoTitle);
    e.infoFlags = d.dwInfoFlags;
    bool was = e.balloon;
    e.info = info;
    e.balloon = !info.empty() && !e.hidden;
    *balloonNow = e.balloon;
    // A new entry has version 0, so a balloon given with NIM_ADD is recorded but posts nothing.
    // The empty point is filled in once the layout is known.
    if (e.version >= NOTIFYICON_VERSION && e.callbackMessage) {
      if (e.balloon) posts.push_back({e.hwnd, e.callbackMessage, e.id, e.version, NIN_BALLOONSHOW, {}});
      else if (was) posts.push_back({e.hwnd, e.callbackMessage, e.id, e.version, NIN_BALLOONHIDE, {}});
    }
  }
  if (e.hidden && e.balloon) e.balloon = false;
}

void SendPosts(const std::vector<Post>& posts) {
  for (const Post& p : posts) {
    WPARAM wp;
    LPARAM lp;
    if (p.version >= NOTIFYICON_VERSION_4) {
      // Version 4 puts the position in wParam and packs the message into the low word and the id
      // into the high word of lParam; older versions get the id and the message alone.
      wp = MAKEWPARAM(p.pt.x, p.pt.y);
      lp = MAKELPARAM(p.what, p.id);
    } else {
      wp = p.id;
      lp = p.what;
    }
    PostMessage(p.hwnd, p.message, wp, lp);
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

// Takes the tray's mutex, which is not recursive, so a presenter must not call this from inside
// Update or Remove. An unknown token is ignored, as the icon may have been dropped meanwhile.
void SetTrayDocked(uint64_t token, bool docked, const RECT& screenRect) {
  Tray& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  for (Entry& e : t.icons)
    if (e.token == token) {
      e.docked = docked;
      e.dockedRect = screenRect;
      LayoutLocked(t);
      return;
    }
}

void PostTrayMessage(HWND hwnd, UINT callbackMessage, UINT id, UINT version, UINT message, POINT pt) {
  if (!callbackMessage) return;
  // Below version 4 the message carries no position, so a handler can learn it only from the
  // cursor.
  SetCursorPos(pt.x, pt.y);
  SendPosts({{hwnd, callbackMessage, id, version, message, pt}});
}

void PostTrayButton(HWND hwnd, UINT callbackMessage, UINT id, UINT version, int button, bool down, bool dblclk,
                    POINT pt) {
  static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT kDbl[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  if (button < 0 || button > 2) return;
  if (down) {
    PostTrayMessage(hwnd, callbackMessage, id, version, dblclk ? kDbl[button] : kDown[button], pt);
    return;
  }
  PostTrayMessage(hwnd, callbackMessage, id, version, kUp[button], pt);
  // Version 3 and later also hear what the click means.
  if (version >= NOTIFYICON_VERSION) {
    // The release that ends a double click sends no second NIN_SELECT.
    if (button == 0 && !dblclk) PostTrayMessage(hwnd, callbackMessage, id, version, NIN_SELECT, pt);
    if (button == 1) PostTrayMessage(hwnd, callbackMessage, id, version, WM_CONTEXTMENU, pt);
  }
}

}  // namespace nv::shell

using namespace nv::shell;

extern "C" BOOL WINAPI Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData) {
  if (!lpData || lpData->cbSize < NOTIFYICONDATA_V1_SIZE_32 || dwMessage > NIM_SETVERSION)
    return Fail(ERROR_INVALID_PARAMETER);
  const NOTIFYICONDATA& d = *lpData;
  const bool v2 = d.cbSize >= NOTIFYICONDATA_V2_SIZE;
  // The GUID is read only if the record is large enough to hold it, whatever its flags say.
  const bool byGuid = d.cbSize >= NOTIFYICONDATA_V3_SIZE && (d.uFlags & NIF_GUID);
  std::vector<Post> posts;
  bool balloonNow = false;
  Tray& t = T();
  {
    std::lock_guard<std::mutex> lock(t.m);
    ChoosePresenterLocked(t);
    // Has to come before the lookup, because dropping entries would invalidate the pointer found.
    PruneLocked(t);
    Entry* e = FindLocked(t, d, byGuid);
    switch (dwMessage) {
      case NIM_ADD: {
        if (!IsWindow(d.hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        if (e) return Fail(ERROR_ALREADY_EXISTS);
        Entry n;
        n.token = t.nextToken++;
        n.hwnd = d.hWnd;
        n.id = d.uID;
        n.hasGuid = byGuid;
        if (byGuid) n.guid = d.guidItem;
        t.icons.push_back(n);
        // The push may have moved the whole list, so the pointer is taken from the stored entry,
        // and the icon copy is made there rather than in n.
        e = &t.icons.back();
        ApplyLocked(*e, d, true, posts, &balloonNow);
        break;
      }
      case NIM_MODIFY:
        if (!e) return Fail(ERROR_NOT_FOUND);
        ApplyLocked(*e, d, false, posts, &balloonNow);
        break;
      case NIM_DELETE:
        if (!e) return Fail(ERROR_NOT_FOUND);
        DropLocked(t, static_cast<size_t>(e - t.icons.data()));
        LayoutLocked(t);
        return TRUE;
      case NIM_SETFOCUS:
        if (!e) return Fail(ERROR_NOT_FOUND);
        for (Entry& o : t.icons) o.focused = &o == e;
        return TRUE;
      case NIM_SETVERSION:
        if (!e) return Fail(ERROR_NOT_FOUND);
        if (!v2 || (d.uVersion != 0 && d.uVersion != NOTIFYICON_VERSION && d.uVersion != NOTIFYICON_VERSION_4))
          return Fail(ERROR_INVALID_PARAMETER);
        e->version = d.uVersion;
        break;
    }
    // Reached only after an add, modify or version change, so e points to a live entry here.
    LayoutLocked(t);
    // Balloon notifications name the place of their icon.
    for (Post& p : posts) p.pt = POINT{(e->rect.left + e->rect.right) / 2, (e->rect.top + e->rect.bottom) / 2};
    if (t.presenter) {
      TrayItem item = ItemOf(*e);
      // The text goes along only when this call raised the balloon; otherwise a later change of
      // tip would present the same balloon again.
      if (e->balloon && balloonNow) {
        item.infoTitle = e->infoTitle;
        item.info = e->info;
      }
      t.presenter->Update(item);
    }
  }
  SendPosts(posts);
  return TRUE;
}

namespace nv::shell::control {

namespace {
TrayIcon Snapshot(const Entry& e) {
  TrayIcon i;
  i.hwnd = e.hwnd;
  i.id = e.id;
  i.hasGuid = e.hasGuid;
  i.guid = e.guid;
  i.callbackMessage = e.callbackMessage;
  // This is the program's own handle, not the tray's copy, which may be destroyed as soon as the
  // lock is released.
  i.icon = e.passed;
  i.tip = e.tip;
  i.showTip = e.showTip;
  i.hidden = e.hidden;
  i.version = e.version;
  i.focused = e.focused;
  i.balloon = e.balloon;
  i.infoTitle = e.infoTitle;
  i.info = e.info;
  i.infoFlags = e.infoFlags;
  i.rect = e.rect;
  i.docked = e.docked;
  return i;
}
}  // namespace

std::vector<TrayIcon> TrayIcons() {
  Tray& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  PruneLocked(t);
  std::vector<TrayIcon> out;
  for (const Entry& e : t.icons) out.push_back(Snapshot(e));
  return out;
}

// Matches by window and id, even for icons registered with a GUID. When nothing matches, out is
// left untouched.
bool FindTrayIcon(HWND hwnd, UINT id, TrayIcon* out) {
  Tray& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  PruneLocked(t);
  for (const Entry& e : t.icons)
    if (e.hwnd == hwnd && e.id == id) {
      if (out) *out = Snapshot(e);
      return true;
    }
  return false;
}

// Works on a snapshot, so no lock is held while posting. A double click is sent as down, up,
// double click, up. An icon without a callback message still returns true, though nothing is
// posted.
bool ClickTrayIcon(HWND hwnd, UINT id, int button, bool doubleClick) {
  TrayIcon icon;
  if (button < 0 || button > 2 || !FindTrayIcon(hwnd, id, &icon) || icon.hidden) return false;
  POINT pt{(icon.rect.left + icon.rect.right) / 2, (icon.rect.top + icon.rect.bottom) / 2};
  PostTrayButton(hwnd, icon.callbackMessage, id, icon.version, button, true, false, pt);
  PostTrayButton(hwnd, icon.callbackMessage, id, icon.version, button, false, false, pt);
  if (doubleClick) {
    PostTrayButton(hwnd, icon.callbackMessage, id, icon.version, button, true, true, pt);
    PostTrayButton(hwnd, icon.callbackMessage, id, icon.version, button, false, true, pt);
  }
  return true;
}

bool CloseTrayBalloon(HWND hwnd, UINT id, bool clicked) {
  Post post{};
  {
    Tray& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    PruneLocked(t);
    Entry* found = nullptr;
    for (Entry& e : t.icons)
      if (e.hwnd == hwnd && e.id == id) found = &e;
    if (!found || !found->balloon) return false;
    found->balloon = false;
    // The balloon is closed either way; programs below version 3 or without a callback message are
    // just not told.
    if (found->version < NOTIFYICON_VERSION || !found->callbackMessage) return true;
    post = {hwnd, found->callbackMessage, id, found->version,
            static_cast<UINT>(clicked ? NIN_BALLOONUSERCLICK : NIN_BALLOONTIMEOUT),
            POINT{(found->rect.left + found->rect.right) / 2, (found->rect.top + found->rect.bottom) / 2}};
  }
  SendPosts({post});
  return true;
}

// The presenter and the token counter stay, so tokens of removed icons are not given out again.
void ResetTray() {
  Tray& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  while (!t.icons.empty()) DropLocked(t, t.icons.size() - 1);
}

}  // namespace nv::shell::control

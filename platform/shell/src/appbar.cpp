// Application bars: windows that reserve a strip along an edge of the
// primary monitor. The desktop keeps them in the order they registered; a
// bar's proposed rectangle is trimmed by the work area the desktop had before
// any bar and by the bars registered before it (stacked on the same edge,
// shortened by those on the edges across). The strips a bar reserves with
// ABM_SETPOS come off the work area, as the desktop shell does it: through
// SPI_SETWORKAREA, so SPI_GETWORKAREA and maximised windows see the change.
#include <algorithm>
#include <mutex>
#include <vector>

#include <win/kernel.h>

#include "shell_control.h"
#include "shell_internal.h"

namespace nv::shell {

namespace {

struct Bar {
  HWND hwnd = nullptr;
  UINT callback = 0;
  UINT edge = ABE_TOP;
  RECT rc{};
  bool placed = false;  // holds a reserved strip
};

struct AppBars {
  std::mutex m;
  std::vector<Bar> bars;  // in registration order
  HWND autoHide[4] = {nullptr, nullptr, nullptr, nullptr};
  UINT state = 0;  // ABS_ flags the desktop reports
  // The work area without any bar, and what we last made it; when the work
  // area is not what we made it (no strip reserved, or somebody else changed
  // it), it is the new base.
  RECT base{};
  RECT lastSet{};
  bool haveSet = false;
};

AppBars& B() {
  static AppBars b;
  return b;
}

// Serialises work-area updates (re-entered when a bar's window procedure,
// hearing WM_SETTINGCHANGE, talks to the desktop again).
std::recursive_mutex& WorkAreaMutex() {
  static std::recursive_mutex m;
  return m;
}

struct Note {
  HWND hwnd;
  UINT message;
  WPARAM code;
  LPARAM param;
};

void Send(const std::vector<Note>& notes) {
  for (const Note& n : notes)
    if (n.message) PostMessage(n.hwnd, n.message, n.code, n.param);
}

// Every bar but `except` hears `code`.
void NotifyOthersLocked(AppBars& b, HWND except, WPARAM code, LPARAM param, std::vector<Note>& notes) {
  for (const Bar& bar : b.bars)
    if (bar.hwnd != except) notes.push_back({bar.hwnd, bar.callback, code, param});
}

void SyncBaseLocked(AppBars& b, const RECT& current) {
  if (!b.haveSet || !EqualRect(&current, &b.lastSet)) {
    b.base = current;
    b.haveSet = false;
  }
}

// Drops the bars whose window is gone; true when a reserved strip went with them.
bool PruneLocked(AppBars& b, std::vector<Note>& notes) {
  bool freed = false;
  for (size_t i = b.bars.size(); i-- > 0;)
    if (!IsWindow(b.bars[i].hwnd)) {
      freed |= b.bars[i].placed;
      b.bars.erase(b.bars.begin() + static_cast<std::ptrdiff_t>(i));
    }
  for (HWND& h : b.autoHide)
    if (h && !IsWindow(h)) h = nullptr;
  if (freed) NotifyOthersLocked(b, nullptr, ABN_POSCHANGED, 0, notes);
  return freed;
}

Bar* FindLocked(AppBars& b, HWND hwnd) {
  for (Bar& bar : b.bars)
    if (bar.hwnd == hwnd) return &bar;
  return nullptr;
}

// Trims a proposed rectangle: inside the base work area, after the bars
// registered earlier on the same edge, and clear of those on the edges across.
RECT QueryLocked(AppBars& b, const Bar& self, UINT edge, RECT r) {
  const RECT& base = b.base;
  r.left = std::max(r.left, base.left);
  r.top = std::max(r.top, base.top);
  r.right = std::min(r.right, base.right);
  r.bottom = std::min(r.bottom, base.bottom);
  const bool horizontal = edge == ABE_TOP || edge == ABE_BOTTOM;
  for (const Bar& o : b.bars) {
    if (&o == &self) break;  // only those registered before
    if (!o.placed) continue;
    if (o.edge == edge) {
      switch (edge) {
        case ABE_TOP: r.top = std::max(r.top, o.rc.bottom); break;
        case ABE_BOTTOM: r.bottom = std::min(r.bottom, o.rc.top); break;
        case ABE_LEFT: r.left = std::max(r.left, o.rc.right); break;
        case ABE_RIGHT: r.right = std::min(r.right, o.rc.left); break;
      }
    } else if (horizontal && o.edge == ABE_LEFT) {
      r.left = std::max(r.left, o.rc.right);
    } else if (horizontal && o.edge == ABE_RIGHT) {
      r.right = std::min(r.right, o.rc.left);
    } else if (!horizontal && o.edge == ABE_TOP) {
      r.top = std::max(r.top, o.rc.bottom);
    } else if (!horizontal && o.edge == ABE_BOTTOM) {
      r.bottom = std::min(r.bottom, o.rc.top);
    }
  }
  return r;
}

// Makes the work area the base less every reserved strip.
void UpdateWorkArea() {
  std::lock_guard<std::recursive_mutex> serial(WorkAreaMutex());
  AppBars& b = B();
  RECT current{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &current, 0);
  RECT target;
  bool anyPlaced = false;
  {
    std::lock_guard<std::mutex> lock(b.m);
    SyncBaseLocked(b, current);
    target = b.base;
    for (const Bar& bar : b.bars) {
      if (!bar.placed || IsRectEmpty(&bar.rc)) continue;
      anyPlaced = true;
      switch (bar.edge) {
        case ABE_TOP: target.top = std::max(target.top, bar.rc.bottom); break;
        case ABE_BOTTOM: target.bottom = std::min(target.bottom, bar.rc.top); break;
        case ABE_LEFT: target.left = std::max(target.left, bar.rc.right); break;
        case ABE_RIGHT: target.right = std::min(target.right, bar.rc.left); break;
      }
    }
    target.right = std::max(target.right, target.left);
    target.bottom = std::max(target.bottom, target.top);
    b.lastSet = target;
    b.haveSet = anyPlaced;
  }
  if (!EqualRect(&current, &target)) SystemParametersInfo(SPI_SETWORKAREA, 0, &target, SPIF_SENDCHANGE);
}

}  // namespace

}  // namespace nv::shell

using namespace nv::shell;

extern "C" UINT_PTR WINAPI SHAppBarMessage(DWORD dwMessage, PAPPBARDATA pData) {
  if (!pData || pData->cbSize < APPBARDATA_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  APPBARDATA& d = *pData;
  AppBars& b = B();
  std::vector<Note> notes;
  bool workAreaChanged = false;
  UINT_PTR result = FALSE;
  RECT current{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &current, 0);
  {
    std::lock_guard<std::mutex> lock(b.m);
    SyncBaseLocked(b, current);
    workAreaChanged = PruneLocked(b, notes);
    Bar* bar = FindLocked(b, d.hWnd);
    switch (dwMessage) {
      case ABM_NEW:
        if (bar || !IsWindow(d.hWnd)) break;
        b.bars.push_back({d.hWnd, d.uCallbackMessage, ABE_TOP, {}, false});
        result = TRUE;
        break;
      case ABM_REMOVE:
        if (!bar) break;
        if (bar->placed) {
          workAreaChanged = true;
          NotifyOthersLocked(b, d.hWnd, ABN_POSCHANGED, 0, notes);
        }
        for (HWND& h : b.autoHide)
          if (h == d.hWnd) h = nullptr;
        b.bars.erase(b.bars.begin() + (bar - b.bars.data()));
        result = TRUE;
        break;
      case ABM_QUERYPOS:
        if (!bar || d.uEdge > ABE_BOTTOM) break;
        d.rc = QueryLocked(b, *bar, d.uEdge, d.rc);
        result = TRUE;
        break;
      case ABM_SETPOS: {
        if (!bar || d.uEdge > ABE_BOTTOM) break;
        RECT r = QueryLocked(b, *bar, d.uEdge, d.rc);
        d.rc = r;
        if (!bar->placed || bar->edge != d.uEdge || !EqualRect(&bar->rc, &r)) {
          // Only a real change moves the others, so bars that answer
          // ABN_POSCHANGED with ABM_SETPOS settle instead of chasing each other.
          bar->edge = d.uEdge;
          bar->rc = r;
          bar->placed = true;
          workAreaChanged = true;
          NotifyOthersLocked(b, d.hWnd, ABN_POSCHANGED, 0, notes);
        }
        result = TRUE;
        break;
      }
      case ABM_GETSTATE:
        result = b.state;
        break;
      case ABM_SETSTATE:
        b.state = static_cast<UINT>(d.lParam) & (ABS_AUTOHIDE | ABS_ALWAYSONTOP);
        NotifyOthersLocked(b, nullptr, ABN_STATECHANGE, 0, notes);
        result = TRUE;
        break;
      case ABM_GETTASKBARPOS:
        // The platform's desktop has no taskbar of its own.
        break;
      case ABM_ACTIVATE:
      case ABM_WINDOWPOSCHANGED:
        result = TRUE;
        break;
      case ABM_GETAUTOHIDEBAR:
        if (d.uEdge <= ABE_BOTTOM) result = reinterpret_cast<UINT_PTR>(b.autoHide[d.uEdge]);
        break;
      case ABM_SETAUTOHIDEBAR: {
        if (d.uEdge > ABE_BOTTOM || !IsWindow(d.hWnd)) break;
        HWND& slot = b.autoHide[d.uEdge];
        if (d.lParam) {
          if (slot && slot != d.hWnd) break;  // the edge has its auto-hide bar already
          slot = d.hWnd;
          // A bar that hides reserves nothing: its strip goes back to the desktop.
          if (bar && bar->placed) {
            bar->placed = false;
            bar->rc = RECT{};
            workAreaChanged = true;
            NotifyOthersLocked(b, d.hWnd, ABN_POSCHANGED, 0, notes);
          }
          result = TRUE;
        } else if (slot == d.hWnd) {
          slot = nullptr;
          result = TRUE;
        }
        break;
      }
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        break;
    }
  }
  if (workAreaChanged) UpdateWorkArea();
  Send(notes);
  return result;
}

namespace nv::shell::control {

void NotifyAppBars(UINT code, LPARAM lParam) {
  AppBars& b = B();
  std::vector<Note> notes;
  {
    std::lock_guard<std::mutex> lock(b.m);
    PruneLocked(b, notes);
    notes.clear();
    NotifyOthersLocked(b, nullptr, code, lParam, notes);
  }
  Send(notes);
}

void ResetAppBars() {
  AppBars& b = B();
  {
    std::lock_guard<std::mutex> lock(b.m);
    b.bars.clear();
    for (HWND& h : b.autoHide) h = nullptr;
    b.state = 0;
  }
  UpdateWorkArea();
}

}  // namespace nv::shell::control

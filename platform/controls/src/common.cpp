// Registration of the control classes and the helpers they share.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <win/userhooks.h>

#include <win/commctrl_tree.h>

#include "controls_internal.h"
#include "notify.h"

namespace nv::controls {

namespace {

// Sets up the window classes of the controls and gives their procedures a common set of helpers.
// Loading the library runs g_installed, which hands LoadClasses to the class loader and installs
// the scroll-bar and menu hooks; registration itself waits until LoadClasses is called, and then
// happens once per process. The helpers keep no state: they find the window to notify, ask it for
// brushes, measure fonts, copy text and turn scroll requests into positions.
struct ClassDef {
  const char* name;
  WNDPROC proc;
  UINT style;
  LPCSTR cursor;
  int background;  // COLOR_ + 1, or 0
};

void RegisterAll() {
  const ClassDef defs[] = {
      {WC_BUTTON, ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
      {WC_STATIC, StaticProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0},
      {WC_EDIT, EditProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM, 0},
      {WC_LISTBOX, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0},
      {WC_COMBOBOX, ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
      {WC_COMBOLBOX, ComboLBoxProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW, 0},
      {WC_SCROLLBAR, ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
      {WC_TREEVIEW, TreeViewProc, CS_DBLCLKS, IDC_ARROW, 0},
      // List view and header
      {WC_LISTVIEW, ListViewProc, CS_DBLCLKS, IDC_ARROW, 0}, {WC_HEADER, HeaderProc, CS_DBLCLKS, IDC_ARROW, 0},
      // Tooltip, tab, up-down, progress, rebar, property sheets
      {TOOLTIPS_CLASS, ToolTipProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW, 0},
      {WC_TABCONTROL, TabProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
      {UPDOWN_CLASS, UpDownProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
      {PROGRESS_CLASS, ProgressProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0},
      {REBARCLASSNAME, RebarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, COLOR_3DFACE + 1},
  };
  for (const ClassDef& d : defs) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    // CS_GLOBALCLASS makes the class visible to windows created from other modules, not just the
    // one that registers it.
    wc.style = d.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = d.proc;
    wc.cbWndExtra = kStateBytes;
    wc.hCursor = LoadCursor(nullptr, d.cursor);
    // A system colour is passed as its index plus one in place of a brush handle. With 0 the class
    // has no background brush, so the control's own procedure has to cover its area.
    wc.hbrBackground = d.background ? reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(d.background)) : nullptr;
    wc.lpszClassName = d.name;
    RegisterClassEx(&wc);
  }
}

std::once_flag g_once;
// Set while RegisterAll runs, so that its own class lookups do not wait on
// the once-flag they are inside.
thread_local bool t_registering = false;

void LoadClasses() {
  if (t_registering) return;
  // Other threads that arrive during the first registration wait here until the whole table is
  // registered; later calls return at once.
  std::call_once(g_once, [] {
    t_registering = true;
    RegisterAll();
    t_registering = false;
  });
}

// Installed when the library loads: nothing here may touch the window
// manager (the display is chosen later, by the first window).
const bool g_installed = [] {
  nv::SetClassLoader(LoadClasses);
  InstallWindowScrollBars();
  nv::MenuHooks menus;
  menus.opening = PopThreadToolTips;
  nv::SetMenuHooks(menus);
  return true;
}();

}  // namespace

// Falls back to the owner, since GetParent gives null for an owned window that is neither a child
// nor a popup. The result can still be null, which callers check.
HWND NotifyTarget(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  return parent ? parent : GetWindow(hwnd, GW_OWNER);
}

// The message is sent, not posted, so the target's handler has finished, and may have changed the
// control, by the time this returns.
void Notify(HWND hwnd, int code) {
  HWND target = NotifyTarget(hwnd);
  if (!target) return;
  SendMessage(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), static_cast<WORD>(code)),
              reinterpret_cast<LPARAM>(hwnd));
}

// The target may also set text and background colours in hdc while it answers, so callers read
// those from the DC after this call.
HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT msg) {
  HWND target = NotifyTarget(hwnd);
  HBRUSH b = nullptr;
  if (target) b = reinterpret_cast<HBRUSH>(SendMessage(target, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  if (!b) b = reinterpret_cast<HBRUSH>(DefWindowProc(hwnd, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  return b;
}

HFONT DrawingFont(HFONT set) { return set ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int FontHeight(HFONT font) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(font));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  DeleteDC(hdc);
  // At least 1, because callers divide by the line height.
  return std::max<int>(1, tm.tmHeight);
}

int FontAverageWidth(HFONT font) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(font));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  DeleteDC(hdc);
  return std::max<int>(1, tm.tmAveCharWidth);
}

std::string WindowText(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  // One byte more than the reported length, for the terminator that GetWindowText writes; the
  // resize below trims to what was really copied.
  std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  int got = GetWindowText(hwnd, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<size_t>(std::max(got, 0)));
  return s;
}

int CopyOut(const std::string& s, char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  // Leaves a byte for the terminator, then backs off a split character. "aé" is 3 bytes; with size
  // 3, n starts at 2, s[2] is a continuation byte, so n drops to 1 and just "a" is copied.
  size_t n = std::min(s.size(), size - 1);
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  memcpy(buf, s.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

int CompareNoCase(const std::string& a, const std::string& b) {
  int r = strcasecmp(a.c_str(), b.c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool ShowFocusCues(HWND hwnd) {
  LRESULT state = SendMessage(hwnd, WM_QUERYUISTATE, 0, 0);
  return !(state & UISF_HIDEFOCUS);
}

// The line, page and end codes have the same values for both directions.
bool ScrollRequestTarget(HWND hwnd, int bar, UINT code, int pos, int line, int page, int last, int* target) {
  switch (code) {
    case SB_LINEUP: *target = pos - line; return true;
    case SB_LINEDOWN: *target = pos + line; return true;
    case SB_PAGEUP: *target = pos - page; return true;
    case SB_PAGEDOWN: *target = pos + page; return true;
    case SB_TOP: *target = 0; return true;
    case SB_BOTTOM: *target = last; return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      // The track position is read from the bar because the one packed into the message has just
      // 16 bits.
      GetScrollInfo(hwnd, bar, &si);
      *target = si.nTrackPos;
      return true;
    }
    default: return false;
  }
}

}  // namespace nv::controls

extern "C" void WINAPI NvRegisterControlClasses(void) { nv::controls::LoadClasses(); }

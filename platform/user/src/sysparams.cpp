// System metrics, system parameters and monitors. Every value can be set by
// tests; NvUserResetSystemParameters puts the defaults back.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <win/assert.h>
#include <win/gdisurface.h>

#include "user_control.h"
#include "user_internal.h"

namespace nv::user {

namespace {

// Answers metric, parameter and monitor queries from one process-wide record that is created on
// first use and guarded by its own mutex. Public entry points take that mutex and hand over to
// helpers that expect it held; it is not recursive, so code holding it must not call back into
// them. A parameter request tries the setting tables first and then the structure-based settings,
// and a change may be broadcast once the mutex is released. Monitors are known by their position
// in a list that must not be empty, with the first as primary.
struct Monitor {
  RECT rect;
  RECT work;
};

// A negative height asks GDI for character height rather than cell height. The zeroed structure
// together with the copy limit of one byte less than the array keeps the face name terminated,
// even when a longer name is cut.
LOGFONT MakeFont(const char* face, int height, int weight) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = 1;  // DEFAULT_CHARSET
  strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

// m guards every other field. The initial values here are repeated in Defaults(), so a new setting
// needs both, or a reset will leave it changed.
struct SysParams {
  std::mutex m;
  std::vector<Monitor> monitors;
  NONCLIENTMETRICS ncm;
  LOGFONT iconFont;
  BOOL dragFullWindows = TRUE;
  UINT doubleClickTime = 500;
  int doubleClickWidth = 4;
  int doubleClickHeight = 4;
  UINT hoverTime = 400;
  UINT hoverWidth = 4;
  UINT hoverHeight = 4;
  UINT wheelLines = 3;
  BOOL highContrast = FALSE;
  BOOL flatMenu = FALSE;
  BOOL keyboardCues = TRUE;
  BOOL menuAnimation = FALSE;
  BOOL menuFade = FALSE;
  BOOL dropShadow = FALSE;
  // Made lazily by CaptionFont from ncm and owned here. Null means not made since the last
  // DropFonts.
  HFONT captionFont = nullptr;
  HFONT smCaptionFont = nullptr;

  void Defaults() {
    SIZE s = display::Current().ScreenSize();
    // A display that reports no size still has to yield a usable primary monitor, because metrics
    // and the desktop rectangle are computed from it.
    if (s.cx <= 0 || s.cy <= 0) s = SIZE{1280, 1024};
    // Drops any further monitors a test has set. The work area starts as the full monitor.
    monitors.assign(1, Monitor{{0, 0, s.cx, s.cy}, {0, 0, s.cx, s.cy}});
    ncm = NONCLIENTMETRICS{};
    ncm.cbSize = sizeof ncm;
    ncm.iBorderWidth = 1;
    ncm.iScrollWidth = 16;
    ncm.iScrollHeight = 16;
    ncm.iCaptionWidth = 18;
    ncm.iCaptionHeight = 18;
    ncm.lfCaptionFont = MakeFont("Tahoma", -11, 700);
    ncm.iSmCaptionWidth = 12;
    ncm.iSmCaptionHeight = 14;
    ncm.lfSmCaptionFont = MakeFont("Tahoma", -11, 700);
    ncm.iMenuWidth = 18;
    ncm.iMenuHeight = 18;
    ncm.lfMenuFont = MakeFont("Tahoma", -11, 400);
    ncm.lfStatusFont = MakeFont("Tahoma", -11, 400);
    ncm.lfMessageFont = MakeFont("Tahoma", -11, 400);
    iconFont = MakeFont("Tahoma", -11, 400);
    dragFullWindows = TRUE;
    doubleClickTime = 500;
    doubleClickWidth = doubleClickHeight = 4;
    hoverTime = 400;
    hoverWidth = hoverHeight = 4;
    wheelLines = 3;
    highContrast = FALSE;
    flatMenu = FALSE;
    keyboardCues = TRUE;
    menuAnimation = menuFade = dropShadow = FALSE;
    // The cached fonts were built from the previous ncm and would outlive it otherwise. On the
    // first call both handles are still null, so nothing is deleted.
    DropFonts();
  }
  // Deletes the handles CaptionFont has given out, so its callers must not keep one across a
  // metrics change or a reset. The next CaptionFont call builds a new font from the current ncm.
  void DropFonts() {
    if (captionFont) DeleteObject(captionFont);
    if (smCaptionFont) DeleteObject(smCaptionFont);
    captionFont = smCaptionFont = nullptr;
  }
};

SysParams& P() {
  // Static initialisation lets one thread build the record while others wait, so Defaults() needs
  // no lock here. The object is never deleted and stays usable while other statics are torn down
  // at exit.
  static SysParams* p = [] {
    auto* s = new SysParams;
    s->Defaults();
    return s;
  }();
  return *p;
}

// The smallest rectangle around all monitors. A primary of {0,0,1280,1024} with a second at
// {-800,0,0,600} gives {-800,0,1280,1024}: origin -800, width 2080. Needs at least one monitor,
// since it starts from the first.
RECT VirtualScreen(const SysParams& p) {
  RECT r = p.monitors[0].rect;
  for (const Monitor& m : p.monitors) {
    r.left = std::min(r.left, m.rect.left);
    r.top = std::min(r.top, m.rect.top);
    r.right = std::max(r.right, m.rect.right);
    r.bottom = std::max(r.bottom, m.rect.bottom);
  }
  return r;
}

// Expects p.m held. Sizes that depend on settings are derived on each call, so a change to ncm or
// the monitors shows at once with nothing to refresh.
int MetricLocked(SysParams& p, int i) {
  // Tests set metrics of their own.
  if (const NvUserHooks* hooks = NvUserHooksSlot.load(std::memory_order_acquire)) {
    int value = 0;
    // A hook that returns false leaves the index to the table below. It runs with p.m held, so it
    // must not ask for a metric or parameter itself.
    if (hooks->systemMetric(i, &value)) return value;
  }
  const RECT& prim = p.monitors[0].rect;
  const RECT& work = p.monitors[0].work;
  const NONCLIENTMETRICS& n = p.ncm;
  RECT virt = VirtualScreen(p);
  switch (i) {
    case SM_CXSCREEN: return prim.right - prim.left;
    case SM_CYSCREEN: return prim.bottom - prim.top;
    case SM_CXVSCROLL: return n.iScrollWidth;
    case SM_CYHSCROLL: return n.iScrollHeight;
    // One more than the stored height: the default 18 gives 19. SM_CYFULLSCREEN subtracts this
    // same sum, so the two must change together.
    case SM_CYCAPTION: return n.iCaptionHeight + 1;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 3;
    case SM_CYDLGFRAME: return 3;
    case SM_CYVTHUMB: return n.iScrollHeight;
    case SM_CXHTHUMB: return n.iScrollWidth;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return n.iMenuHeight + 1;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // Work area height less the caption: with the defaults on a 1024 high screen, 1024 - 19 =
    // 1005.
    case SM_CYFULLSCREEN: return work.bottom - work.top - (n.iCaptionHeight + 1);
    case SM_MOUSEPRESENT: return 1;
    case SM_CYVSCROLL: return n.iScrollHeight;
    case SM_CXHSCROLL: return n.iScrollWidth;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: return n.iCaptionWidth;
    case SM_CYSIZE: return n.iCaptionHeight;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: return p.doubleClickWidth;
    case SM_CYDOUBLECLK: return p.doubleClickHeight;
    case SM_CXICONSPACING: return 75;
    case SM_CYICONSPACING: return 75;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE: return 2;
    case SM_CYEDGE: return 2;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXSMICON: return 16;
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return n.iSmCaptionHeight + 1;
    case SM_CXSMSIZE: return n.iSmCaptionWidth;
    case SM_CYSMSIZE: return n.iSmCaptionHeight;
    case SM_CXMENUSIZE: return n.iMenuWidth;
    case SM_CYMENUSIZE: return n.iMenuHeight;
    case SM_ARRANGE: return 8;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    // Based on the whole virtual screen, so a window can be dragged across all monitors, whereas
    // the maximized size below uses the primary work area alone. One 1280 wide monitor gives 1292
    // here and 1288 there.
    case SM_CXMAXTRACK: return (virt.right - virt.left) + 12;
    case SM_CYMAXTRACK: return (virt.bottom - virt.top) + 12;
    case SM_CXMAXIMIZED: return (work.right - work.left) + 8;
    case SM_CYMAXIMIZED: return (work.bottom - work.top) + 8;
    case SM_NETWORK: return 3;
    case SM_CXDRAG: return 4;
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: return 13;
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN: return virt.bottom - virt.top;
    case SM_CMONITORS: return static_cast<int>(p.monitors.size());
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CXFOCUSBORDER: return 1;
    case SM_CYFOCUSBORDER: return 1;
  }
  // An unlisted index gives 0 with no error set, so a caller can't tell it from a metric that is
  // really 0.
  return 0;
}

// The offset keeps the first monitor's handle from being null. A handle encodes a position only:
// after SetMonitors it refers to whatever monitor then has that position.
HMONITOR MonitorHandle(size_t i) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001 + i)); }

// Reads the list without locking, so the caller must hold p.m and go on holding it while it uses
// the index. With two monitors, 0x10002 gives 1 and 0x10003 gives -1.
long MonitorIndex(HMONITOR h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v < 0x10001) return -1;
  size_t i = v - 0x10001;
  return i < P().monitors.size() ? static_cast<long>(i) : -1;
}

// Squared distance, enough for comparing and without a root. Right and bottom edges are exclusive,
// hence the + 1: for a right edge of 1280, x = 1279 is inside and x = 1280 is 1 away.
long Distance(const RECT& r, POINT pt) {
  long dx = pt.x < r.left ? r.left - pt.x : pt.x >= r.right ? pt.x - r.right + 1 : 0;
  long dy = pt.y < r.top ? r.top - pt.y : pt.y >= r.bottom ? pt.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

// Tries the largest overlap, then the corner of an empty rectangle, then the fallback in flags.
// Takes p.m itself, so callers must not hold it.
HMONITOR FromRectImpl(const RECT& rc, DWORD flags) {
  SysParams& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  long best = -1, bestArea = 0;
  for (size_t i = 0; i < p.monitors.size(); ++i) {
    RECT x;
    if (IntersectRect(&x, &rc, &p.monitors[i].rect)) {
      long area = (x.right - x.left) * (x.bottom - x.top);
      // Strictly greater, so of two equal overlaps the monitor earlier in the list wins.
      if (area > bestArea) {
        bestArea = area;
        best = static_cast<long>(i);
      }
    }
  }
  if (best >= 0) return MonitorHandle(static_cast<size_t>(best));
  // An empty rectangle intersects nothing, so the loop above can't place it even when it lies on a
  // monitor. Its top left corner decides instead.
  if (rc.left == rc.right || rc.top == rc.bottom) {
    POINT pt{rc.left, rc.top};
    for (size_t i = 0; i < p.monitors.size(); ++i)
      if (PtInRect(&p.monitors[i].rect, pt)) return MonitorHandle(i);
  }
  if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
  if (flags == MONITOR_DEFAULTTONEAREST) {
    // Distance is measured from the centre of the rectangle, not from its nearest edge.
    POINT c{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    size_t bi = 0;
    long bd = -1;
    for (size_t i = 0; i < p.monitors.size(); ++i) {
      long d = Distance(p.monitors[i].rect, c);
      // A negative bd means no monitor has been measured yet. Ties again stay with the earlier
      // one.
      if (bd < 0 || d < bd) {
        bd = d;
        bi = i;
      }
    }
    return MonitorHandle(bi);
  }
  // Reached for MONITOR_DEFAULTTONULL and for any flags value not handled above.
  return nullptr;
}

void BroadcastSetting(UINT action) {
  // To the top-level windows of every thread; a notification, never waited for.
  SendNotifyMessage(HWND_BROADCAST, WM_SETTINGCHANGE, action, 0);
}

// Gives the desktop window the size of the primary monitor, moved to the origin:
// {100,50,1380,1074} becomes {0,0,1280,1024}. The rectangle is copied out first so that p.m and
// the window lock are never held together here, and no order between them has to be kept.
void DesktopResized() {
  RECT r;
  {
    SysParams& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    r = p.monitors[0].rect;
  }
  Guard g(Lock());
  Window* d = DesktopLocked();
  d->wnd = d->client = d->normal = RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

}  // namespace

// Must not be called with p.m held, which is why code already inside the lock uses MetricLocked.
int Metric(int index) {
  SysParams& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  return MetricLocked(p, index);
}

// The cache keeps ownership, so callers must not delete the font.
HFONT CaptionFont(bool small) {
  SysParams& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  HFONT& f = small ? p.smCaptionFont : p.captionFont;
  // The reference writes the new handle straight into its cache slot. If creation fails the slot
  // stays null and the next call tries again.
  if (!f) f = CreateFontIndirect(small ? &p.ncm.lfSmCaptionFont : &p.ncm.lfCaptionFont);
  return f;
}

COLORREF SysColor(int index) { return GetSysColor(index); }

UINT DoubleClickTimeValue() {
  SysParams& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  return p.doubleClickTime;
}

UINT HoverTimeValue() {
  SysParams& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  return p.hoverTime;
}

SIZE HoverSizeValue() {
  SysParams& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  return SIZE{static_cast<LONG>(p.hoverWidth), static_cast<LONG>(p.hoverHeight)};
}

}  // namespace nv::user

namespace nv::user {

namespace {

// Settings read with one action into *pvParam and written with another. A
// switch set from uiParam takes it as is; one set from pvParam takes whether
// the pointer is null.
struct SwitchSetting {
  UINT get, set;
  // A pointer to member lets one loop serve every row. A new switch needs a row here, a field, and
  // a line in Defaults().
  BOOL SysParams::*field;
  bool fromPointer;
};
constexpr SwitchSetting kSwitches[] = {
    {SPI_GETDRAGFULLWINDOWS, SPI_SETDRAGFULLWINDOWS, &SysParams::dragFullWindows, false},
    {SPI_GETKEYBOARDCUES, SPI_SETKEYBOARDCUES, &SysParams::keyboardCues, true},
    {SPI_GETFLATMENU, SPI_SETFLATMENU, &SysParams::flatMenu, true},
    {SPI_GETMENUANIMATION, SPI_SETMENUANIMATION, &SysParams::menuAnimation, true},
    {SPI_GETMENUFADE, SPI_SETMENUFADE, &SysParams::menuFade, true},
    {SPI_GETDROPSHADOW, SPI_SETDROPSHADOW, &SysParams::dropShadow, true},
};

struct NumberSetting {
  UINT get, set;
  UINT SysParams::*field;
};
// The new value comes from uiParam and is stored unchanged, zero included.
constexpr NumberSetting kNumbers[] = {
    {SPI_GETMOUSEHOVERTIME, SPI_SETMOUSEHOVERTIME, &SysParams::hoverTime},
    {SPI_GETMOUSEHOVERWIDTH, SPI_SETMOUSEHOVERWIDTH, &SysParams::hoverWidth},
    {SPI_GETMOUSEHOVERHEIGHT, SPI_SETMOUSEHOVERHEIGHT, &SysParams::hoverHeight},
    {SPI_GETWHEELSCROLLLINES, SPI_SETWHEELSCROLLLINES, &SysParams::wheelLines},
};

// Settings this platform answers with a fixed value and does not change.
struct FixedSetting {
  UINT get;
  UINT value;
  bool asBool;  // read as a BOOL rather than a UINT
};
// There are no rows for the matching set actions, so an attempt to change one of these ends as an
// invalid parameter.
constexpr FixedSetting kFixed[] = {
    {SPI_GETMENUSHOWDELAY, 400, false},
    {SPI_GETKEYBOARDDELAY, 1, false},
    {SPI_GETKEYBOARDSPEED, 31, false},
    {SPI_GETCARETWIDTH, 1, false},
    {SPI_GETBORDER, 1, false},
    {SPI_GETFOREGROUNDLOCKTIMEOUT, 0, false},
    {SPI_GETMOUSESPEED, 10, false},
    {SPI_GETFONTSMOOTHINGTYPE, 1, false},
    {SPI_GETMENUDROPALIGNMENT, FALSE, true},
    {SPI_GETGRADIENTCAPTIONS, TRUE, true},
    {SPI_GETHOTTRACKING, TRUE, true},
    {SPI_GETICONTITLEWRAP, TRUE, true},
    {SPI_GETFONTSMOOTHING, FALSE, true},
    {SPI_GETBEEP, FALSE, true},
    {SPI_GETKEYBOARDPREF, FALSE, true},
    {SPI_GETSHOWIMEUI, FALSE, true},
    {SPI_GETCOMBOBOXANIMATION, FALSE, true},
    {SPI_GETLISTBOXSMOOTHSCROLLING, FALSE, true},
    {SPI_GETTOOLTIPANIMATION, FALSE, true},
    {SPI_GETTOOLTIPFADE, FALSE, true},
    {SPI_GETSELECTIONFADE, FALSE, true},
    {SPI_GETCURSORSHADOW, FALSE, true},
    {SPI_GETUIEFFECTS, FALSE, true},
    {SPI_GETSCREENREADER, FALSE, true},
    {SPI_GETSHOWSOUNDS, FALSE, true},
    {SPI_GETSCREENSAVEACTIVE, FALSE, true},
    {SPI_GETSCREENSAVERRUNNING, FALSE, true},
    {SPI_GETACTIVEWINDOWTRACKING, FALSE, true},
};

// What a SystemParametersInfo action came to.
enum class Setting {
  kUnknown,  // not an action of this kind
  kFailed,   // the parameters do not fit the action
  kRead,
  // The only outcome that can lead to a WM_SETTINGCHANGE broadcast.
  kChanged,
};

// Writes exactly sizeof(T) bytes, so T has to be the type the action is defined to return. A null
// pointer fails the request.
template <typename T>
Setting Answer(PVOID pvParam, T value) {
  if (!pvParam) return Setting::kFailed;
  *static_cast<T*>(pvParam) = value;
  return Setting::kRead;
}

// The switches, numbers and fixed answers of the tables above.
Setting TableSettingLocked(SysParams& p, UINT action, UINT uiParam, PVOID pvParam) {
  // Expects p.m held. An action found in none of the three tables comes back as kUnknown, which
  // tells the caller to try RecordSettingLocked.
  for (const SwitchSetting& s : kSwitches) {
    if (action == s.get) return Answer<BOOL>(pvParam, p.*s.field);
    if (action != s.set) continue;
    // For SPI_SETFLATMENU a pvParam of 1 cast to a pointer means TRUE and null means FALSE; it is
    // never dereferenced. SPI_SETDRAGFULLWINDOWS looks at uiParam instead. Both are stored as
    // exactly TRUE or FALSE.
    p.*s.field = (s.fromPointer ? pvParam != nullptr : uiParam != 0) ? TRUE : FALSE;
    return Setting::kChanged;
  }
  for (const NumberSetting& s : kNumbers) {
    if (action == s.get) return Answer<UINT>(pvParam, p.*s.field);
    if (action != s.set) continue;
    p.*s.field = uiParam;
    return Setting::kChanged;
  }
  for (const FixedSetting& s : kFixed) {
    if (action != s.get) continue;
    return s.asBool ? Answer<BOOL>(pvParam, static_cast<BOOL>(s.value)) : Answer<UINT>(pvParam, s.value);
  }
  return Setting::kUnknown;
}

// The settings that read or write a structure of their own, and the double
// click settings.
Setting RecordSettingLocked(SysParams& p, UINT action, UINT uiParam, PVOID pvParam) {
  switch (action) {
    case SPI_GETWORKAREA: return Answer<RECT>(pvParam, p.monitors[0].work);
    case SPI_SETWORKAREA:
      // A null pointer makes the work area the whole monitor again. Only the primary monitor's
      // work area can be changed this way.
      p.monitors[0].work = pvParam ? *static_cast<RECT*>(pvParam) : p.monitors[0].rect;
      return Setting::kChanged;
    case SPI_GETNONCLIENTMETRICS: {
      auto* n = static_cast<NONCLIENTMETRICS*>(pvParam);
      // The whole structure is written below, so a smaller declared size is refused. A size of 0
      // counts as not filled in and is accepted.
      if (!n || (n->cbSize && n->cbSize < sizeof(NONCLIENTMETRICS))) return Setting::kFailed;
      *n = p.ncm;
      n->cbSize = sizeof(NONCLIENTMETRICS);
      return Setting::kRead;
    }
    case SPI_SETNONCLIENTMETRICS: {
      auto* n = static_cast<NONCLIENTMETRICS*>(pvParam);
      if (!n) return Setting::kFailed;
      p.ncm = *n;
      // Replaces whatever size the caller declared, so the stored copy always states its real one.
      p.ncm.cbSize = sizeof(NONCLIENTMETRICS);
      // The caption fonts may have changed with ncm; without this CaptionFont would go on
      // returning the old ones.
      p.DropFonts();
      return Setting::kChanged;
    }
    case SPI_GETICONTITLELOGFONT: return Answer<LOGFONT>(pvParam, p.iconFont);
    case SPI_GETICONMETRICS: {
      auto* im = static_cast<ICONMETRICS*>(pvParam);
      if (!im) return Setting::kFailed;
      im->cbSize = sizeof(ICONMETRICS);
      // The same spacing as SM_CXICONSPACING and SM_CYICONSPACING report; keep them in step.
      im->iHorzSpacing = 75;
      im->iVertSpacing = 75;
      im->iTitleWrap = 1;
      im->lfFont = p.iconFont;
      return Setting::kRead;
    }
    // Zero selects the default of 500 ms instead of making double clicks impossible.
    case SPI_SETDOUBLECLICKTIME: p.doubleClickTime = uiParam ? uiParam : 500; return Setting::kChanged;
    case SPI_SETDOUBLECLKWIDTH: p.doubleClickWidth = static_cast<int>(uiParam); return Setting::kChanged;
    case SPI_SETDOUBLECLKHEIGHT: p.doubleClickHeight = static_cast<int>(uiParam); return Setting::kChanged;
    case SPI_GETHIGHCONTRAST: {
      auto* hc = static_cast<HIGHCONTRAST*>(pvParam);
      if (!hc) return Setting::kFailed;
      hc->dwFlags = p.highContrast ? HCF_HIGHCONTRASTON : 0;
      hc->lpszDefaultScheme = nullptr;
      return Setting::kRead;
    }
    case SPI_SETHIGHCONTRAST: {
      auto* hc = static_cast<HIGHCONTRAST*>(pvParam);
      // Only the on/off bit is kept. A null pointer turns high contrast off rather than failing.
      p.highContrast = hc && (hc->dwFlags & HCF_HIGHCONTRASTON) ? TRUE : FALSE;
      return Setting::kChanged;
    }
    case SPI_GETANIMATION: {
      auto* ai = static_cast<ANIMATIONINFO*>(pvParam);
      if (!ai) return Setting::kFailed;
      ai->iMinAnimate = 0;
      return Setting::kRead;
    }
    default: return Setting::kUnknown;
  }
}

}  // namespace

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

int WINAPI GetSystemMetrics(int nIndex) { return Metric(nIndex); }

// Looks up and applies the action under a single hold of p.m, then reports or broadcasts after
// releasing it. Of fWinIni only SPIF_SENDCHANGE has an effect; nothing is written to a profile.
BOOL WINAPI SystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
  SysParams& p = P();
  Setting result;
  {
    std::lock_guard<std::mutex> lock(p.m);
    NV_ASSERT(!p.monitors.empty(), "the defaults set up one monitor at least and nothing removes the last");
    result = TableSettingLocked(p, uiAction, uiParam, pvParam);
    if (result == Setting::kUnknown) result = RecordSettingLocked(p, uiAction, uiParam, pvParam);
  }
  if (result == Setting::kUnknown || result == Setting::kFailed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Sent with p.m released, because a window procedure that reads a metric in response needs that
  // mutex. Reads never broadcast, whatever the flags.
  if (result == Setting::kChanged && (fWinIni & SPIF_SENDCHANGE)) BroadcastSetting(uiAction);
  return TRUE;
}

HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags) {
  if (!lprc) return nullptr;
  return FromRectImpl(*lprc, dwFlags);
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags) {
  // One pixel wide and high, since an empty rectangle would have no overlap to measure. Point
  // (1280, 10) becomes {1280,10,1281,11} and falls on the monitor that starts at 1280.
  RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
  return FromRectImpl(r, dwFlags);
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  RECT r;
  // With no rectangle to place, both remaining defaults come down to the primary monitor.
  if (!GetWindowRect(hwnd, &r)) return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
  // A minimized window counts as being where it will be restored, not where its icon is. If the
  // placement can't be read, the current rectangle is used.
  if (IsIconic(hwnd)) {
    WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
    if (GetWindowPlacement(hwnd, &wp)) r = wp.rcNormalPosition;
  }
  return FromRectImpl(r, dwFlags);
}

BOOL WINAPI GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi) {
  SysParams& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  // The lock is taken before the lookup so the index still fits the list when it is used below.
  long i = MonitorIndex(hMonitor);
  // The size must match one of the two structures exactly, since it decides below whether szDevice
  // is written.
  if (i < 0 || !lpmi || (lpmi->cbSize != sizeof(MONITORINFO) && lpmi->cbSize != sizeof(MONITORINFOEX))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpmi->rcMonitor = p.monitors[static_cast<size_t>(i)].rect;
  lpmi->rcWork = p.monitors[static_cast<size_t>(i)].work;
  lpmi->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  if (lpmi->cbSize == sizeof(MONITORINFOEX)) {
    auto* ex = reinterpret_cast<MONITORINFOEX*>(lpmi);
    // Device names count from 1, so index 0 becomes \\.\DISPLAY1.
    snprintf(ex->szDevice, sizeof ex->szDevice, "\\\\.\\DISPLAY%ld", i + 1);
  }
  return TRUE;
}

BOOL WINAPI EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
  if (!lpfnEnum) return FALSE;
  // The rectangles are copied so that the callback runs without p.m and may call GetMonitorInfo
  // itself.
  std::vector<RECT> rects;
  {
    SysParams& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    for (auto& m : p.monitors) rects.push_back(m.rect);
  }
  RECT clip;
  bool hasClip = false;
  // The clip box is relative to the DC, the monitors are in screen coordinates. A box
  // {0,0,200,100} with the origin at (1200,50) becomes {1200,50,1400,150}.
  if (hdc) {
    if (GetClipBox(hdc, &clip) == 0 /* ERROR */) return FALSE;
    POINT org{0, 0};
    GetDCOrgEx(hdc, &org);
    OffsetRect(&clip, org.x, org.y);
    hasClip = true;
  }
  if (lprcClip) {
    RECT c = *lprcClip;
    // With a DC the caller's rectangle is relative to it as well and only narrows the clip box;
    // without one it is in screen coordinates already.
    if (hdc) {
      POINT org{0, 0};
      GetDCOrgEx(hdc, &org);
      OffsetRect(&c, org.x, org.y);
      IntersectRect(&clip, &clip, &c);
    } else {
      clip = c;
    }
    hasClip = true;
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    // Leaves out monitors the clip doesn't touch and cuts r to the part it does.
    if (hasClip && !IntersectRect(&r, &r, &clip)) continue;
    if (hdc) {
      // Back to DC coordinates for the callback. In the example above, with monitors meeting at x
      // = 1280, the callbacks receive {0,0,80,100} and {80,0,200,100}.
      POINT org{0, 0};
      GetDCOrgEx(hdc, &org);
      OffsetRect(&r, -org.x, -org.y);
    }
    // A callback that returns FALSE ends the enumeration, and the caller sees FALSE too.
    if (!lpfnEnum(MonitorHandle(i), hdc, &r, dwData)) return FALSE;
  }
  return TRUE;
}

void WINAPI NvUserSysColorsChanged() {
  SendNotifyMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
  display::Current().SystemColorsChanged();
}

// The colour table lives in gdi; every change to it reaches the windows.
static const bool g_sysColorHookInstalled = [] {
  // Runs during static initialisation; the variable exists only to make that happen.
  NvGdiSetSysColorsChangedHook(NvUserSysColorsChanged);
  return true;
}();

UINT WINAPI GetDoubleClickTime() { return DoubleClickTimeValue(); }

BOOL WINAPI SetDoubleClickTime(UINT uInterval) {
  // Goes through the common path, so 0 restores 500 ms here too. The zero flags mean no broadcast.
  return SystemParametersInfo(SPI_SETDOUBLECLICKTIME, uInterval, nullptr, 0);
}

}  // extern "C"

namespace nv::user::control {

// The first entry becomes the primary monitor. Without work, each work area is the full monitor.
BOOL SetMonitors(int count, const RECT* monitors, const RECT* work) {
  if (count <= 0 || !monitors) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    SysParams& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    // Emptied and refilled under one hold of the lock, so no reader meets an empty list.
    p.monitors.clear();
    for (int i = 0; i < count; ++i) p.monitors.push_back({monitors[i], work ? work[i] : monitors[i]});
  }
  // Takes p.m itself, so the block above must have ended. It comes before the broadcast so that
  // windows reacting to the message find the desktop at its new size.
  DesktopResized();
  // lParam carries the primary's width in the low word and height in the high word: 1280 by 1024
  // gives 0x04000500.
  SendNotifyMessage(HWND_BROADCAST, WM_DISPLAYCHANGE, 32,
                    MAKELPARAM(monitors[0].right - monitors[0].left, monitors[0].bottom - monitors[0].top));
  return TRUE;
}

// Restores the record in place, so references from P() remain valid. The desktop is resized to
// match, but no message tells the windows.
void ResetSystemParameters() {
  {
    SysParams& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    p.Defaults();
  }
  DesktopResized();
}

}  // namespace nv::user::control

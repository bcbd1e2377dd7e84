/*
 * Keeps the main frame's placement and bar layout from one run to the next. SaveWorkspace turns
 * the placement into a line of five numbers in the profile, and RestoreWindowPlacement reads it
 * back into the CREATESTRUCT of a window about to be created. Text from the profile must pass
 * ParsePlacement for its form and IsPlausiblePlacement for its ranges before it has an effect. The
 * bars go through the frame's own state functions, under a shared section name.
 */
#include "logger/Workspace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "logger/LoggerProfile.h"

namespace {

constexpr const char* kSection = "Workspace";
constexpr const char* kValue = "MainFrame";
constexpr const char* kBarState = "BarState";

}  // namespace

std::string FormatPlacement(const WINDOWPLACEMENT& p) {
  // Five 32-bit numbers of at most 11 characters, four commas and the terminator need 60 bytes.
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", static_cast<int>(p.showCmd),
                static_cast<int>(p.rcNormalPosition.top), static_cast<int>(p.rcNormalPosition.left),
                static_cast<int>(p.rcNormalPosition.bottom), static_cast<int>(p.rcNormalPosition.right));
  return text;
}

bool ParsePlacement(const std::string& text, int& show, RECT& normal) {
  // Five decimal numbers separated by commas, each a 32-bit int; nothing else.
  long long v[5];
  const char* p = text.c_str();
  for (int i = 0; i < 5; ++i) {
    if (i > 0 && *p++ != ',') return false;
    // strtoll would skip leading blanks, so the first character is checked here; a lone sign gets
    // past this test but fails below because end stays at p.
    if (*p != '-' && *p != '+' && (*p < '0' || *p > '9')) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success.
    errno = 0;
    v[i] = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || v[i] < INT_MIN || v[i] > INT_MAX) return false;
    p = end;
  }
  if (*p != '\0') return false;
  show = static_cast<int>(v[0]);
  // The text holds top before left, while RECT starts with left: "1,10,20,310,420" gives left 20,
  // top 10, right 420, bottom 310. The outputs are written only once the whole text has been
  // accepted.
  normal = {static_cast<LONG>(v[2]), static_cast<LONG>(v[1]), static_cast<LONG>(v[4]), static_cast<LONG>(v[3])};
  return true;
}

bool IsPlausiblePlacement(int show, const RECT& r) {
  // A window's show command, and a rectangle a window can have: positive
  // sides no longer than a window can be, corners within a window's reach.
  constexpr long long kReach = 32767;
  if (show < SW_HIDE || show > SW_MAX) return false;
  // The subtraction is done in 64 bits, since corners near the 32-bit limits would overflow a
  // LONG.
  const long long width = static_cast<long long>(r.right) - r.left;
  const long long height = static_cast<long long>(r.bottom) - r.top;
  if (width <= 0 || height <= 0 || width > kReach || height > kReach) return false;
  for (long long c : {static_cast<long long>(r.left), static_cast<long long>(r.top), static_cast<long long>(r.right),
                      static_cast<long long>(r.bottom)})
    if (c < -kReach || c > kReach) return false;
  return true;
}

void RestoreWindowPlacement(CLoggerProfile& profile, CREATESTRUCT& cs, int* showCommand) {
  int show = 0;
  RECT r{};
  if (!ParsePlacement(profile.GetProfileStringEx(kSection, kValue, "", nullptr), show, r)) return;
  // A damaged value (numbers no window can have) leaves the default placement.
  if (!IsPlausiblePlacement(show, r)) return;
  // The show command and the size are taken even if the position is turned down further on.
  if (showCommand) *showCommand = show;
  cs.cx = r.right - r.left;
  cs.cy = r.bottom - r.top;
  // The stored rectangle is relative to the work area.
  RECT work{};
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  ::OffsetRect(&r, work.left, work.top);
  RECT screen = {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  screen.right = screen.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screen.bottom = screen.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (::IsRectEmpty(&screen)) screen = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (::IsRectEmpty(&screen)) return;
  ::InflateRect(&screen, -::GetSystemMetrics(SM_CXICON), -::GetSystemMetrics(SM_CYICON));
  RECT common;
  // The screen was shrunk by an icon's size on each side, so a window that would show only a
  // sliver at the edge, or lies on a monitor now gone, keeps its default position but has its
  // stored size.
  if (::IntersectRect(&common, &r, &screen)) {
    cs.x = r.left;
    cs.y = r.top;
  }
}

void LoadWorkspaceBars(CFrameWnd* frame) {
  if (!frame) frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  if (frame) frame->LoadBarState(kBarState);
}

bool SaveWorkspace(CLoggerProfile& profile, CFrameWnd* frame, const std::function<bool()>& saveModified) {
  if (!frame || !frame->GetSafeHwnd()) return true;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // The placement is read while the frame is still visible, and it is stored even if the user then
  // cancels the save. A cancel returns false before the bars are saved or the frame is hidden.
  if (frame->GetWindowPlacement(&placement))
    profile.WriteProfileStringEx(kSection, kValue, FormatPlacement(placement).c_str(), nullptr);
  if (saveModified) {
    if (!saveModified()) return false;
  } else if (CWinApp* app = AfxGetApp(); app && !app->SaveAllModified()) {
    return false;
  }
  frame->SaveBarState(kBarState);
  frame->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0,
                      SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  // With the flag cleared, closing the document does not ask about saving a second time.
  if (CDocument* doc = frame->GetActiveDocument()) doc->SetModifiedFlag(FALSE);
  return true;
}

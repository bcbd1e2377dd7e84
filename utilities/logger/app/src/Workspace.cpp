#include "logger/Workspace.h"

#include <cstdio>

#include "logger/LoggerProfile.h"

namespace {

constexpr const char* kSection = "Workspace";
constexpr const char* kValue = "MainFrame";
constexpr const char* kBarState = "BarState";

}  // namespace

std::string FormatPlacement(const WINDOWPLACEMENT& p) {
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", static_cast<int>(p.showCmd),
                static_cast<int>(p.rcNormalPosition.top), static_cast<int>(p.rcNormalPosition.left),
                static_cast<int>(p.rcNormalPosition.bottom), static_cast<int>(p.rcNormalPosition.right));
  return text;
}

bool ParsePlacement(const std::string& text, int& show, RECT& normal) {
  int s, top, left, bottom, right;
  char tail;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d%c", &s, &top, &left, &bottom, &right, &tail) != 5) return false;
  show = s;
  normal = {left, top, right, bottom};
  return true;
}

void RestoreWindowPlacement(CLoggerProfile& profile, CREATESTRUCT& cs, int* showCommand) {
  int show = 0;
  RECT r{};
  if (!ParsePlacement(profile.GetProfileStringEx(kSection, kValue, "", nullptr), show, r)) return;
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
  if (CDocument* doc = frame->GetActiveDocument()) doc->SetModifiedFlag(FALSE);
  return true;
}

// A small windowing demo that runs on any display backend: an SDI program
// (document, view, frame with a tool bar and a status bar) whose view holds
// three child windows that paint, a timer that counts, and mouse tracking; a
// right-click menu that opens a dialog with one of each basic control, or a
// message box; the tool bar's Ping button counts pings in the status bar.
// The view prints (one page: the three panels) and shows its print preview;
// a second dialog hosts the demo's own greeter control.
//
//   nv_display_demo [--ms N] [--hover] [--screenshot file.png] [--events] [--bars] [--dialog] [--controls]
//                   [--greeter] [--print]
//
// --ms N          leave after N milliseconds (real time); otherwise run until closed
// --dialog        open the dialog once the frame shows
// --controls      open the controls window once the frame shows: a rebar with a
//                 progress bar, a tab whose pages hold a 100,000-row owner-data
//                 list (custom-drawn, every tenth row tinted, a tip per cell)
//                 and an up-down with its number; with --events it tells
//                 "controls row X Y" (screen point inside tinted row 3, right
//                 of its text) once it shows and "controls tip L T R B TEXT"
//                 when the list's tip first shows
// --hover         put the pointer on the left panel at the start (it turns blue)
// --screenshot F  save the screen image (headless display) when leaving
// --events        tell on standard output what happens: "ready" once the frame
//                 shows, "tick" at the first tick of the timer, "char N" for
//                 typed characters, "click 1" / "click 0" as a click turns the
//                 right panel yellow or back, "ping N" for the Ping command and
//                 "status TEXT" once the status bar shows the new count,
//                 "close" when asked to close;
//                 from the dialog: "dialog open", "dialog rect L T R B" and
//                 "at NAME X Y" (screen centres of the name edit, the verbose
//                 check box and OK) once it shows, then "edit TEXT", "check N",
//                 "trace N", "band low|high", "list N", "combo N", "rate TEXT",
//                 "level N", "message N" as the user works it, and on leaving
//                 "dialog ok" or "dialog cancel" followed by one "state ..."
//                 line with every control's value
// --bars          with --events, right after "ready": "at ping X Y" (screen
//                 centre of the Ping button) and "pane L T R B" (the pings
//                 pane of the status bar, in frame window coordinates)
// --greeter       open the greeter dialog once the frame shows (its control
//                 module is registered for as long as the dialog is open);
//                 with --events: "greeter open", "at greet X Y" (screen
//                 centre of the Greet button) once it shows, then per click
//                 "greeted TEXT" (the event's text as the dialog's line shows
//                 it) and "greeting L T R B" (that line, on the screen), and
//                 "greeter closed" when it ends
// --print         with --events, right after "ready": "at preview X Y"
//                 (screen centre of the Print Preview button); once the
//                 preview shows: "preview page L T R B" (the page on the
//                 screen) and "at close X Y" (its Close button), and
//                 "preview closed" when it ends
//
// Typing turns the middle panel purple and shows the character; a click on
// the right panel turns it yellow (and back).
#include <mfc.h>
#include <mfc/olecontainer.h>
#include <win/closesignals.h>
#include <win/controls.h>
#include <win/dialog.h>
#include <win/display.h>
#include <win/displaytest.h>
#include <win/kernel.h>
#include <win/menu.h>
#include <win/user.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "democtl.h"
#include "demo_ids.h"

namespace {


struct Panel {
  HWND hwnd = nullptr;
  COLORREF colour;
  bool hovered = false;
  POINT mouse{-1, -1};
};

Panel g_panels[3] = {{nullptr, RGB(200, 0, 0)}, {nullptr, RGB(0, 160, 0)}, {nullptr, RGB(240, 240, 240)}};
int g_ticks = 0;
bool g_events = false;
char g_typed = 0;
long g_ms = -1;         // --ms
DWORD g_start = 0;      // where --ms counts from
std::string g_shot;     // --screenshot
bool g_shotTaken = false;

__attribute__((format(printf, 1, 2))) void Tell(const char* fmt, ...) {
  if (!g_events) return;
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  printf("\n");
  fflush(stdout);
}

// Leaves the screen image once, when the time given by --ms is up.
bool TakeScreenshot() {
  if (g_shot.empty() || g_shotTaken) return true;
  g_shotTaken = true;
  NvUserFlushSurfaces();
  return nv::test::SaveScreenPng(g_shot.c_str());
}
int g_rc = 0;

Panel* PanelOf(HWND h) {
  for (Panel& p : g_panels)
    if (p.hwnd == h) return &p;
  return nullptr;
}

LRESULT CALLBACK PanelProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Panel* p = PanelOf(h);
  switch (m) {
    case WM_MOUSEMOVE:
      if (p) {
        if (!p->hovered) {
          TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, h, 0};
          TrackMouseEvent(&tme);
          p->hovered = true;
        }
        p->mouse = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (p == &g_panels[2]) {
        p->colour = p->colour == RGB(240, 240, 240) ? RGB(250, 220, 0) : RGB(240, 240, 240);
        InvalidateRect(h, nullptr, FALSE);
        Tell("click %d", p->colour == RGB(250, 220, 0) ? 1 : 0);
      }
      return 0;
    case WM_MOUSELEAVE:
      if (p) {
        p->hovered = false;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      COLORREF c = p ? p->colour : RGB(128, 128, 128);
      if (p == &g_panels[0] && p->hovered) c = RGB(0, 0, 220);
      if (p == &g_panels[1] && g_typed) c = RGB(128, 0, 128);
      HBRUSH b = CreateSolidBrush(c);
      FillRect(dc, &r, b);
      DeleteObject(b);
      SetBkMode(dc, TRANSPARENT);
      if (p == &g_panels[1]) {
        char text[32];
        if (g_typed) snprintf(text, sizeof text, "%d %c", g_ticks, g_typed);
        else snprintf(text, sizeof text, "%d", g_ticks);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      if (p == &g_panels[2] && p->hovered) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, p->mouse.x - 8, p->mouse.y, nullptr);
        LineTo(dc, p->mouse.x + 9, p->mouse.y);
        MoveToEx(dc, p->mouse.x, p->mouse.y - 8, nullptr);
        LineTo(dc, p->mouse.x, p->mouse.y + 9);
        SelectObject(dc, old);
        DeleteObject(pen);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, m, wp, lp);
}


// ------------------------------------------------------------ the dialog

constexpr UINT kDlgShown = WM_APP + 1;
constexpr UINT_PTR kDeadlineTimer = 7;
bool g_dlgReady = false;  // notifications before this come from filling the controls

std::string ItemText(HWND dlg, int id) {
  char buf[256];
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

std::string ComboSelText(HWND combo) {
  LRESULT i = SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return "";
  LRESULT n = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n == CB_ERR || n > 255) return "";
  char buf[256];
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
  return buf;
}

// ------------------------------------------------------------ the controls window
constexpr int kDemoRows = 100000;
constexpr COLORREF kTint = RGB(255, 214, 120);  // every tenth row, from row 3
constexpr int kListId = 201, kTabId = 202, kUpDownId = 203, kBuddyId = 204, kRebarId = 205, kProgressId = 206;
constexpr UINT_PTR kTipWatch = 7;

struct ControlsWindow {
  HWND hwnd = nullptr, rebar = nullptr, progress = nullptr, tab = nullptr, list = nullptr, buddy = nullptr,
       updown = nullptr;
  bool tipTold = false;
} g_controls;

void ShowPage(int page) {
  ShowWindow(g_controls.list, page == 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(g_controls.buddy, page == 1 ? SW_SHOW : SW_HIDE);
  ShowWindow(g_controls.updown, page == 1 ? SW_SHOW : SW_HIDE);
}

void LayOutControls(int cx, int cy) {
  ControlsWindow& c = g_controls;
  SendMessage(c.rebar, WM_SIZE, 0, 0);
  RECT rb{};
  GetWindowRect(c.rebar, &rb);
  int top = rb.bottom - rb.top;
  // The tab is a strip of page names; the page shown lies under it, beside
  // rather than over the tab, so the mouse always reaches the page.
  RECT strip{0, 0, cx - 8, 200};
  TabCtrl_AdjustRect(c.tab, FALSE, &strip);
  int stripHeight = strip.top + 2;
  MoveWindow(c.tab, 4, top + 4, cx - 8, stripHeight, TRUE);
  RECT page{4, top + 4 + stripHeight, cx - 4, cy - 4};
  MoveWindow(c.list, page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
  MoveWindow(c.buddy, page.left + 10, page.top + 10, 80, 22, TRUE);
  SendMessage(c.updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(c.buddy), 0);
}

LRESULT ListNotify(NMHDR* hdr) {
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(hdr);
      if (di->item.mask & LVIF_TEXT) {
        if (di->item.iSubItem == 0)
          snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%d", di->item.iItem);
        else
          snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "frame %d", di->item.iItem * 7 % 1000);
      }
      return 0;
    }
    case LVN_GETINFOTIPA: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(hdr);
      snprintf(tip->pszText, static_cast<size_t>(tip->cchTextMax), "Row %d, column %d", tip->iItem, tip->iSubItem);
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec % 10 == 3) cd->clrTextBk = kTint;
      return CDRF_DODEFAULT;
    }
  }
  return 0;
}

LRESULT CALLBACK ControlsProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  ControlsWindow& c = g_controls;
  switch (m) {
    case WM_CREATE: {
      c.hwnd = h;
      c.rebar = CreateWindowEx(0, REBARCLASSNAME, nullptr, WS_CHILD | WS_VISIBLE | RBS_VARHEIGHT | CCS_NODIVIDER, 0, 0,
                               0, 0, h, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kRebarId)), nullptr, nullptr);
      c.progress = CreateWindowEx(0, PROGRESS_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 18, c.rebar,
                                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(kProgressId)), nullptr, nullptr);
      SendMessage(c.progress, PBM_SETPOS, 40, 0);
      REBARBANDINFO band{};
      band.cbSize = sizeof band;
      band.fMask = RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_STYLE;
      band.fStyle = RBBS_CHILDEDGE;
      band.lpText = const_cast<char*>("Transfer");
      band.hwndChild = c.progress;
      band.cxMinChild = 120;
      band.cyMinChild = 18;
      band.cx = 300;
      SendMessage(c.rebar, RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
      c.tab = CreateWindowEx(0, WC_TABCONTROL, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, h,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kTabId)), nullptr, nullptr);
      const char* pages[] = {"Log", "Settings"};
      for (int i = 0; i < 2; ++i) {
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(pages[i]);
        TabCtrl_InsertItem(c.tab, i, &item);
      }
      c.list = CreateWindowEx(0, WC_LISTVIEW, nullptr,
                              WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0, 0, 0, h,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(kListId)), nullptr, nullptr);
      ListView_SetExtendedListViewStyle(c.list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP);
      const char* names[] = {"Row", "Event"};
      const int widths[] = {80, 200};
      for (int i = 0; i < 2; ++i) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<char*>(names[i]);
        col.cx = widths[i];
        ListView_InsertColumn(c.list, i, &col);
      }
      ListView_SetItemCountEx(c.list, kDemoRows, 0);
      // The window is a viewer beside the frame: its tips show whichever
      // window is active.
      if (HWND tip = ListView_GetToolTips(c.list))
        SetWindowLong(tip, GWL_STYLE, GetWindowLong(tip, GWL_STYLE) | TTS_ALWAYSTIP);
      c.buddy = CreateWindowEx(WS_EX_CLIENTEDGE, "EDIT", "5", WS_CHILD | ES_NUMBER, 0, 0, 0, 0, h,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(kBuddyId)), nullptr, nullptr);
      c.updown = CreateWindowEx(0, UPDOWN_CLASS, nullptr, WS_CHILD | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS,
                                0, 0, 0, 0, h, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kUpDownId)), nullptr,
                                nullptr);
      SendMessage(c.updown, UDM_SETRANGE32, 0, 99);
      SendMessage(c.updown, UDM_SETPOS32, 0, 5);
      ShowPage(0);
      SetTimer(h, kTipWatch, 50, nullptr);
      return 0;
    }
    case WM_SIZE:
      LayOutControls(LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr->hwndFrom == c.list) return ListNotify(hdr);
      if (hdr->hwndFrom == c.tab && hdr->code == TCN_SELCHANGE) ShowPage(TabCtrl_GetCurSel(c.tab));
      return 0;
    }
    case WM_TIMER: {
      // The list's tip is the list's own: watch for it to tell the tester.
      HWND tip = ListView_GetToolTips(c.list);
      if (!c.tipTold && tip && IsWindowVisible(tip)) {
        // Wait for its pixels to reach the display before telling.
        UpdateWindow(tip);
        NvUserFlushSurfaces();
        nv::display::Current().Sync();
        c.tipTold = true;
        RECT r{};
        GetWindowRect(tip, &r);
        Tell("controls tip %d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
             static_cast<int>(r.bottom));
      }
      return 0;
    }
    case WM_DESTROY:
      KillTimer(h, kTipWatch);
      c = ControlsWindow{};
      return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

void OpenControls() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASS wc{};
  wc.lpfnWndProc = ControlsProc;
  wc.lpszClassName = "NvDemoControls";
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClass(&wc);
  HWND w = CreateWindowEx(0, "NvDemoControls", "Norvale controls demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 560, 40,
                          520, 420, nullptr, nullptr, nullptr, nullptr);
  if (!w) return;
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  if (!g_events) return;
  NvUserFlushSurfaces();
  nv::display::Current().Sync();
  RECT row{};
  ListView_GetSubItemRect(g_controls.list, 3, 1, LVIR_BOUNDS, &row);
  POINT p{row.right - 8, (row.top + row.bottom) / 2};
  ClientToScreen(g_controls.list, &p);
  Tell("controls row %d %d", static_cast<int>(p.x), static_cast<int>(p.y));
}

void TellCentre(HWND dlg, const char* name, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dlg, id), &r);
  Tell("at %s %d %d", name, static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
}

void TellState(HWND dlg) {
  std::string notes = ItemText(dlg, IDC_NOTES);
  Tell("state name=%s notes=%d verbose=%u trace=%u band=%s modem=%d port=%d rate=%s level=%d",
       ItemText(dlg, IDC_NAME).c_str(), static_cast<int>(notes.size()), IsDlgButtonChecked(dlg, IDC_VERBOSE),
       IsDlgButtonChecked(dlg, IDC_TRACE), IsDlgButtonChecked(dlg, IDC_HIGH) ? "high" : "low",
       static_cast<int>(SendDlgItemMessage(dlg, IDC_MODEMS, LB_GETCURSEL, 0, 0)),
       static_cast<int>(SendDlgItemMessage(dlg, IDC_PORT, CB_GETCURSEL, 0, 0)), ItemText(dlg, IDC_RATE).c_str(),
       GetScrollPos(GetDlgItem(dlg, IDC_LEVEL), SB_CTL));
}

void SetLevel(HWND dlg, int pos) {
  pos = std::clamp(pos, 0, 100);
  HWND bar = GetDlgItem(dlg, IDC_LEVEL);
  if (pos == GetScrollPos(bar, SB_CTL)) return;
  SetScrollPos(bar, SB_CTL, pos, TRUE);
  SetDlgItemInt(dlg, IDC_LEVEL_TEXT, static_cast<UINT>(pos), FALSE);
  if (g_dlgReady) Tell("level %d", pos);
}

void Leave(HWND dlg, int result) {
  KillTimer(dlg, kDeadlineTimer);
  Tell("dialog %s", result == IDOK ? "ok" : "cancel");
  TellState(dlg);
  g_dlgReady = false;
  EndDialog(dlg, result);
}

INT_PTR CALLBACK DemoDialogProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG: {
      g_dlgReady = false;
      SetDlgItemText(dlg, IDC_NOTES, "Bring-up notes\r\nsecond line");
      SendDlgItemMessage(dlg, IDC_NAME, EM_LIMITTEXT, 32, 0);
      CheckDlgButton(dlg, IDC_TRACE, BST_INDETERMINATE);
      CheckRadioButton(dlg, IDC_LOW, IDC_HIGH, IDC_LOW);
      for (const char* s : {"Alpha bridge", "Beta meter", "Gamma plug"})
        SendDlgItemMessage(dlg, IDC_MODEMS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessage(dlg, IDC_MODEMS, LB_SETCURSEL, 1, 0);
      for (const char* s : {"COM1", "COM2", "COM3", "COM4"})
        SendDlgItemMessage(dlg, IDC_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessage(dlg, IDC_PORT, CB_SETCURSEL, 0, 0);
      for (const char* s : {"9600", "19200", "115200"})
        SendDlgItemMessage(dlg, IDC_RATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SetDlgItemText(dlg, IDC_RATE, "115200");
      HWND bar = GetDlgItem(dlg, IDC_LEVEL);
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0;
      si.nMax = 109;  // 0..100 reachable with a page of 10
      si.nPage = 10;
      si.nPos = 50;
      SetScrollInfo(bar, SB_CTL, &si, TRUE);
      if (g_ms >= 0) {
        DWORD used = GetTickCount() - g_start;
        SetTimer(dlg, kDeadlineTimer, used >= static_cast<DWORD>(g_ms) ? 1 : static_cast<DWORD>(g_ms) - used, nullptr);
      }
      // Told once the modal loop has shown and painted the dialog.
      PostMessage(dlg, kDlgShown, 0, 0);
      return TRUE;
    }
    case kDlgShown: {
      RedrawWindow(dlg, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      NvUserFlushSurfaces();
      nv::display::Current().Sync();
      g_dlgReady = true;
      RECT r;
      GetWindowRect(dlg, &r);
      Tell("dialog open");
      Tell("dialog rect %d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
           static_cast<int>(r.bottom));
      TellCentre(dlg, "name", IDC_NAME);
      TellCentre(dlg, "verbose", IDC_VERBOSE);
      TellCentre(dlg, "ok", IDOK);
      return TRUE;
    }
    case WM_TIMER:
      if (wp == kDeadlineTimer) {
        // Time is up while the dialog shows: its picture is the screenshot.
        if (!TakeScreenshot()) g_rc = 2;
        Leave(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_HSCROLL: {
      HWND bar = GetDlgItem(dlg, IDC_LEVEL);
      if (reinterpret_cast<HWND>(lp) != bar) return FALSE;
      int pos = GetScrollPos(bar, SB_CTL);
      switch (LOWORD(wp)) {
        case SB_LINELEFT:
          --pos;
          break;
        case SB_LINERIGHT:
          ++pos;
          break;
        case SB_PAGELEFT:
          pos -= 10;
          break;
        case SB_PAGERIGHT:
          pos += 10;
          break;
        case SB_LEFT:
          pos = 0;
          break;
        case SB_RIGHT:
          pos = 100;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          pos = static_cast<short>(HIWORD(wp));
          break;
        default:
          return TRUE;
      }
      SetLevel(dlg, pos);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case IDOK:
        case IDCANCEL:
          Leave(dlg, id);
          return TRUE;
        case IDC_MESSAGE: {
          int answer = MessageBox(dlg, "The demo dialog shows one of each basic control.", "Norvale display demo",
                                  MB_OKCANCEL | MB_ICONINFORMATION);
          Tell("message %d", answer);
          return TRUE;
        }
      }
      if (!g_dlgReady) return FALSE;
      if (id == IDC_NAME && code == EN_CHANGE)
        Tell("edit %s", ItemText(dlg, IDC_NAME).c_str());
      else if (id == IDC_VERBOSE && code == BN_CLICKED)
        Tell("check %u", IsDlgButtonChecked(dlg, IDC_VERBOSE));
      else if (id == IDC_TRACE && code == BN_CLICKED)
        Tell("trace %u", IsDlgButtonChecked(dlg, IDC_TRACE));
      else if ((id == IDC_LOW || id == IDC_HIGH) && code == BN_CLICKED)
        Tell("band %s", id == IDC_HIGH ? "high" : "low");
      else if (id == IDC_MODEMS && code == LBN_SELCHANGE)
        Tell("list %d", static_cast<int>(SendDlgItemMessage(dlg, IDC_MODEMS, LB_GETCURSEL, 0, 0)));
      else if (id == IDC_PORT && code == CBN_SELCHANGE)
        Tell("combo %d", static_cast<int>(SendDlgItemMessage(dlg, IDC_PORT, CB_GETCURSEL, 0, 0)));
      else if (id == IDC_RATE && code == CBN_SELCHANGE)
        Tell("rate %s", ComboSelText(GetDlgItem(dlg, IDC_RATE)).c_str());
      else if (id == IDC_RATE && code == CBN_EDITCHANGE)
        Tell("rate %s", ItemText(dlg, IDC_RATE).c_str());
      return FALSE;
    }
  }
  return FALSE;
}

// ------------------------------------------------------------ the greeter dialog
// The dialog's template names the greeter control by its class id; the
// module that serves it is registered while the dialog is open, as a setup
// would register it, and taken out again after.

constexpr UINT kGreeterShown = WM_APP + 2;

class CGreeterModule {
 public:
  CGreeterModule() {
    m_module = ::LoadLibrary(NV_DEMO_CTL_MODULE);
    if (m_module && Call("DllRegisterServer") != S_OK) {
      ::FreeLibrary(m_module);
      m_module = nullptr;
    }
  }
  ~CGreeterModule() {
    if (!m_module) return;
    Call("DllUnregisterServer");
    ::FreeLibrary(m_module);
  }
  bool Loaded() const { return m_module != nullptr; }

 private:
  HRESULT Call(const char* name) {
    auto fn = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
    return fn ? fn() : E_FAIL;
  }
  HMODULE m_module = nullptr;
};

class CGreeterDlg : public CDialog {
 public:
  explicit CGreeterDlg(CWnd* parent) : CDialog(IDD_GREETER, parent) {}
  CWnd m_greeter;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GREETER, m_greeter);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_GREET_NAME, "modem");
    // Told once the modal loop has shown and painted the dialog.
    PostMessage(kGreeterShown);
    return TRUE;
  }
  LRESULT OnShown(WPARAM, LPARAM) {
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    NvUserFlushSurfaces();
    nv::display::Current().Sync();
    Tell("greeter open");
    TellCentre(m_hWnd, "greet", IDC_GREET);
    return 0;
  }
  afx_msg void OnGreet() {
    CString name;
    GetDlgItemText(IDC_GREET_NAME, name);
    m_greeter.InvokeHelper(DISPID_GREETER_GREET, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_BSTR),
                           static_cast<LPCTSTR>(name));
  }
  // The control's event: its text goes into the dialog's line, and what the
  // line then holds is what the demo tells.
  void OnGreeted(LPCTSTR text) {
    SetDlgItemText(IDC_GREETING, text);
    CWnd* line = GetDlgItem(IDC_GREETING);
    line->RedrawWindow();
    NvUserFlushSurfaces();
    nv::display::Current().Sync();
    CString shown;
    line->GetWindowText(shown);
    CRect r;
    line->GetWindowRect(&r);
    Tell("greeted %s", static_cast<LPCSTR>(shown));
    Tell("greeting %d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
         static_cast<int>(r.bottom));
  }
  DECLARE_MESSAGE_MAP()
  DECLARE_EVENTSINK_MAP()
};

BEGIN_MESSAGE_MAP(CGreeterDlg, CDialog)
  ON_MESSAGE(kGreeterShown, OnShown)
  ON_BN_CLICKED(IDC_GREET, OnGreet)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CGreeterDlg, CDialog)
  ON_EVENT(CGreeterDlg, IDC_GREETER, EVENTID_GREETER_GREETED, OnGreeted, VTS_BSTR)
END_EVENTSINK_MAP()

// ------------------------------------------------------------ the main window
// An SDI program: the document keeps what the commands change (the pings),
// the view holds the three panels and takes typing and the timer, the frame
// carries the tool bar and the status bar and ends the program.

class CDemoDoc : public CDocument {
  DECLARE_DYNCREATE(CDemoDoc)
 public:
  int m_pings = 0;

 protected:
  afx_msg void OnPing() {
    ++m_pings;
    Tell("ping %d", m_pings);
  }
  // The pane shows the count from the first ping on; the idle pass after a
  // ping is where the new text reaches the status bar.
  afx_msg void OnUpdatePings(CCmdUI* ui) {
    CString text;
    if (m_pings) text.Format("Pings: %d", m_pings);
    ui->Enable(TRUE);
    ui->SetText(text);
    if (m_pings != m_told) {
      m_told = m_pings;
      Tell("status %s", static_cast<LPCSTR>(text));
    }
  }
  int m_told = 0;
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CDemoDoc, CDocument)
BEGIN_MESSAGE_MAP(CDemoDoc, CDocument)
  ON_COMMAND(ID_DEMO_PING, OnPing)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_PINGS, OnUpdatePings)
END_MESSAGE_MAP()

constexpr UINT kPreviewShown = WM_APP + 3;

class CDemoView : public CView {
  DECLARE_DYNCREATE(CDemoView)
 public:
  CDemoDoc* GetDemoDoc() const { return dynamic_cast<CDemoDoc*>(GetDocument()); }
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    if (!CView::PreCreateWindow(cs)) return FALSE;
    cs.style |= WS_CLIPCHILDREN;
    return TRUE;
  }
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
  }
  // One page: a heading, then the three panels side by side in their
  // colours across the page's top half, framed, with the pings below.
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    pInfo->SetMaxPage(1);
    return DoPreparePrinting(pInfo);
  }
  void OnPrint(CDC* dc, CPrintInfo* pInfo) override {
    const CRect page = pInfo->m_rectDraw;
    const int margin = page.Width() / 12;
    CRect area(page.left + margin, page.top + margin, page.right - margin, page.top + page.Height() / 2);
    CFont font;
    font.CreatePointFont(180, "Arial", dc);
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->TextOut(area.left, area.top, "Norvale display demo");
    const int heading = dc->GetTextExtent("N").cy * 2;
    dc->SelectObject(old);
    area.top += heading;
    const int gap = area.Width() / 30, width = (area.Width() - 2 * gap) / 3;
    CBrush frame(RGB(0, 0, 0));
    for (int i = 0; i < 3; ++i) {
      CRect panel(area.left + i * (width + gap), area.top, area.left + i * (width + gap) + width, area.bottom);
      dc->FillSolidRect(&panel, g_panels[i].colour);
      dc->FrameRect(&panel, &frame);
    }
    CString pings;
    pings.Format("Pings: %d", GetDemoDoc() ? GetDemoDoc()->m_pings : 0);
    dc->TextOut(area.left, area.bottom + heading / 2, pings);
  }
  void OnEndPrinting(CDC* dc, CPrintInfo* pInfo) override {
    CView::OnEndPrinting(dc, pInfo);
    if (pInfo->m_bPreview) Tell("preview closed");
  }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CView::OnCreate(lpcs) == -1) return -1;
    for (int i = 0; i < 3; ++i) {
      g_panels[i].hwnd = ::CreateWindowEx(0, "NvDemoPanel", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(100 + i)), nullptr, nullptr);
    }
    SetTimer(1, 100, nullptr);
    return 0;
  }
  afx_msg void OnDestroy() {
    KillTimer(1);
    CView::OnDestroy();
  }
  // The preview replaces this view in the frame; the frame tells where its
  // page lies once it has painted.
  afx_msg void OnPreview() {
    CFrameWnd* frame = GetParentFrame();
    CView::OnFilePrintPreview();
    if (frame) frame->PostMessage(kPreviewShown);
  }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    int pw = (cx - 40) / 3;
    for (int i = 0; i < 3; ++i) ::MoveWindow(g_panels[i].hwnd, 10 + i * (pw + 10), 10, pw, cy - 20, TRUE);
  }
  afx_msg void OnTimer(UINT_PTR) {
    if (++g_ticks == 1) Tell("tick");
    ::InvalidateRect(g_panels[1].hwnd, nullptr, FALSE);
  }
  afx_msg void OnChar(UINT ch, UINT, UINT) {
    if (ch >= 32 && ch < 127) {
      g_typed = static_cast<char>(ch);
      ::InvalidateRect(g_panels[1].hwnd, nullptr, FALSE);
    }
    Tell("char %d", static_cast<int>(ch));
  }
  // A right click anywhere in the view (the panels pass it up) opens the
  // demo menu; its commands go to the frame and route from there.
  afx_msg void OnContextMenu(CWnd*, CPoint pt) {
    HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_DEMO_MENU));
    if (!menu) return;
    ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, GetParentFrame()->m_hWnd,
                     nullptr);
    ::DestroyMenu(menu);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CDemoView, CView)
BEGIN_MESSAGE_MAP(CDemoView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_CHAR()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnPreview)
END_MESSAGE_MAP()

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_PINGS};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CToolBar m_toolBar;
  CStatusBar m_statusBar;

  // A fixed place and size, and the title as it stands: the testers find the
  // window by its title and the panels by their place.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    cs.x = 40;
    cs.y = 40;
    cs.cx = 480;
    cs.cy = 320;
    return TRUE;
  }
  // Where the tester clicks and looks: the Ping button's screen centre, and
  // the pings pane in frame window coordinates.
  void TellBars() {
    CRect button, pane, frame;
    m_toolBar.GetItemRect(m_toolBar.CommandToIndex(ID_DEMO_PING), &button);
    m_toolBar.ClientToScreen(&button);
    Tell("at ping %d %d", static_cast<int>(button.CenterPoint().x), static_cast<int>(button.CenterPoint().y));
    m_statusBar.GetItemRect(m_statusBar.CommandToIndex(ID_INDICATOR_PINGS), &pane);
    m_statusBar.ClientToScreen(&pane);
    GetWindowRect(&frame);
    Tell("pane %d %d %d %d", static_cast<int>(pane.left - frame.left), static_cast<int>(pane.top - frame.top),
         static_cast<int>(pane.right - frame.left), static_cast<int>(pane.bottom - frame.top));
  }
  void TellPrintButton() {
    CRect button;
    m_toolBar.GetItemRect(m_toolBar.CommandToIndex(ID_FILE_PRINT_PREVIEW), &button);
    m_toolBar.ClientToScreen(&button);
    Tell("at preview %d %d", static_cast<int>(button.CenterPoint().x), static_cast<int>(button.CenterPoint().y));
  }

 protected:
  // Both bars lie along the bottom, the status bar last: the view keeps the
  // top left corner of the client area.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kIndicators, 2)) return -1;
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_toolBar.LoadToolBar(IDR_MAINFRAME)) {
      return -1;
    }
    return 0;
  }
  afx_msg void OnClose() {
    Tell("close");
    CFrameWnd::OnClose();
  }
  afx_msg void OnDialog() {
    ::DialogBoxParam(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_DEMO), m_hWnd, DemoDialogProc, 0);
  }
  afx_msg void OnGreeter() {
    CGreeterModule module;
    if (!module.Loaded()) {
      ::MessageBox(m_hWnd, "The greeter control's module could not be registered.", "Norvale display demo",
                   MB_OK | MB_ICONEXCLAMATION);
      Tell("greeter unavailable");
      return;
    }
    {
      CGreeterDlg dlg(this);
      dlg.DoModal();
    }
    Tell("greeter closed");
  }
  LRESULT OnPreviewShown(WPARAM, LPARAM) {
    auto* preview = dynamic_cast<CPreviewView*>(GetActiveView());
    if (!preview) return 0;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    NvUserFlushSurfaces();
    nv::display::Current().Sync();
    CRect page = preview->GetPageRect(0);
    preview->ClientToScreen(&page);
    Tell("preview page %d %d %d %d", static_cast<int>(page.left), static_cast<int>(page.top),
         static_cast<int>(page.right), static_cast<int>(page.bottom));
    CWnd* bar = GetDlgItem(AFX_IDW_PREVIEW_BAR);
    if (CWnd* close = bar ? bar->GetDlgItem(AFX_ID_PREVIEW_CLOSE) : nullptr) {
      CRect r;
      close->GetWindowRect(&r);
      Tell("at close %d %d", static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
    }
    return 0;
  }
  afx_msg void OnAbout() {
    Tell("message %d", ::MessageBox(m_hWnd, "Norvale display demo: panels, a timer, the pointer and the basic controls.",
                                    "About the demo", MB_OK | MB_ICONINFORMATION));
  }
  afx_msg void OnExit() { PostMessage(WM_CLOSE); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_COMMAND(IDM_DIALOG, OnDialog)
  ON_COMMAND(IDM_ABOUT, OnAbout)
  ON_COMMAND(IDM_GREETER, OnGreeter)
  ON_COMMAND(IDM_EXIT, OnExit)
  ON_MESSAGE(kPreviewShown, OnPreviewShown)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp("Norvale display demo") {}
  BOOL InitInstance() override {
    // The greeter dialog hosts a control.
    if (!AfxOleInit()) return FALSE;
    AfxEnableControlContainer();
    WNDCLASS wc{};
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = "NvDemoPanel";
    wc.hCursor = ::LoadCursor(nullptr, IDC_CROSS);
    ::RegisterClass(&wc);
    AddDocTemplate(
        new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CDemoDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CDemoView)));
    OnFileNew();
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame) return FALSE;
    // Bars placed and updated, panels laid out and painted before anyone looks.
    frame->RecalcLayout();
    OnIdle(0);
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
  }
  CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
};

}  // namespace

int main(int argc, char** argv) {
  long& ms = g_ms;
  bool hover = false, dialog = false, controls = false, bars = false, greeter = false, print = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--ms") && i + 1 < argc) ms = atol(argv[++i]);
    else if (!strcmp(argv[i], "--hover")) hover = true;
    else if (!strcmp(argv[i], "--screenshot") && i + 1 < argc) g_shot = argv[++i];
    else if (!strcmp(argv[i], "--events")) g_events = true;
    else if (!strcmp(argv[i], "--dialog")) dialog = true;
    else if (!strcmp(argv[i], "--controls")) controls = true;
    else if (!strcmp(argv[i], "--bars")) bars = true;
    else if (!strcmp(argv[i], "--greeter")) greeter = true;
    else if (!strcmp(argv[i], "--print")) print = true;
  }
  CDemoApp app;
  if (!app.InitInstance()) return 1;
  CMainFrame* frame = app.Frame();
  if (hover) {
    RECT r;
    GetWindowRect(g_panels[0].hwnd, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  if (g_events) {
    // Everything painted so far is on the display before anyone looks.
    NvUserFlushSurfaces();
    nv::display::Current().Sync();
    Tell("ready");
    if (bars) frame->TellBars();
    if (print) frame->TellPrintButton();
  }
  if (controls) OpenControls();
  // --ms counts from here, in the dialog too.
  DWORD start = g_start = GetTickCount();
  if (dialog) frame->PostMessage(WM_COMMAND, IDM_DIALOG, 0);
  if (greeter) frame->PostMessage(WM_COMMAND, IDM_GREETER, 0);
  // A signal closes the frame as its close box does.
  NvCloseOnSignals(frame->GetSafeHwnd());
  // The application's pump (pre-translation, idle updates of the bars) with
  // a deadline: idle passes while the queue is empty, then the messages.
  MSG msg;
  bool idle = true;
  LONG idleCount = 0;
  for (bool quit = false; !quit;) {
    DWORD left = INFINITE;
    if (ms >= 0) {
      left = static_cast<DWORD>(ms) - std::min<DWORD>(GetTickCount() - start, static_cast<DWORD>(ms));
      if (!left) break;
    }
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (idle && app.OnIdle(idleCount++)) continue;
      idle = false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
      continue;
    }
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      if (!app.PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (app.IsIdleMessage(&msg)) {
        idle = true;
        idleCount = 0;
      }
    }
  }
  NvStopCloseOnSignals();
  int rc = g_rc;
  if (!TakeScreenshot()) rc = 2;
  printf("ticks %d\n", g_ticks);
  if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
  return rc;
}

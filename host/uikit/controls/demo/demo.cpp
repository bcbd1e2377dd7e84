// The standalone controls in one framework dialog: the address field of the
// information-setup dialog, buttons, a date-time control with its drop-down
// calendar, a month calendar, a colour bar, a calculator and the colour
// dialog.
//
//   uikit-controls-demo [--events]
//
// With --events the demo writes what happens on its standard output, a line
// each: "ready", the screen points of the address field ("address-at X Y")
// and of the drop button ("drop-at X Y"), the address as shown after every
// change ("address TEXT"), the date after every change ("date YYYY-MM-DD"),
// where day 20 lies when the drop-down calendar opens ("day20-at X Y"), and
// "address-focus" when the address field gains the focus, and the colour
// picked from the colour bar ("bar-color R G B").
#include <mfc.h>
#include <win/closesignals.h>

#include <cstdio>
#include <cstring>

#include "demo_ids.h"
#include "kitbutton.h"
#include "kitcalculator.h"
#include "kitcalendarbar.h"
#include "kitcolorbar.h"
#include "kitcolordialog.h"
#include "kitdatetimectrl.h"
#include "kitdialog.h"
#include "kitinstall.h"
#include "kitmaskedit.h"

namespace {

bool g_events = false;

void Event(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Event(const char* format, ...) {
  if (!g_events) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

void EventAt(const char* what, CWnd& wnd, CPoint client) {
  wnd.ClientToScreen(&client);
  Event("%s %d %d", what, static_cast<int>(client.x), static_cast<int>(client.y));
}

class DemoDateTime : public CKitDateTimeCtrl {
 public:
  void DropDownCalendar() override {
    CKitDateTimeCtrl::DropDownCalendar();
    if (!m_pDropCalendar) return;
    const COleDateTime first = m_pDropCalendar->GetMonthDate(0);
    CRect cell;
    if (m_pDropCalendar->GetDayRect(first.GetYear(), first.GetMonth(), 20, cell))
      EventAt("day20-at", *m_pDropCalendar, cell.CenterPoint());
  }
};

class DemoDialog : public CKitDialog {
  static constexpr UINT kTellPlaces = WM_APP + 1;

 public:
  DemoDialog() : CKitDialog(IDD_CONTROLS_DEMO) {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CKitDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DEMO_ADDRESS, m_address);
    DDX_Control(pDX, IDC_DEMO_DATE, m_date);
    DDX_Control(pDX, IDC_DEMO_COLORS, m_colors);
    DDX_Control(pDX, IDC_DEMO_FLAT, m_flat);
    DDX_Control(pDX, IDC_DEMO_CHECK, m_check);
  }

  BOOL OnInitDialog() override {
    CKitDialog::OnInitDialog();
    // Set up the way the information-setup dialog does.
    m_address.EnableMask("AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA",
                         "__:__:__:__:__:__:__:__:__:__:__:__:__:__:__:__", '_', "abcdefABCDEF0123456789");
    m_address.SetWindowText("");
    m_flat.m_nBorderStyle = CKitButton::BUTTONSTYLE_FLAT;
    m_colors.SetTooltip("Opens the colour dialog");
    m_date.SetValue(COleDateTime(2024, 3, 5, 10, 20, 0));

    CRect place;
    GetDlgItem(IDC_DEMO_CALENDAR)->GetWindowRect(place);
    ScreenToClient(place);
    m_calendar.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, IDC_DEMO_CALENDAR + 100);
    m_calendar.EnableWeekNumbers();
    m_calendar.EnableMultipleSelection();

    // The colour bar and the calculator fill their places as child controls.
    GetDlgItem(IDC_DEMO_COLORBAR)->GetWindowRect(place);
    ScreenToClient(place);
    m_colorBar.EnableOtherButton("Other");
    m_colorBar.CreateControl(this, place, IDC_DEMO_COLORBAR + 100, 5);
    GetDlgItem(IDC_DEMO_CALCULATOR)->GetWindowRect(place);
    ScreenToClient(place);
    m_calculator.CreateControl(this, place, IDC_DEMO_CALCULATOR + 100);

    // Where things are is told once the dialog has taken its place.
    PostMessage(kTellPlaces);
    // The date control starts with the focus, so a click on the address
    // field shows as its gaining the focus.
    GotoDlgCtrl(&m_date);
    return FALSE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kTellPlaces) return CKitDialog::WindowProc(message, wParam, lParam);
    CRect address;
    m_address.GetClientRect(address);
    EventAt("address-at", m_address, CPoint(4, address.CenterPoint().y));
    EventAt("drop-at", m_date, m_date.m_rectDropButton.CenterPoint());
    Event("ready");
    return 0;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_DEMO_ADDRESS && code == EN_SETFOCUS) {
      Event("address-focus");
    } else if (id == IDC_DEMO_ADDRESS && code == EN_CHANGE) {
      CString shown;
      m_address.CWnd::GetWindowText(shown);
      Event("address %s", static_cast<LPCSTR>(shown));
    } else if (id == IDC_DEMO_DATE && code == BN_CLICKED) {
      const COleDateTime value(m_date.GetValue());
      Event("date %04d-%02d-%02d", value.GetYear(), value.GetMonth(), value.GetDay());
    } else if (id == IDC_DEMO_COLORBAR + 100) {
      const COLORREF c = m_colorBar.GetColor();
      Event("bar-color %d %d %d", GetRValue(c), GetGValue(c), GetBValue(c));
    } else if (id == IDC_DEMO_COLORS && code == BN_CLICKED) {
      CKitColorDialog dlg(RGB(0, 120, 215), 0, this);
      if (dlg.DoModal() == IDOK) {
        const COLORREF c = dlg.GetColor();
        Event("color %d %d %d", GetRValue(c), GetGValue(c), GetBValue(c));
      }
    }
    return CKitDialog::OnCommand(wParam, lParam);
  }

 private:
  CKitMaskEdit m_address;
  DemoDateTime m_date;
  CKitButton m_colors, m_flat, m_check;
  CKitCalendar m_calendar;
  CKitColorBar m_colorBar;
  CKitCalculator m_calculator;
};

}  // namespace

int main(int argc, char** argv) {
  KitInstall();
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--events")) g_events = true;
  DemoDialog dlg;
  // A signal closes the dialog, the demo's main window, as its close box does.
  NvCloseOnSignals(nullptr);
  const INT_PTR result = dlg.DoModal();
  NvStopCloseOnSignals();
  Event("end %d", static_cast<int>(result));
  return result == IDOK ? 0 : 1;
}

// The serial settings dialog window (dialog 102): binds the controls to
// CSerialSettingsForm, which holds the records and does the storing.
#include "DravelSerial.h"
#include "SerialSettingsForm.h"

#include <win/controls.h>
#include <win/dialog.h>
#include <win/styles.h>
#include <win/windowimpl.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int IDD_SERIAL_SETTINGS = 102;
constexpr int IDC_PORT = 1014;
constexpr int IDC_BAUD = 1009;
constexpr int IDC_XONXOFF = 1019;
constexpr int IDC_RTSCTS = 1020;
constexpr int IDC_PARITY_FIRST = 1010;
constexpr int IDC_DATABITS_FIRST = 1017;
constexpr int IDC_STOPBITS_FIRST = 1015;
constexpr int IDC_DTR = 201;

// The button type is a number held in the low style bits, not a set of flags, so it is masked out
// and compared whole.
bool IsRadio(HWND w) {
  LONG type = GetWindowLong(w, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The radio buttons from `first` up to the next control that starts a group.
std::vector<HWND> RadioGroup(HWND dlg, int first) {
  std::vector<HWND> group;
  HWND w = GetDlgItem(dlg, first);
  while (w) {
    // The first button may carry WS_GROUP itself, so that style ends the walk only once a button
    // has been collected. Controls that are not radio buttons are stepped over, and a missing
    // first control gives an empty group.
    if (!group.empty() && (GetWindowLong(w, GWL_STYLE) & WS_GROUP)) break;
    if (IsRadio(w)) group.push_back(w);
    w = GetWindow(w, GW_HWNDNEXT);
  }
  return group;
}

// Gives the zero-based position of the first checked button within its group, or -1 when none is
// checked or the group is empty.
int GetRadioIndex(HWND dlg, int first) {
  std::vector<HWND> group = RadioGroup(dlg, first);
  for (size_t i = 0; i < group.size(); ++i)
    if (SendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
  return -1;
}

// BM_SETCHECK does not clear the neighbouring buttons, so each one is set explicitly. An index
// outside the group, such as -1, leaves them all unchecked.
void SetRadioIndex(HWND dlg, int first, int index) {
  std::vector<HWND> group = RadioGroup(dlg, first);
  for (size_t i = 0; i < group.size(); ++i)
    SendMessage(group[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string GetItemText(HWND dlg, int id) {
  HWND w = GetDlgItem(dlg, id);
  int len = w ? GetWindowTextLength(w) : 0;
  // The extra character leaves room for the terminator: "9600" has length 4, is read into 5
  // characters and is then cut to the 4 copied.
  std::string text(static_cast<size_t>(len) + 1, '\0');
  if (len > 0) text.resize(GetDlgItemText(dlg, id, text.data(), len + 1));
  else text.clear();
  return text;
}

// The controls hold the values of one port at a time. They are read back into the form through
// Select or Ok, and Load supplies what is shown next.
class CSerialPortSettings : public CDialogImpl<CSerialPortSettings> {
 public:
  enum { IDD = IDD_SERIAL_SETTINGS };
  explicit CSerialPortSettings(std::string preset) : m_preset(std::move(preset)) {}

  BEGIN_MSG_MAP(CSerialPortSettings)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnOKCommand)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    COMMAND_ID_HANDLER(IDC_PORT, OnPortCommand)
  END_MSG_MAP()

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    InitControls();
    return TRUE;
  }
  // Other notifications of the OK button and the port list are taken and ignored.
  LRESULT OnOKCommand(WORD code, WORD, HWND, BOOL&) {
    if (code == BN_CLICKED) OnOK();
    return 0;
  }
  LRESULT OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(IDCANCEL);
    return 0;
  }
  LRESULT OnPortCommand(WORD code, WORD, HWND, BOOL&) {
    if (code == CBN_SELCHANGE) OnSelChange();
    return 0;
  }

  void InitControls() {
    std::vector<int> present;
    for (int n = 1; n <= CPortTable::kPorts; ++n)
      if (ComPortExists(n)) present.push_back(n);
    // Init comes first, because the port list, the shown index and the loaded values below are all
    // taken from the form.
    m_form.Init(m_preset, present, CProfileEx());

    HWND ports = GetDlgItem(m_hWnd, IDC_PORT);
    for (int n : m_form.Ports()) {
      LRESULT i = SendMessage(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(n).c_str()));
      // A negative result means the entry was not added, so there is no item to attach the port
      // number to.
      if (i >= 0) SendMessage(ports, CB_SETITEMDATA, static_cast<WPARAM>(i), n);
    }
    // The form's index serves directly as the list position, here and in OnSelChange, so the list
    // must keep the order in which the ports were added. Sorting it as text would put "10" before
    // "2".
    SendMessage(ports, CB_SETCURSEL, static_cast<WPARAM>(m_form.ShownIndex()), 0);

    HWND baud = GetDlgItem(m_hWnd, IDC_BAUD);
    for (int rate : kBaudRates)
      SendMessage(baud, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(rate).c_str()));
    WriteControls(m_form.Load());
  }

  // Takes the controls as they stand: a group with nothing checked yields -1, and the baud text is
  // passed on unparsed for the form to accept or refuse.
  SerialFormControls ReadControls() {
    SerialFormControls c;
    c.dataBitsIndex = GetRadioIndex(m_hWnd, IDC_DATABITS_FIRST);
    c.parityIndex = GetRadioIndex(m_hWnd, IDC_PARITY_FIRST);
    c.baudText = GetItemText(m_hWnd, IDC_BAUD);
    c.stopBitsIndex = GetRadioIndex(m_hWnd, IDC_STOPBITS_FIRST);
    c.rtsCtsCheck = static_cast<int>(IsDlgButtonChecked(m_hWnd, IDC_RTSCTS));
    c.xonXoffCheck = static_cast<int>(IsDlgButtonChecked(m_hWnd, IDC_XONXOFF));
    c.dtrCheck = static_cast<int>(IsDlgButtonChecked(m_hWnd, IDC_DTR));
    return c;
  }

  void WriteControls(const SerialFormControls& c) {
    SetRadioIndex(m_hWnd, IDC_DATABITS_FIRST, c.dataBitsIndex);
    SetRadioIndex(m_hWnd, IDC_PARITY_FIRST, c.parityIndex);
    SetDlgItemText(m_hWnd, IDC_BAUD, c.baudText.c_str());
    SetRadioIndex(m_hWnd, IDC_STOPBITS_FIRST, c.stopBitsIndex);
    CheckDlgButton(m_hWnd, IDC_RTSCTS, static_cast<UINT>(c.rtsCtsCheck));
    CheckDlgButton(m_hWnd, IDC_XONXOFF, static_cast<UINT>(c.xonXoffCheck));
    CheckDlgButton(m_hWnd, IDC_DTR, static_cast<UINT>(c.dtrCheck));
  }

  // The baud text is not a number: say so, and put the user back on it.
  void RefuseBaud() {
    std::string text;
    if (!NvLoadString(GetModuleHandle(nullptr), IDS_ENTER_INTEGER, text)) text = kEnterIntegerText;
    char title[256] = {};
    GetWindowText(m_hWnd, title, sizeof title);
    MessageBox(m_hWnd, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
    // Focus moves only after the message box has closed, since the box takes it while open.
    SetFocus(GetDlgItem(m_hWnd, IDC_BAUD));
  }

  void OnSelChange() {
    HWND ports = GetDlgItem(m_hWnd, IDC_PORT);
    int index = static_cast<int>(SendMessage(ports, CB_GETCURSEL, 0, 0));
    // The list already shows the new port at this point, but the other controls still hold the
    // values of the port being left. They must be read before WriteControls replaces them.
    if (!m_form.Select(index, ReadControls())) {
      // The record being edited stays shown until its baud text is fixed.
      SendMessage(ports, CB_SETCURSEL, static_cast<WPARAM>(m_form.ShownIndex()), 0);
      RefuseBaud();
      return;
    }
    WriteControls(m_form.Load());
  }

  void OnOK() {
    CPortTable* table = CPortTable::Current();
    // The form gets a lookup from port number to live port object, which yields null when the
    // process has no port table.
    bool ok = m_form.Ok(ReadControls(), CProfileEx(), [table](int n) -> IPortSettingsTarget* {
      return table ? table->Get(n) : nullptr;
    });
    if (!ok) {
      RefuseBaud();
      return;
    }
    EndDialog(IDOK);
  }

  std::string m_preset;
  CSerialSettingsForm m_form;
};

// While the dialog's modal loop runs, the ports' thread messages (sleep state,
// idle) reach this thread's message filter only: serve them there.
HHOOK g_filterHook = nullptr;

// Thread messages have no window, so the dialog loop's own dispatch would drop them. Returning
// TRUE marks a message as handled; everything else goes on to the next hook.
LRESULT CALLBACK PortMessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (!msg->hwnd && CMySerialPort::DispatchThreadMessage(*msg)) return TRUE;
  }
  return CallNextHookEx(g_filterHook, code, wParam, lParam);
}

}  // namespace

INT_PTR ShowSerialSettingsDialog(HWND hOwner, const std::string& preset) {
  CSerialPortSettings dialog(preset);
  // The earlier handle is kept and put back at the end, so a dialog opened while another is
  // running leaves the outer one's hook in place.
  HHOOK previous = g_filterHook;
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, PortMessageFilter, nullptr, GetCurrentThreadId());
  if (hook) g_filterHook = hook;
  INT_PTR result = dialog.DoModal(hOwner);
  if (hook) UnhookWindowsHookEx(hook);
  g_filterHook = previous;
  // Any result other than IDOK, including a dialog that could not be created, reaches the caller
  // as IDCANCEL.
  return result == IDOK ? IDOK : IDCANCEL;
}

// Dialog data exchange and validation.
#include <mfc/app.h>
#include <mfc/dialog.h>
#include <mfc/exceptions.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <strings.h>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "resources.h"

// Moves values between a dialog's controls and its variables, and checks them on the way.
// UpdateData builds a CDataExchange and hands it to DoDataExchange, whose DDX calls look up a
// control, note it as the last one, and copy in the direction m_bSaveAndValidate gives. Text that
// does not parse, or a value a DDV call refuses, leads to a message and then to Fail, which puts
// the focus on the last control and throws; UpdateData turns that into FALSE. A DDV call therefore
// belongs directly after the DDX call for the same control.
CString AFXAPI AfxDataExchangeText(UINT nIDPrompt) {
  switch (nIDPrompt) {
    case AFX_IDP_PARSE_INT: return "Enter an integer.";
    case AFX_IDP_PARSE_REAL: return "Enter a number.";
    case AFX_IDP_PARSE_INT_RANGE: return "Enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_REAL_RANGE: return "Enter a number between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE: return "Enter no more than %1 characters.";
    case AFX_IDP_PARSE_RADIO_BUTTON: return "Select a button.";
    case AFX_IDP_PARSE_BYTE: return "Enter an integer between 0 and 255.";
    case AFX_IDP_PARSE_UINT: return "Enter a positive integer.";
    default: return CString();
  }
}

namespace {

// Shows the message and returns; the caller has to call Fail itself. arg2 counts only when arg1 is
// given, and without arg1 the text is shown unformatted.
void Prompt(UINT nIDPrompt, LPCSTR arg1 = nullptr, LPCSTR arg2 = nullptr) {
  CString text = AfxDataExchangeText(nIDPrompt);
  if (arg1) {
    LPCSTR args[2] = {arg1, arg2};
    CString formatted;
    AfxFormatStrings(formatted, text, args, arg2 ? 2 : 1);
    text = formatted;
  }
  AfxMessageBox(text, MB_OK, nIDPrompt);
}

CString TextOf(HWND h) {
  CString s;
  int n = ::GetWindowTextLength(h);
  // One more than the length, for the terminator; an empty control still gives a buffer of one
  // zero byte.
  std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
  ::GetWindowText(h, buf.data(), n + 1);
  s = buf.data();
  return s;
}

bool OnlySpaceFrom(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

// The text as a whole number: optional blanks, a sign (a minus only when
// the type may be negative), digits, optional blanks; nothing else, and
// within the type's range.
template <class T>
bool ParseInteger(const char* text, T* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // strtoll skips blanks on its own and reports a lone sign only by not moving end, so "", "+" and
  // "- 5" are turned away here.
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  // The conversion sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  if constexpr (std::is_signed_v<T>) {
    long long v = std::strtoll(p, &end, 10);
    if (errno == ERANGE || !OnlySpaceFrom(end)) return false;
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    *out = static_cast<T>(v);
  } else {
    // strtoull accepts a minus and wraps the value, so "-1" would become the largest unsigned
    // number.
    if (*p == '-') return false;
    unsigned long long v = std::strtoull(p, &end, 10);
    if (errno == ERANGE || !OnlySpaceFrom(end)) return false;
    // Narrow types are checked after the wide conversion: "300" parses but is refused for a BYTE,
    // whose limit is 255.
    if (v > std::numeric_limits<T>::max()) return false;
    *out = static_cast<T>(v);
  }
  return true;
}

template <class T>
bool ParseReal(const char* text, T* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(p, &end);
  // end == p means no number was read. isfinite refuses the words "inf" and "nan", which strtod
  // accepts, and also values that overflow to infinity.
  if (end == p || !OnlySpaceFrom(end) || !std::isfinite(v)) return false;
  if constexpr (std::is_same_v<T, float>) {
    // Checked before the cast, because a double beyond the range of float has no defined
    // conversion: "1e39" is refused here but accepted for a double.
    if (std::fabs(v) > FLT_MAX) return false;
  }
  *out = static_cast<T>(v);
  return true;
}

template <class T>
CString FormatInteger(T v) {
  CString s;
  // Widening lets one format serve each type, and a BYTE of 65 is written as "65", not as a
  // character.
  if constexpr (std::is_signed_v<T>) s.Format("%lld", static_cast<long long>(v));
  else s.Format("%llu", static_cast<unsigned long long>(v));
  return s;
}

template <class T>
CString FormatReal(T v) {
  CString s;
  // Using the decimal digits the type can hold hides its binary error: a float 0.1 shows as 0.1
  // with 6 digits, where 15 would show 0.100000001490116.
  s.Format("%.*g", std::is_same_v<T, float> ? FLT_DIG : DBL_DIG, static_cast<double>(v));
  return s;
}

// Reading fails with the message of the type: unsigned types ask for a
// positive integer, a byte for its range, the others for an integer.
template <class T>
void TextInteger(CDataExchange* pDX, int nIDC, T& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    CString text = TextOf(h);
    // Parsing into a local leaves the caller's value unchanged on failure, since Fail throws
    // before the assignment.
    T v{};
    if (!ParseInteger(static_cast<LPCSTR>(text), &v)) {
      if constexpr (std::is_same_v<T, BYTE>) Prompt(AFX_IDP_PARSE_BYTE);
      else if constexpr (std::is_signed_v<T>) Prompt(AFX_IDP_PARSE_INT);
      else Prompt(AFX_IDP_PARSE_UINT);
      pDX->Fail();
    }
    value = v;
  } else {
    ::SetWindowText(h, FormatInteger(value));
  }
}

template <class T>
void TextReal(CDataExchange* pDX, int nIDC, T& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    CString text = TextOf(h);
    T v{};
    if (!ParseReal(static_cast<LPCSTR>(text), &v)) {
      Prompt(AFX_IDP_PARSE_REAL);
      pDX->Fail();
    }
    value = v;
  } else {
    ::SetWindowText(h, FormatReal(value));
  }
}

template <class T>
void MinMaxInteger(CDataExchange* pDX, T value, T minVal, T maxVal) {
  // Both bounds are inclusive, and nothing is checked while the dialog is being filled.
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  // The temporary strings live until the call ends, which is long enough for Prompt to use their
  // pointers.
  Prompt(AFX_IDP_PARSE_INT_RANGE, FormatInteger(minVal), FormatInteger(maxVal));
  pDX->Fail();
}

template <class T>
void MinMaxReal(CDataExchange* pDX, T value, T minVal, T maxVal) {
  // The test asks whether the value is inside the range, so a NaN, for which each comparison is
  // false, is refused.
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  Prompt(AFX_IDP_PARSE_REAL_RANGE, FormatReal(minVal), FormatReal(maxVal));
  pDX->Fail();
}

}  // namespace

// Follows the same rules as a UINT text field: blanks around the number are allowed, a minus is
// not. *value is written only on success.
BOOL AFXAPI AfxParseUInt(LPCSTR text, UINT* value) {
  UINT v = 0;
  if (text == nullptr || value == nullptr || !ParseInteger(text, &v)) return FALSE;
  *value = v;
  return TRUE;
}

// ============================================================ CDataExchange
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, nIDC);
  // Fail and DDV_MaxChars find their control through this id, so it has to be recorded before the
  // value is read or checked.
  m_idLastControl = static_cast<UINT>(nIDC);
  m_bEditLastControl = FALSE;
  // An exchange with a control the dialog does not have is a mistake of the
  // dialog's code: it stops like a failed value, without a message.
  if (!h) AfxThrowNotSupportedException();
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Set after PrepareCtrl, which clears the flag for controls that are not edits.
  m_bEditLastControl = TRUE;
  return h;
}

void CDataExchange::Fail() {
  // Focus moves only when saving, but the exception is thrown in either direction, so code after a
  // call to Fail does not run.
  if (m_bSaveAndValidate && m_pDlgWnd && m_pDlgWnd->m_hWnd) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl));
    if (h) {
      ::SetFocus(h);
      // 0 to -1 selects the whole text, so that typing replaces the refused entry.
      if (m_bEditLastControl) ::SendMessage(h, EM_SETSEL, 0, -1);
    }
  }
  AfxThrowUserException();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    // Variables that were copied before the failing one keep their new values, so FALSE does not
    // mean that nothing changed. Exceptions of other types pass through to the caller.
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  } catch (CNotSupportedException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// ===================================================================== DDX
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = TextOf(h);
  else ::SetWindowText(h, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen) {
  // nMaxLen is the size of the buffer with its terminator: 10 leaves room for 9 characters, and
  // longer text is cut without a message.
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ::GetWindowText(h, value, nMaxLen);
  } else {
    ::SetWindowText(h, value);
  }
}

// The type of the variable picks the range and the message: 256 fails here with the byte prompt
// but is accepted by the short overload.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned short& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long long& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned long long& value) { TextInteger(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) { TextReal(pDX, nIDC, value); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) { TextReal(pDX, nIDC, value); }

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // The value is the button's check state: 0 clear, 1 checked, 2 indeterminate for a three-state
  // box.
  if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
  else ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  // The group runs from nIDC (the first button, WS_GROUP) to the next
  // window with WS_GROUP; the value is the checked radio's position in it.
  HWND h = pDX->PrepareCtrl(nIDC);
  // Stays -1 when no button of the group is checked; when filling the dialog, a value of -1 clears
  // them all.
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  // The test comes after the step because the first button carries WS_GROUP itself and would end
  // the loop at once.
  do {
    if (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (pDX->m_bSaveAndValidate) {
        if (::SendMessage(h, BM_GETCHECK, 0, 0) != BST_UNCHECKED) value = index;
      } else {
        ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      // Only radio buttons advance the index, so a label or another control between them does not
      // shift the numbering.
      ++index;
    }
    h = ::GetWindow(h, GW_HWNDNEXT);
  } while (h && !(::GetWindowLong(h, GWL_STYLE) & WS_GROUP));
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // No selection reads as CB_ERR, which is -1, and writing -1 back clears the selection.
  if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
  else ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

static CString ComboItemText(HWND h, int index) {
  CString s;
  LRESULT n = ::SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return s;
  std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
  ::SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
  s = buf.data();
  return s;
}

static void ComboSave(HWND h, CString& value) {
  // A combo with an edit has the text; a drop list only its selection.
  if (::GetWindowTextLength(h) > 0) {
    value = TextOf(h);
    return;
  }
  // Reached when the window text is empty. The selected item supplies the string, and without a
  // selection the value becomes empty.
  int sel = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
  value = sel == CB_ERR ? CString() : ComboItemText(h, sel);
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // CB_SELECTSTRING matches the start of an item without regard to case, so "Re" can select "Red".
  // When nothing matches, the value is set as the window text.
  if (pDX->m_bSaveAndValidate) {
    ComboSave(h, value);
  } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) ==
             CB_ERR) {
    ::SetWindowText(h, value);
  }
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ComboSave(h, value);
    return;
  }
  // The whole item has to match, still without regard to case. This message only finds the item,
  // so the selection is made separately below.
  LRESULT i = ::SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
  if (i == CB_ERR) ::SetWindowText(h, value);
  else ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
  else ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

static void ListSave(HWND h, CString& value) {
  int sel = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
  // Emptied first, so that a list without a selection, or a failed length query, yields an empty
  // string and not the old value.
  value.Empty();
  if (sel == LB_ERR) return;
  LRESULT n = ::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
  if (n == LB_ERR) return;
  std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
  ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf.data()));
  value = buf.data();
}

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // When filling, an empty value skips the search and clears the selection, as does a value that
  // no item starts with.
  if (pDX->m_bSaveAndValidate) {
    ListSave(h, value);
  } else if (value.IsEmpty() ||
             ::SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) ==
                 LB_ERR) {
    ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    ListSave(h, value);
    return;
  }
  // An empty value is treated as not found, and both cases end in -1, which removes the selection.
  LRESULT i = value.IsEmpty() ? LB_ERR
                              : ::SendMessage(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
  ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(i == LB_ERR ? -1 : i), 0);
}

void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // SB_CTL means h is itself a scroll bar control. Only the position is exchanged; the range has
  // to be set elsewhere.
  if (pDX->m_bSaveAndValidate) value = ::GetScrollPos(h, SB_CTL);
  else ::SetScrollPos(h, SB_CTL, value, TRUE);
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // An object already attached is left alone, so repeated UpdateData calls in either direction
  // bind it once.
  if (rControl.m_hWnd || rControl.m_pCtrlSite) return;
  // A hosted control binds to its site (it may have no window at all).
  if (nv::mfc::BindControlSite(pDX->m_pDlgWnd, nIDC, rControl)) return;
  // Comes after the site lookup because PrepareCtrl throws when there is no window, which would
  // stop a windowless control from binding.
  HWND h = pDX->PrepareCtrl(nIDC);
  // A control that already has an object cannot take a second one.
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

// ===================================================================== DDV
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE v, BYTE lo, BYTE hi) { MinMaxInteger(pDX, v, lo, hi); }
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short v, short lo, short hi) { MinMaxInteger(pDX, v, lo, hi); }
// These wrappers fix the type for the shared check, and with it how the bounds are written in the
// message.
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int v, int lo, int hi) { MinMaxInteger(pDX, v, lo, hi); }
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT v, UINT lo, UINT hi) { MinMaxInteger(pDX, v, lo, hi); }
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long v, long lo, long hi) { MinMaxInteger(pDX, v, lo, hi); }
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD v, DWORD lo, DWORD hi) { MinMaxInteger(pDX, v, lo, hi); }
void AFXAPI DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG v, LONGLONG lo, LONGLONG hi) {
  MinMaxInteger(pDX, v, lo, hi);
}
void AFXAPI DDV_MinMaxULongLong(CDataExchange* pDX, ULONGLONG v, ULONGLONG lo, ULONGLONG hi) {
  MinMaxInteger(pDX, v, lo, hi);
}
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, const float& v, float lo, float hi) { MinMaxReal(pDX, v, lo, hi); }
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, const double& v, double lo, double hi) {
  MinMaxReal(pDX, v, lo, hi);
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  // Relies on m_idLastControl, so the DDX call for the same control must come first.
  if (!pDX->m_bSaveAndValidate) {
    // Writing: the control takes no more than that from the user.
    HWND h = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, static_cast<int>(pDX->m_idLastControl));
    if (!h) return;
    char cls[32] = {};
    ::GetClassName(h, cls, sizeof cls);
    // A combo box takes its limit through its own message; any other class is treated as an edit.
    UINT msg = (strcasecmp(cls, "ComboBox") == 0) ? CB_LIMITTEXT : EM_LIMITTEXT;
    ::SendMessage(h, msg, static_cast<WPARAM>(nChars), 0);
    return;
  }
  // Still needed on saving, because the limit above restrains typing but not text set by the
  // program. A length equal to nChars passes.
  if (value.GetLength() <= nChars) return;
  Prompt(AFX_IDP_PARSE_STRING_SIZE, FormatInteger(nChars));
  pDX->Fail();
}

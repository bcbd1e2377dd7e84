// The masked edit: typing, deleting and moving inside input groups, and the
// checks that every other change of the shown text goes through.
#include "kitmaskedit.h"

#include <win/assert.h>

#include <algorithm>
#include <cstring>

namespace {

// The C library's classes, for the ASCII range only: a byte of 0x80 or above
// is neither letter, digit, space nor printable, whatever its sign.
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool IsAlpha(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPrint(unsigned c) { return c >= 0x20 && c < 0x7F; }
unsigned Byte(TCHAR c) { return static_cast<unsigned char>(c); }

TCHAR ToUpper(TCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<TCHAR>(c - 'a' + 'A') : c; }
TCHAR ToLower(TCHAR c) { return (c >= 'A' && c <= 'Z') ? static_cast<TCHAR>(c - 'A' + 'a') : c; }

}  // namespace

IMPLEMENT_DYNAMIC(CKitMaskEdit, CEdit)

BEGIN_MESSAGE_MAP(CKitMaskEdit, CEdit)
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CREATE()
  ON_CONTROL_REFLECT_EX(EN_UPDATE, OnTextUpdate)
  ON_CONTROL_REFLECT_EX(EN_SETFOCUS, OnGotFocus)
  ON_MESSAGE(WM_PASTE, OnPaste)
END_MESSAGE_MAP()

CKitMaskEdit::CKitMaskEdit() = default;
CKitMaskEdit::~CKitMaskEdit() = default;

// ------------------------------------------------------------------ the model

void CKitMaskEdit::EnableMask(LPCTSTR lpszMask, LPCTSTR lpszTemplate, TCHAR chFill, LPCTSTR lpszValid) {
  // Code k is the class for template position k. The two strings are read with the same index
  // throughout, so their lengths have to agree.
  NV_ASSERT(lpszMask && lpszTemplate && strlen(lpszMask) == strlen(lpszTemplate),
            "a mask needs a template of its own length");
  m_strMaskCodes = lpszMask;
  m_strTemplate = lpszTemplate;
  m_chFill = chFill;
  // BlankText reads the template and the fill character, so both must be stored before this call.
  m_strValue = BlankText();
  SetValidCharSet(lpszValid);
}

// The value keeps the literals and fill characters it had, and the valid set stays in force.
void CKitMaskEdit::ClearMask() {
  m_strMaskCodes.Empty();
  m_strTemplate.Empty();
}

// Null gives an empty set, which InValidSet reads as no restriction.
void CKitMaskEdit::SetValidCharSet(LPCTSTR lpszValid) { m_strValidSet = lpszValid ? lpszValid : _T(""); }

CString CKitMaskEdit::BlankText() const {
  CString blank = m_strTemplate;
  for (int i = 0; i < blank.GetLength(); ++i)
    if (IsInputPos(i)) blank.SetAt(i, m_chFill);
  return blank;
}

BOOL CKitMaskEdit::InValidSet(TCHAR ch) const { return m_strValidSet.IsEmpty() || m_strValidSet.Find(ch) >= 0; }

// The lower-case letter classes also take white space, which their upper-case forms refuse. An
// unknown code matches nothing, so its position can hold only the fill character, which ApplyText
// admits without asking here.
BOOL CKitMaskEdit::MatchesMaskCode(TCHAR chChar, TCHAR chCode) const {
  const unsigned c = Byte(chChar);
  switch (chCode) {
    case 'D': return IsDigit(c);
    case 'd': return IsDigit(c) || IsSpace(c);
    case 'C': return IsAlpha(c);
    case 'c': return IsAlpha(c) || IsSpace(c);
    case 'A': return IsAlpha(c) || IsDigit(c);
    case 'a': return IsAlpha(c) || IsDigit(c) || IsSpace(c);
    case '+': return c == '+' || c == '-' || IsSpace(c);
    case '*': return IsPrint(c);
    default: return FALSE;
  }
}

// Without a mask the position plays no part. With one, a typed fill character gets no exemption,
// unlike in ApplyText: it must suit both the mask code and the valid set.
BOOL CKitMaskEdit::IsCharAllowedAt(TCHAR ch, int nPos) const {
  if (!HasMask()) return InValidSet(ch);
  if (!IsInputPos(nPos) || nPos >= m_strMaskCodes.GetLength()) return FALSE;
  return MatchesMaskCode(ch, m_strMaskCodes[nPos]) && InValidSet(ch);
}

// The result is the half-open range from nStart to nEnd, with nStart at -1 when there is no group
// that way. A position at either edge of a group still belongs to it. With input positions 1 to 3
// and 6 to 8 in a template of nine, a forward search gives 1..4 from position 4 and 6..9 from
// position 5; a backward search gives 1..4 from 5 but 6..9 from 6. Without a mask the whole value
// is the group.
void CKitMaskEdit::FindInputGroup(int& nStart, int& nEnd, int nPos, BOOL bForward) const {
  if (!HasMask()) {
    nStart = 0;
    nEnd = m_strValue.GetLength();
    return;
  }
  nStart = -1;
  nEnd = 0;
  const int len = m_strTemplate.GetLength();
  int p = std::clamp(nPos, 0, len);
  if (bForward) {
    // A forward search from beyond the end finds nothing, while a backward one starts from the
    // clamped end.
    if (nPos > len) return;
    while (p > 0 && IsInputPos(p - 1)) --p;
    while (p < len && !IsInputPos(p)) ++p;
    if (p >= len) return;
    nStart = p;
    while (p < len && IsInputPos(p)) ++p;
    nEnd = p;
    return;
  }
  while (IsInputPos(p)) ++p;
  while (p > 0 && !IsInputPos(p - 1)) --p;
  if (p == 0) return;
  nEnd = p;
  while (p > 0 && IsInputPos(p - 1)) --p;
  nStart = p;
}

// The new value is built aside and stored last, so a refused text leaves m_strValue as it was.
// With literals, text index and template position are the same; without them, the characters fill
// the input positions in order. Null counts as empty, which under a mask gives the blank text.
BOOL CKitMaskEdit::ApplyText(LPCTSTR lpszText, BOOL bWithLiterals) {
  const CString text = lpszText ? lpszText : _T("");
  const int n = text.GetLength();
  const int len = m_strTemplate.GetLength();
  if (HasMask()) {
    int inputs = 0;
    for (int i = 0; i < len; ++i) inputs += IsInputPos(i) ? 1 : 0;
    if (n > (bWithLiterals ? len : inputs)) return FALSE;
  }
  if (!m_strValidSet.IsEmpty()) {
    for (int i = 0; i < n; ++i) {
      const bool onInput = !HasMask() || !bWithLiterals || IsInputPos(i);
      // A fill character stands for an empty position, so it passes even when the valid set lacks
      // it.
      const bool exempt = HasMask() && text[i] == m_chFill;
      if (onInput && !exempt && !InValidSet(text[i])) return FALSE;
    }
  }
  if (!HasMask()) {
    m_strValue = text;
    return TRUE;
  }
  CString value = BlankText();
  // k walks the template and j the text. With literals at 0 and 4 of eight positions, the text
  // "12" without literals skips 0 and lands on 1 and 2. Positions past the end of the text keep
  // what BlankText put there.
  for (int k = 0, j = 0; k < len && j < n; ++k) {
    if (IsInputPos(k)) {
      const TCHAR c = text[j++];
      if (c != m_chFill && !MatchesMaskCode(c, m_strMaskCodes[k])) return FALSE;
      value.SetAt(k, c);
    } else if (bWithLiterals) {
      if (text[j++] != m_strTemplate[k]) return FALSE;
    }
  }
  m_strValue = value;
  return TRUE;
}

// Dropping the fill closes gaps: with '_' as fill, "1_3" comes out as "13". A typed character
// equal to the fill counts as empty too.
CString CKitMaskEdit::GetInputText(BOOL bWithFill) const {
  if (!HasMask()) return m_strValue;
  CString out;
  for (int i = 0; i < m_strValue.GetLength(); ++i) {
    if (!IsInputPos(i)) continue;
    if (m_strValue[i] != m_chFill || bWithFill) out += m_strValue[i];
  }
  return out;
}

// A refused text changes nothing, and showing the value again keeps the window in step with it.
// Before the window exists just the value changes; OnCreate shows it later.
void CKitMaskEdit::SetWindowText(LPCTSTR lpszString) {
  ApplyText(lpszString, !m_bSetInputOnly);
  if (GetSafeHwnd()) ShowValue();
}

void CKitMaskEdit::GetWindowText(CString& rString) const {
  rString = m_bGetInputOnly ? GetInputText(TRUE) : m_strValue;
}

// This overload reads the window's text, whatever m_bGetInputOnly says. One place is kept for the
// terminator, so a buffer of 5 gets at most 4 characters, and the count returned leaves the
// terminator out.
int CKitMaskEdit::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  if (!lpszStringBuf || nMaxCount <= 0) return 0;
  CString shown;
  if (GetSafeHwnd()) CWnd::GetWindowText(shown);
  const int n = std::min(shown.GetLength(), nMaxCount - 1);
  std::copy_n(static_cast<LPCTSTR>(shown), n, lpszStringBuf);
  lpszStringBuf[n] = 0;
  return n;
}

// ------------------------------------------------------------------ editing

int CKitMaskEdit::CodeRunLength(int nPos, int nGroupEnd) const {
  int n = 1;
  while (nPos + n < nGroupEnd && m_strMaskCodes[nPos + n] == m_strMaskCodes[nPos]) ++n;
  return n;
}

// Callers pass a string exactly b - a long, so whatever stands after b, literals included, keeps
// its position.
void CKitMaskEdit::Replace(int a, int b, const CString& str) {
  // The value takes the run first, so the edit's update notification finds
  // the shown text already in the value's form.
  for (int i = 0; i < str.GetLength() && a + i < m_strValue.GetLength(); ++i) m_strValue.SetAt(a + i, str[i]);
  // The replacement scrolls to its caret itself.
  SetSel(a, b, TRUE);
  ReplaceSel(str, TRUE);
}

void CKitMaskEdit::Refuse() const { ::MessageBeep(static_cast<UINT>(-1)); }

void CKitMaskEdit::SelectFirstGroup() {
  int start, end;
  FindInputGroup(start, end, 0, TRUE);
  if (m_bGroupSelect && start >= 0) SetSel(start, end);
  else SetSel(0, -1);
}

// Case is folded first, so the checks see the character as it will be stored. Where Default is
// called, the edit handles the original message itself.
void CKitMaskEdit::InsertTypedChar(TCHAR ch) {
  const DWORD style = GetStyle();
  if (style & ES_UPPERCASE) ch = ToUpper(ch);
  else if (style & ES_LOWERCASE) ch = ToLower(ch);

  int s, e;
  GetSel(s, e);
  int gs, ge;
  FindInputGroup(gs, ge, s, TRUE);
  if (gs < 0) return Refuse();
  // Both ends must touch the same group. Otherwise nothing is typed and the group found is
  // selected, so the next key has a valid target.
  if (s < gs || s > ge || e < gs || e > ge) {
    Refuse();
    SetSel(gs, ge);
    return;
  }
  if (s < e) {
    if (!IsCharAllowedAt(ch, s)) return Refuse();
    if (!HasMask()) {
      Default();
      return;
    }
    const int n = CodeRunLength(s, ge);
    // A selection reaching past the code run is cut back to the run instead of being replaced.
    if (e - s > n) {
      Refuse();
      SetSel(s, s + n);
      return;
    }
    const int w = e - s;
    // The typed character replaces the selection, the rest of the run closes up, and fill keeps
    // the length. With "12345" under one code and '_' as fill, typing 9 over "23" gives the run
    // "945_", so the value becomes "1945_".
    CString run(ch, 1);
    run += m_strValue.Mid(s + w, n - w);
    for (int i = 1; i < w; ++i) run += m_chFill;
    Replace(s, s + n, run);
    SetSel(s + 1, s + 1);
    return;
  }
  if (!HasMask()) {
    if (IsCharAllowedAt(ch, s)) Default();
    else Refuse();
    return;
  }
  const int len = m_strValue.GetLength();
  if (s == ge) {
    // At the end of a group the character goes to the start of the next one.
    if (s >= len - 1) return Refuse();
    FindInputGroup(gs, ge, s + 1, TRUE);
    if (gs < 0 || gs <= s) return Refuse();
    s = gs;
  }
  if (!IsCharAllowedAt(ch, s)) return Refuse();
  Replace(s, s + 1, CString(ch, 1));
  // The replacement leaves the caret after the character; it moves on only
  // over a separator to the next group.
  if (s + 1 == ge && s + 1 < len - 1) {
    int ns, ne;
    FindInputGroup(ns, ne, s + 2, TRUE);
    if (ns > s + 1) SetSel(ns, ns);
  }
}

// A selection inside one code run is deleted: the rest of the run moves left
// and fill characters close it.
void CKitMaskEdit::DeleteSelection(int s, int e, int nGroupEnd) {
  const int n = CodeRunLength(s, nGroupEnd);
  if (e - s > n) {
    Refuse();
    SetSel(s, s + n);
    return;
  }
  const int w = e - s;
  // With "12345" under one code and '_' as fill, deleting "23" gives "145__" with the caret before
  // the 4.
  CString run = m_strValue.Mid(s + w, n - w);
  for (int i = 0; i < w; ++i) run += m_chFill;
  Replace(s, s + n, run);
  SetSel(s, s);
}

// p is the position of the character to remove: DeleteBackward passes the one before the caret,
// DeleteForward the one after it. With codes "DDCC" and value "12AB", deleting at 0 gives "2_AB";
// the letters stay put.
void CKitMaskEdit::DeleteAtCaret(int p, int nGroupEnd) {
  const int n = CodeRunLength(p, nGroupEnd);
  // What moves one to the left must suit the position it lands on.
  for (int k = p; k + 1 < p + n; ++k) {
    const TCHAR c = m_strValue[k + 1];
    if (c != m_chFill && !MatchesMaskCode(c, m_strMaskCodes[k])) return Refuse();
  }
  CString run = m_strValue.Mid(p + 1, n - 1);
  run += m_chFill;
  Replace(p, p + n, run);
  SetSel(p, p);
}

void CKitMaskEdit::DeleteBackward() {
  int s, e;
  GetSel(s, e);
  int gs, ge;
  FindInputGroup(gs, ge, s, TRUE);
  if (gs < 0) return Refuse();
  if (s < gs || s > ge || e < gs || e > ge) {
    Refuse();
    SetSel(gs, ge);
    return;
  }
  if (!HasMask()) {
    Default();
    return;
  }
  if (s < e) return DeleteSelection(s, e, ge);
  if (s == gs) {
    // At the start of a group the key deletes nothing. It takes the caret over the separator to
    // the end of the previous group, where the next press deletes.
    if (s > 1) {
      int ps, pe;
      FindInputGroup(ps, pe, s - 1, FALSE);
      if (ps >= 0 && pe < s) {
        SetSel(pe, pe);
        return;
      }
    }
    return Refuse();
  }
  DeleteAtCaret(s - 1, ge);
}

void CKitMaskEdit::DeleteForward() {
  int s, e;
  GetSel(s, e);
  int gs, ge;
  FindInputGroup(gs, ge, s, TRUE);
  if (gs < 0) return Refuse();
  if (s < gs || s > ge || e < gs || e > ge) {
    Refuse();
    SetSel(gs, ge);
    return;
  }
  if (!HasMask()) {
    Default();
    return;
  }
  if (s < e) return DeleteSelection(s, e, ge);
  // Unlike backspace at a group's start, Delete at its end does not cross the separator.
  if (s == ge) return Refuse();
  DeleteAtCaret(s, ge);
}

// ------------------------------------------------------------------ messages

void CKitMaskEdit::OnChar(UINT nChar, UINT, UINT) {
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  if (nChar >= 0x80) {
    // No mask class takes such a character and no valid set holds one.
    if (HasMask() || !m_strValidSet.IsEmpty()) Refuse();
    else Default();
    return;
  }
  if (IsPrint(nChar) && !ctrl) {
    InsertTypedChar(static_cast<TCHAR>(nChar));
    return;
  }
  if (nChar == VK_BACK && HasMask()) return;  // the key-down has deleted already
  Default();
}

// Without an input group no key gets through, not even those that would go to Default.
void CKitMaskEdit::OnKeyDown(UINT nChar, UINT, UINT) {
  int gs, ge;
  FindInputGroup(gs, ge, 0, TRUE);
  if (gs < 0) return Refuse();

  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  const int len = m_strValue.GetLength();
  int s, e;
  GetSel(s, e);
  // When nothing lies to the left, the first group serves. The search above has found one, so gs
  // is valid afterwards.
  auto backwardOr = [&](int from) {
    FindInputGroup(gs, ge, from, FALSE);
    if (gs < 0) FindInputGroup(gs, ge, 0, TRUE);
  };
  auto forwardOr = [&](int from) {
    FindInputGroup(gs, ge, from, TRUE);
    if (gs < 0) FindInputGroup(gs, ge, len, FALSE);
  };

  switch (nChar) {
    case VK_HOME:
      backwardOr(s);
      SetSel(gs, gs);
      return;
    case VK_END:
      forwardOr(e);
      SetSel(ge, ge);
      return;
    case VK_LEFT:
    case VK_UP: {
      backwardOr(s);
      if (shift) {
        int start = s - 1;
        if (m_bGroupSelect) start = std::clamp(start, gs, ge);
        SetSel(std::max(start, 0), e);
      } else if (ctrl) {
        // From inside a group this selects that group, since s - 1 still belongs to it; from its
        // start it selects the previous one.
        if (s > 1) FindInputGroup(gs, ge, s - 1, FALSE);
        if (gs < 0 || (gs == s && ge == e)) return Refuse();
        SetSel(gs, ge);
      } else if (s == gs) {
        int ps = -1, pe = 0;
        if (s > 1) FindInputGroup(ps, pe, s - 1, FALSE);
        if (ps < 0 || pe >= s) return Refuse();
        SetSel(pe, pe);
      } else {
        const int caret = std::clamp(s - 1, gs, ge);
        SetSel(caret, caret);
      }
      return;
    }
    case VK_RIGHT:
    case VK_DOWN: {
      forwardOr(e);
      if (shift) {
        int end = e + 1;
        if (m_bGroupSelect) end = std::clamp(end, gs, ge);
        SetSel(s, std::min(end, len));
      } else if (ctrl) {
        if (e < len - 1) FindInputGroup(gs, ge, e + 1, TRUE);
        if (gs < 0 || (gs == s && ge == e)) return Refuse();
        SetSel(gs, ge);
      } else if (e == ge) {
        int ns = -1, ne = 0;
        if (e < len - 1) FindInputGroup(ns, ne, s + 1, TRUE);
        if (ns < 0 || ns <= e) return Refuse();
        SetSel(ns, ns);
      } else {
        const int caret = std::clamp(e + 1, gs, ge);
        SetSel(caret, caret);
      }
      return;
    }
    case VK_BACK:
      DeleteBackward();
      return;
    case VK_DELETE:
      // Shift+Delete is the edit's own cut, and its result is checked in OnTextUpdate.
      if (shift) Default();
      else DeleteForward();
      return;
    case VK_INSERT:
      // Typing always overwrites: the plain key may not switch that off.
      if (ctrl || shift || !HasMask()) Default();
      return;
    default:
      Default();
  }
}

void CKitMaskEdit::OnLButtonUp(UINT, CPoint) {
  if (m_bGroupSelect) {
    int s, e, gs, ge;
    GetSel(s, e);
    FindInputGroup(gs, ge, s, TRUE);
    if (gs < 0) FindInputGroup(gs, ge, s, FALSE);
    if (gs >= 0) {
      // Both ends are clamped to the group where the selection starts: with groups 1..4 and 5..8,
      // a drag over 2..7 becomes 2..4.
      const int ns = std::min(std::max(s, gs), ge);
      const int ne = std::max(std::min(e, ge), gs);
      if (ns != s || ne != e) SetSel(ns, ne);
    }
  }
  Default();
}

int CKitMaskEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CEdit::OnCreate(lpCreateStruct) == -1) return -1;
  ShowValue();
  return 0;
}

// FALSE lets the parent have the notification as well. A text equal to the value, as after
// Replace, needs no check.
BOOL CKitMaskEdit::OnTextUpdate() {
  if (m_bPasting) return FALSE;
  CString shown;
  CWnd::GetWindowText(shown);
  if (shown == m_strValue) return FALSE;
  // The window shows the literals, so they are expected here whatever m_bSetInputOnly says.
  if (!ApplyText(shown, TRUE)) {
    Refuse();
    ShowValue();
  } else if (shown != m_strValue) {
    // A shorter text that the fill characters completed.
    ShowValue();
    SelectFirstGroup();
  }
  return FALSE;
}

// The parent hears of the focus too.
BOOL CKitMaskEdit::OnGotFocus() {
  SelectFirstGroup();
  return FALSE;
}

LRESULT CKitMaskEdit::OnPaste(WPARAM, LPARAM) {
  // While this is set, OnTextUpdate leaves the value alone, so m_strValue still holds the text
  // from before the paste when the result is built below.
  m_bPasting = TRUE;
  int s0, e0;
  GetSel(s0, e0);
  Default();
  int a, b;
  GetSel(a, b);
  const int c = std::max(a, b);
  CString shown;
  CWnd::GetWindowText(shown);
  // The edit leaves its caret after the inserted text, so what lies between the old start and the
  // caret is what was pasted.
  const CString pasted = c > s0 ? shown.Mid(s0, c - s0) : CString();

  CString text;
  if (HasMask()) {
    CString base = m_strValue;
    int index = s0;
    if (m_bSetInputOnly) {
      base = GetInputText(TRUE);
      // Turns a window position into an index among the input characters by taking off the
      // literals before it. With literals at 0 and 4, position 5 becomes 3.
      for (int i = 0; i < s0 && i < m_strTemplate.GetLength(); ++i) index -= IsInputPos(i) ? 0 : 1;
    }
    // A paste under a mask overwrites as many characters as it brings, whatever the selection's
    // length: "99" at index 1 of "12345" gives "19945".
    text = base.Left(index) + pasted;
    if (index + pasted.GetLength() < base.GetLength()) text += base.Mid(index + pasted.GetLength());
  } else {
    // A plain edit: the pasted text takes the place of the selection, as shown.
    text = m_strValue.Left(s0) + pasted + m_strValue.Mid(std::min(e0, m_strValue.GetLength()));
  }
  // A refused paste is dropped whole, and ShowValue then puts the old value back over what the
  // edit inserted.
  if (!ApplyText(text, !m_bSetInputOnly)) Refuse();
  ShowValue();

  int caret = s0;
  if (m_bGroupSelect) {
    int gs, ge;
    FindInputGroup(gs, ge, s0, TRUE);
    if (gs >= 0) caret = gs;
  }
  SetSel(caret, caret);
  m_bPasting = FALSE;
  return 0;
}

// The calculator, its keys, display and popup.
#include <win/assert.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kitcontrols.h"
#include "kitcontrolslook.h"
#include "kitglobals.h"
#include "kitvisualmanager.h"

// Implements a five-function calculator as a toolbar whose buttons are the display, a backspace
// key, the standard keys and optional extra keys. Mouse clicks and matched keystrokes both end in
// InterceptButtonCommand, which drives one state machine made of the current value, the left
// operand, the pending operator and a few flags. Typed digits live in m_strDisplay and are read
// back into m_dValue, while results go the other way through FormatValue; UpdateDisplay then
// copies the text to the display button. With an owner edit the calculator works as a popup, and a
// successful "=" writes the result to that edit and closes it.
IMPLEMENT_SERIAL(CCalculatorButton, CKitToolbarButton, 1)
IMPLEMENT_SERIAL(CCalculatorDisplay, CKitToolbarButton, 1)
IMPLEMENT_SERIAL(CKitCalculator, CKitPopupMenuBar, 1)
IMPLEMENT_DYNAMIC(CKitCalculatorPopup, CKitPopupMenu)

namespace {

// Either of these two bits in a button's style makes OnDraw paint it as pressed, which takes
// precedence over the highlight.
constexpr UINT kPressedBits = 0x30000;

// The standard keys row by row after the display and the backspace key.
struct KeyDef {
  const char* label;
  UINT command;  // 0: a digit
  // altKey is a second code that triggers the same key, 0 for none; the decimal point, for
  // example, takes both '.' and ','.
  UINT key, altKey;
  // virtualKey tells whether the codes are compared with WM_KEYDOWN or with WM_CHAR; ctrl
  // additionally demands that Ctrl is down.
  BOOL virtualKey, ctrl;
};
// The order is the layout: 25 entries fill five rows of five from left to right, so inserting or
// moving one shifts all the keys after it. ProcessKey also searches in this order.
constexpr KeyDef kKeys[] = {
    {"MC", CKitCalculator::idMC, 'L', 108, TRUE, TRUE},
    {"MR", CKitCalculator::idMR, 'R', 114, TRUE, TRUE},
    {"M+", CKitCalculator::idMPlus, 'P', 112, TRUE, TRUE},
    {"C", CKitCalculator::idC, VK_ESCAPE, 0, TRUE, FALSE},
    {"CE", CKitCalculator::idCE, VK_DELETE, 0, TRUE, FALSE},
    {"7", 0, '7', 0, FALSE, FALSE},
    {"8", 0, '8', 0, FALSE, FALSE},
    {"9", 0, '9', 0, FALSE, FALSE},
    {"/", CKitCalculator::idDiv, '/', 0, FALSE, FALSE},
    {"*", CKitCalculator::idMul, '*', 0, FALSE, FALSE},
    {"4", 0, '4', 0, FALSE, FALSE},
    {"5", 0, '5', 0, FALSE, FALSE},
    {"6", 0, '6', 0, FALSE, FALSE},
    {"+/-", CKitCalculator::idSign, VK_F9, 0, TRUE, FALSE},
    {"-", CKitCalculator::idSub, '-', 0, FALSE, FALSE},
    {"1", 0, '1', 0, FALSE, FALSE},
    {"2", 0, '2', 0, FALSE, FALSE},
    {"3", 0, '3', 0, FALSE, FALSE},
    {"Sqrt", CKitCalculator::idSqrt, '@', 0, FALSE, FALSE},
    {"+", CKitCalculator::idAdd, '+', 0, FALSE, FALSE},
    {"0", 0, '0', 0, FALSE, FALSE},
    {".", CKitCalculator::idPoint, '.', ',', FALSE, FALSE},
    {"=", CKitCalculator::idEquals, VK_RETURN, 0, TRUE, FALSE},
    {"%", CKitCalculator::idPercent, '%', 0, FALSE, FALSE},
    {"1/x", CKitCalculator::idReciprocal, 'R', 'r', FALSE, FALSE},
};

// Text that does not start with a number counts as 0. A trailing point does no harm: "12." reads
// as 12.
double ReadNumber(const CString& text) {
  double value = 0;
  if (std::sscanf(text, "%lf", &value) != 1) value = 0;
  return value;
}

}  // namespace

// ---------------------------------------------------------------- keys and display

CCalculatorButton::CCalculatorButton(int nDigit) : m_nDigit(static_cast<short>(nDigit)) {
  NV_ASSERT(nDigit >= 0 && nDigit <= 9, "a digit key holds a digit");
  m_strText.Format("%d", nDigit);
  m_nKey = '0' + nDigit;
  m_bLocked = TRUE;
}

CCalculatorButton::CCalculatorButton(LPCTSTR lpszLabel, UINT uiKeyCommand, UINT nKey, UINT nAltKey, BOOL bVirtualKey,
                                     BOOL bNeedsCtrl, BOOL bExtra)
    : m_nKeyCommand(uiKeyCommand),
      m_nKey(nKey),
      m_nAltKey(nAltKey),
      m_bVirtualKey(bVirtualKey),
      m_bNeedsCtrl(bNeedsCtrl),
      m_bExtra(bExtra) {
  m_strText = lpszLabel;
  m_bLocked = TRUE;
}

// The two kinds of code must not be mixed, because their numbers overlap: VK_DELETE, which is CE
// here, has the same value as the character '.'. A code of 0 means no key and matches nothing.
BOOL CCalculatorButton::MatchesKey(UINT nCode, BOOL bVirtualKey, BOOL bCtrl) const {
  if (m_bVirtualKey != bVirtualKey) return FALSE;
  if (!((m_nKey != 0 && m_nKey == nCode) || (m_nAltKey != 0 && m_nAltKey == nCode))) return FALSE;
  return !m_bNeedsCtrl || bCtrl;
}

// m_pCalculator becomes null when the new parent is not a calculator; OnDraw then asks the look
// directly.
void CCalculatorButton::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  m_pCalculator = DYNAMIC_DOWNCAST(CKitCalculator, pWndParent);
}

void CCalculatorButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* /*pImages*/, BOOL /*bHorz*/,
                               BOOL bCustomizeMode, BOOL bHighlight, BOOL /*bDrawBorder*/,
                               BOOL /*bGrayDisabledButtons*/) {
  int state = 0;
  if (!bCustomizeMode) {
    if (m_nStyle & kPressedBits)
      state = 1;
    else if (bHighlight)
      state = 2;
  }
  // The look paints the face and decides by its result whether the label is still to be drawn
  // here.
  const BOOL drawLabel = m_pCalculator
                             ? m_pCalculator->OnDrawButton(pDC, rect, this, state, m_nKeyCommand)
                             : CKitControlsLook::GetInstance()->OnDrawCalculatorButton(
                                   pDC, rect, this, static_cast<CKitVisualManager::ButtonState>(state), m_nKeyCommand,
                                   nullptr);
  if (!drawLabel) return;
  // Digits and the decimal point are blue, extra keys magenta and the remaining commands red.
  COLORREF color = RGB(255, 0, 0);
  if (m_nDigit >= 0 || m_nKeyCommand == CKitCalculator::idPoint)
    color = RGB(0, 0, 255);
  else if (m_bExtra)
    color = RGB(255, 0, 255);
  pDC->SetTextColor(color);
  pDC->SetBkMode(TRANSPARENT);
  CRect text = rect;
  pDC->DrawText(m_strText, text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void CCalculatorDisplay::OnParentChanged(CWnd* pWndParent) {
  CKitToolbarButton::OnParentChanged(pWndParent);
  m_pCalculator = DYNAMIC_DOWNCAST(CKitCalculator, pWndParent);
}

void CCalculatorDisplay::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* /*pImages*/, BOOL /*bHorz*/,
                                BOOL /*bCustomizeMode*/, BOOL /*bHighlight*/, BOOL /*bDrawBorder*/,
                                BOOL /*bGrayDisabledButtons*/) {
  // The look is called first, since the text below is drawn transparently over what it painted.
  if (m_pCalculator)
    m_pCalculator->OnDrawDisplay(pDC, rect, m_strText, m_bMemoryShown);
  else
    CKitControlsLook::GetInstance()->OnDrawCalculatorDisplay(pDC, rect, m_strText, m_bMemoryShown, nullptr);
  CRect area = rect;
  area.DeflateRect(4, 2);
  pDC->SetTextColor(globalData.clrWindowText);
  pDC->SetBkMode(TRANSPARENT);
  if (m_bMemoryShown) {
    pDC->TextOut(area.left, area.top, "M");
    // The number loses the width of the "M", so that the two do not overlap while it still fits
    // the rest.
    area.left += pDC->GetTextExtent("M").cx;
  }
  pDC->DrawText(m_strText, area, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
}

// ---------------------------------------------------------------- the calculator

BEGIN_MESSAGE_MAP(CKitCalculator, CKitPopupMenuBar)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_NCPAINT()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

CKitCalculator::CKitCalculator() { InitState(); }

// Copies the value alone: memory, pending operator and error state start afresh through InitState.
CKitCalculator::CKitCalculator(const CKitCalculator& src, UINT uiCommandID)
    : m_dValue(src.m_dValue), m_nCommandID(uiCommandID) {
  InitState();
}

CKitCalculator::CKitCalculator(double dblValue, UINT uiCommandID, CKitEdit* pEdit)
    : m_dValue(dblValue), m_nCommandID(uiCommandID), m_pOwnerEdit(pEdit) {
  InitState();
}

CKitCalculator::~CKitCalculator() = default;

// m_dValue has to be set before this runs, as the last step formats it; the constructors do so in
// their initializer lists.
void CKitCalculator::InitState() {
  m_bLocked = TRUE;
  m_nVertMargin = m_nHorzMargin = 3;
  m_dOperand = 0;
  m_dMemory = 0;
  m_nPendingOp = 0;
  m_bNewNumber = TRUE;
  m_bError = FALSE;
  m_bAfterEquals = FALSE;
  m_nRows = m_nColumns = 5;
  FormatValue();
}

BOOL CKitCalculator::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_rectDisplay.SetRectEmpty();
  return CKitPopupMenuBar::Create(pParentWnd, dwStyle, nID);
}

// Places the calculator as a plain child control instead of a popup. The control's id also becomes
// m_nCommandID, whose message text is shown for the keys.
BOOL CKitCalculator::CreateControl(CWnd* pParentWnd, const CRect& rect, UINT nID) {
  EnableLargeIcons(FALSE);
  if (!Create(pParentWnd, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, nID)) return FALSE;
  SetBarStyle(GetBarStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));
  MoveWindow(rect, TRUE);
  SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetOwner(pParentWnd);
  m_nCommandID = nID;
  SetRouteCommandsViaFrame(FALSE);
  return TRUE;
}

int CKitCalculator::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitPopupMenuBar::OnCreate(lpCreateStruct) == -1) return -1;
  // The keys can be made here at the earliest, because Rebuild does nothing without a window.
  // Extra commands set before creation are picked up now.
  Rebuild();
  if (m_pOwnerEdit) {
    // The handle is kept beside the pointer so that GetLiveOwnerEdit can later tell whether the
    // edit still exists.
    m_hwndOwnerEdit = m_pOwnerEdit->GetSafeHwnd();
    SetCapture();
  }
  return 0;
}

void CKitCalculator::OnDestroy() {
  // The edit may have gone first (its parent closing): only a live window
  // of the same object is told.
  if (CKitEdit* edit = GetLiveOwnerEdit()) {
    edit->m_pCalculatorPopup = nullptr;
    edit->SetFocus();
  }
  // Capture is released only if this window holds it, so that another window's capture is not
  // broken.
  if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
  CKitPopupMenuBar::OnDestroy();
}

void CKitCalculator::OnSize(UINT nType, int cx, int cy) {
  CKitPopupMenuBar::OnSize(nType, cx, cy);
  Invalidate();
}

void CKitCalculator::OnNcPaint() { CKitToolBar::OnNcPaint(); }

void CKitCalculator::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CKitPopupMenuBar::OnLButtonDown(nFlags, point);
}

LRESULT CKitCalculator::OnMouseLeave(WPARAM wParam, LPARAM lParam) {
  // The popup has its own handling, which does not call the base class; a calculator without an
  // edit takes the toolbar's usual path.
  if (!m_pOwnerEdit) return CKitPopupMenuBar::OnMouseLeave(wParam, lParam);
  m_bMouseTracked = FALSE;
  if (!GetCustomizeModeFlag() && GetDroppedDownMenu()) return 0;
  const int hot = m_iHotButton;
  // The index is cleared before the repaint, so that the button is no longer the hot one when it
  // is drawn.
  m_iHotButton = -1;
  if (hot >= 0) {
    InvalidateButton(hot);
    UpdateWindow();
  }
  if (CWnd* owner = GetOwner()) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  return 0;
}

// The id passed in is ignored: each key shows the message of the calculator's own command, or the
// idle message when that is -1.
void CKitCalculator::ShowCommandMessageString(UINT /*uiCmdId*/) {
  if (CWnd* owner = GetOwner())
    owner->SendMessage(WM_SETMESSAGESTRING, m_nCommandID == (UINT)-1 ? AFX_IDS_IDLEMESSAGE : m_nCommandID);
}

void CKitCalculator::Serialize(CArchive& ar) {
  CKitPopupMenuBar::Serialize(ar);
  if (!ar.IsLoading()) return;
  // The keys read from the archive are replaced by a fresh set. Without a window Rebuild returns
  // at once and OnCreate makes them later.
  Rebuild();
  PositionButtons();
}

// ---------------------------------------------------------------- keys

void CKitCalculator::Rebuild() {
  if (!GetSafeHwnd()) return;
  RemoveAllButtons();
  // The display must be button 0 and backspace button 1: GetDisplayButton and PositionButtons find
  // them by position, and the grid starts with the third button.
  InsertButton(new CCalculatorDisplay(m_strDisplay));
  InsertButton(new CCalculatorButton("<-", idBackspace, VK_BACK, 0, TRUE));
  for (const KeyDef& key : kKeys) {
    if (key.command == 0)
      InsertButton(new CCalculatorButton(key.label[0] - '0'));
    else
      InsertButton(new CCalculatorButton(key.label, key.command, key.key, key.altKey, key.virtualKey, key.ctrl));
  }
  // Extra commands are numbered from idFirstExtra in list order, so the first label gets
  // idFirstExtra and the second idFirstExtra + 1.
  UINT command = idFirstExtra;
  for (POSITION pos = m_lstExtraCommands.GetHeadPosition(); pos; ++command) {
    const CString label = m_lstExtraCommands.GetNext(pos);
    UINT key = 0;
    const int amp = label.Find('&');
    // An ampersand at the very end marks no letter; the key code then stays 0, which MatchesKey
    // treats as no key.
    if (amp >= 0 && amp < label.GetLength() - 1) {
      char c = label[amp + 1];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      key = static_cast<BYTE>(c);
    }
    InsertButton(new CCalculatorButton(label, command, key, 0, FALSE, FALSE, TRUE));
  }
  m_nColumns = 5;
  // The count includes display and backspace, and rounding (27 + n) / 5 to the nearest gives the
  // rows for 25 + n keys. One extra key: 28 / 5 = 5.6, so 6 rows; five: 6.4, still 6; six: 6.6, so
  // 7. Changing the number of leading buttons breaks this.
  m_nRows = m_lstExtraCommands.IsEmpty() ? 5 : static_cast<int>(GetCount() / 5.0 + 0.5);
  UpdateDisplay();
}

void CKitCalculator::SetAdditionalCommands(const CStringList& lstCommands) {
  m_lstExtraCommands.RemoveAll();
  m_lstExtraCommands.AddTail(const_cast<CStringList*>(&lstCommands));
  // Before the window exists the labels are only stored; the Rebuild in OnCreate turns them into
  // keys.
  if (!GetSafeHwnd()) return;
  Rebuild();
  PositionButtons();
  RedrawWindow();
}

void CKitCalculator::ClearAdditionalCommands() {
  m_lstExtraCommands.RemoveAll();
  if (!GetSafeHwnd()) return;
  Rebuild();
  PositionButtons();
  RedrawWindow();
}

// ---------------------------------------------------------------- layout

CSize CKitCalculator::CalcSize(BOOL /*bVertDock*/) {
  if (m_Buttons.IsEmpty()) return CSize(0, 0);
  // Each cell is as large as the largest label needs, with 25 pixels plus margins as the minimum.
  // With margins of 3 that is 31, so five columns make at least 5 * 31 + 6 = 161 pixels.
  CSize cell(25 + 2 * m_nHorzMargin, 25 + 2 * m_nVertMargin);
  CWindowDC dc(nullptr);
  CFont* old = SelectDefaultFont(&dc);
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* key = DYNAMIC_DOWNCAST(CCalculatorButton, static_cast<CObject*>(m_Buttons.GetNext(pos)));
    if (!key) continue;
    const CSize text = dc.GetTextExtent(key->m_strText);
    cell.cx = std::max<LONG>(cell.cx, text.cx + 8 + 2 * m_nHorzMargin);
    cell.cy = std::max<LONG>(cell.cy, text.cy + 8 + 2 * m_nVertMargin);
  }
  dc.SelectObject(old);
  return CSize(m_nColumns * cell.cx + 2 * m_nHorzMargin,
               globalData.GetTextHeight() + m_nRows * cell.cy + 6 * m_nVertMargin);
}

void CKitCalculator::PositionButtons() {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(client);
  // The margins are stored as members, so they also affect the next CalcSize.
  const int m = (client.Width() < 150 || client.Height() < 150) ? 1 : 3;
  m_nVertMargin = m_nHorzMargin = m;
  CRect work = client;
  work.DeflateRect(m, m);
  const int columns = std::max(m_nColumns, 1);
  // Cells do not shrink below 25 pixels; in a smaller window the grid runs past the client area.
  const int cellWidth = std::max(25, static_cast<int>(work.Width()) / columns);

  int textHeight = 0;
  {
    CClientDC dc(this);
    CFont* old = SelectDefaultFont(&dc);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    textHeight = tm.tmHeight;
    dc.SelectObject(old);
  }
  // This placing of display and backspace is provisional; the first full row of keys corrects it,
  // since the columns may not use the whole width.
  m_rectDisplay = CRect(work.left, work.top, work.right, work.top + textHeight + 4 * m + 2);
  m_rectDisplay.DeflateRect(m, m);
  CRect backspace(m_rectDisplay.right - cellWidth, m_rectDisplay.top, m_rectDisplay.right, m_rectDisplay.bottom);
  backspace.DeflateRect(m, 0);
  m_rectDisplay.right = backspace.left - m;

  const int top = m_rectDisplay.bottom + m;
  const int rows = std::max(m_nRows, 1);
  const int cellHeight = std::max(25, static_cast<int>(work.bottom - top) / rows);
  POSITION pos = m_Buttons.GetHeadPosition();
  CKitToolbarButton* display = pos ? static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos)) : nullptr;
  CKitToolbarButton* back = pos ? static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos)) : nullptr;
  int x = work.left, y = top, column = 0;
  while (pos) {
    auto* key = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    CRect cell(x, y, x + cellWidth, y + cellHeight);
    cell.DeflateRect(m, m);
    key->SetRect(cell);
    x += cellWidth;
    const BOOL fullRow = ++column == columns;
    // The backspace key ends with the full rows: a last row that extra keys
    // leave short would pull it (and the display) to the left.
    if (fullRow) {
      // Aligns backspace with the last column. At a client width of 161 and margin 3 the cells are
      // 31 wide and the row ends at x = 158, so backspace spans 130 to 155, exactly like the keys
      // below it, and the display ends at 124.
      backspace.right = x - m;
      backspace.left = backspace.right - (cellWidth - 2 * m);
      m_rectDisplay.right = backspace.left - 2 * m;
    }
    if (fullRow || !pos) {
      column = 0;
      x = work.left;
      y += cellHeight;
    }
  }
  // Set last, because the loop above may still have moved both rectangles.
  if (display) display->SetRect(m_rectDisplay);
  if (back) back->SetRect(backspace);
  UpdateTooltips();
}

// ---------------------------------------------------------------- the state machine

CCalculatorDisplay* CKitCalculator::GetDisplayButton() const {
  return DYNAMIC_DOWNCAST(CCalculatorDisplay, GetButton(0));
}

void CKitCalculator::SetValue(double dblValue) {
  m_dValue = dblValue;
  FormatValue();
  UpdateDisplay();
}

// Turns m_dValue into display text. An infinite or NaN value raises m_bError and leaves the old
// text in place.
void CKitCalculator::FormatValue() {
  if (!std::isfinite(m_dValue)) {
    m_bError = TRUE;
    return;
  }
  if (m_dValue == 0) m_dValue = 0;  // no "-0"
  if (std::fabs(m_dValue) > 1e22) {
    m_strDisplay.Format("%le", m_dValue);
    return;
  }
  // Sixteen decimals hide binary rounding, so 0.1 + 0.2 shows as "0.3". Trimming stops at the
  // point, which protects the zeros of whole numbers: 100 becomes "100." and then "100".
  m_strDisplay.Format("%.16lf", m_dValue);
  while (!m_strDisplay.IsEmpty() && m_strDisplay[m_strDisplay.GetLength() - 1] == '0')
    m_strDisplay = m_strDisplay.Left(m_strDisplay.GetLength() - 1);
  if (!m_strDisplay.IsEmpty() && m_strDisplay[m_strDisplay.GetLength() - 1] == '.')
    m_strDisplay = m_strDisplay.Left(m_strDisplay.GetLength() - 1);
}

void CKitCalculator::UpdateDisplay() {
  CCalculatorDisplay* display = GetDisplayButton();
  if (!display) return;
  display->m_strText = GetDisplay();
  display->m_bMemoryShown = m_dMemory != 0;
  if (GetSafeHwnd()) {
    InvalidateRect(m_rectDisplay);
    UpdateWindow();
  }
}

void CKitCalculator::ReadBackValue() { m_dValue = ReadNumber(m_strDisplay); }

// Computes operand-operator-value into m_dValue and leaves operator and operand in place, so that
// "=" can repeat. After "=" the roles swap, as m_dValue is then the result and m_dOperand the
// right-hand number: 10 - 3 = gives 7, and another = gives 7 - 3 = 4. Addition and multiplication
// need no swap.
void CKitCalculator::ApplyPendingOperator() {
  switch (m_nPendingOp) {
    case idAdd:
      m_dValue = m_dOperand + m_dValue;
      break;
    case idSub:
      m_dValue = m_bAfterEquals ? m_dValue - m_dOperand : m_dOperand - m_dValue;
      break;
    case idMul:
      m_dValue = m_dOperand * m_dValue;
      break;
    case idDiv: {
      const double divisor = m_bAfterEquals ? m_dOperand : m_dValue;
      // On a zero divisor the value stays as it was and only the error flag is set.
      if (divisor == 0) {
        m_bError = TRUE;
        break;
      }
      m_dValue = m_bAfterEquals ? m_dValue / m_dOperand : m_dOperand / m_dValue;
      break;
    }
    default:
      break;
  }
}

void CKitCalculator::CompletePendingOperation() {
  ApplyPendingOperator();
  // Done with: a "=" after it must not apply the operation to its own result.
  m_nPendingOp = 0;
}

// Appends to the text and derives the value from it. The text is not reformatted, or "1.0" would
// shrink to "1" and 1.05 could not be typed.
void CKitCalculator::TypeDigit(int nDigit) {
  if (m_bError) return;
  if (m_bNewNumber) {
    m_dValue = 0;
    m_strDisplay = "0";
    m_bNewNumber = FALSE;
  }
  // Drops a lone leading zero, so 0 then 7 gives "7"; "0." is not equal to "0" and keeps its zero.
  if (m_strDisplay == "0") m_strDisplay.Empty();
  m_strDisplay += static_cast<char>('0' + nDigit);
  ReadBackValue();
  UpdateDisplay();
}

void CKitCalculator::OnExtraCommand(UINT /*uiCmd*/) {
  NV_ASSERT(FALSE, "a calculator with extra keys and no edit handles them itself");
}

void CKitCalculator::RunExtraCommand(UINT command) {
  NV_ASSERT(command >= idFirstExtra, "an extra key's command");
  // As with the operator keys, the pending operation completes only on a
  // number being typed: after "=" it was applied already.
  if (!m_bNewNumber) CompletePendingOperation();
  // Value and text are brought up to date before the handler runs, so that it sees the finished
  // result.
  FormatValue();
  UpdateDisplay();
  if (!m_pOwnerEdit)
    OnExtraCommand(command);
  else if (CKitEdit* edit = GetLiveOwnerEdit())
    edit->OnCalculatorExtraCommand(this, command);
  // Whatever the handler did, the next digit starts a new number, and a value it changed is
  // formatted below.
  m_bNewNumber = TRUE;
  FormatValue();
  UpdateDisplay();
}

void CKitCalculator::Backspace() {
  // The typed text stays as typed: no formatting afterwards.
  if (m_bNewNumber) return;
  // The last remaining character turns into "0", so the display does not become empty.
  if (m_strDisplay.GetLength() <= 1)
    m_strDisplay = "0";
  else
    m_strDisplay = m_strDisplay.Left(m_strDisplay.GetLength() - 1);
  ReadBackValue();
  UpdateDisplay();
}

// Evaluates strictly from left to right, without precedence: 2 + 3 * 4 = first makes 5 at the "*"
// and ends at 20. If no number was typed since the last operator, the new one merely replaces it.
void CKitCalculator::StartOperation(UINT command) {
  NV_ASSERT(command == idAdd || command == idSub || command == idMul || command == idDiv, "an operator key");
  if (!m_bNewNumber) {
    ApplyPendingOperator();
    FormatValue();
    UpdateDisplay();
  }
  m_nPendingOp = static_cast<int>(command);
  m_dOperand = m_dValue;
  m_bNewNumber = TRUE;
}

// Works on the value shown and leaves the pending operator alone. A failed function sets m_bError
// and keeps the value.
void CKitCalculator::ApplyFunction(UINT command) {
  switch (command) {
    case idSign:
      m_dValue = -m_dValue;
      m_bNewNumber = TRUE;
      break;
    case idReciprocal:
      if (m_dValue == 0) {
        m_bError = TRUE;
      } else {
        m_dValue = 1 / m_dValue;
        m_bNewNumber = TRUE;
      }
      break;
    case idSqrt:
      if (m_dValue < 0) {
        m_bError = TRUE;
      } else {
        m_dValue = std::sqrt(m_dValue);
        m_bNewNumber = TRUE;
      }
      break;
    case idPercent:
      // Takes the percentage of the left operand: in 200 + 10 % the value becomes 10 * 200 / 100 =
      // 20, and "=" then gives 220. With an operand of 0 the result is 0.
      m_dValue = m_dValue * m_dOperand / 100;
      FormatValue();
      UpdateDisplay();
      m_bNewNumber = TRUE;
      break;
    default:
      NV_ASSERT(FALSE, "a function key: sign, reciprocal, square root or percent");
  }
}

void CKitCalculator::TypePoint() {
  if (m_bNewNumber) {
    m_dValue = 0;
    m_strDisplay = "0.";
    m_bNewNumber = FALSE;
  }
  // A second point is ignored. The value needs no reading back, because a trailing point does not
  // change it.
  if (m_strDisplay.Find('.') < 0) m_strDisplay += '.';
  UpdateDisplay();
}

// Returns TRUE only when the result was handed to the edit and the popup was asked to close; the
// caller must then skip its display update. On an error the popup stays open and the edit keeps
// its text.
BOOL CKitCalculator::Equals() {
  const double remembered = m_dValue;
  const BOOL typed = !m_bNewNumber;
  ApplyPendingOperator();
  // The typed right-hand number becomes the operand for repeated "=": 2 + 3 = gives 5, the next =
  // gives 8, then 11. Storing it on a repeat too would add the growing result instead of 3.
  if (typed) m_dOperand = remembered;
  m_bNewNumber = TRUE;
  m_bAfterEquals = TRUE;
  FormatValue();
  CKitEdit* edit = GetLiveOwnerEdit();
  if (!edit || m_bError) return FALSE;
  edit->SetWindowText(m_strDisplay);
  edit->NotifyOwnerOfChange();
  ClosePopup();
  return TRUE;
}

// Handles every calculator key. Cases that break get the value reformatted at the end, while those
// that return have updated the display themselves or must keep the typed text as it is.
BOOL CKitCalculator::InterceptButtonCommand(CKitToolbarButton* pButton) {
  auto* key = DYNAMIC_DOWNCAST(CCalculatorButton, pButton);
  if (!key) return FALSE;
  const UINT command = key->m_nKeyCommand;
  // In the error state all keys but C and CE are swallowed.
  if (m_bError && command != idCE && command != idC) return TRUE;

  if (command >= idFirstExtra) {
    RunExtraCommand(command);
    return TRUE;
  }
  // The swapped operand roles hold just for an unbroken run of "=".
  if (command != idEquals) m_bAfterEquals = FALSE;
  if (key->m_nDigit >= 0) {
    TypeDigit(key->m_nDigit);
    return TRUE;
  }
  switch (command) {
    case idBackspace:
      Backspace();
      return TRUE;
    case idC:
      // C drops the operation as well as the entry, CE the entry alone; neither touches the
      // memory.
      m_dOperand = 0;
      m_nPendingOp = 0;
      [[fallthrough]];
    case idCE:
      m_dValue = 0;
      m_strDisplay = "0";
      m_bError = FALSE;
      m_bNewNumber = TRUE;
      m_bAfterEquals = FALSE;
      break;
    case idMC:
      m_dMemory = 0;
      UpdateDisplay();
      return TRUE;
    case idMR:
      m_dValue = m_dMemory;
      break;
    case idMPlus:
      // Finishes a typed operation first: 2 + 3 M+ adds 5 to the memory, not 3.
      if (!m_bNewNumber) CompletePendingOperation();
      m_dMemory += m_dValue;
      m_bNewNumber = TRUE;
      break;
    case idAdd:
    case idSub:
    case idMul:
    case idDiv:
      StartOperation(command);
      return TRUE;
    case idSign:
    case idReciprocal:
    case idSqrt:
    case idPercent:
      ApplyFunction(command);
      break;
    case idPoint:
      TypePoint();
      return TRUE;
    case idEquals:
      // The result went to the edit and the popup closed.
      if (Equals()) return TRUE;
      break;
    default:
      return TRUE;
  }
  FormatValue();
  UpdateDisplay();
  return TRUE;
}

// The stored pointer may outlive its edit, so it is compared but not dereferenced. The handle
// check alone would not do, as Windows can reuse a handle for another window.
CKitEdit* CKitCalculator::GetLiveOwnerEdit() const {
  if (!m_pOwnerEdit || !m_hwndOwnerEdit || !::IsWindow(m_hwndOwnerEdit)) return nullptr;
  return CWnd::FromHandlePermanent(m_hwndOwnerEdit) == m_pOwnerEdit ? m_pOwnerEdit : nullptr;
}

void CKitCalculator::ClosePopup() {
  // A calculator placed directly in an ordinary window has no popup as parent, and nothing
  // happens.
  if (auto* popup = DYNAMIC_DOWNCAST(CKitPopupMenu, GetParent())) popup->SendMessage(WM_CLOSE);
}

BOOL CKitCalculator::ProcessKey(UINT nChar, BOOL bVirtualKey) {
  // In a popup Escape closes it, so it must be caught before the search finds the C key, which
  // uses the same code.
  if (m_pOwnerEdit && nChar == VK_ESCAPE) {
    ClosePopup();
    return TRUE;
  }
  const BOOL ctrl = (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* key = DYNAMIC_DOWNCAST(CCalculatorButton, static_cast<CObject*>(m_Buttons.GetNext(pos)));
    if (key && key->MatchesKey(nChar, bVirtualKey, ctrl)) {
      // The first match wins, so a standard key comes before an extra key with the same code.
      InterceptButtonCommand(key);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CKitCalculator::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_CHAR:
      if (ProcessKey(static_cast<UINT>(pMsg->wParam), FALSE)) return TRUE;
      break;
    case WM_KEYDOWN:
      if (ProcessKey(static_cast<UINT>(pMsg->wParam), TRUE)) return TRUE;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (m_pOwnerEdit && !m_bInCommand) {
        // The message carries screen coordinates. With capture held, clicks outside the popup
        // arrive here too; they close it and go no further.
        CPoint point(pMsg->pt);
        ScreenToClient(&point);
        CRect client;
        GetClientRect(client);
        if (!client.PtInRect(point)) {
          ClosePopup();
          return TRUE;
        }
      }
      break;
    case WM_CONTEXTMENU:
    case WM_SYSKEYDOWN:
      if (m_pOwnerEdit && !m_bInCommand) {
        ClosePopup();
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CKitPopupMenuBar::PreTranslateMessage(pMsg);
}

BOOL CKitCalculator::OnDrawButton(CDC* pDC, const CRect& rect, CCalculatorButton* pButton, int nState, UINT uiCmd) {
  // Passes this calculator to the look, where a button without one passes null.
  return CKitControlsLook::GetInstance()->OnDrawCalculatorButton(
      pDC, rect, pButton, static_cast<CKitVisualManager::ButtonState>(nState), static_cast<int>(uiCmd), this);
}

BOOL CKitCalculator::OnDrawDisplay(CDC* pDC, const CRect& rect, const CString& strText, BOOL bMem) {
  return CKitControlsLook::GetInstance()->OnDrawCalculatorDisplay(pDC, rect, strText, bMem, this);
}

// ---------------------------------------------------------------- the popup

BEGIN_MESSAGE_MAP(CKitCalculatorPopup, CKitPopupMenu)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CKitCalculatorPopup::CKitCalculatorPopup(double dblValue, UINT uiCommandID, CKitEdit* pEdit)
    : m_wndCalculator(dblValue, uiCommandID, pEdit) {
  // The calculator is a member of the popup, so this back pointer is valid for as long as the
  // calculator exists.
  m_wndCalculator.m_pPopup = this;
}

CKitCalculatorPopup::~CKitCalculatorPopup() = default;

int CKitCalculatorPopup::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The keys answer to the edit the popup was opened for.
  return CreateWithOwnBar(
      lpCreateStruct, [this](DWORD style) { return m_wndCalculator.Create(this, style, 1); },
      m_wndCalculator.m_pOwnerEdit);
}

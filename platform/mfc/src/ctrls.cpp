// Control wrappers: the members that do more than send one message.
#include <mfc/ctrls.h>
#include <mfc/app.h>

#include <algorithm>
#include <cstring>

#include <vector>

// Wraps the common window controls, turning method arguments into message structures for m_hWnd
// and the answers back into plain values. Overloads with long argument lists fill an item
// structure and pass it to the overload that takes the structure, with a mask naming the valid
// fields. Owner-draw messages come back through OnChildNotify and are dispatched to the control's
// own DrawItem, MeasureItem and similar members. Items, texts and check marks live in the control;
// the check list box keeps just its check style in m_nStyle and sends it once a window exists.
// Tool tip calls find their tool by the window and id that FillInToolInfo writes.
IMPLEMENT_DYNCREATE(CButton, CWnd)
IMPLEMENT_DYNCREATE(CStatic, CWnd)
IMPLEMENT_DYNCREATE(CEdit, CWnd)
IMPLEMENT_DYNCREATE(CListBox, CWnd)
IMPLEMENT_DYNCREATE(CCheckListBox, CListBox)
IMPLEMENT_DYNCREATE(CComboBox, CWnd)
IMPLEMENT_DYNCREATE(CScrollBar, CWnd)
IMPLEMENT_DYNCREATE(CListCtrl, CWnd)
IMPLEMENT_DYNCREATE(CTreeCtrl, CWnd)
IMPLEMENT_DYNCREATE(CHeaderCtrl, CWnd)
IMPLEMENT_DYNCREATE(CToolTipCtrl, CWnd)
IMPLEMENT_DYNCREATE(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNCREATE(CProgressCtrl, CWnd)
IMPLEMENT_DYNCREATE(CTabCtrl, CWnd)
IMPLEMENT_DYNCREATE(CReBarCtrl, CWnd)

namespace {

// Reads text of a length-then-text message pair into a CString.
template <class Len, class Get>
void ReadText(CString& out, Len len, Get get) {
  // A negative length is the control's error answer, as for a bad index, and becomes empty text.
  int n = len();
  if (n < 0) {
    out.Empty();
    return;
  }
  // The extra byte holds the terminator. Because the buffer starts zeroed, it still reads as empty
  // text if the second message writes nothing.
  std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
  get(buf.data());
  out = buf.data();
}

}  // namespace

// ----------------------------------------------------------- owner-drawing
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Handling the message here keeps it from the base class; other messages go on to CWnd.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

namespace {

// The owner-draw messages a list box or combo box gets back from its parent.
template <typename Control>
BOOL ReflectOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
  // A comparison answers with its sort order, which replaces this default; the other three
  // messages report TRUE for handled.
  LRESULT r = TRUE;
  switch (message) {
    case WM_DRAWITEM: control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM: r = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    // Leaves pResult untouched, so the caller can still offer the message to CWnd.
    default: return FALSE;
  }
  if (pResult) *pResult = r;
  return TRUE;
}

}  // namespace

// The || stops at the first handler that accepts, so the base class sees just the messages
// ReflectOwnerDraw declined.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectOwnerDraw(*this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ------------------------------------------------------------ text readers
int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const {
  if (!lpszBuffer || nMaxLength <= 0) return 0;
  // EM_GETLINE takes the buffer's capacity from its first WORD, so a buffer too small to hold one
  // can't be passed on and gets an empty string instead. Larger sizes are capped at 0xFFFF, the
  // most a WORD can carry.
  if (nMaxLength < static_cast<int>(sizeof(WORD))) {
    lpszBuffer[0] = '\0';
    return 0;
  }
  *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
  // Returns the number of characters copied. Nothing here adds a terminator, so callers should go
  // by this count.
  return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINE, nIndex, reinterpret_cast<LPARAM>(lpszBuffer)));
}

void CListBox::GetText(int nIndex, CString& rString) const {
  ReadText(rString, [&] { return GetTextLen(nIndex); }, [&](char* b) { GetText(nIndex, b); });
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  ReadText(rString, [&] { return GetLBTextLen(nIndex); }, [&](char* b) { GetLBText(nIndex, b); });
}

// Returns the highest position at which the last page is still full. For a range of 0 to 99 and a
// page of 10 that is 99 - 9 = 90; with a page of 0 it is nMax itself.
int CScrollBar::GetScrollLimit() {
  SCROLLINFO si{};
  if (!GetScrollInfo(&si, SIF_RANGE | SIF_PAGE)) return 0;
  int limit = si.nMax - (si.nPage > 0 ? static_cast<int>(si.nPage) - 1 : 0);
  // A page larger than the range would push the limit below the minimum, so it stops at nMin.
  return limit < si.nMin ? si.nMin : limit;
}

// ---------------------------------------------------------- check list box
namespace {

// The box the list box control draws before each item.
constexpr int kCheckBoxHeight = 13;

}  // namespace

BOOL CCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CListBox::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  ::SendMessage(m_hWnd, LB_NV_SETCHECKSTYLE, m_nStyle, 0);
  // Fixed-height owner-drawn items share one height, held under index 0. It is raised when too
  // small for the font or the check box, and not lowered.
  if ((dwStyle & LBS_OWNERDRAWFIXED) && GetItemHeight(0) < MinimumItemHeight()) SetItemHeight(0, MinimumItemHeight());
  return TRUE;
}

void CCheckListBox::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  // A list box from a dialog template gets its boxes when it is wrapped,
  // and its items the height it measured before it had its font.
  if (::SendMessage(m_hWnd, LB_NV_GETCHECKSTYLE, 0, 0) == 0) ::SendMessage(m_hWnd, LB_NV_SETCHECKSTYLE, m_nStyle, 0);
  if ((GetStyle() & LBS_OWNERDRAWFIXED) && GetItemHeight(0) < MinimumItemHeight()) SetItemHeight(0, MinimumItemHeight());
}

// Measures the control's font in a temporary memory DC, so no painting needs to be under way.
// Without a window or a font set, the default GUI font stands in.
int CCheckListBox::MinimumItemHeight() const {
  HFONT font = m_hWnd ? reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)) : nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  // The previous object is kept so that it can be selected back before the DC is deleted; the
  // control's font must not stay selected in it.
  HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  // The box needs 13 + 2 = 15 pixels: a font 12 high gives 15, and one 18 high gives 18.
  return std::max(static_cast<int>(tm.tmHeight), kCheckBoxHeight + 2);
}

// Raises a height that is too small and keeps a larger one.
void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (!lpMeasureItemStruct) return;
  const UINT least = static_cast<UINT>(MinimumItemHeight());
  if (lpMeasureItemStruct->itemHeight < least) lpMeasureItemStruct->itemHeight = least;
}

// Paints one item: background, then label, then focus rectangle. The DC belongs to the caller, so
// its colours and background mode are put back before returning.
void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!lpDrawItemStruct || !lpDrawItemStruct->hDC) return;
  HDC dc = lpDrawItemStruct->hDC;
  RECT r = lpDrawItemStruct->rcItem;
  // An empty list sends an itemID of all one bits, which the cast turns into -1 for the test
  // below.
  const int item = static_cast<int>(lpDrawItemStruct->itemID);
  const bool focus = (lpDrawItemStruct->itemState & ODS_FOCUS) != 0;
  // DrawFocusRect inverts pixels, so the same call shows the rectangle when focus arrives and
  // removes it when focus leaves. Repainting the item here would upset that pairing.
  if (item < 0 || lpDrawItemStruct->itemAction == ODA_FOCUS) {
    // Only the focus moved (or the list is empty): the rectangle alone.
    if (focus || lpDrawItemStruct->itemAction == ODA_FOCUS) ::DrawFocusRect(dc, &r);
    return;
  }
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  // An item looks enabled when the draw state, the list window and the item's own flag all agree.
  const bool enabled = !(lpDrawItemStruct->itemState & ODS_DISABLED) && ::IsWindowEnabled(m_hWnd) && IsEnabled(item);
  // The colours the list was given for its items (its parent's answer to
  // WM_CTLCOLORLISTBOX), or the selection's.
  const COLORREF text = selected ? ::GetSysColor(enabled ? COLOR_HIGHLIGHTTEXT : COLOR_GRAYTEXT)
                        : enabled ? ::GetTextColor(dc)
                                  : ::GetSysColor(COLOR_GRAYTEXT);
  // Must be read before SetBkColor below replaces the DC's colour.
  const COLORREF back = selected ? ::GetSysColor(COLOR_HIGHLIGHT) : ::GetBkColor(dc);
  const COLORREF oldText = ::SetTextColor(dc, text);
  const COLORREF oldBack = ::SetBkColor(dc, back);
  ::ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  // Without LBS_HASSTRINGS the items hold application data instead of text, so there is no label
  // to fetch.
  if (GetStyle() & LBS_HASSTRINGS) {
    CString label;
    GetText(item, label);
    RECT textRect = r;
    textRect.left += 2;
    // The background is already filled, so the text is drawn without a box of its own.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    ::DrawText(dc, label, label.GetLength(), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SetBkMode(dc, oldMode);
  }
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBack);
  // Comes last because the fill above wiped out an earlier rectangle; inverting now draws a fresh
  // one.
  if (focus) ::DrawFocusRect(dc, &r);
}

// An unsupported style is refused and the old one stays. Before the window exists the value is
// just stored, and Create or PreSubclassWindow sends it later.
BOOL CCheckListBox::SetCheckStyle(UINT nStyle) {
  if (nStyle != BS_CHECKBOX && nStyle != BS_AUTOCHECKBOX && nStyle != BS_AUTO3STATE && nStyle != BS_3STATE) {
    return FALSE;
  }
  m_nStyle = nStyle;
  if (m_hWnd) ::SendMessage(m_hWnd, LB_NV_SETCHECKSTYLE, nStyle, 0);
  return TRUE;
}

UINT CCheckListBox::GetCheckStyle() const { return m_nStyle; }

BOOL CCheckListBox::SetCheck(int nIndex, int nCheck) {
  // The indeterminate state is accepted with the two three-state styles alone; with the others
  // SetCheck returns FALSE without asking the control.
  bool three = m_nStyle == BS_AUTO3STATE || m_nStyle == BS_3STATE;
  if (nCheck != BST_UNCHECKED && nCheck != BST_CHECKED && !(three && nCheck == BST_INDETERMINATE)) return FALSE;
  return ::SendMessage(m_hWnd, LB_NV_SETCHECK, nIndex, nCheck) != LB_ERR;
}

// A bad index reads as unchecked, so the result can't tell the two cases apart.
int CCheckListBox::GetCheck(int nIndex) const {
  LRESULT r = ::SendMessage(m_hWnd, LB_NV_GETCHECK, nIndex, 0);
  return r == LB_ERR ? BST_UNCHECKED : static_cast<int>(r);
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) { ::SendMessage(m_hWnd, LB_NV_ENABLECHECK, nIndex, bEnabled); }

BOOL CCheckListBox::IsEnabled(int nIndex) const {
  // The > 0 test turns the negative error answer into FALSE as well.
  return ::SendMessage(m_hWnd, LB_NV_ISCHECKENABLED, nIndex, 0) > 0;
}

// The answer packs the item into the low word and the box flag into the high word: 0x00010003
// means item 3, inside its box. A low word of 0xFFFF means no item and becomes -1.
int CCheckListBox::CheckFromPoint(CPoint point, BOOL& bInCheck) const {
  DWORD r = static_cast<DWORD>(::SendMessage(m_hWnd, LB_NV_CHECKFROMPOINT, 0, MAKELPARAM(point.x, point.y)));
  bInCheck = HIWORD(r) != 0;
  return LOWORD(r) == 0xFFFF ? -1 : static_cast<int>(LOWORD(r));
}

// ------------------------------------------------------------ list control
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  // The fields are copied whatever the mask says; nMask tells the control which of them to use, so
  // callers pass zeros for the rest.
  LVITEM it{};
  it.mask = nMask;
  it.iItem = nItem;
  it.iSubItem = nSubItem;
  it.state = nState;
  it.stateMask = nStateMask;
  it.pszText = const_cast<LPSTR>(lpszItem);
  it.iImage = nImage;
  it.lParam = lParam;
  return SetItem(&it);
}

// The item goes in wParam, so iItem stays unset. State bits outside nMask keep their value.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM it{};
  it.state = nState;
  it.stateMask = nMask;
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMSTATE, nItem, reinterpret_cast<LPARAM>(&it)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The control copies at most cchTextMax - 1 characters: grow until the
  // text fits with room to spare.
  for (int size = 256;; size *= 2) {
    std::vector<char> buf(static_cast<size_t>(size), '\0');
    LVITEM it{};
    it.iSubItem = nSubItem;
    it.pszText = buf.data();
    it.cchTextMax = size;
    int n = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMTEXT, nItem, reinterpret_cast<LPARAM>(&it)));
    // A text that fills the buffer may have been cut: with 256 bytes, 255 characters trigger a
    // retry with 512. At 1048576 bytes the loop gives up growing and returns what it has. pszText
    // is read back instead of buf because the control may point it elsewhere.
    if (n < size - 1 || size >= (1 << 20)) return CString(it.pszText ? it.pszText : "");
  }
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const {
  if (!lpszText || nLen <= 0) return 0;
  LVITEM it{};
  it.iSubItem = nSubItem;
  it.pszText = lpszText;
  it.cchTextMax = nLen;
  int n = static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMTEXT, nItem, reinterpret_cast<LPARAM>(&it)));
  // An owner-data answer may point elsewhere; callers read their buffer.
  if (it.pszText != lpszText && it.pszText) {
    // Copies at most nLen - 1 characters plus the terminator, so n is counted again from what
    // actually fitted.
    lstrcpyn(lpszText, it.pszText, nLen);
    n = lstrlen(lpszText);
  }
  return n;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
  LVITEM it{};
  it.iSubItem = nSubItem;
  it.pszText = const_cast<LPSTR>(lpszText);
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMTEXT, nItem, reinterpret_cast<LPARAM>(&it)));
}

// A failed query returns 0, the same as an item whose stored value is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = nItem;
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

// With LVIF_PARAM as the mask, the null text and the zeros are ignored and the item's other
// properties stay.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEM it{};
  it.mask = nMask;
  it.iItem = nItem;
  it.state = nState;
  it.stateMask = nStateMask;
  it.pszText = const_cast<LPSTR>(lpszItem);
  it.iImage = nImage;
  it.lParam = lParam;
  return InsertItem(&it);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// A POSITION holds the item index plus one, since index 0 would otherwise look like the null that
// means "no selection".
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  int i = GetNextItem(-1, LVNI_SELECTED);
  return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(i) + 1);
}

// Returns the item pos stands for and moves pos to the next selected one. With items 0 and 4
// selected, pos starts at 1; the first call returns 0 and sets 5, the second returns 4 and sets
// null. Don't call it with a null pos.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int cur = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  int next = GetNextItem(cur, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(next) + 1);
  return cur;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  if (!lpRect) return FALSE;
  // The message takes the wanted part of the item from left and then overwrites the whole
  // rectangle with its answer.
  lpRect->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEMRECT, nItem, reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
  RECT r{};
  // The request travels inside the rectangle: top carries the column and left the area. A local
  // copy is used so that ref keeps its value on failure.
  r.top = iSubItem;
  r.left = nArea;
  BOOL ok = static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETSUBITEMRECT, iItem, reinterpret_cast<LPARAM>(&r)));
  if (ok) ref = r;
  return ok;
}

// The flags tell which part of the item was hit, or where the point lies when the result is -1.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO hi{};
  hi.pt = pt;
  int i = HitTest(&hi);
  if (pFlags) *pFlags = hi.flags;
  return i;
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN col{};
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.fmt = nFormat;
  col.pszText = const_cast<LPSTR>(lpszColumnHeading);
  // For width and subitem, -1 means "not given": the mask bit stays clear and the control uses its
  // own default.
  if (nWidth != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = nWidth;
  }
  if (nSubItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &col);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  return CHeaderCtrl::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0)));
}

// A negative iCount stands for the header's full column count, so piArray must then have room for
// that many entries. Without a header the count is 0.
BOOL CListCtrl::GetColumnOrderArray(LPINT piArray, int iCount) const {
  if (iCount < 0) {
    CHeaderCtrl* h = GetHeaderCtrl();
    iCount = h ? h->GetItemCount() : 0;
  }
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETCOLUMNORDERARRAY, iCount, reinterpret_cast<LPARAM>(piArray)));
}

// ------------------------------------------------------------ tree control
BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = nMask;
  it.pszText = const_cast<LPSTR>(lpszItem);
  it.iImage = nImage;
  it.iSelectedImage = nSelectedImage;
  it.state = nState;
  it.stateMask = nStateMask;
  it.lParam = lParam;
  return SetItem(&it);
}

// Grows the buffer as the list control's version does, but measures with strlen, because GetItem
// reports success and not a length. An item that can't be read gives empty text.
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  for (int size = 256;; size *= 2) {
    std::vector<char> buf(static_cast<size_t>(size), '\0');
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.pszText = buf.data();
    it.cchTextMax = size;
    if (!GetItem(&it)) return CString();
    const char* text = it.pszText ? it.pszText : "";
    if (static_cast<int>(std::strlen(text)) < size - 1 || size >= (1 << 20)) return CString(text);
  }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem) {
  return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

// Both outputs keep their old values when the item can't be read.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  if (!GetItem(&it)) return FALSE;
  nImage = it.iImage;
  nSelectedImage = it.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.stateMask = nStateMask;
  // Masks the answer again so that bits the caller didn't ask for can't show up in the result.
  return GetItem(&it) ? (it.state & nStateMask) : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

// As in the list control, 0 may mean either a failed query or a stored 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// Says yes when the item declares children or really has one, so a declared count of 0 doesn't
// hide an existing child.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  if (!GetItem(&it)) return FALSE;
  // A callback count (I_CHILDRENCALLBACK, -1) means "ask": say yes.
  return it.cChildren != 0 || GetChildItem(hItem) != nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  if (!lpRect) return FALSE;
  // The one rectangle serves both ways: it carries the item handle into the message and the
  // coordinates back out, so its earlier contents are lost.
  return static_cast<BOOL>(
      ::SendMessage(m_hWnd, TVM_GETITEMRECT, bTextOnly, reinterpret_cast<LPARAM>(NvTreeViewItemIntoRect(lpRect, hItem))));
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT is{};
  is.hParent = hParent;
  is.hInsertAfter = hInsertAfter;
  is.item.mask = nMask;
  is.item.pszText = const_cast<LPSTR>(lpszItem);
  is.item.iImage = nImage;
  is.item.iSelectedImage = nSelectedImage;
  is.item.state = nState;
  is.item.stateMask = nStateMask;
  is.item.lParam = lParam;
  return InsertItem(&is);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  // State and data are passed as 0, and their mask bits are left out.
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TVHITTESTINFO hi{};
  hi.pt = pt;
  HTREEITEM h = HitTest(&hi);
  if (pFlags) *pFlags = hi.flags;
  return h;
}

CToolTipCtrl* CTreeCtrl::GetToolTips() const {
  return CToolTipCtrl::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, TVM_GETTOOLTIPS, 0, 0)));
}

// Passing null detaches the present tool tip. The return value wraps the control that was attached
// before.
CToolTipCtrl* CTreeCtrl::SetToolTips(CToolTipCtrl* pWndTip) {
  return CToolTipCtrl::FromHandle(reinterpret_cast<HWND>(
      ::SendMessage(m_hWnd, TVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(pWndTip ? pWndTip->m_hWnd : nullptr), 0)));
}

// ------------------------------------------------------------ tool tips
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // A tool tip is a top-level popup, kept above other windows so that they can't cover it; the
  // parent's handle is passed as its owner.
  return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

// Builds the identity under which the control knows a tool. Adding, changing and deleting all go
// through here, so a tool is found again when the caller passes the same window and id as at
// AddTool. The structure is cleared first, and whatever the caller had put into it is lost.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
  ti = TOOLINFO{};
  ti.cbSize = sizeof(TOOLINFO);
  HWND h = pWnd ? pWnd->m_hWnd : nullptr;
  if (nIDTool == 0) {
    // A tool without an id is the window itself, reported to its parent.
    ti.hwnd = ::GetParent(h);
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(h);
  } else {
    ti.hwnd = h;
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  if (!pWnd) return FALSE;
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // A tool with an id is an area of the window: the given rectangle or, without one, the whole
  // client area as it is now. It doesn't follow later resizing; SetToolRect does that. A tool that
  // is the window itself needs no rectangle.
  if (lpRectTool) ti.rect = *lpRectTool;
  else if (nIDTool != 0) ::GetClientRect(pWnd->m_hWnd, &ti.rect);
  // Lets the tool tip watch the window's mouse messages itself, so they need not be relayed to it.
  if (nIDTool == 0) ti.uFlags |= TTF_SUBCLASS;
  ti.lpszText = const_cast<LPSTR>(lpszText);
  return static_cast<BOOL>(::SendMessage(m_hWnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  if (!pWnd) return FALSE;
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool) ti.rect = *lpRectTool;
  else if (nIDTool != 0) ::GetClientRect(pWnd->m_hWnd, &ti.rect);
  // The text field carries a string resource id in place of a pointer, and hinst names the module
  // it is loaded from.
  ti.hinst = AfxGetResourceHandle();
  ti.lpszText = MAKEINTRESOURCE(nIDText);
  return static_cast<BOOL>(::SendMessage(m_hWnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ::SendMessage(m_hWnd, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // The size goes along in wParam to limit the copy. Zero filling makes an unknown tool read as
  // empty text.
  std::vector<char> buf(1024, '\0');
  ti.lpszText = buf.data();
  ::SendMessage(m_hWnd, TTM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&ti));
  str = buf.data();
}

// The caller's structure is reset before the query, so a text buffer set in lpszText beforehand
// does not reach the control.
BOOL CToolTipCtrl::GetToolInfo(TOOLINFO* lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  if (!lpToolInfo) return FALSE;
  FillInToolInfo(*lpToolInfo, pWnd, nIDTool);
  return static_cast<BOOL>(::SendMessage(m_hWnd, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(lpToolInfo)));
}

// Replaces the area of a tool added earlier; a null rectangle is ignored.
void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  if (!lpRect) return;
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.rect = *lpRect;
  ::SendMessage(m_hWnd, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPSTR>(lpszText);
  ::SendMessage(m_hWnd, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

// ------------------------------------------------------------- tab control
LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
  TCITEM it{};
  it.mask = TCIF_TEXT;
  it.pszText = const_cast<LPSTR>(lpszItem);
  return InsertItem(nItem, &it);
}

LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
  TCITEM it{};
  // The image index counts just because its mask bit is set; the overload without an image leaves
  // the bit out.
  it.mask = TCIF_TEXT | TCIF_IMAGE;
  it.pszText = const_cast<LPSTR>(lpszItem);
  it.iImage = nImage;
  return InsertItem(nItem, &it);
}

// Control wrappers: thin CWnd classes over the platform's controls, one
// member per control message.
//
// CWnd::GetDlgItem and CWnd::FromHandle give a plain temporary CWnd for a
// control nobody wrapped; casting that to CEdit* is undefined behaviour.
// Each wrapper has a checked way instead:
//   CEdit* e = CEdit::From(GetDlgItem(IDC_NAME));      // or
//   CEdit* e = CEdit::FromHandle(::GetDlgItem(m_hWnd, IDC_NAME));
// gives the permanent object when it is a CEdit, a temporary CEdit (deleted
// at the thread's next idle pass, like other temporaries) when the control
// has no object, and null when the control has an object of another class
// or the window is gone.
#pragma once

#include <mfc/wnd.h>
#include <win/controls.h>

// The checked conversions every wrapper carries.
#define NV_CTRL_FROM(class_name)                                                                   \
  static class_name* PASCAL FromHandle(HWND hWnd) {                                                \
    return static_cast<class_name*>(CWnd::FromHandleOfClass(hWnd, RUNTIME_CLASS(class_name)));    \
  }                                                                                                \
  static class_name* PASCAL From(const CWnd* pWnd) { return FromHandle(pWnd ? pWnd->m_hWnd : nullptr); }

// Defines Create for a wrapper whose control needs no caption: cls is the window class name and
// the window text is null. The call names CWnd explicitly because the new member hides the base
// class's Create. dwStyle goes through unchanged, so the caller supplies WS_CHILD, and WS_VISIBLE
// for a control that should show at once. Being virtual, it can be replaced further down, as
// CCheckListBox does.
#define NV_CTRL_CREATE(cls)                                                                        \
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {               \
    return CWnd::Create(cls, nullptr, dwStyle, rect, pParentWnd, nID);                             \
  }

#ifndef INDEXTOSTATEIMAGEMASK
// A state image index sits in bits 12 to 15 of an item's state, so index 1 becomes 0x1000 and
// index 2 becomes 0x2000; index 0 means no state image. CListCtrl::SetCheck builds its values this
// way. The guard keeps a definition that the control headers may already have made.
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)
#endif

// Uses m_hWnd, so it works just inside CWnd members. The C-style casts let integers, handles and
// pointers share one macro, and an int of -1 is sign-extended, so it still reads as -1 in a 64-bit
// parameter. SendMessage returns after the control has handled the message, which is why the
// wrappers can pass addresses of local variables. The result is an LRESULT that each wrapper casts
// to its own type. The macro is undefined again at the end of the header.
#define NV_SEND(msg, wp, lp) ::SendMessage(m_hWnd, (msg), (WPARAM)(wp), (LPARAM)(lp))

// ------------------------------------------------------------------ buttons
class NVAPI CButton : public CWnd {
  // Declares the run-time class that RUNTIME_CLASS names inside NV_CTRL_FROM, so the checked
  // conversion depends on it. It needs a matching IMPLEMENT_DYNCREATE in one source file and a
  // default constructor; a new wrapper needs the same pair.
  DECLARE_DYNCREATE(CButton)
 public:
  // Must name the class it stands in. With the base class's name here, From and FromHandle would
  // check for the wrong class and return the wrong pointer type.
  NV_CTRL_FROM(CButton)
  virtual BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Buttons and statics have a caption, so they write out Create themselves instead of using
    // NV_CTRL_CREATE. The kind of button (push, check, radio, owner-drawn) comes from the BS_ bits
    // in dwStyle.
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
  }
  // A set of flags, not one value: the check state is in the low two bits, and further bits tell
  // whether the button is pushed or has the focus. Test with a mask; for the check state alone use
  // GetCheck.
  UINT GetState() const { return static_cast<UINT>(NV_SEND(BM_GETSTATE, 0, 0)); }
  // Changes the pushed look and leaves the check state alone; SetCheck is the call for that.
  // Neither sends the parent a BN_CLICKED.
  void SetState(BOOL bHighlight) { NV_SEND(BM_SETSTATE, bHighlight, 0); }
  int GetCheck() const { return static_cast<int>(NV_SEND(BM_GETCHECK, 0, 0)); }
  void SetCheck(int nCheck) { NV_SEND(BM_SETCHECK, nCheck, 0); }
  // The button's own styles are in the low 16 bits of the window style; the mask drops the general
  // WS_ bits above them.
  UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
  // Replaces the BS_ bits of a live button. bRedraw travels in lParam, and with FALSE the button
  // keeps its old look until something else repaints it.
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { NV_SEND(BM_SETSTYLE, nStyle, bRedraw); }
  // Returns the handle shown before, or null. The button does not take ownership, so the caller
  // destroys the old icon if it made it, and keeps the new one alive while the button shows it.
  // SetBitmap follows the same rule.
  HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(NV_SEND(BM_SETIMAGE, IMAGE_ICON, hIcon)); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(NV_SEND(BM_GETIMAGE, IMAGE_ICON, 0)); }
  HBITMAP SetBitmap(HBITMAP hBitmap) { return reinterpret_cast<HBITMAP>(NV_SEND(BM_SETIMAGE, IMAGE_BITMAP, hBitmap)); }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(NV_SEND(BM_GETIMAGE, IMAGE_BITMAP, 0)); }
  // Acts as a user's click: the button goes through press and release, and its parent receives
  // BN_CLICKED. Handlers therefore run before this call returns.
  void Click() { NV_SEND(BM_CLICK, 0, 0); }
  // Owner-drawn buttons paint here (reflected WM_DRAWITEM).
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

 protected:
  // Receives messages that the control sent to its parent and the parent handed back. A result of
  // TRUE says that the control has dealt with the message, so the parent does no further work on
  // it.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// ------------------------------------------------------------------ statics
class NVAPI CStatic : public CWnd {
  DECLARE_DYNCREATE(CStatic)
 public:
  NV_CTRL_FROM(CStatic)
  virtual BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF) {
    // The default nID of 0xFFFF is -1 in 16 bits, the usual id for a label that no code looks up.
    // Give a static its own id when it must be found with GetDlgItem.
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
  }
  // STM_SETICON takes the handle in wParam, whereas STM_SETIMAGE below takes the image type there
  // and the handle in lParam. Both return the previous handle, which the caller remains
  // responsible for.
  HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(NV_SEND(STM_SETICON, hIcon, 0)); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(NV_SEND(STM_GETICON, 0, 0)); }
  HBITMAP SetBitmap(HBITMAP hBitmap) { return reinterpret_cast<HBITMAP>(NV_SEND(STM_SETIMAGE, IMAGE_BITMAP, hBitmap)); }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(NV_SEND(STM_GETIMAGE, IMAGE_BITMAP, 0)); }
};

// --------------------------------------------------------------------- edits
class NVAPI CEdit : public CWnd {
  DECLARE_DYNCREATE(CEdit)
 public:
  NV_CTRL_FROM(CEdit)
  NV_CTRL_CREATE("EDIT")
  BOOL CanUndo() const { return static_cast<BOOL>(NV_SEND(EM_CANUNDO, 0, 0)); }
  BOOL Undo() { return static_cast<BOOL>(NV_SEND(EM_UNDO, 0, 0)); }
  // Forgets the last change, so CanUndo answers FALSE until the next edit. The text and the modify
  // flag stay as they are.
  void EmptyUndoBuffer() { NV_SEND(EM_EMPTYUNDOBUFFER, 0, 0); }
  int GetLineCount() const { return static_cast<int>(NV_SEND(EM_GETLINECOUNT, 0, 0)); }
  BOOL GetModify() const { return static_cast<BOOL>(NV_SEND(EM_GETMODIFY, 0, 0)); }
  // The control sets this flag when the user changes the text. Clear it with FALSE after loading
  // or saving, so that GetModify then tells about later changes.
  void SetModify(BOOL bModified = TRUE) { NV_SEND(EM_SETMODIFY, bModified, 0); }
  void GetRect(LPRECT lpRect) const { NV_SEND(EM_GETRECT, 0, lpRect); }
  // Sets the formatting rectangle inside a multiline edit, not the window's own position; a
  // single-line edit ignores it. A null rectangle restores the default.
  void SetRect(LPCRECT lpRect) { NV_SEND(EM_SETRECT, 0, lpRect); }
  // Packs the start into the low word and the end into the high word, so it cannot express
  // positions above 65535. Use the overload with two references for long texts.
  DWORD GetSel() const { return static_cast<DWORD>(NV_SEND(EM_GETSEL, 0, 0)); }
  void GetSel(int& nStartChar, int& nEndChar) const {
    DWORD s = 0, e = 0;
    // The pointers return both positions in full 32 bits, past the 16-bit limit of the packed
    // result. The locals start at 0, so the caller gets 0 and 0 if no control answers. The end is
    // the position after the last selected character: selecting the first three characters gives 0
    // and 3.
    NV_SEND(EM_GETSEL, &s, &e);
    nStartChar = static_cast<int>(s);
    nEndChar = static_cast<int>(e);
  }
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    // Unpacks the form that GetSel() returns: 0x00050002 selects from 2 up to 5. The words are
    // widened without sign, so each position lies between 0 and 65535; special values such as -1
    // need the overload with ints.
    SetSel(static_cast<int>(LOWORD(dwSelection)), static_cast<int>(HIWORD(dwSelection)), bNoScroll);
  }
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    // A start of 0 with an end of -1 selects the whole text, and a start of -1 removes the
    // selection.
    NV_SEND(EM_SETSEL, nStartChar, nEndChar);
    // EM_SETSEL moves the selection without scrolling to it, so a second message brings the caret
    // into view. Pass TRUE for bNoScroll to keep the user's scroll position.
    if (!bNoScroll) NV_SEND(EM_SCROLLCARET, 0, 0);
  }
  // With nothing selected the text is inserted at the caret. By default the change cannot be
  // undone; pass TRUE to let the user take it back. Moving the caret to the end first makes this a
  // way to append.
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE) { NV_SEND(EM_REPLACESEL, bCanUndo, lpszNewText); }
  // The line's text; the first WORD of lpszBuffer holds its size on entry.
  int GetLine(int nIndex, LPSTR lpszBuffer) const { return static_cast<int>(NV_SEND(EM_GETLINE, nIndex, lpszBuffer)); }
  // Takes the room as an argument, so the caller need not store it in the buffer. EM_GETLINE
  // itself, as the overload above sends it, copies no terminating null: the returned count marks
  // where the text ends.
  int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const;
  // Gives the character index at which a line starts; -1 means the line with the caret, and a line
  // past the end gives -1. Together with LineFromChar it converts between lines and positions.
  int LineIndex(int nLine = -1) const { return static_cast<int>(NV_SEND(EM_LINEINDEX, nLine, 0)); }
  int LineLength(int nLine = -1) const { return static_cast<int>(NV_SEND(EM_LINELENGTH, nLine, 0)); }
  int LineFromChar(int nIndex = -1) const { return static_cast<int>(NV_SEND(EM_LINEFROMCHAR, nIndex, 0)); }
  // The message wants the horizontal amount in wParam and the vertical one in lParam, the reverse
  // of this method's parameters. Both are relative, so negative values scroll back.
  void LineScroll(int nLines, int nChars = 0) { NV_SEND(EM_LINESCROLL, nChars, nLines); }
  int GetFirstVisibleLine() const { return static_cast<int>(NV_SEND(EM_GETFIRSTVISIBLELINE, 0, 0)); }
  // Limits what the user can type or paste; text already there is not cut, and text set by the
  // program may be longer. 0 selects the control's default maximum, not an empty field.
  void LimitText(int nChars = 0) { NV_SEND(EM_LIMITTEXT, nChars, 0); }
  void SetLimitText(UINT nMax) { NV_SEND(EM_SETLIMITTEXT, nMax, 0); }
  UINT GetLimitText() const { return static_cast<UINT>(NV_SEND(EM_GETLIMITTEXT, 0, 0)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(NV_SEND(EM_SETREADONLY, bReadOnly, 0)); }
  // The cast through unsigned char stops sign extension: where char is signed, 0xB7 would
  // otherwise arrive as a huge value with its upper bits set. A zero character turns masking off
  // and shows the text.
  void SetPasswordChar(char ch) { NV_SEND(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch), 0); }
  char GetPasswordChar() const { return static_cast<char>(NV_SEND(EM_GETPASSWORDCHAR, 0, 0)); }
  // The stops are measured in dialog units, not pixels. The control does not repaint for this
  // message, so invalidate it if text is already showing.
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) {
    return static_cast<BOOL>(NV_SEND(EM_SETTABSTOPS, nTabStops, rgTabStops));
  }
  // Both flags are sent, so both margins change together, each cut to 16 bits. To keep one margin,
  // read it from GetMargins first: left in the low word, right in the high word.
  void SetMargins(UINT nLeft, UINT nRight) { NV_SEND(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(nLeft, nRight)); }
  DWORD GetMargins() const { return static_cast<DWORD>(NV_SEND(EM_GETMARGINS, 0, 0)); }
  // The reply packs x into the low word and y into the high word, in client coordinates. A
  // character scrolled out of view can have negative coordinates.
  CPoint PosFromChar(UINT nChar) const { return CPoint(static_cast<LPARAM>(NV_SEND(EM_POSFROMCHAR, nChar, 0))); }
  int CharFromPos(CPoint pt) const { return static_cast<int>(NV_SEND(EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y))); }
  // Deletes the selected text without touching the clipboard; it does not empty the control. Cut
  // does the same but puts the text on the clipboard first.
  void Clear() { NV_SEND(WM_CLEAR, 0, 0); }
  void Copy() { NV_SEND(WM_COPY, 0, 0); }
  void Cut() { NV_SEND(WM_CUT, 0, 0); }
  void Paste() { NV_SEND(WM_PASTE, 0, 0); }
};

// ---------------------------------------------------------------- list boxes
class NVAPI CListBox : public CWnd {
  DECLARE_DYNCREATE(CListBox)
 public:
  NV_CTRL_FROM(CListBox)
  NV_CTRL_CREATE("LISTBOX")
  int GetCount() const { return static_cast<int>(NV_SEND(LB_GETCOUNT, 0, 0)); }
  int GetHorizontalExtent() const { return static_cast<int>(NV_SEND(LB_GETHORIZONTALEXTENT, 0, 0)); }
  void SetHorizontalExtent(int cxExtent) { NV_SEND(LB_SETHORIZONTALEXTENT, cxExtent, 0); }
  int GetTopIndex() const { return static_cast<int>(NV_SEND(LB_GETTOPINDEX, 0, 0)); }
  int SetTopIndex(int nIndex) { return static_cast<int>(NV_SEND(LB_SETTOPINDEX, nIndex, 0)); }
  // For a single-selection list, -1 (LB_ERR) means that nothing is selected. For a
  // multiple-selection list the message reports the focused item instead; use GetSelCount and
  // GetSelItems there.
  int GetCurSel() const { return static_cast<int>(NV_SEND(LB_GETCURSEL, 0, 0)); }
  // An index of -1 clears the selection and also returns -1, so that result is no failure in this
  // case. The parent gets no LBN_SELCHANGE for a change made here; update dependent controls
  // yourself.
  int SetCurSel(int nSelect) { return static_cast<int>(NV_SEND(LB_SETCURSEL, nSelect, 0)); }
  int GetSel(int nIndex) const { return static_cast<int>(NV_SEND(LB_GETSEL, nIndex, 0)); }
  // For multiple-selection lists; single-selection ones use SetCurSel. The message takes the flag
  // in wParam and the index in lParam, the reverse of the parameters here. An index of -1 applies
  // the flag to every item.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return static_cast<int>(NV_SEND(LB_SETSEL, bSelect, nIndex)); }
  int GetSelCount() const { return static_cast<int>(NV_SEND(LB_GETSELCOUNT, 0, 0)); }
  // Fills rgIndex with at most nMaxItems indices and returns how many it wrote. Size the array
  // from GetSelCount, which returns -1 for a single-selection list; check that before allocating.
  int GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return static_cast<int>(NV_SEND(LB_GETSELITEMS, nMaxItems, rgIndex));
  }
  int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    // Both indices share one 32-bit value, so each must fit in 16 bits. Items 2 to 5 travel as
    // 0x00050002, with both ends included.
    return static_cast<int>(NV_SEND(LB_SELITEMRANGE, bSelect, MAKELONG(nFirstItem, nLastItem)));
  }
  void SetAnchorIndex(int nIndex) { NV_SEND(LB_SETANCHORINDEX, nIndex, 0); }
  int GetAnchorIndex() const { return static_cast<int>(NV_SEND(LB_GETANCHORINDEX, 0, 0)); }
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return static_cast<int>(NV_SEND(LB_SETCARETINDEX, nIndex, bScroll)); }
  int GetCaretIndex() const { return static_cast<int>(NV_SEND(LB_GETCARETINDEX, 0, 0)); }
  // A bad index yields LB_ERR, which reads here as all bits set. A stored value of -1 looks the
  // same, so avoid storing it if failures must be told apart.
  DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(NV_SEND(LB_GETITEMDATA, nIndex, 0)); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return static_cast<int>(NV_SEND(LB_SETITEMDATA, nIndex, dwItemData)); }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  // The control keeps the bare pointer and does not free what it points to. The owner must release
  // it before the item goes, whether through DeleteString, ResetContent or the window's
  // destruction.
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  int GetItemRect(int nIndex, LPRECT lpRect) const { return static_cast<int>(NV_SEND(LB_GETITEMRECT, nIndex, lpRect)); }
  // The buffer must hold GetTextLen(nIndex) + 1 characters, since the length leaves out the
  // terminating null. The message has no parameter for a size, so the control cannot limit the
  // copy.
  int GetText(int nIndex, LPSTR lpszBuffer) const { return static_cast<int>(NV_SEND(LB_GETTEXT, nIndex, lpszBuffer)); }
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return static_cast<int>(NV_SEND(LB_GETTEXTLEN, nIndex, 0)); }
  void SetColumnWidth(int cxWidth) { NV_SEND(LB_SETCOLUMNWIDTH, cxWidth, 0); }
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) { return static_cast<BOOL>(NV_SEND(LB_SETTABSTOPS, nTabStops, rgTabStops)); }
  // Use index 0 unless the list has LBS_OWNERDRAWVARIABLE: without that style all items share one
  // height.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return static_cast<int>(NV_SEND(LB_SETITEMHEIGHT, nIndex, cyItemHeight)); }
  int GetItemHeight(int nIndex) const { return static_cast<int>(NV_SEND(LB_GETITEMHEIGHT, nIndex, 0)); }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(NV_SEND(LB_FINDSTRINGEXACT, nIndexStart, lpszFind));
  }
  // Finds an item that begins with the text, ignoring case, whereas FindStringExact compares the
  // whole item. The search begins after nStartAfter and wraps round to the top; -1 searches from
  // the first item.
  int FindString(int nStartAfter, LPCSTR lpszItem) const { return static_cast<int>(NV_SEND(LB_FINDSTRING, nStartAfter, lpszItem)); }
  int SelectString(int nStartAfter, LPCSTR lpszItem) { return static_cast<int>(NV_SEND(LB_SELECTSTRING, nStartAfter, lpszItem)); }
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    // The reply holds the nearest item in its low word and a flag in its high word that is nonzero
    // for a point outside the client area. 0x00010004 means item 4 with bOutside set, so check the
    // flag before treating the item as hit.
    DWORD r = static_cast<DWORD>(NV_SEND(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = HIWORD(r) != 0;
    return LOWORD(r);
  }
  // Reserves memory ahead of many insertions; it adds no items. nBytes is the room for all the
  // strings together.
  int InitStorage(int nItems, UINT nBytes) { return static_cast<int>(NV_SEND(LB_INITSTORAGE, nItems, nBytes)); }
  // In a list with LBS_SORT the item lands at its sorted place, so use the returned index for
  // SetItemData and not the old count. InsertString puts the item where it is told and does not
  // sort. Negative results report failure.
  int AddString(LPCSTR lpszItem) { return static_cast<int>(NV_SEND(LB_ADDSTRING, 0, lpszItem)); }
  // Returns how many items remain. Later items move down by one, so a loop that deletes several
  // should run from the highest index to the lowest.
  int DeleteString(UINT nIndex) { return static_cast<int>(NV_SEND(LB_DELETESTRING, nIndex, 0)); }
  int InsertString(int nIndex, LPCSTR lpszItem) { return static_cast<int>(NV_SEND(LB_INSERTSTRING, nIndex, lpszItem)); }
  void ResetContent() { NV_SEND(LB_RESETCONTENT, 0, 0); }
  int Dir(UINT attr, LPCSTR lpszWildCard) { return static_cast<int>(NV_SEND(LB_DIR, attr, lpszWildCard)); }

  // Owner-drawn list boxes answer these (reflected from the parent).
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // Sent for owner-drawn lists to ask for an item's height. For a fixed-height list the question
  // comes while the control is being created, so an object attached afterwards is too late to
  // answer it.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  // Asked by sorted owner-drawn lists that keep no strings. The answer is negative, zero or
  // positive for the first item coming before, level with or after the second; the default of 0
  // treats items as equal, so override it for a real order.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  // The place to free memory hung on an item through SetItemDataPtr. The control sends this for
  // owner-drawn lists and for items with nonzero data, on single deletions as well as when the
  // list is emptied or destroyed.
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A list box with a check box before each item; the list box control draws
// the boxes and takes the user's clicks, this class keeps each item's check
// and whether its box can be changed.
class NVAPI CCheckListBox : public CListBox {
  DECLARE_DYNCREATE(CCheckListBox)
 public:
  NV_CTRL_FROM(CCheckListBox)
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
  // BS_CHECKBOX, BS_AUTOCHECKBOX, BS_AUTO3STATE or BS_3STATE; FALSE for any
  // other style (the current one stays).
  BOOL SetCheckStyle(UINT nStyle);
  // One style covers the whole list; it decides whether SetCheck accepts BST_INDETERMINATE.
  UINT GetCheckStyle() const;
  // nCheck is BST_UNCHECKED, BST_CHECKED or (three-state styles only)
  // BST_INDETERMINATE; FALSE for a bad index or value.
  BOOL SetCheck(int nIndex, int nCheck);
  int GetCheck(int nIndex) const;
  // Concerns the check box of one item, not the list window; EnableWindow does that. DrawItem
  // greys the label in either case.
  void Enable(int nIndex, BOOL bEnabled = TRUE);
  BOOL IsEnabled(int nIndex) const;
  // The item whose check box holds the point (client coordinates), or -1;
  // bInCheck tells whether the point is on the box itself.
  int CheckFromPoint(CPoint point, BOOL& bInCheck) const;

  // The item beside its box: its label in the list's font, white on the
  // selection colour when selected, grey when the list or the item's check
  // is disabled, and the focus rectangle on the caret item. The list must be
  // owner-drawn with strings (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS).
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  // Tall enough for the box and for a line of the list's font.
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

 protected:
  // CWnd calls this as the object is being tied to a window, both for a window it creates and for
  // an existing control it takes over. Setup placed here therefore also reaches lists made from a
  // dialog template, for which this class's Create does not run.
  void PreSubclassWindow() override;
  // The least item height that holds the box and a line of text.
  int MinimumItemHeight() const;
  // Starts as a plain two-state box, so the indeterminate value is refused until SetCheckStyle
  // selects a three-state style.
  UINT m_nStyle = BS_CHECKBOX;
};

// ------------------------------------------------------------- combo boxes
class NVAPI CComboBox : public CWnd {
  DECLARE_DYNCREATE(CComboBox)
 public:
  NV_CTRL_FROM(CComboBox)
  NV_CTRL_CREATE("COMBOBOX")
  int GetCount() const { return static_cast<int>(NV_SEND(CB_GETCOUNT, 0, 0)); }
  int GetCurSel() const { return static_cast<int>(NV_SEND(CB_GETCURSEL, 0, 0)); }
  // -1 clears the selection and the text of the edit field. No CBN_SELCHANGE reaches the parent
  // for a change made by the program, so run the follow-up work yourself.
  int SetCurSel(int nSelect) { return static_cast<int>(NV_SEND(CB_SETCURSEL, nSelect, 0)); }
  DWORD GetEditSel() const { return static_cast<DWORD>(NV_SEND(CB_GETEDITSEL, 0, 0)); }
  // Limits typing in the edit field, not the items in the list; 0 selects the control's default
  // maximum.
  BOOL LimitText(int nMaxChars) { return static_cast<BOOL>(NV_SEND(CB_LIMITTEXT, nMaxChars, 0)); }
  BOOL SetEditSel(int nStartChar, int nEndChar) {
    // Unlike EM_SETSEL, both positions are packed into lParam. Start 0 with end -1 becomes
    // 0xFFFF0000 and selects everything; a start of -1 removes the selection.
    return static_cast<BOOL>(NV_SEND(CB_SETEDITSEL, 0, MAKELONG(nStartChar, nEndChar)));
  }
  // As in CListBox, a failure is CB_ERR with all bits set, and pointers stored with SetItemDataPtr
  // remain the caller's to free.
  DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(NV_SEND(CB_GETITEMDATA, nIndex, 0)); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return static_cast<int>(NV_SEND(CB_SETITEMDATA, nIndex, dwItemData)); }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  // The buffer needs GetLBTextLen(nIndex) + 1 characters. The text comes from the list item, which
  // can differ from what the user has typed in the edit field.
  int GetLBText(int nIndex, LPSTR lpszText) const { return static_cast<int>(NV_SEND(CB_GETLBTEXT, nIndex, lpszText)); }
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return static_cast<int>(NV_SEND(CB_GETLBTEXTLEN, nIndex, 0)); }
  // Index -1 means the selection field and 0 the list items; other indices matter just for
  // CBS_OWNERDRAWVARIABLE.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return static_cast<int>(NV_SEND(CB_SETITEMHEIGHT, nIndex, cyItemHeight)); }
  int GetItemHeight(int nIndex) const { return static_cast<int>(NV_SEND(CB_GETITEMHEIGHT, nIndex, 0)); }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(NV_SEND(CB_FINDSTRINGEXACT, nIndexStart, lpszFind));
  }
  int SetExtendedUI(BOOL bExtended = TRUE) { return static_cast<int>(NV_SEND(CB_SETEXTENDEDUI, bExtended, 0)); }
  BOOL GetExtendedUI() const { return static_cast<BOOL>(NV_SEND(CB_GETEXTENDEDUI, 0, 0)); }
  void GetDroppedControlRect(LPRECT lprect) const { NV_SEND(CB_GETDROPPEDCONTROLRECT, 0, lprect); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(NV_SEND(CB_GETDROPPEDSTATE, 0, 0)); }
  int GetDroppedWidth() const { return static_cast<int>(NV_SEND(CB_GETDROPPEDWIDTH, 0, 0)); }
  // Sets a minimum: the list is never narrower than the combo box itself. Useful when items are
  // longer than the closed control.
  int SetDroppedWidth(UINT nWidth) { return static_cast<int>(NV_SEND(CB_SETDROPPEDWIDTH, nWidth, 0)); }
  int GetTopIndex() const { return static_cast<int>(NV_SEND(CB_GETTOPINDEX, 0, 0)); }
  int SetTopIndex(int nIndex) { return static_cast<int>(NV_SEND(CB_SETTOPINDEX, nIndex, 0)); }
  int GetHorizontalExtent() const { return static_cast<int>(NV_SEND(CB_GETHORIZONTALEXTENT, 0, 0)); }
  void SetHorizontalExtent(UINT nExtent) { NV_SEND(CB_SETHORIZONTALEXTENT, nExtent, 0); }
  int InitStorage(int nItems, UINT nBytes) { return static_cast<int>(NV_SEND(CB_INITSTORAGE, nItems, nBytes)); }
  void ShowDropDown(BOOL bShowIt = TRUE) { NV_SEND(CB_SHOWDROPDOWN, bShowIt, 0); }
  int AddString(LPCSTR lpszString) { return static_cast<int>(NV_SEND(CB_ADDSTRING, 0, lpszString)); }
  int DeleteString(UINT nIndex) { return static_cast<int>(NV_SEND(CB_DELETESTRING, nIndex, 0)); }
  int InsertString(int nIndex, LPCSTR lpszString) { return static_cast<int>(NV_SEND(CB_INSERTSTRING, nIndex, lpszString)); }
  // Empties the list and also the edit field's text, so save what the user typed first if it must
  // survive a refill.
  void ResetContent() { NV_SEND(CB_RESETCONTENT, 0, 0); }
  int Dir(UINT attr, LPCSTR lpszWildCard) { return static_cast<int>(NV_SEND(CB_DIR, attr, lpszWildCard)); }
  int FindString(int nStartAfter, LPCSTR lpszString) const {
    return static_cast<int>(NV_SEND(CB_FINDSTRING, nStartAfter, lpszString));
  }
  // Finds an item by its beginning and selects it, copying its text to the edit field. If none
  // matches it returns -1 and leaves the selection and the text alone.
  int SelectString(int nStartAfter, LPCSTR lpszString) {
    return static_cast<int>(NV_SEND(CB_SELECTSTRING, nStartAfter, lpszString));
  }
  // The four clipboard calls act on the edit field's selection; a CBS_DROPDOWNLIST combo has no
  // edit field and they do nothing there.
  void Clear() { NV_SEND(WM_CLEAR, 0, 0); }
  void Copy() { NV_SEND(WM_COPY, 0, 0); }
  void Cut() { NV_SEND(WM_CUT, 0, 0); }
  void Paste() { NV_SEND(WM_PASTE, 0, 0); }

  // Owner-drawn combo boxes answer these (reflected from the parent).
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// -------------------------------------------------------------- scroll bars
class NVAPI CScrollBar : public CWnd {
  DECLARE_DYNCREATE(CScrollBar)
 public:
  NV_CTRL_FROM(CScrollBar)
  NV_CTRL_CREATE("SCROLLBAR")
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  // SB_CTL says that m_hWnd is itself a scroll bar, not a window with bars on its edges. The
  // previous position is returned, and the platform clamps the new one to the range.
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
  }
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    // The platform call returns the resulting thumb position, which may well be 0, so that value
    // is dropped. TRUE therefore says nothing about success; read the state back with
    // GetScrollInfo if it matters.
    return TRUE;
  }
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) {
    // Both fields must be set before the call: the size identifies the structure and the mask
    // selects what is filled in. Whatever the caller had in fMask is overwritten by nMask, so
    // choose the fields through the parameter.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
  }
  int GetScrollLimit();
};

// ------------------------------------------------------------ list controls
class CHeaderCtrl;
// CListCtrl and CTreeCtrl return pointers to these two classes, which are defined further down.
// Here they are incomplete types, so methods that need their members, such as GetHeaderCtrl,
// cannot be written inline at this point.
class CToolTipCtrl;

class NVAPI CListCtrl : public CWnd {
  DECLARE_DYNCREATE(CListCtrl)
 public:
  NV_CTRL_FROM(CListCtrl)
  NV_CTRL_CREATE(WC_LISTVIEW)
  COLORREF GetBkColor() const { return static_cast<COLORREF>(NV_SEND(LVM_GETBKCOLOR, 0, 0)); }
  BOOL SetBkColor(COLORREF cr) { return static_cast<BOOL>(NV_SEND(LVM_SETBKCOLOR, 0, cr)); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(NV_SEND(LVM_GETTEXTCOLOR, 0, 0)); }
  BOOL SetTextColor(COLORREF cr) { return static_cast<BOOL>(NV_SEND(LVM_SETTEXTCOLOR, 0, cr)); }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(NV_SEND(LVM_GETTEXTBKCOLOR, 0, 0)); }
  BOOL SetTextBkColor(COLORREF cr) { return static_cast<BOOL>(NV_SEND(LVM_SETTEXTBKCOLOR, 0, cr)); }
  CImageList* GetImageList(int nImageList) const {
    // The object may be a temporary wrapper round the handle, so use it at once and do not store
    // the pointer. The control's image list itself is not copied.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(NV_SEND(LVM_GETIMAGELIST, nImageList, 0)));
  }
  // A null pImageList removes the current list. Unless the control has LVS_SHAREIMAGELISTS, it
  // destroys its image lists when it is destroyed, so do not let a CImageList object also destroy
  // the same handle.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        NV_SEND(LVM_SETIMAGELIST, nImageListType, pImageList ? pImageList->m_hImageList : nullptr)));
  }
  int GetItemCount() const { return static_cast<int>(NV_SEND(LVM_GETITEMCOUNT, 0, 0)); }
  // Owner-data lists are told their item count; others reserve room.
  BOOL SetItemCount(int nItems) { return static_cast<BOOL>(NV_SEND(LVM_SETITEMCOUNT, nItems, 0)); }
  // The flags matter for owner-data lists. The default avoids repainting everything when the count
  // changes, while SetItemCount passes no flags and so lets the control redraw. Use that one when
  // the shown items themselves have changed.
  BOOL SetItemCountEx(int iCount, DWORD dwFlags = LVSICF_NOINVALIDATEALL) {
    return static_cast<BOOL>(NV_SEND(LVM_SETITEMCOUNT, iCount, dwFlags));
  }
  BOOL GetItem(LVITEM* pItem) const { return static_cast<BOOL>(NV_SEND(LVM_GETITEM, 0, pItem)); }
  BOOL SetItem(const LVITEM* pItem) { return static_cast<BOOL>(NV_SEND(LVM_SETITEM, 0, pItem)); }
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  UINT GetItemState(int nItem, UINT nMask) const { return static_cast<UINT>(NV_SEND(LVM_GETITEMSTATE, nItem, nMask)); }
  // Changes just the bits in nMask: to deselect, pass 0 with LVIS_SELECTED as the mask. An item of
  // -1 applies the change to all items.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL SetItemState(int nItem, LVITEM* pItem) { return static_cast<BOOL>(NV_SEND(LVM_SETITEMSTATE, nItem, pItem)); }
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  int InsertItem(const LVITEM* pItem) { return static_cast<int>(NV_SEND(LVM_INSERTITEM, 0, pItem)); }
  // Use the returned index, not nItem, for later calls on the new item: a sorting list may place
  // it elsewhere. -1 means failure. Text for the further columns follows with SetItemText.
  int InsertItem(int nItem, LPCSTR lpszItem);
  int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(NV_SEND(LVM_DELETEITEM, nItem, 0)); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(NV_SEND(LVM_DELETEALLITEMS, 0, 0)); }
  int GetNextItem(int nItem, int nFlags) const { return static_cast<int>(NV_SEND(LVM_GETNEXTITEM, nItem, nFlags)); }
  UINT GetSelectedCount() const { return static_cast<UINT>(NV_SEND(LVM_GETSELECTEDCOUNT, 0, 0)); }
  // Selection walk: a POSITION of item + 1, null at the end.
  POSITION GetFirstSelectedItemPosition() const;
  // Returns the item that pos stands for and moves pos on. Item 0 is held as 1, so it cannot be
  // taken for the null that ends the walk. Deleting items during the walk shifts the indices that
  // pos relies on; collect them first and delete from the highest down.
  int GetNextSelectedItem(POSITION& pos) const;
  // Answered from the focused item: the search starts before the first item with -1 and returns -1
  // when no item has the focus.
  int GetSelectionMark() const { return GetNextItem(-1, LVNI_FOCUSED); }
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const {
    return static_cast<int>(NV_SEND(LVM_FINDITEM, nStart, pFindInfo));
  }
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const;
  int GetStringWidth(LPCSTR lpsz) const { return static_cast<int>(NV_SEND(LVM_GETSTRINGWIDTH, 0, lpsz)); }
  int HitTest(LVHITTESTINFO* pHitTestInfo) const { return static_cast<int>(NV_SEND(LVM_HITTEST, 0, pHitTestInfo)); }
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* pInfo) { return static_cast<int>(NV_SEND(LVM_SUBITEMHITTEST, 0, pInfo)); }
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return static_cast<BOOL>(NV_SEND(LVM_ENSUREVISIBLE, nItem, bPartialOK)); }
  BOOL Scroll(CSize size) { return static_cast<BOOL>(NV_SEND(LVM_SCROLL, size.cx, size.cy)); }
  BOOL RedrawItems(int nFirst, int nLast) { return static_cast<BOOL>(NV_SEND(LVM_REDRAWITEMS, nFirst, nLast)); }
  // Done as a redraw range of one item. The item is marked for repainting and is drawn with the
  // next WM_PAINT.
  BOOL Update(int nItem) { return RedrawItems(nItem, nItem); }
  // The list must have the focus before this call. The edit control belongs to the list, which
  // destroys it when editing ends, so do not keep the pointer; a null result means that editing
  // did not start.
  CEdit* EditLabel(int nItem) { return CEdit::FromHandle(reinterpret_cast<HWND>(NV_SEND(LVM_EDITLABEL, nItem, 0))); }
  CEdit* GetEditControl() const { return CEdit::FromHandle(reinterpret_cast<HWND>(NV_SEND(LVM_GETEDITCONTROL, 0, 0))); }
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const { return static_cast<BOOL>(NV_SEND(LVM_GETCOLUMN, nCol, pColumn)); }
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn) { return static_cast<BOOL>(NV_SEND(LVM_SETCOLUMN, nCol, pColumn)); }
  int InsertColumn(int nCol, const LVCOLUMN* pColumn) { return static_cast<int>(NV_SEND(LVM_INSERTCOLUMN, nCol, pColumn)); }
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return static_cast<BOOL>(NV_SEND(LVM_DELETECOLUMN, nCol, 0)); }
  int GetColumnWidth(int nCol) const { return static_cast<int>(NV_SEND(LVM_GETCOLUMNWIDTH, nCol, 0)); }
  // The width travels in the low 16 bits with the high word zero. LVSCW_AUTOSIZE (-1) is sent as
  // 0xFFFF and LVSCW_AUTOSIZE_USEHEADER (-2) as 0xFFFE.
  BOOL SetColumnWidth(int nCol, int cx) { return static_cast<BOOL>(NV_SEND(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0))); }
  BOOL GetColumnOrderArray(LPINT piArray, int iCount = -1) const;
  BOOL SetColumnOrderArray(int iCount, LPINT piArray) {
    return static_cast<BOOL>(NV_SEND(LVM_SETCOLUMNORDERARRAY, iCount, piArray));
  }
  CHeaderCtrl* GetHeaderCtrl() const;
  int GetTopIndex() const { return static_cast<int>(NV_SEND(LVM_GETTOPINDEX, 0, 0)); }
  int GetCountPerPage() const { return static_cast<int>(NV_SEND(LVM_GETCOUNTPERPAGE, 0, 0)); }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(NV_SEND(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
  DWORD SetExtendedStyle(DWORD dwNewStyle) {
    // The mask in wParam is 0, which means that all extended styles are replaced. To add one
    // style, combine it with GetExtendedStyle() first, or the others are lost. The previous set is
    // returned.
    return static_cast<DWORD>(NV_SEND(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle));
  }
  BOOL GetCheck(int nItem) const { return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) > 0; }
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE) {
    // The check box is shown as a state image: 1 is the empty box and 2 the checked one, so the
    // state becomes 0x1000 or 0x2000. The mask leaves selection and focus bits untouched. The list
    // needs LVS_EX_CHECKBOXES for these images.
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
  }
};

// ------------------------------------------------------------ tree controls
class NVAPI CTreeCtrl : public CWnd {
  DECLARE_DYNCREATE(CTreeCtrl)
 public:
  NV_CTRL_FROM(CTreeCtrl)
  NV_CTRL_CREATE(WC_TREEVIEW)
  UINT GetCount() const { return static_cast<UINT>(NV_SEND(TVM_GETCOUNT, 0, 0)); }
  UINT GetIndent() const { return static_cast<UINT>(NV_SEND(TVM_GETINDENT, 0, 0)); }
  void SetIndent(UINT nIndent) { NV_SEND(TVM_SETINDENT, nIndent, 0); }
  CImageList* GetImageList(int nImageList) const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(NV_SEND(TVM_GETIMAGELIST, nImageList, 0)));
  }
  // Unlike a list control, a tree does not destroy its image list; the caller must keep it alive
  // while the tree uses it and destroy it afterwards.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        NV_SEND(TVM_SETIMAGELIST, nImageListType, pImageList ? pImageList->m_hImageList : nullptr)));
  }
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    // All the navigation methods below come through here. The message takes the relation in wParam
    // and the item in lParam, the reverse of this method's parameters. Null means that there is no
    // such item, which ends a walk.
    return reinterpret_cast<HTREEITEM>(NV_SEND(TVM_GETNEXTITEM, nCode, hItem));
  }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  // Gives the first top-level item; there can be several, reached through GetNextSiblingItem. To
  // visit the whole tree, start here and use GetChildItem and GetNextSiblingItem. Null means an
  // empty tree.
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  BOOL GetItem(TVITEM* pItem) const { return static_cast<BOOL>(NV_SEND(TVM_GETITEM, 0, pItem)); }
  BOOL SetItem(TVITEM* pItem) { return static_cast<BOOL>(NV_SEND(TVM_SETITEM, 0, pItem)); }
  BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  // The structure names the parent and the place among its children. The returned handle, or null
  // on failure, is what later calls need, as a tree has no item indices.
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(NV_SEND(TVM_INSERTITEM, 0, lpInsertStruct));
  }
  HTREEITEM InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(NV_SEND(TVM_DELETEITEM, 0, hItem)); }
  // TVI_ROOT stands for the invisible parent of the top-level items, so deleting it removes the
  // whole tree. Handles kept from before are no longer valid.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  // nCode chooses between expanding, collapsing and toggling. TVE_COLLAPSERESET together with
  // TVE_COLLAPSE also deletes the child items, which suits a branch that is filled on demand.
  BOOL Expand(HTREEITEM hItem, UINT nCode) { return static_cast<BOOL>(NV_SEND(TVM_EXPAND, nCode, hItem)); }
  BOOL Select(HTREEITEM hItem, UINT nCode) { return static_cast<BOOL>(NV_SEND(TVM_SELECTITEM, nCode, hItem)); }
  // Null clears the selection. The parent is notified as for a user's choice and can refuse in
  // TVN_SELCHANGING, so its handlers run during this call.
  BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
  // Draws the item as a drop target without changing the selection. Pass null when the drag ends,
  // or the highlight stays.
  BOOL SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(NV_SEND(TVM_HITTEST, 0, pHitTestInfo));
  }
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  BOOL EnsureVisible(HTREEITEM hItem) { return static_cast<BOOL>(NV_SEND(TVM_ENSUREVISIBLE, 0, hItem)); }
  CToolTipCtrl* GetToolTips() const;
  CToolTipCtrl* SetToolTips(CToolTipCtrl* pWndTip);
};

// ---------------------------------------------------------- header controls
class NVAPI CHeaderCtrl : public CWnd {
  DECLARE_DYNCREATE(CHeaderCtrl)
 public:
  NV_CTRL_FROM(CHeaderCtrl)
  NV_CTRL_CREATE(WC_HEADER)
  int GetItemCount() const { return static_cast<int>(NV_SEND(HDM_GETITEMCOUNT, 0, 0)); }
  // The caller sets pHeaderItem->mask first, and also pszText and cchTextMax when asking for the
  // text; fields outside the mask are not filled in.
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const { return static_cast<BOOL>(NV_SEND(HDM_GETITEM, nPos, pHeaderItem)); }
  BOOL SetItem(int nPos, HDITEM* pHeaderItem) { return static_cast<BOOL>(NV_SEND(HDM_SETITEM, nPos, pHeaderItem)); }
  int InsertItem(int nPos, HDITEM* phdi) { return static_cast<int>(NV_SEND(HDM_INSERTITEM, nPos, phdi)); }
  BOOL DeleteItem(int nPos) { return static_cast<BOOL>(NV_SEND(HDM_DELETEITEM, nPos, 0)); }
  // Computes where the header should go within a given rectangle and writes it to the WINDOWPOS
  // that the structure points to. It does not move the window; the caller applies the result.
  BOOL Layout(HDLAYOUT* pHeaderLayout) { return static_cast<BOOL>(NV_SEND(HDM_LAYOUT, 0, pHeaderLayout)); }
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const { return static_cast<BOOL>(NV_SEND(HDM_GETITEMRECT, nIndex, lpRect)); }
  int HitTest(LPHDHITTESTINFO pInfo) { return static_cast<int>(NV_SEND(HDM_HITTEST, 0, pInfo)); }
  // An index stays with its item when the user drags columns, while the order is the place from
  // left to right. This turns a place into an index.
  int OrderToIndex(int nOrder) const { return static_cast<int>(NV_SEND(HDM_ORDERTOINDEX, nOrder, 0)); }
  BOOL GetOrderArray(LPINT piArray, int iCount) const {
    // Entry i receives the index of the item shown at place i: {2, 0, 1} means that item 2 stands
    // leftmost. The array needs room for iCount entries, normally GetItemCount().
    return static_cast<BOOL>(NV_SEND(HDM_GETORDERARRAY, iCount, piArray));
  }
  BOOL SetOrderArray(int iCount, LPINT piArray) { return static_cast<BOOL>(NV_SEND(HDM_SETORDERARRAY, iCount, piArray)); }
  CImageList* GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(NV_SEND(HDM_GETIMAGELIST, 0, 0)));
  }
  CImageList* SetImageList(CImageList* pImageList) {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(NV_SEND(HDM_SETIMAGELIST, 0, pImageList ? pImageList->m_hImageList : nullptr)));
  }
};

// -------------------------------------------------------- tool tip controls
class NVAPI CToolTipCtrl : public CWnd {
  DECLARE_DYNCREATE(CToolTipCtrl)
 public:
  NV_CTRL_FROM(CToolTipCtrl)
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  void Activate(BOOL bActivate) { NV_SEND(TTM_ACTIVATE, bActivate, 0); }
  // With the default text the control asks the tool's window for the words by notification each
  // time it needs them, which suits text that changes. lpRectTool limits the tool to a part of the
  // window. The window and nIDTool together identify the tool, so later calls need the same pair.
  BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  BOOL GetToolInfo(TOOLINFO* lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolInfo(LPTOOLINFO lpToolInfo) { NV_SEND(TTM_SETTOOLINFO, 0, lpToolInfo); }
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const { return static_cast<int>(NV_SEND(TTM_GETTOOLCOUNT, 0, 0)); }
  int GetDelayTime(DWORD dwDuration) const { return static_cast<int>(NV_SEND(TTM_GETDELAYTIME, dwDuration, 0)); }
  // Sets all three delays from one value: the automatic mode derives the initial, reshow and
  // display times from nDelay, in milliseconds.
  void SetDelayTime(UINT nDelay) { NV_SEND(TTM_SETDELAYTIME, TTDT_AUTOMATIC, nDelay); }
  // Sets one delay, chosen by a TTDT_ value. The time is cut to 16 bits with the high word zero,
  // so the longest useful value is 32767 ms; -1 is sent as 0xFFFF and restores the default.
  void SetDelayTime(DWORD dwDuration, int iTime) { NV_SEND(TTM_SETDELAYTIME, dwDuration, MAKELONG(iTime, 0)); }
  // Setting a width also lets tips break into several lines, at line breaks in the text and at the
  // limit; -1 means no limit. The previous width is returned.
  int SetMaxTipWidth(int iWidth) { return static_cast<int>(NV_SEND(TTM_SETMAXTIPWIDTH, 0, iWidth)); }
  int GetMaxTipWidth() const { return static_cast<int>(NV_SEND(TTM_GETMAXTIPWIDTH, 0, 0)); }
  // Passes mouse messages on so the control can tell when the pointer rests on a tool. Tools
  // registered without TTF_SUBCLASS need this, usually from the parent's PreTranslateMessage, or
  // their tips do not appear.
  void RelayEvent(LPMSG lpMsg) { NV_SEND(TTM_RELAYEVENT, 0, lpMsg); }
  void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void Pop() { NV_SEND(TTM_POP, 0, 0); }
  void Update() { NV_SEND(TTM_UPDATE, 0, 0); }
  void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

// --------------------------------------------------------- spin, progress
class NVAPI CSpinButtonCtrl : public CWnd {
  DECLARE_DYNCREATE(CSpinButtonCtrl)
 public:
  NV_CTRL_FROM(CSpinButtonCtrl)
  NV_CTRL_CREATE(UPDOWN_CLASS)
  CWnd* SetBuddy(CWnd* pWndBuddy) {
    // The buddy is the window that shows the spin control's value, usually an edit. The result is
    // the previous buddy, or null. A spin control with UDS_AUTOBUDDY picks its buddy itself from
    // the window before it in Z order.
    return CWnd::FromHandle(reinterpret_cast<HWND>(NV_SEND(UDM_SETBUDDY, pWndBuddy ? pWndBuddy->m_hWnd : nullptr, 0)));
  }
  CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(NV_SEND(UDM_GETBUDDY, 0, 0))); }
  int SetPos(int nPos) { return static_cast<int>(NV_SEND(UDM_SETPOS32, 0, nPos)); }
  int GetPos() const { return static_cast<int>(NV_SEND(UDM_GETPOS32, 0, 0)); }
  int SetPos32(int nPos) { return SetPos(nPos); }
  int GetPos32(LPBOOL lpbError = nullptr) const {
    // The control sets *lpbError to nonzero when the position cannot be read, for example when the
    // buddy's text is not a number. GetPos passes no pointer, so it cannot tell such a failure
    // from a real value.
    return static_cast<int>(NV_SEND(UDM_GETPOS32, 0, lpbError));
  }
  // The short version uses the 32-bit message too, so both forms behave alike. nLower may be
  // greater than nUpper; the up arrow then lowers the value.
  void SetRange(short nLower, short nUpper) { NV_SEND(UDM_SETRANGE32, nLower, nUpper); }
  void SetRange32(int nLower, int nUpper) { NV_SEND(UDM_SETRANGE32, nLower, nUpper); }
  void GetRange(int& lower, int& upper) const { NV_SEND(UDM_GETRANGE32, &lower, &upper); }
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  int SetBase(int nBase) { return static_cast<int>(NV_SEND(UDM_SETBASE, nBase, 0)); }
  UINT GetBase() const { return static_cast<UINT>(NV_SEND(UDM_GETBASE, 0, 0)); }
  // pAccel points to nAccel entries, which must be in ascending order of nSec, the seconds an
  // arrow is held before that step applies.
  BOOL SetAccel(int nAccel, UDACCEL* pAccel) { return static_cast<BOOL>(NV_SEND(UDM_SETACCEL, nAccel, pAccel)); }
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const { return static_cast<UINT>(NV_SEND(UDM_GETACCEL, nAccel, pAccel)); }
};

class NVAPI CProgressCtrl : public CWnd {
  DECLARE_DYNCREATE(CProgressCtrl)
 public:
  NV_CTRL_FROM(CProgressCtrl)
  NV_CTRL_CREATE(PROGRESS_CLASS)
  void SetRange(short nLower, short nUpper) { NV_SEND(PBM_SETRANGE32, nLower, nUpper); }
  void SetRange32(int nLower, int nUpper) { NV_SEND(PBM_SETRANGE32, nLower, nUpper); }
  void GetRange(int& nLower, int& nUpper) const {
    // Zeroed so that the caller gets 0 and 0 if no control fills it in. The message's own result
    // carries just one of the limits, so both are read from the structure.
    PBRANGE r{};
    NV_SEND(PBM_GETRANGE, FALSE, &r);
    nLower = r.iLow;
    nUpper = r.iHigh;
  }
  int GetPos() const { return static_cast<int>(NV_SEND(PBM_GETPOS, 0, 0)); }
  // Returns the previous position, as do OffsetPos and StepIt; use GetPos for the new one.
  int SetPos(int nPos) { return static_cast<int>(NV_SEND(PBM_SETPOS, nPos, 0)); }
  int OffsetPos(int nPos) { return static_cast<int>(NV_SEND(PBM_DELTAPOS, nPos, 0)); }
  int SetStep(int nStep) { return static_cast<int>(NV_SEND(PBM_SETSTEP, nStep, 0)); }
  // Moves by the amount from SetStep, 10 by default. Going past the upper limit starts the bar
  // again from the beginning, so use SetPos for progress that must stop at the end.
  int StepIt() { return static_cast<int>(NV_SEND(PBM_STEPIT, 0, 0)); }
  COLORREF SetBarColor(COLORREF clrBar) { return static_cast<COLORREF>(NV_SEND(PBM_SETBARCOLOR, 0, clrBar)); }
  COLORREF SetBkColor(COLORREF clrNew) { return static_cast<COLORREF>(NV_SEND(PBM_SETBKCOLOR, 0, clrNew)); }
};

// ------------------------------------------------------------- tab controls
class NVAPI CTabCtrl : public CWnd {
  DECLARE_DYNCREATE(CTabCtrl)
 public:
  NV_CTRL_FROM(CTabCtrl)
  NV_CTRL_CREATE(WC_TABCONTROL)
  CImageList* GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(NV_SEND(TCM_GETIMAGELIST, 0, 0)));
  }
  // The tab control does not destroy the image list; the caller keeps it alive and frees it. Null
  // removes the current list, and the previous one is returned.
  CImageList* SetImageList(CImageList* pImageList) {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(NV_SEND(TCM_SETIMAGELIST, 0, pImageList ? pImageList->m_hImageList : nullptr)));
  }
  int GetItemCount() const { return static_cast<int>(NV_SEND(TCM_GETITEMCOUNT, 0, 0)); }
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const { return static_cast<BOOL>(NV_SEND(TCM_GETITEM, nItem, pTabCtrlItem)); }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) { return static_cast<BOOL>(NV_SEND(TCM_SETITEM, nItem, pTabCtrlItem)); }
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) { return static_cast<LONG>(NV_SEND(TCM_INSERTITEM, nItem, pTabCtrlItem)); }
  LONG InsertItem(int nItem, LPCSTR lpszItem);
  LONG InsertItem(int nItem, LPCSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(NV_SEND(TCM_DELETEITEM, nItem, 0)); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(NV_SEND(TCM_DELETEALLITEMS, 0, 0)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const { return static_cast<BOOL>(NV_SEND(TCM_GETITEMRECT, nItem, lpRect)); }
  int GetCurSel() const { return static_cast<int>(NV_SEND(TCM_GETCURSEL, 0, 0)); }
  // Returns the previously selected tab, or -1. The parent gets no TCN_SELCHANGE, so the caller
  // must switch the shown page itself.
  int SetCurSel(int nItem) { return static_cast<int>(NV_SEND(TCM_SETCURSEL, nItem, 0)); }
  int GetCurFocus() const { return static_cast<int>(NV_SEND(TCM_GETCURFOCUS, 0, 0)); }
  void SetCurFocus(int nItem) { NV_SEND(TCM_SETCURFOCUS, nItem, 0); }
  int HitTest(TCHITTESTINFO* pHitTestInfo) const { return static_cast<int>(NV_SEND(TCM_HITTEST, 0, pHitTestInfo)); }
  // Changes the rectangle in place. TRUE turns a wanted display area into the window size it
  // needs; FALSE turns the window rectangle into the area left for the page. FALSE is the usual
  // choice when laying out pages.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) { NV_SEND(TCM_ADJUSTRECT, bLarger, lpRect); }
  CSize SetItemSize(CSize size) {
    DWORD r = static_cast<DWORD>(NV_SEND(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)));
    // The reply packs the former size: 0x00140050 is 80 wide and 20 high.
    return CSize(LOWORD(r), HIWORD(r));
  }
  int GetRowCount() const { return static_cast<int>(NV_SEND(TCM_GETROWCOUNT, 0, 0)); }
};

// ----------------------------------------------------------- rebar controls
class NVAPI CReBarCtrl : public CWnd {
  DECLARE_DYNCREATE(CReBarCtrl)
 public:
  NV_CTRL_FROM(CReBarCtrl)
  NV_CTRL_CREATE(REBARCLASSNAME)
  UINT GetBandCount() const { return static_cast<UINT>(NV_SEND(RB_GETBANDCOUNT, 0, 0)); }
  // The caller fills in cbSize and fMask first; the mask selects what is read. SetBandInfo relies
  // on the same two fields to decide what to change.
  BOOL GetBandInfo(UINT uBand, REBARBANDINFO* prbbi) const { return static_cast<BOOL>(NV_SEND(RB_GETBANDINFO, uBand, prbbi)); }
  BOOL SetBandInfo(UINT uBand, REBARBANDINFO* prbbi) { return static_cast<BOOL>(NV_SEND(RB_SETBANDINFO, uBand, prbbi)); }
  BOOL GetBarInfo(REBARINFO* prbi) const { return static_cast<BOOL>(NV_SEND(RB_GETBARINFO, 0, prbi)); }
  BOOL SetBarInfo(REBARINFO* prbi) { return static_cast<BOOL>(NV_SEND(RB_SETBARINFO, 0, prbi)); }
  // An index of -1 appends the band at the end.
  BOOL InsertBand(UINT uIndex, REBARBANDINFO* prbbi) { return static_cast<BOOL>(NV_SEND(RB_INSERTBAND, uIndex, prbbi)); }
  BOOL DeleteBand(UINT uBand) { return static_cast<BOOL>(NV_SEND(RB_DELETEBAND, uBand, 0)); }
  UINT GetRowCount() const { return static_cast<UINT>(NV_SEND(RB_GETROWCOUNT, 0, 0)); }
  UINT GetRowHeight(UINT uRow) const { return static_cast<UINT>(NV_SEND(RB_GETROWHEIGHT, uRow, 0)); }
  UINT GetBarHeight() const { return static_cast<UINT>(NV_SEND(RB_GETBARHEIGHT, 0, 0)); }
  // Indices change when bands are moved, by the user too, while ids stay. Look the index up just
  // before use; -1 means that no band has this id.
  int IDToIndex(UINT uBandID) const { return static_cast<int>(NV_SEND(RB_IDTOINDEX, uBandID, 0)); }
  BOOL GetRect(UINT uBand, LPRECT prc) const { return static_cast<BOOL>(NV_SEND(RB_GETRECT, uBand, prc)); }
  void GetBandBorders(UINT uBand, LPRECT prc) const { NV_SEND(RB_GETBANDBORDERS, uBand, prc); }
  int HitTest(RBHITTESTINFO* prbht) { return static_cast<int>(NV_SEND(RB_HITTEST, 0, prbht)); }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(NV_SEND(RB_GETBKCOLOR, 0, 0)); }
  COLORREF SetBkColor(COLORREF clr) { return static_cast<COLORREF>(NV_SEND(RB_SETBKCOLOR, 0, clr)); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(NV_SEND(RB_GETTEXTCOLOR, 0, 0)); }
  COLORREF SetTextColor(COLORREF clr) { return static_cast<COLORREF>(NV_SEND(RB_SETTEXTCOLOR, 0, clr)); }
  CWnd* SetOwner(CWnd* pWnd) {
    // RB_SETPARENT changes which window receives the rebar's notifications; the bar stays a child
    // of the same window. The former receiver is returned, or null.
    return CWnd::FromHandle(reinterpret_cast<HWND>(NV_SEND(RB_SETPARENT, pWnd ? pWnd->m_hWnd : nullptr, 0)));
  }
  BOOL SizeToRect(CRect& rect) { return static_cast<BOOL>(NV_SEND(RB_SIZETORECT, 0, &rect)); }
  void MinimizeBand(UINT uBand) { NV_SEND(RB_MINIMIZEBAND, uBand, 0); }
  // The zero in lParam asks for the largest size and not for the band's ideal width.
  void MaximizeBand(UINT uBand) { NV_SEND(RB_MAXIMIZEBAND, uBand, 0); }
  BOOL ShowBand(UINT uBand, BOOL fShow = TRUE) { return static_cast<BOOL>(NV_SEND(RB_SHOWBAND, uBand, fShow)); }
  BOOL MoveBand(UINT uFrom, UINT uTo) { return static_cast<BOOL>(NV_SEND(RB_MOVEBAND, uFrom, uTo)); }
  CToolTipCtrl* GetToolTips() const {
    return CToolTipCtrl::FromHandle(reinterpret_cast<HWND>(NV_SEND(RB_GETTOOLTIPS, 0, 0)));
  }
  // A null pointer detaches the tooltip control. The rebar keeps a window handle, so the tooltip
  // window must stay alive while it is set.
  void SetToolTips(CToolTipCtrl* pToolTip) { NV_SEND(RB_SETTOOLTIPS, pToolTip ? pToolTip->m_hWnd : nullptr, 0); }
};

#undef NV_SEND

// A single-line edit for fixed-format input (addresses, dates, codes). An
// input template marks with "_" the positions the user fills in; every other
// template character is a literal that stays where it is. A mask code per
// position says what that position accepts, an optional set of valid
// characters narrows every input position further, and a fill character
// stands in every empty input position.
//
//   CKitMaskEdit edit;
//   edit.EnableMask("AA AA", "__:__", '_', "0123456789abcdefABCDEF");
//   DDX_Control(pDX, IDC_ADDRESS, edit);
//
// Typing overwrites; the caret and the selection stay inside one run of
// input positions; deleting pulls the rest of the run to the left. Whatever
// reaches the window another way (paste, cut, undo, a text set from outside)
// is checked again and undone with a beep when it does not fit.
//
// Characters are the bytes of the text. They are classified through the
// ASCII tables, so a byte of 0x80 or above belongs to no mask class: it is
// refused wherever a mask or a valid set applies.
#pragma once

#include <mfc.h>

class CKitMaskEdit : public CEdit {
  DECLARE_DYNAMIC(CKitMaskEdit)
 public:
  CKitMaskEdit();
  ~CKitMaskEdit() override;

  // The mask and the template must have the same length and the fill
  // character be printable. Does not touch the window: the blank text is
  // shown by the next SetWindowText, the window's creation or the first edit.
  void EnableMask(LPCTSTR lpszMask, LPCTSTR lpszTemplate, TCHAR chFill = _T('_'), LPCTSTR lpszValid = nullptr);
  // Back to a plain edit filtered by the valid set; value and set stay.
  void ClearMask();
  // Null empties the set.
  void SetValidCharSet(LPCTSTR lpszValid);

  // Checks the text and makes it the value when it fits; FALSE keeps the
  // previous value.
  BOOL ApplyText(LPCTSTR lpszText, BOOL bWithLiterals = TRUE);
  // The characters of the input positions; empty positions as the fill
  // character (bWithFill) or skipped. Without a mask, the value.
  CString GetInputText(BOOL bWithFill = TRUE) const;
  CString GetFullText() const { return m_strValue; }

  // A text that does not fit is dropped silently; the value is shown again.
  void SetWindowText(LPCTSTR lpszString);
  // The input characters (m_bGetInputOnly, the default) or the whole value.
  void GetWindowText(CString& rString) const;
  // The shown text, literals and fill characters included, into a buffer of
  // nMaxCount characters: at most nMaxCount - 1 characters are copied and a
  // terminating zero always follows them. Returns the count copied.
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;

  BOOL IsCharAllowedAt(TCHAR ch, int nPos) const;
  // The input group the caret position touches, else the next one in the
  // direction asked. Start -1 and end 0 when there is none.
  void FindInputGroup(int& nStart, int& nEnd, int nPos, BOOL bForward) const;
  // Codes: D digit, d digit or space, C letter, c letter or space, A letter or
  // digit, a letter, digit or space, + "+", "-" or space, * any printable.
  virtual BOOL MatchesMaskCode(TCHAR chChar, TCHAR chCode) const;

  BOOL HasMask() const { return !m_strTemplate.IsEmpty(); }

  CString m_strValue;
  CString m_strMaskCodes;
  CString m_strTemplate;
  TCHAR m_chFill = _T('_');
  CString m_strValidSet;
  BOOL m_bGetInputOnly = TRUE;
  BOOL m_bSetInputOnly = FALSE;
  BOOL m_bGroupSelect = TRUE;
  BOOL m_bPasting = FALSE;

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnTextUpdate();
  afx_msg BOOL OnGotFocus();
  afx_msg LRESULT OnPaste(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL IsInputPos(int nPos) const { return nPos >= 0 && nPos < m_strTemplate.GetLength() && m_strTemplate[nPos] == '_'; }
  BOOL InValidSet(TCHAR ch) const;
  CString BlankText() const;
  // Positions from nPos, up to nGroupEnd, that share nPos's mask code (at least 1).
  int CodeRunLength(int nPos, int nGroupEnd) const;
  // Replaces [a, b) of the window text as an undoable change and of the value.
  void Replace(int a, int b, const CString& str);
  void Refuse() const;
  void SelectFirstGroup();
  void ShowValue() { CWnd::SetWindowText(m_strValue); }
  void InsertTypedChar(TCHAR ch);
  void DeleteBackward();
  void DeleteForward();
  void DeleteSelection(int s, int e, int nGroupEnd);
  void DeleteAtCaret(int p, int nGroupEnd);
};

// The calculator: a four-function calculator whose display and keys are the
// buttons of a popup menu bar laid out as a grid. It opens in a popup under
// the framework's edit (which takes the result on "="), sits in a dialog as
// a child control, or lives on as a torn-off copy. Keys work with the mouse
// and the keyboard; an application may add command keys of its own.
//
//   CKitCalculator calc;
//   calc.CreateControl(pDialog, rect, IDC_CALC);
//   calc.ProcessKey('7', FALSE);   // as if typed
#pragma once

#include <mfc.h>

#include "kitpopupmenu.h"

class CKitCalculator;
class CKitEdit;

// A key: a digit, an operation or an extra command.
class CCalculatorButton : public CKitToolbarButton {
  DECLARE_SERIAL(CCalculatorButton)
 public:
  CCalculatorButton() = default;
  // A digit key: the digit is its label and its character.
  explicit CCalculatorButton(int nDigit);
  CCalculatorButton(LPCTSTR lpszLabel, UINT uiKeyCommand, UINT nKey, UINT nAltKey = 0, BOOL bVirtualKey = FALSE,
                    BOOL bNeedsCtrl = FALSE, BOOL bExtra = FALSE);

  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  INT_PTR OnToolHitTest(const CWnd* /*pWnd*/, NV_TOOLHIT* /*pTI*/) override { return 0; }
  BOOL CanBeStored() const override { return FALSE; }

  // Whether a WM_CHAR character (or, virtual, a WM_KEYDOWN key) presses it.
  BOOL MatchesKey(UINT nCode, BOOL bVirtualKey, BOOL bCtrl) const;

  short m_nDigit = -1;
  UINT m_nKeyCommand = 0;
  UINT m_nKey = 0;
  UINT m_nAltKey = 0;
  CKitCalculator* m_pCalculator = nullptr;
  BOOL m_bVirtualKey = FALSE;
  BOOL m_bNeedsCtrl = FALSE;
  BOOL m_bExtra = FALSE;
};

// The display: the number and the memory mark.
class CCalculatorDisplay : public CKitToolbarButton {
  DECLARE_SERIAL(CCalculatorDisplay)
 public:
  explicit CCalculatorDisplay(LPCTSTR lpszText = nullptr) { m_strText = lpszText ? lpszText : "0"; }

  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  INT_PTR OnToolHitTest(const CWnd* /*pWnd*/, NV_TOOLHIT* /*pTI*/) override { return 0; }
  BOOL CanBeStored() const override { return FALSE; }

  BOOL m_bMemoryShown = FALSE;
  CKitCalculator* m_pCalculator = nullptr;
};

class CKitCalculator : public CKitPopupMenuBar {
  DECLARE_SERIAL(CKitCalculator)
 public:
  // The key ids.
  enum KeyCommand {
    idCE = 1, idC = 2, idMC = 3, idMR = 4, idMPlus = 5, idAdd = 6, idSub = 7, idMul = 8, idDiv = 9,
    idSign = 10, idPoint = 11, idSqrt = 12, idPercent = 13, idEquals = 14, idReciprocal = 15, idBackspace = 16,
    idFirstExtra = 100
  };

  CKitCalculator();
  // A torn-off copy: the source's value, a command of its own.
  CKitCalculator(const CKitCalculator& src, UINT uiCommandID);
  CKitCalculator(double dblValue, UINT uiCommandID, CKitEdit* pEdit);
  ~CKitCalculator() override;

  // The toolbar's form; a loaded calculator rebuilds its keys.
  void Serialize(CArchive& ar) override;

  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
              UINT nID = AFX_IDW_TOOLBAR) override;
  virtual BOOL CreateControl(CWnd* pParentWnd, const CRect& rect, UINT nID);
  // The action of an extra key without an edit control: a calculator with
  // extra keys and no edit overrides it.
  virtual void OnExtraCommand(UINT uiCmd);
  // The key face through the look; TRUE when the label is to be drawn.
  virtual BOOL OnDrawButton(CDC* pDC, const CRect& rect, CCalculatorButton* pButton, int nState, UINT uiCmd);
  virtual BOOL OnDrawDisplay(CDC* pDC, const CRect& rect, const CString& strText, BOOL bMem);
  virtual void Rebuild();
  virtual void TypeDigit(int nDigit);
  // Presses the first key that answers the code; FALSE when none does.
  virtual BOOL ProcessKey(UINT nChar, BOOL bVirtualKey);

  void SetValue(double dblValue);
  double GetValue() const { return m_dValue; }
  // The text the display shows ("Error" in the error state).
  CString GetDisplay() const { return m_bError ? CString("Error") : m_strDisplay; }
  BOOL IsError() const { return m_bError; }
  void SetAdditionalCommands(const CStringList& lstCommands);
  void ClearAdditionalCommands();
  void SetCommandID(UINT uiCmdID) { m_nCommandID = uiCmdID; }
  UINT GetCommandID() const { return m_nCommandID; }
  const CRect& GetDisplayRect() const { return m_rectDisplay; }

  CSize CalcSize(BOOL bVertDock) override;
  void PositionButtons() override;
  BOOL InterceptButtonCommand(CKitToolbarButton* pButton) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void ShowCommandMessageString(UINT uiCmdId) override;
  BOOL CanShowTextLabels() const override { return FALSE; }
  BOOL AllowShowOnList() const override { return TRUE; }
  BOOL IsLocked() const override { return TRUE; }

  double m_dValue = 0;
  double m_dOperand = 0;
  double m_dMemory = 0;
  CString m_strDisplay;
  int m_nPendingOp = 0;
  UINT m_nCommandID = 0;
  CKitEdit* m_pOwnerEdit = nullptr;
  int m_nVertMargin = 3;
  int m_nHorzMargin = 3;
  CRect m_rectDisplay{0, 0, 0, 0};
  BOOL m_bNewNumber = TRUE;
  BOOL m_bError = FALSE;
  BOOL m_bAfterEquals = FALSE;
  int m_nRows = 5;
  int m_nColumns = 5;
  CStringList m_lstExtraCommands;

 protected:
  void InitState();
  void FormatValue();
  void UpdateDisplay();
  void ApplyPendingOperator();
  // M+ and the extra keys: the pending operation applied and finished.
  void CompletePendingOperation();
  // The value the display text reads as.
  void ReadBackValue();
  // The edit the result goes to while its window is still there, else null.
  CKitEdit* GetLiveOwnerEdit() const;
  // Closes the popup the calculator opened in for an edit.
  void ClosePopup();
  CCalculatorDisplay* GetDisplayButton() const;
  // The keys' steps. An extra key completes a typed number's pending
  // operation and goes to the owner edit (or OnExtraCommand without one).
  void RunExtraCommand(UINT uiCmd);
  // Takes the last typed character back; a result is left alone.
  void Backspace();
  // An operator key: a typed number completes the pending operation first.
  void StartOperation(UINT uiOp);
  // Sign, reciprocal, square root and percent of the value shown.
  void ApplyFunction(UINT uiCmd);
  // Starts the fraction of the number being typed.
  void TypePoint();
  // Applies the pending operation ("=" again repeats it with the number
  // typed last). TRUE when the result went to the owner edit and the popup
  // closed.
  BOOL Equals();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnNcPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // The edit's window, to know whether it is still there when the
  // calculator goes.
  HWND m_hwndOwnerEdit = nullptr;
};

// The state an update handler gives the calculator's command: Enable is
// kept (enabled until a handler says otherwise) and marked as set.
class CKitCalculatorCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn = TRUE) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  BOOL m_bEnabled = TRUE;
};

// The popup the framework's edit opens in calculator mode.
class CKitCalculatorPopup : public CKitPopupMenu {
  DECLARE_DYNAMIC(CKitCalculatorPopup)
 public:
  CKitCalculatorPopup(double dblValue, UINT uiCommandID, CKitEdit* pEdit);
  ~CKitCalculatorPopup() override;

  CKitPopupMenuBar* GetMenuBar() override { return &m_wndCalculator; }
  CKitCalculator* GetCalculator() { return &m_wndCalculator; }

  CKitCalculator m_wndCalculator;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};

// CDialog and dialog data exchange.
//
// A CDialog is made from a template of any module (the resource handle's
// first, then the program's, or a module named with SetTemplateModule) or
// from one in memory. DoModal makes the dialog modeless-style and runs
// CWnd::RunModalLoop over it with the owner disabled, so the thread's
// pre-translation, WM_KICKIDLE to the dialog and WM_ENTERIDLE to the owner
// all happen while it is up; it works the same on any thread with a queue.
//
// Data exchange: DoDataExchange lists DDX_/DDV_ calls in the order the
// controls are to be read. On reading (m_bSaveAndValidate) the first value
// that does not convert or fails its range shows the standard message, puts
// the focus on that control (an edit gets its text selected) and stops the
// exchange: UpdateData answers FALSE and OnOK leaves the dialog open.
#pragma once

#include <mfc/wnd.h>
#include <win/commdlg.h>

// Prompts of data exchange (strings the framework owns).
#define AFX_IDP_PARSE_INT 0xF110
#define AFX_IDP_PARSE_REAL 0xF111
#define AFX_IDP_PARSE_INT_RANGE 0xF112
#define AFX_IDP_PARSE_REAL_RANGE 0xF113
#define AFX_IDP_PARSE_STRING_SIZE 0xF114
#define AFX_IDP_PARSE_RADIO_BUTTON 0xF115
#define AFX_IDP_PARSE_BYTE 0xF116
#define AFX_IDP_PARSE_UINT 0xF117

class NVAPI CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  UINT m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;

  // The control's window (and it becomes the one a failure points at).
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Focus back on the last prepared control, then the exchange stops
  // (throws a CUserException that UpdateData catches).
  [[noreturn]] void Fail();
};

// The standard text of a data exchange prompt (the AFX_IDP_PARSE_* ids),
// empty for other ids.
NVAPI CString AFXAPI AfxDataExchangeText(UINT nIDPrompt);

// The text as a positive whole number the way DDX_Text reads a UINT field:
// blanks around the digits allowed, nothing else, within the range. For
// dialogs that read their fields themselves.
NVAPI BOOL AFXAPI AfxParseUInt(LPCSTR text, UINT* value);

// ------------------------------------------------------------------ DDX
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned short& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long long& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, unsigned long long& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
NVAPI void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
NVAPI void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
NVAPI void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
NVAPI void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
NVAPI void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
NVAPI void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
NVAPI void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
NVAPI void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
NVAPI void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
NVAPI void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
// Subclasses the control with rControl the first time (the object keeps it).
NVAPI void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// ------------------------------------------------------------------ DDV
// Ranges apply when reading only; DDV_MaxChars also limits the edit when
// writing.
NVAPI void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
NVAPI void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
NVAPI void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
NVAPI void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
NVAPI void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
NVAPI void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
NVAPI void AFXAPI DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal);
NVAPI void AFXAPI DDV_MinMaxULongLong(CDataExchange* pDX, ULONGLONG value, ULONGLONG minVal, ULONGLONG maxVal);
NVAPI void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);
NVAPI void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
NVAPI void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// ---------------------------------------------------------------- CDialog
class NVAPI CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless: the window stays until DestroyWindow; shown when the template
  // says WS_VISIBLE, hidden otherwise.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
  // The module whose resources hold the template (default: the resource
  // handle, then the program).
  void SetTemplateModule(HINSTANCE hInst) { m_hTemplateModule = hInst; }

  // IDOK, IDCANCEL or what EndDialog was given; -1 when the dialog could
  // not be made.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID); }
  DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }
  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont*) {}
  // Called with the template in hand, before the window exists.
  virtual void PreInitDialog() {}
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  LPCSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;
  HWND m_hWndTop = nullptr;

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  afx_msg LRESULT HandleSetFont(WPARAM, LPARAM);
  afx_msg void OnIdOK() { OnOK(); }
  afx_msg void OnIdCancel() { OnCancel(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  HWND PreModal();
  void PostModal();
  // The template's bytes, from the module that has it; null when none does.
  LPCDLGTEMPLATE FindTemplate(LPCSTR name) const;
  BOOL CreateFrom(LPCDLGTEMPLATE tmpl, CWnd* pParentWnd);

  HINSTANCE m_hTemplateModule = nullptr;
  // The template's name as the test hook sees it (the modal loop reports
  // the dialog once, on its first idle).
  bool m_bReportModal = false;
  bool m_bModal = false;
  DECLARE_MESSAGE_MAP()
};

// The colour chooser as an object: DoModal runs ChooseColor with m_cc, which
// starts from the initial colour; GetColor gives the colour chosen. The 16
// custom colours are kept for the process and shared by every CColorDialog.
class NVAPI CColorDialog {
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  virtual ~CColorDialog() = default;

  // IDOK when a colour was chosen; IDCANCEL when cancelled or the dialog
  // could not be shown (the colour then stays the initial one).
  virtual INT_PTR DoModal();
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }
  static COLORREF* GetSavedCustomColors();

  CHOOSECOLOR m_cc;

 protected:
  CWnd* m_pParentWnd;
};

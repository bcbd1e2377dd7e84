// CWnd: a window and the object behind it.
//
// A CWnd made by Create/CreateEx is attached through the window binding's
// creation hook before its window's first message, so its map sees
// WM_GETMINMAXINFO and WM_NCCREATE; SubclassWindow attaches to a window that
// exists. An attached object is the window's permanent object
// (FromHandlePermanent); FromHandle gives it, or a temporary CWnd for a
// window nobody wrapped (deleted at the thread's next idle pass), or null
// for a window that is gone.
//
// Lifetime: after WM_NCDESTROY the object lets go of the window and
// PostNcDestroy runs (objects that own themselves delete themselves there).
// The dispatcher touches no member of the object once a handler has run, so
// a handler may destroy and delete its own window object. Deleting an object
// whose window is alive destroys the window without PostNcDestroy; a window
// refused during its creation does not run PostNcDestroy either, since the
// creator still owns the object it failed to create.
#pragma once

#include <com/automation.h>
#include <mfc/cmdtarget.h>
#include <mfc/gdiobj.h>
#include <mfc/geometry.h>
#include <mfc/menu.h>
#include <win/binding.h>
#include <win/dialog.h>
#include <win/user.h>

// Pointers are enough for these types in the class below, but the scroll and list box entries at
// the end of the header use dynamic_cast to CScrollBar and CListBox. A source file that expands
// those entries must include the full definitions.
class CFrameWnd;
class CScrollBar;
class CListBox;
class CDataExchange;
struct AFX_MODULE_STATE;
class COleControlSite;
struct AFX_SIZEPARENTPARAMS;

// m_nFlags.
#define WF_TOOLTIPS 0x0001
// These are single bits combined in m_nFlags, and the list is not in numeric order. It takes every
// bit from 0x0001 to 0x0800, so the next one not used here is 0x1000.
#define WF_TEMPHIDE 0x0002
#define WF_STAYDISABLED 0x0004
#define WF_MODALLOOP 0x0008
#define WF_CONTINUEMODAL 0x0010
#define WF_OLECTLCONTAINER 0x0100
#define WF_TRACKINGTOOLTIPS 0x0400
#define WF_STAYACTIVE 0x0020
#define WF_NOPOPMSG 0x0040
#define WF_MODALDISABLE 0x0080
#define WF_KEEPMINIACTIVE 0x0200
#define WF_NOWIN3DCTLS 0x0800

// RunModalLoop flags.
#define MLF_NOIDLEMSG 0x0001
// Bits for RunModalLoop's dwFlags. They overlap the WF_ values (this one equals WF_TEMPHIDE), so
// they must not be stored in m_nFlags.
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

// RepositionBars modes.
#define reposDefault 0
// The modes are plain values to choose one from, passed as nFlag of RepositionBars; they are not
// meant to be combined.
#define reposQuery 1
#define reposExtra 2

// CalcWindowRect modes.
enum AdjustType { adjustBorder = 0, adjustOutside = 1 };

// Bar and client ids of frames.
#define AFX_IDW_PANE_FIRST 0xE900
// The range is inclusive and holds 256 ids, 0xE900 to 0xE9FF. AFX_IDW_PANE_SAVE (0xEA21) lies
// outside it, so a window carrying that id is not found when the panes are searched by range.
#define AFX_IDW_PANE_LAST 0xE9FF

struct AFX_SIZEPARENTPARAMS {
  // The handle of a DeferWindowPos batch. Each DeferWindowPos call may return a different handle,
  // so whoever adds a window must store the result back here; null from that call means the batch
  // failed.
  HDWP hDWP;
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};

// Tool tip hit test result of OnToolHitTest (the text is heap memory that
// the tooltip machinery frees).
struct NV_TOOLHIT {
  UINT uFlags;
  HWND hwnd;
  // Pointer-sized, so that it can hold a window handle as well as a number. As in TOOLINFO,
  // TTF_IDISHWND in uFlags tells which of the two it is.
  UINT_PTR uId;
  RECT rect;
  // Ownership goes to the tooltip code with the text, so put a heap copy here and not a literal or
  // the buffer of a CString.
  LPSTR lpszText;
};

// Most inline methods forward to the USER function of the same name with m_hWnd. The leading :: is
// required: inside the class the member's name hides the global function. Methods that answer a
// CWnd go through FromHandle, so the result may be a temporary object; keep the HWND, not the
// pointer, when it must last beyond the current message.
class NVAPI CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  // Explicit because the class also converts to HWND. If both directions were implicit, an
  // expression mixing an HWND and a CWnd could be read in two ways.
  explicit CWnd(HWND hWnd);
  ~CWnd() override;

  // Null while no window is attached. The inline wrappers pass it on unchecked, and null has a
  // meaning of its own to some calls: GetDC then answers the screen's DC, and SetTimer makes a
  // timer that belongs to no window. Attach or create the window before using them.
  HWND m_hWnd = nullptr;
  UINT m_nFlags = 0;
  // The shared object whose code made the object (null: the program); its
  // messages run in that module's state.
  AFX_MODULE_STATE* m_pModuleState = nullptr;
  // The site of the hosted control this object is bound to (CreateControl).
  COleControlSite* m_pCtrlSite = nullptr;

  // Hosting a control (see <mfc/olecontainer.h>): a CLSID, a braced CLSID or
  // a ProgID. Calls throw COleException when the control refuses.
  BOOL CreateControl(REFCLSID clsid, LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID);
  BOOL CreateControl(LPCSTR pszClass, LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID);
  // The arguments pass through C varargs, so the compiler checks nothing. pbParamInfo must
  // describe them one for one and in order, and pvRet must point to storage of the type vtRet
  // names. Default promotion applies: a short arrives as int and a float as double.
  void AFX_CDECL InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
  void GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;
  // The new value follows vtProp as a variadic argument and must have the C++ type that vtProp
  // stands for, after the usual promotions. A mismatch compiles and is read wrongly at run time.
  void AFX_CDECL SetProperty(DISPID dwDispID, VARTYPE vtProp, ...);
  IUnknown* GetControlUnknown();
  operator HWND() const { return m_hWnd; }
  // Reads the member directly, so it needs an existing object; for an object without a window the
  // answer is null.
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Compares handles, not objects. A permanent and a temporary object for one window are equal,
  // and so are two objects that have no window, since both hold null.
  bool operator==(const CWnd& wnd) const { return m_hWnd == wnd.m_hWnd; }
  bool operator!=(const CWnd& wnd) const { return m_hWnd != wnd.m_hWnd; }

  // These four are markers for the pWndInsertAfter argument of SetWindowPos, which takes a CWnd
  // and not a handle. They hold the special HWND_ values of Win32 and stand for no real window, so
  // other methods make no sense on them.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // ---------------------------------------------------- objects and handles
  static CWnd* PASCAL FromHandle(HWND hWnd);
  // Use this to learn whether a window already has its own object: unlike FromHandle, it makes no
  // temporary one.
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  // The window's object when it is a pClass (the permanent one, else a
  // temporary made by pClass); null when the window is gone or its
  // permanent object is of another class. The control wrappers' From and
  // FromHandle stand on it.
  static CWnd* PASCAL FromHandleOfClass(HWND hWnd, CRuntimeClass* pClass);
  // After this runs, pointers to temporary objects are dangling, including those that came from
  // GetParent, GetFocus or GetDlgItem. Do not keep such a pointer in a member across a return to
  // the message loop.
  static void PASCAL DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  // Separates object and window without destroying the window. This matters because deleting an
  // object that is still attached takes its window with it; a CWnd used for a while on somebody
  // else's window must be detached first.
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();
  virtual void PreSubclassWindow();

  // ---------------------------------------------------------------- creation
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
  // As in CreateWindowEx, nIDorHMenu is the child's id when dwStyle has WS_CHILD and a menu handle
  // otherwise.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  // Runs before the window exists, so m_hWnd is not usable yet. cs is passed by reference so that
  // an override can change the class, style or position; FALSE refuses the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL DestroyWindow();
  virtual void PostNcDestroy();
  // Reads the rectangle as the wanted client area and rewrites it in place as the window rectangle
  // that surrounds it.
  virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = adjustBorder);

  // ------------------------------------------------------- message handling
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The return value and *pResult are separate answers. TRUE says that a handler took the message,
  // and *pResult is then the message's result, which may well be 0; FALSE lets the message go on
  // to DefWindowProc.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Takes no arguments because it repeats the message now being handled with its original
  // parameters. A handler that calls the base OnSize with a changed width therefore has no effect
  // on the default processing; to pass other values, call DefWindowProc.
  LRESULT Default();
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Gives a control the chance to handle its own notification, which Win32 sends to the parent.
  // TRUE means the control dealt with it, so the parent does not go on with it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Static because the caller has the child's handle and not necessarily its object. It offers the
  // notification the parent is handling back to the child that sent it.
  static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  // Called before a message is dispatched. TRUE means it is used up and must be neither translated
  // nor dispatched; this is how accelerators and dialog keys take a keystroke before the focused
  // control sees it.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Starts at the window the message is for and asks each permanent object on the way up the
  // parents, ending at hWndStop. The first TRUE ends the walk, so an inner window has precedence
  // over the frame around it.
  static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  BOOL PreTranslateInput(LPMSG lpMsg);
  const MSG* GetCurrentMessage();
  // With bDeep the children's children are reached too. With bOnlyPerm the message goes just to
  // windows that have a permanent object, and no temporary ones are made for the others.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);
  // Pumps messages until ContinueModal answers FALSE, then returns the value that was given to
  // EndModalLoop. EndModalLoop therefore does not destroy the window; the code that started the
  // loop does that after it returns.
  int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL IsFrameWnd() const { return FALSE; }
  // Empty, so a final release here neither destroys the window nor deletes the object; its
  // lifetime follows the window instead.
  virtual void OnFinalRelease() {}

  // ----------------------------------------------------- frames and layout
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetTopLevelOwner() const;
  CWnd* GetParentOwner() const;
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  // Lets the child windows with ids from nIDFirst to nIDLast take their strips of the client area,
  // then gives what remains to the child nIDLeftOver. With reposQuery nothing moves, and the
  // remaining rectangle comes back through lpRectParam.
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                      LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);
  virtual CScrollBar* GetScrollBarCtrl(int nBar) const;
  // Runs the command update handlers for the child controls, with pTarget as the first to be
  // asked. With bDisableIfNoHndler a button whose command nobody handles is greyed.
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  // Removes bits first and then adds, so a bit in both arguments ends up set. A nonzero nFlags is
  // passed on to SetWindowPos; frame styles such as WS_CAPTION need SWP_FRAMECHANGED there to
  // become visible. FALSE also means that the style was already as wanted.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  // TRUE copies the controls into the members and validates, FALSE copies the members into the
  // controls. DoDataExchange serves both directions, so one override describes the transfer once.
  virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // ------------------------------------------------------------- tool tips
  // Tool tips come from one tooltip window per thread; a window that enables
  // them is asked OnToolHitTest for the tool under the mouse.
  BOOL EnableToolTips(BOOL bEnable = TRUE);
  BOOL EnableTrackingToolTips(BOOL bEnable = TRUE);
  // Answers -1 when there is no tool at the point. Otherwise the number identifies the tool, so
  // different tools of a window need different numbers for the tip to change between them.
  virtual INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const;
  void FilterToolTipMessage(MSG* pMsg);
  static void PASCAL CancelToolTips(BOOL bKeys = FALSE);

  // ------------------------------------------------------------------- help
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0);
  virtual void HtmlHelp(DWORD_PTR dwData, UINT nCmd = 0);
  void NotifyWinEvent(DWORD event, LONG idObjectType, LONG idObject);

  // ----------------------------------------------------- USER, one per call
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  // Returns before the message is handled, so a pointer in lParam must still be valid later.
  // SendMessage waits for the answer and may be given the address of a local.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
  }
  BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendNotifyMessage(m_hWnd, message, wParam, lParam);
  }
  void SetWindowText(LPCSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
  // nMaxCount includes the terminating null: a buffer of 10 receives at most 9 characters, and
  // longer text is cut.
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount); }
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
  // The window just remembers the handle. It does not own the font, so the CFont must live as long
  // as the window uses it; null brings back the system font.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
  }
  CFont* GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }
  CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
  BOOL SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
  // With bRevert TRUE, Win32 discards the window's own copy of the menu and returns null, so a
  // menu obtained by an earlier call must not be used any more.
  CMenu* GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
  BOOL HiliteMenuItem(CMenu* pMenu, UINT nIDHiliteItem, UINT nHilite) {
    return ::HiliteMenuItem(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr, nIDHiliteItem, nHilite);
  }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  // Answers the previous id, as SetWindowLong does.
  int SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, nID)); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  // MoveWindow wants a size, while a RECT holds edges: {10, 20, 110, 70} becomes position 10, 20
  // and size 100 by 50. lpRect is dereferenced and must not be null.
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
  }
  // A null pWndInsertAfter is the same value as HWND_TOP, so the window comes to the top of the Z
  // order unless nFlags has SWP_NOZORDER.
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
  }
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
  void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
  void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
  }
  // Treats the RECT as two consecutive POINTs, left-top and right-bottom, hence the count of 2. A
  // null pwndTo means screen coordinates.
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
  }
  // For WM_PAINT handlers, and to be paired with EndPaint on the same structure. BeginPaint also
  // validates the update region; a handler that neither calls it nor Default leaves the region
  // invalid, and WM_PAINT keeps coming.
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
  void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
  // Hand the DC back with ReleaseDC on this same window, since ReleaseDC passes m_hWnd along with
  // it.
  CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
  CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
  CDC* GetDCEx(CRgn* prgnClip, DWORD flags) {
    return CDC::FromHandle(::GetDCEx(m_hWnd, prgnClip ? static_cast<HRGN>(*prgnClip) : nullptr, flags));
  }
  int ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  // Turning redraw on again does not repaint what changed meanwhile; follow it with Invalidate.
  void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw); }
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
  // Win32 fills an existing region and makes none, so pRgn must already hold one. Without pRgn the
  // answer is ERROR, the code the API itself uses for failure.
  int GetUpdateRgn(CRgn* pRgn, BOOL bErase = FALSE) {
    return pRgn ? ::GetUpdateRgn(m_hWnd, *pRgn, bErase) : ERROR;
  }
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE) {
    ::InvalidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(*pRgn) : nullptr, bErase);
  }
  void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
  void ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(*pRgn) : nullptr); }
  // The result tells whether the window was visible before, not whether the call succeeded.
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  void ShowOwnedPopups(BOOL bShow = TRUE) { ::ShowOwnedPopups(m_hWnd, bShow); }
  // The default flags include RDW_UPDATENOW, so the window's paint handler runs before this
  // returns. Use Invalidate when painting can wait for the message loop.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? static_cast<HRGN>(*prgnUpdate) : nullptr, flags);
  }
  BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
  // Win32 locks one window at a time and null releases whichever it is, so this also ends a lock
  // taken through another object.
  void UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }
  BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  // Answers nonzero when the window was disabled before the call, whatever bEnable asks for.
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  static CWnd* PASCAL GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  // Like SetCapture and SetFocus below, answers the window that had the role before, which can be
  // null, and not this one.
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  static CWnd* PASCAL GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* PASCAL GetCapture() { return FromHandle(::GetCapture()); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* PASCAL GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* PASCAL GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
  }
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
  // Gives the bare handle, so no temporary object is made. phWnd is written without a test.
  void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
  // Text that is not a number gives 0, the same as a real 0; pass lpTrans to tell them apart.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
  }
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
    return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
  }
  int GetDlgItemText(int nID, CString& rString) const;
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const {
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
  }
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
  }
  UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
  }
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
  void SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
  BOOL ExecuteDlgInit(LPCSTR) { return TRUE; }
  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
  int GetScrollPos(int nBar) const;
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
  BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH);
  BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  int GetScrollLimit(int nBar);
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr) {
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
  }
  int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* prgnUpdate, LPRECT lpRectUpdate,
                     UINT flags) {
    return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip,
                            prgnUpdate ? static_cast<HRGN>(*prgnUpdate) : nullptr, lpRectUpdate, flags);
  }
  // Takes client coordinates and answers this window itself when the point is in its client area
  // but on no child. WindowFromPoint below takes screen coordinates.
  CWnd* ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
  CWnd* ChildWindowFromPoint(POINT point, UINT nFlags) const {
    return FromHandle(::ChildWindowFromPointEx(m_hWnd, point, nFlags));
  }
  static CWnd* PASCAL WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
  static CWnd* PASCAL FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName) {
    return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
  }
  static CWnd* FindWindowEx(HWND hwndParent, HWND hwndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
    return FromHandle(::FindWindowEx(hwndParent, hwndChildAfter, lpszClass, lpszWindow));
  }
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
  CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
  CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
  CWnd* GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
  // True for descendants at any depth, not just direct children, and false for the window itself.
  // A null pWnd gives FALSE.
  BOOL IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }
  // The parent window's object; for a window made in a stand-in for its
  // parent window (an in-place server's bar in its container's frame), the
  // stand-in.
  CWnd* GetParent() const {
    return m_pStandInParent != nullptr ? StandInParentOrWindow() : FromHandle(::GetParent(m_hWnd));
  }
  // Answers the previous parent. A null argument makes the desktop the parent. WS_CHILD and
  // WS_POPUP are not adjusted by Win32; change them with ModifyStyle when the kind of window
  // changes.
  CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr)); }
  CWnd* GetAncestor(UINT gaFlags) const { return FromHandle(::GetAncestor(m_hWnd, gaFlags)); }
  BOOL FlashWindowEx(DWORD, UINT, DWORD) { return FALSE; }
  // Without lpfnTimer the ticks arrive as WM_TIMER and reach OnTimer through the map. Reusing an
  // id on the same window replaces the running timer.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
  }
  BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
  // Once this succeeds the system owns the region: do not use or delete hRgn afterwards, and
  // detach it first if a CRgn holds it.
  BOOL SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
  int GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }
  BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    return ::SetLayeredWindowAttributes(m_hWnd, crKey, bAlpha, dwFlags);
  }
  // The size is given as 0, 0 because a bitmap brings its own. A new caret is hidden until
  // ShowCaret.
  void CreateCaret(CBitmap* pBitmap) { ::CreateCaret(m_hWnd, pBitmap ? static_cast<HBITMAP>(*pBitmap) : nullptr, 0, 0); }
  void CreateSolidCaret(int nWidth, int nHeight) { ::CreateCaret(m_hWnd, nullptr, nWidth, nHeight); }
  // The handle value 1 is the Win32 convention for a grey caret; it is no bitmap and must not be
  // deleted.
  void CreateGrayCaret(int nWidth, int nHeight) {
    ::CreateCaret(m_hWnd, reinterpret_cast<HBITMAP>(static_cast<intptr_t>(1)), nWidth, nHeight);
  }
  static CPoint PASCAL GetCaretPos() {
    // Starts at the origin so that a failed call gives 0, 0 and not leftover stack contents.
    POINT p{0, 0};
    ::GetCaretPos(&p);
    return p;
  }
  static void PASCAL SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
  void HideCaret() { ::HideCaret(m_hWnd); }
  void ShowCaret() { ::ShowCaret(m_hWnd); }
  // The window keeps the value but does not own what it refers to. Remove the property with
  // RemoveProp before the window is destroyed.
  BOOL SetProp(LPCSTR lpszName, HANDLE hData) { return ::SetProp(m_hWnd, lpszName, hData); }
  HANDLE GetProp(LPCSTR lpszName) const { return ::GetProp(m_hWnd, lpszName); }
  HANDLE RemoveProp(LPCSTR lpszName) { return ::RemoveProp(m_hWnd, lpszName); }
  // WM_SETICON takes ICON_SMALL (0) or ICON_BIG (1), which FALSE and TRUE match, so bBigIcon can
  // be passed straight on. The answer is the previous icon; the window does not take ownership of
  // the new one.
  HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon, reinterpret_cast<LPARAM>(hIcon)));
  }
  HICON GetIcon(BOOL bBigIcon) const { return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon)); }
  DWORD GetWindowContextHelpId() const { return 0; }
  BOOL SetWindowContextHelpId(DWORD) { return TRUE; }
  void DragAcceptFiles(BOOL = TRUE) {}
  BOOL OpenClipboard();
  static CWnd* PASCAL GetClipboardOwner();
  static CWnd* PASCAL GetOpenClipboardWindow();
  void GetWindowText(CString& rString, int) const { GetWindowText(rString); }
  void SetWindowContextHelpId() {}
  int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);
  BOOL IsWindowUnicode() const { return ::IsWindowUnicode(m_hWnd); }
  // TRUE means the message has been processed here, so the caller must not dispatch it again.
  BOOL IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessage(m_hWnd, lpMsg); }
  // Minimizes the window, as the Win32 function does. To end it use DestroyWindow or WM_CLOSE.
  BOOL CloseWindow() { return ::CloseWindow(m_hWnd); }
  BOOL OpenIcon() { return ::OpenIcon(m_hWnd); }
  BOOL DragDetect(POINT pt) const { return ::DragDetect(m_hWnd, pt); }
  BOOL TrackMouseEvent(DWORD dwFlags, DWORD dwHoverTime = HOVER_DEFAULT);
  HMONITOR MonitorFromWindow(DWORD dwFlags) const { return ::MonitorFromWindow(m_hWnd, dwFlags); }
  BOOL DrawAnimatedRects(int idAni, const RECT* lprcFrom, const RECT* lprcTo) {
    return ::DrawAnimatedRects(m_hWnd, idAni, lprcFrom, lprcTo);
  }
  BOOL DrawCaption(CDC* pDC, LPCRECT lprc, UINT uFlags) {
    return ::DrawCaption(m_hWnd, pDC ? pDC->m_hDC : nullptr, lprc, uFlags);
  }
  BOOL SetWindowContextHelpId(DWORD, int) { return TRUE; }
  void Print(CDC* pDC, DWORD dwFlags) const { SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(pDC ? pDC->m_hDC : nullptr), dwFlags); }
  void PrintClient(CDC* pDC, DWORD dwFlags) const {
    SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(pDC ? pDC->m_hDC : nullptr), dwFlags);
  }
  BOOL ShowWindowAsync(int nCmdShow) { return ::ShowWindowAsync(m_hWnd, nCmdShow); }

  // ----------------------------------------------- default message handlers
 protected:
  // These handlers are not virtual and ignore their parameters, since Default works from the
  // current message. A derived class that declares one of the same name also needs the matching
  // ON_WM_ entry in its map, or its method is not called. An OnCreate that returns -1 makes the
  // creation fail.
  afx_msg int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
  // FALSE stops the creation before WM_CREATE is sent, so an override must normally return what
  // this one returns.
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }
  afx_msg void OnDestroy() { Default(); }
  // Not a plain Default like its neighbours: this is where the object lets go of the window and
  // PostNcDestroy runs. An override must call it last, because the object may have deleted itself
  // when it returns.
  afx_msg void OnNcDestroy();
  afx_msg void OnClose() { Default(); }
  afx_msg void OnPaint() { Default(); }
  afx_msg void OnNcPaint() { Default(); }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  afx_msg void OnSize(UINT, int, int) { Default(); }
  afx_msg void OnSizing(UINT, LPRECT) { Default(); }
  afx_msg void OnMove(int, int) { Default(); }
  afx_msg void OnMoving(UINT, LPRECT) { Default(); }
  afx_msg void OnTimer(UINT_PTR) { Default(); }
  afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
  afx_msg void OnMouseLeave() { Default(); }
  afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
  afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSysKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSetFocus(CWnd*) { Default(); }
  afx_msg void OnKillFocus(CWnd*) { Default(); }
  afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  afx_msg void OnContextMenu(CWnd*, CPoint) { Default(); }
  afx_msg void OnCancelMode() { Default(); }
  afx_msg void OnCaptureChanged(CWnd*) { Default(); }
  afx_msg void OnSysColorChange() { Default(); }
  afx_msg void OnSettingChange(UINT, LPCSTR) { Default(); }
  afx_msg void OnTimeChange() { Default(); }
  afx_msg void OnWindowPosChanging(WINDOWPOS*) { Default(); }
  afx_msg void OnWindowPosChanged(WINDOWPOS*) { Default(); }
  afx_msg void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
  afx_msg LRESULT OnNcHitTest(CPoint) { return Default(); }
  afx_msg void OnNcMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnNcRButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnNcRButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnNcMButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnNcMButtonUp(UINT, CPoint) { Default(); }
  afx_msg BOOL OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
  afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  afx_msg void OnActivateApp(BOOL, DWORD) { Default(); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  afx_msg void OnEnterSizeMove() { Default(); }
  afx_msg void OnExitSizeMove() { Default(); }
  afx_msg void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  // The control paints with the returned brush after the handler has ended, so it must be a brush
  // that stays alive, such as a member; the system does not delete it.
  afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
  afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
  afx_msg int OnCompareItem(int, LPCOMPAREITEMSTRUCT) { return static_cast<int>(Default()); }
  afx_msg void OnDeleteItem(int, LPDELETEITEMSTRUCT) { Default(); }
  afx_msg int OnVKeyToItem(UINT, CListBox*, UINT) { return static_cast<int>(Default()); }
  afx_msg int OnCharToItem(UINT, CListBox*, UINT) { return static_cast<int>(Default()); }
  afx_msg LRESULT OnMenuChar(UINT, UINT, CMenu*) { return Default(); }
  afx_msg void OnMenuSelect(UINT, UINT, HMENU) { Default(); }
  afx_msg void OnInitMenu(CMenu*) { Default(); }
  afx_msg void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
  afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
  afx_msg void OnEnable(BOOL) { Default(); }
  afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
  afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
  afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
  afx_msg void OnStyleChanging(int, LPSTYLESTRUCT) { Default(); }
  afx_msg void OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
  afx_msg BOOL OnQueryNewPalette() { return static_cast<BOOL>(Default()); }
  afx_msg void OnPaletteChanged(CWnd*) { Default(); }
  afx_msg void OnParentNotify(UINT, LPARAM) { Default(); }
  afx_msg void OnEnterIdle(UINT, CWnd*) { Default(); }
  afx_msg LRESULT OnGetObject(WPARAM, LPARAM) { return Default(); }

  // The static version lets a derived class link its map to its base's map without an object. The
  // virtual one below starts the search at the map of the object's real class.
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

  // Window procedure of CWnd objects (the binding's subclass procedure).
  static LRESULT WndMapProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object);
  // Static, with an untyped object, so that the binding can call it through a plain function
  // pointer. It must run before the first message, because the map can find a handler just for a
  // window that is already tied to its object.
  static void AttachedByHook(void* object, HWND hWnd);
  nv::CreationHook HookForCreation();
  // Set while CreateEx runs: a window destroyed then was never handed to its
  // creator, who keeps the object.
  bool m_bInCreate = false;
  // Set by the destructor: the window goes without the object.
  bool m_bDying = false;
  // The stand-in this window was made in (see RegisterStandIn), if any.
  CWnd* m_pStandInParent = nullptr;
  CWnd* StandInParent() const;
  CWnd* StandInParentOrWindow() const;

 public:
  // An object that stands for a window it does not own while it is
  // attached to it (COleCntrFrameWnd: the container's window, on the
  // server's side). Windows made with it as their parent answer it as their
  // parent and parent frame, as the window's own object would be answered.
  static void RegisterStandIn(CWnd* pStandIn);
  static void UnregisterStandIn(CWnd* pStandIn);
  static BOOL IsStandIn(const CWnd* pWnd);

 protected:
  // Carries the result from EndModalLoop to RunModalLoop, which returns it.
  int m_nModalResult = 0;

  friend class CWinThread;
  friend LRESULT NvCWndDispatch(CWnd*, HWND, UINT, WPARAM, LPARAM);
};

// ----------------------------------------------------- window message entries
#define NV_WND_ENTRY(msg, ...) NV_MAP_ENTRY(msg, 0, 0, 0, AfxSig_msg, __VA_ARGS__ return TRUE;)
// The cast selects the CPoint constructor that unpacks x from the low word and y from the high
// word of a message parameter.
#define NV_PT(lp) CPoint(static_cast<LPARAM>(lp))
// Several messages carry a null handle, for example WM_KILLFOCUS when no window takes the focus,
// so handlers must test the pointer. It may also be a temporary object.
#define NV_WND(h) CWnd::FromHandle(reinterpret_cast<HWND>(h))

// Each entry ends in return TRUE, which marks the message as handled. Default processing therefore
// takes place just when the handler asks for it, through the base method or Default. The int
// result widens with its sign, so -1 from OnCreate stays -1 in lResult.
#define ON_WM_CREATE() NV_WND_ENTRY(WM_CREATE, c.lResult = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));)
#define ON_WM_NCCREATE() NV_WND_ENTRY(WM_NCCREATE, c.lResult = self->OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));)
#define ON_WM_DESTROY() NV_WND_ENTRY(WM_DESTROY, self->OnDestroy();)
#define ON_WM_NCDESTROY() NV_WND_ENTRY(WM_NCDESTROY, self->OnNcDestroy();)
#define ON_WM_CLOSE() NV_WND_ENTRY(WM_CLOSE, self->OnClose();)
#define ON_WM_PAINT() NV_WND_ENTRY(WM_PAINT, self->OnPaint();)
#define ON_WM_NCPAINT() NV_WND_ENTRY(WM_NCPAINT, self->OnNcPaint();)
// Nonzero says the background is done; zero leaves it to be erased, and BeginPaint then reports
// that in fErase.
#define ON_WM_ERASEBKGND() \
  NV_WND_ENTRY(WM_ERASEBKGND, c.lResult = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)));)
#define ON_WM_SIZE() \
  NV_WND_ENTRY(WM_SIZE, self->OnSize(static_cast<UINT>(c.wParam), (short)LOWORD(c.lParam), (short)HIWORD(c.lParam));)
// OnSizing returns nothing, so the entry sets TRUE itself to tell the system that the rectangle
// behind lParam may have been changed. It does so after the handler and replaces a result set
// earlier.
#define ON_WM_SIZING() NV_WND_ENTRY(WM_SIZING, self->OnSizing(static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam)); c.lResult = TRUE;)
// The short casts keep the sign. A window at x = -8 arrives with the low word 0xFFF8, which would
// read as 65528 without them.
#define ON_WM_MOVE() NV_WND_ENTRY(WM_MOVE, self->OnMove((short)LOWORD(c.lParam), (short)HIWORD(c.lParam));)
#define ON_WM_MOVING() NV_WND_ENTRY(WM_MOVING, self->OnMoving(static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam)); c.lResult = TRUE;)
#define ON_WM_TIMER() NV_WND_ENTRY(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(c.wParam));)
// Shared by client and non-client messages, whose parameters differ in meaning: the client ones
// give key flags and client coordinates, the WM_NC ones a hit-test code and screen coordinates.
#define NV_MOUSE_ENTRY(msg, fn) NV_WND_ENTRY(msg, self->fn(static_cast<UINT>(c.wParam), NV_PT(c.lParam));)
#define ON_WM_MOUSEMOVE() NV_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() NV_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() NV_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() NV_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() NV_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() NV_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() NV_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() NV_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() NV_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() NV_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
// The delta is signed: one notch towards the user is 0xFF88 in the high word, -120 after the cast.
// The point is in screen coordinates, unlike that of the button messages.
#define ON_WM_MOUSEWHEEL()                                                                         \
  NV_WND_ENTRY(WM_MOUSEWHEEL, c.lResult = self->OnMouseWheel(LOWORD(c.wParam), (short)HIWORD(c.wParam), \
                                                              NV_PT(c.lParam));)
#define ON_WM_MOUSELEAVE() NV_WND_ENTRY(WM_MOUSELEAVE, self->OnMouseLeave();)
#define ON_WM_MOUSEACTIVATE()                                                                      \
  NV_WND_ENTRY(WM_MOUSEACTIVATE, c.lResult = self->OnMouseActivate(NV_WND(c.wParam), LOWORD(c.lParam), \
                                                                    HIWORD(c.lParam));)
// Splits lParam into repeat count and flags, so its bits move down by 16 in the flags: the
// previous key state, bit 30, is tested as 0x4000, and the transition state, bit 31, as 0x8000.
#define NV_KEY_ENTRY(msg, fn) \
  NV_WND_ENTRY(msg, self->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
#define ON_WM_KEYDOWN() NV_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() NV_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_SYSKEYDOWN() NV_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() NV_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_CHAR() NV_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SETFOCUS() NV_WND_ENTRY(WM_SETFOCUS, self->OnSetFocus(NV_WND(c.wParam));)
#define ON_WM_KILLFOCUS() NV_WND_ENTRY(WM_KILLFOCUS, self->OnKillFocus(NV_WND(c.wParam));)
// TRUE from the handler ends the processing, so the cursor it set stays; otherwise the default
// handling may choose the class cursor.
#define ON_WM_SETCURSOR() \
  NV_WND_ENTRY(WM_SETCURSOR, c.lResult = self->OnSetCursor(NV_WND(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
// Screen coordinates. When the menu is asked for from the keyboard, lParam is -1 and the point is
// -1, -1, so the handler has to choose a place itself.
#define ON_WM_CONTEXTMENU() NV_WND_ENTRY(WM_CONTEXTMENU, self->OnContextMenu(NV_WND(c.wParam), NV_PT(c.lParam));)
#define ON_WM_CANCELMODE() NV_WND_ENTRY(WM_CANCELMODE, self->OnCancelMode();)
// The window that gains the capture is in lParam, not in wParam as for the focus messages. It is
// null when the capture was simply released.
#define ON_WM_CAPTURECHANGED() NV_WND_ENTRY(WM_CAPTURECHANGED, self->OnCaptureChanged(NV_WND(c.lParam));)
#define ON_WM_SYSCOLORCHANGE() NV_WND_ENTRY(WM_SYSCOLORCHANGE, self->OnSysColorChange();)
// The string may be null when the sender names no section, so test it before comparing.
#define ON_WM_SETTINGCHANGE() \
  NV_WND_ENTRY(WM_SETTINGCHANGE, self->OnSettingChange(static_cast<UINT>(c.wParam), reinterpret_cast<LPCSTR>(c.lParam));)
#define ON_WM_TIMECHANGE() NV_WND_ENTRY(WM_TIMECHANGE, self->OnTimeChange();)
#define ON_WM_WINDOWPOSCHANGING() \
  NV_WND_ENTRY(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c.lParam));)
#define ON_WM_WINDOWPOSCHANGED() \
  NV_WND_ENTRY(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam));)
// lParam points to a full NCCALCSIZE_PARAMS just when the first argument is TRUE. For FALSE it is
// a single RECT, so the handler may then touch rgrc[0] and nothing behind it.
#define ON_WM_NCCALCSIZE() \
  NV_WND_ENTRY(WM_NCCALCSIZE, self->OnNcCalcSize(static_cast<BOOL>(c.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam));)
#define ON_WM_NCHITTEST() NV_WND_ENTRY(WM_NCHITTEST, c.lResult = self->OnNcHitTest(NV_PT(c.lParam));)
#define ON_WM_NCMOUSEMOVE() NV_MOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() NV_MOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() NV_MOUSE_ENTRY(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() NV_MOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() NV_MOUSE_ENTRY(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() NV_MOUSE_ENTRY(WM_NCRBUTTONUP, OnNcRButtonUp)
#define ON_WM_NCMBUTTONDOWN() NV_MOUSE_ENTRY(WM_NCMBUTTONDOWN, OnNcMButtonDown)
#define ON_WM_NCMBUTTONUP() NV_MOUSE_ENTRY(WM_NCMBUTTONUP, OnNcMButtonUp)
#define ON_WM_NCACTIVATE() NV_WND_ENTRY(WM_NCACTIVATE, c.lResult = self->OnNcActivate(static_cast<BOOL>(c.wParam));)
// The high word tells whether the window is minimized and can be any nonzero value, so it is
// compared with 0 to give a clean BOOL.
#define ON_WM_ACTIVATE() \
  NV_WND_ENTRY(WM_ACTIVATE, self->OnActivate(LOWORD(c.wParam), NV_WND(c.lParam), HIWORD(c.wParam) != 0);)
#define ON_WM_ACTIVATEAPP() \
  NV_WND_ENTRY(WM_ACTIVATEAPP, self->OnActivateApp(static_cast<BOOL>(c.wParam), static_cast<DWORD>(c.lParam));)
// Can arrive before WM_NCCREATE, so the handler must not rely on anything that OnCreate sets up.
#define ON_WM_GETMINMAXINFO() \
  NV_WND_ENTRY(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam));)
#define ON_WM_ENTERSIZEMOVE() NV_WND_ENTRY(WM_ENTERSIZEMOVE, self->OnEnterSizeMove();)
#define ON_WM_EXITSIZEMOVE() NV_WND_ENTRY(WM_EXITSIZEMOVE, self->OnExitSizeMove();)
// The scroll bar is null for the window's own bar, where lParam is 0, and also when the control's
// object is not a CScrollBar. The position has 16 bits; for larger ranges ask GetScrollInfo.
#define ON_WM_HSCROLL()                                                                            \
  NV_WND_ENTRY(WM_HSCROLL, self->OnHScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam),              \
                                           dynamic_cast<CScrollBar*>(NV_WND(c.lParam)));)
#define ON_WM_VSCROLL()                                                                            \
  NV_WND_ENTRY(WM_VSCROLL, self->OnVScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam),              \
                                           dynamic_cast<CScrollBar*>(NV_WND(c.lParam)));)
// All WM_CTLCOLOR* messages arrive here as WM_CTLCOLOR with the kind in nCode.
#define ON_WM_CTLCOLOR()                                                                           \
  NV_WND_ENTRY(WM_CTLCOLOR, c.lResult = reinterpret_cast<LRESULT>(self->OnCtlColor(                \
                                CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), NV_WND(c.lParam), c.nCode));)
// The handler returns nothing, so TRUE is set here to report the item as drawn. The measure and
// delete entries do the same.
#define ON_WM_DRAWITEM() \
  NV_WND_ENTRY(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.lResult = TRUE;)
#define ON_WM_MEASUREITEM() \
  NV_WND_ENTRY(WM_MEASUREITEM, self->OnMeasureItem(static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.lResult = TRUE;)
#define ON_WM_COMPAREITEM() \
  NV_WND_ENTRY(WM_COMPAREITEM, c.lResult = self->OnCompareItem(static_cast<int>(c.wParam), reinterpret_cast<LPCOMPAREITEMSTRUCT>(c.lParam));)
#define ON_WM_DELETEITEM() \
  NV_WND_ENTRY(WM_DELETEITEM, self->OnDeleteItem(static_cast<int>(c.wParam), reinterpret_cast<LPDELETEITEMSTRUCT>(c.lParam)); c.lResult = TRUE;)
// Win32 reads the result as follows: -2 means the key is fully handled, -1 asks for the default
// action, and 0 or more names an item to act on. The caret index is in the high word of wParam but
// goes last to the handler.
#define ON_WM_VKEYTOITEM() \
  NV_WND_ENTRY(WM_VKEYTOITEM, c.lResult = self->OnVKeyToItem(LOWORD(c.wParam), dynamic_cast<CListBox*>(NV_WND(c.lParam)), HIWORD(c.wParam));)
#define ON_WM_CHARTOITEM() \
  NV_WND_ENTRY(WM_CHARTOITEM, c.lResult = self->OnCharToItem(LOWORD(c.wParam), dynamic_cast<CListBox*>(NV_WND(c.lParam)), HIWORD(c.wParam));)
#define ON_WM_MENUCHAR() \
  NV_WND_ENTRY(WM_MENUCHAR, c.lResult = self->OnMenuChar(LOWORD(c.wParam), HIWORD(c.wParam), CMenu::FromHandle(reinterpret_cast<HMENU>(c.lParam)));)
// Flags of 0xFFFF with a null menu mean that the menu has closed. The item is an id for a command
// but a position for an entry that opens a submenu.
#define ON_WM_MENUSELECT() \
  NV_WND_ENTRY(WM_MENUSELECT, self->OnMenuSelect(LOWORD(c.wParam), HIWORD(c.wParam), reinterpret_cast<HMENU>(c.lParam));)
#define ON_WM_INITMENU() NV_WND_ENTRY(WM_INITMENU, self->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)));)
#define ON_WM_INITMENUPOPUP() \
  NV_WND_ENTRY(WM_INITMENUPOPUP, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam) != 0);)
#define ON_WM_SHOWWINDOW() \
  NV_WND_ENTRY(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));)
#define ON_WM_ENABLE() NV_WND_ENTRY(WM_ENABLE, self->OnEnable(static_cast<BOOL>(c.wParam));)
// The system uses the low four bits of wParam itself, so compare after masking with 0xFFF0: a move
// started by dragging the caption can arrive as 0xF012 and is SC_MOVE (0xF010) once masked.
#define ON_WM_SYSCOMMAND() NV_WND_ENTRY(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam);)
#define ON_WM_GETDLGCODE() NV_WND_ENTRY(WM_GETDLGCODE, c.lResult = self->OnGetDlgCode();)
// The data belongs to the sender and is valid during the call; copy what is needed later.
#define ON_WM_COPYDATA() \
  NV_WND_ENTRY(WM_COPYDATA, c.lResult = self->OnCopyData(NV_WND(c.wParam), reinterpret_cast<COPYDATASTRUCT*>(c.lParam));)
// At this stage styleNew can still be edited and the change takes effect; in WM_STYLECHANGED below
// it is just a report.
#define ON_WM_STYLECHANGING() \
  NV_WND_ENTRY(WM_STYLECHANGING, self->OnStyleChanging(static_cast<int>(c.wParam), reinterpret_cast<LPSTYLESTRUCT>(c.lParam));)
#define ON_WM_STYLECHANGED() \
  NV_WND_ENTRY(WM_STYLECHANGED, self->OnStyleChanged(static_cast<int>(c.wParam), reinterpret_cast<LPSTYLESTRUCT>(c.lParam));)
#define ON_WM_QUERYNEWPALETTE() NV_WND_ENTRY(WM_QUERYNEWPALETTE, c.lResult = self->OnQueryNewPalette();)
#define ON_WM_PALETTECHANGED() NV_WND_ENTRY(WM_PALETTECHANGED, self->OnPaletteChanged(NV_WND(c.wParam));)
// Passes on the low word of wParam, the event. The child's id in the high word does not reach the
// handler; GetCurrentMessage still has it.
#define ON_WM_PARENTNOTIFY() NV_WND_ENTRY(WM_PARENTNOTIFY, self->OnParentNotify(LOWORD(c.wParam), c.lParam);)
#define ON_WM_ENTERIDLE() NV_WND_ENTRY(WM_ENTERIDLE, self->OnEnterIdle(static_cast<UINT>(c.wParam), NV_WND(c.lParam));)

// Wait cursor of CCmdTarget::BeginWaitCursor (nesting count per thread).
NVAPI void AFXAPI AfxWaitCursor(int nCode);

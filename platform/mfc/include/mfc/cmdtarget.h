// Command targets and message maps.
//
// A message map is a static table per class, chained to its base class's
// table. Each entry carries the message (or WM_COMMAND / WM_NOTIFY and the
// control code for commands and notifications), the id range it answers,
// and an invoker: a small function, written by the entry macro, that cracks
// the message and calls the handler with its own signature. The compiler
// checks each handler's signature where the entry is written.
//
//   class CPanel : public CWnd {
//     DECLARE_MESSAGE_MAP()
//     afx_msg void OnPaint();
//     afx_msg void OnApply();
//   };
//   BEGIN_MESSAGE_MAP(CPanel, CWnd)
//     ON_WM_PAINT()
//     ON_COMMAND(ID_APPLY, OnApply)
//   END_MESSAGE_MAP()
#pragma once

#include <mfc/object.h>
#include <mfc/cstring.h>
#include <win/user.h>
#include <win/controls.h>

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

#define afx_msg
#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif

// Messages of the framework itself.
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
// Sent to a frame when a window it owns gains the activation from, or loses
// it to, a window other than the frame: wParam the WA_* state of the owned
// window, lParam the window active from now on (null when none of this
// thread). The frame's caption and its palettes follow.
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_POPMESSAGESTRING 0x0375

// WM_FLOATSTATUS flags.
#define FS_SHOW 0x01
#define FS_HIDE 0x02
#define FS_ACTIVATE 0x04
#define FS_DEACTIVATE 0x08
#define FS_ENABLE 0x10
#define FS_DISABLE 0x20
#define FS_SYNCACTIVE 0x40

#define AFX_IDS_IDLEMESSAGE 0xE001
// The prompt of a command that could not run ("Command failed.").
#define AFX_IDP_COMMAND_FAILURE 0xF109

// Notification codes of OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_EVENT 0xFFFA
#define CN_OLECOMMAND 0xFFFC

// Reflected messages: a parent hands a child's notification back to the
// child's object as WM_REFLECT_BASE + the message.
#define WM_REFLECT_BASE 0xBC00

// The handler OnCmdMsg found, when asked only to look (CN_COMMAND with info).
struct AFX_CALL;
typedef BOOL (*AFX_PMSG)(CCmdTarget* pTarget, AFX_CALL& call);

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// What OnCmdMsg passes with WM_NOTIFY.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// The call an entry's invoker cracks: the window message, or the command or
// notification being routed. The invoker writes the message's result to
// lResult and returns whether the message counts as handled (FALSE from the
// _EX handlers lets routing go on).
struct AFX_CALL {
  UINT nMsg;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;
  UINT nCode;
  void* pExtra;
  LRESULT lResult;
};

// Kinds of entries (informational; the invoker knows how to call).
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  AfxSig_msg,        // a window message
  AfxSig_cmd,        // ON_COMMAND, ON_CONTROL
  AfxSig_cmdEx,      // ON_COMMAND_EX
  AfxSig_cmdRange,   // ..._RANGE forms
  AfxSig_cmdUI,      // ON_UPDATE_COMMAND_UI
  AfxSig_notify,     // ON_NOTIFY forms
  AfxSig_reflect,    // reflected notifications and messages
  AfxSig_thread,     // ON_THREAD_MESSAGE
};

// For registered messages nMessage is 0xC000 and nSig holds the address of
// the variable with the message number.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                 \
 protected:                                                   \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();        \
  const AFX_MSGMAP* GetMessageMap() const override;           \
                                                              \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                 \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                     \
    typedef theClass ThisClass;                                                \
    typedef baseClass TheBaseClass;                                            \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                              \
  { 0, 0, 0, 0, AfxSig_end, nullptr }                                                  \
  };                                                                                   \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                  \
  }

// Control and WM_NOTIFY codes travel to OnCmdMsg in the low word of its
// nCode (the high word names the message), so an entry keeps only the low
// word too: the notification codes are negative numbers, and stored whole
// they would never equal what arrives.
#define NV_NOTIFY_CODE(code) ((UINT)(WORD)(((DWORD_PTR)(code)) & 0xffff))

// An entry whose invoker runs `...` with `self` (the object as ThisClass) and
// `c` (the AFX_CALL).
#define NV_MAP_ENTRY(msg, code, id, lastId, sig, ...)                                  \
  {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId), (UINT_PTR)(sig),             \
   [](CCmdTarget* nvTarget, AFX_CALL& c) -> BOOL {                                     \
     ThisClass* self = static_cast<ThisClass*>(nvTarget);                              \
     (void)self;                                                                       \
     (void)c;                                                                          \
     __VA_ARGS__                                                                       \
   }},

// ------------------------------------------------------------ commands
#define ON_COMMAND(id, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd, self->memberFxn(); return TRUE;)
#define ON_COMMAND_EX(id, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmdEx, return self->memberFxn(c.nID);)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmdRange, self->memberFxn(c.nID); return TRUE;)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmdEx, return self->memberFxn(c.nID);)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, AfxSig_cmdUI, \
               return ::NvRunUpdateHandler(c, [self](CCmdUI* p) { self->memberFxn(p); });)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, AfxSig_cmdUI, \
               return ::NvRunUpdateHandler(c, [self](CCmdUI* p) { self->memberFxn(p); });)

// Control notifications (WM_COMMAND from a control).
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, NV_NOTIFY_CODE(wNotifyCode), id, id, AfxSig_cmd, self->memberFxn(); return TRUE;)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  NV_MAP_ENTRY(WM_COMMAND, NV_NOTIFY_CODE(wNotifyCode), id, idLast, AfxSig_cmdRange, self->memberFxn(c.nID); return TRUE;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)

// Notifications (WM_NOTIFY).
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                          \
  NV_MAP_ENTRY(WM_NOTIFY, NV_NOTIFY_CODE(wNotifyCode), id, id, AfxSig_notify,                          \
               auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                          \
               self->memberFxn(n->pNMHDR, n->pResult); return TRUE;)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                            \
  NV_MAP_ENTRY(WM_NOTIFY, NV_NOTIFY_CODE(wNotifyCode), id, idLast, AfxSig_notify,                      \
               auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                          \
               self->memberFxn(c.nID, n->pNMHDR, n->pResult); return TRUE;)
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                       \
  NV_MAP_ENTRY(WM_NOTIFY, NV_NOTIFY_CODE(wNotifyCode), id, id, AfxSig_notify,                          \
               auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                          \
               return self->memberFxn(c.nID, n->pNMHDR, n->pResult);)
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                         \
  NV_MAP_ENTRY(WM_NOTIFY, NV_NOTIFY_CODE(wNotifyCode), id, idLast, AfxSig_notify,                      \
               auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                          \
               return self->memberFxn(c.nID, n->pNMHDR, n->pResult);)

// Reflected to the control's own object.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                      \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, NV_NOTIFY_CODE(wNotifyCode), 0, 0, AfxSig_reflect,         \
               auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                          \
               self->memberFxn(n->pNMHDR, n->pResult); return TRUE;)
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                   \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, NV_NOTIFY_CODE(wNotifyCode), 0, 0, AfxSig_reflect,         \
               auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                          \
               return self->memberFxn(n->pNMHDR, n->pResult);)
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, NV_NOTIFY_CODE(wNotifyCode), 0, 0, AfxSig_reflect, self->memberFxn(); return TRUE;)
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, NV_NOTIFY_CODE(wNotifyCode), 0, 0, AfxSig_reflect, return self->memberFxn();)
#define ON_WM_CTLCOLOR_REFLECT()                                                       \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, AfxSig_reflect,                 \
               c.lResult = reinterpret_cast<LRESULT>(self->CtlColor(                   \
                   CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), c.nCode));        \
               return c.lResult != 0;)
#define ON_WM_DRAWITEM_REFLECT()                                                       \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, AfxSig_reflect,                 \
               self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.lResult = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM_REFLECT()                                                    \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0, AfxSig_reflect,              \
               self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.lResult = TRUE; return TRUE;)
#define ON_WM_COMPAREITEM_REFLECT()                                                    \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_COMPAREITEM, 0, 0, 0, AfxSig_reflect,              \
               c.lResult = self->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_DELETEITEM_REFLECT()                                                     \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_DELETEITEM, 0, 0, 0, AfxSig_reflect,               \
               self->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(c.lParam)); c.lResult = TRUE; return TRUE;)
#define ON_WM_HSCROLL_REFLECT()                                                        \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, AfxSig_reflect,                  \
               self->HScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam)); return TRUE;)
#define ON_WM_VSCROLL_REFLECT()                                                        \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, AfxSig_reflect,                  \
               self->VScroll(LOWORD(c.wParam), (short)HIWORD(c.wParam)); return TRUE;)
#define ON_WM_PARENTNOTIFY_REFLECT()                                                   \
  NV_MAP_ENTRY(WM_REFLECT_BASE + WM_PARENTNOTIFY, 0, 0, 0, AfxSig_reflect,             \
               self->ParentNotify(LOWORD(c.wParam), c.lParam); return TRUE;)

// Any message: LRESULT OnX(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
  NV_MAP_ENTRY(message, 0, 0, 0, AfxSig_msg, c.lResult = self->memberFxn(c.wParam, c.lParam); return TRUE;)
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                        \
  {0xC000, 0, 0, 0, reinterpret_cast<UINT_PTR>(&nMessageVariable),                               \
   [](CCmdTarget* nvTarget, AFX_CALL& c) -> BOOL {                                               \
     c.lResult = static_cast<ThisClass*>(nvTarget)->memberFxn(c.wParam, c.lParam);               \
     return TRUE;                                                                                 \
   }},
// Thread messages (posted with no window): void OnX(WPARAM, LPARAM).
#define ON_THREAD_MESSAGE(message, memberFxn) \
  NV_MAP_ENTRY(message, 0, 0, 0, AfxSig_thread, self->memberFxn(c.wParam, c.lParam); return TRUE;)
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                                 \
  {0xC000, 0, 0, 0, reinterpret_cast<UINT_PTR>(&nMessageVariable),                               \
   [](CCmdTarget* nvTarget, AFX_CALL& c) -> BOOL {                                               \
     static_cast<ThisClass*>(nvTarget)->memberFxn(c.wParam, c.lParam);                           \
     return TRUE;                                                                                 \
   }},

// ------------------------------------------------------------ targets
class NVAPI CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget();
  ~CCmdTarget() override;

  // Routes a command, an update request, a notification or a reflected
  // message through this target (nCode's high word names the message for
  // notifications and reflection; CN_UPDATE_COMMAND_UI for updates, with the
  // CCmdUI in pExtra). With pHandlerInfo and CN_COMMAND it only looks.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // The entry of this object's maps for a window message (registered ones
  // included); null when none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMsg, UINT nCode = 0, UINT nID = 0) const;

 protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Runs the entries of this object's maps for (message, code, id) from the
  // derived class down; the first whose invoker reports handled wins.
  BOOL DispatchEntries(UINT nMsg, UINT nCode, UINT nID, AFX_CALL& call, AFX_CMDHANDLERINFO* pHandlerInfo);
};

// The user-interface item an update request is about (a menu item, a
// control or a bar's button). Derived classes handle other kinds of items.
class NVAPI CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CWnd* m_pOther = nullptr;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  UINT m_nIndexMax = 0;
  CMenu* m_pParentMenu = nullptr;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Asks pTarget's route for this item's state. With bDisableIfNoHndler an
  // item nobody updates and nobody handles as a command is disabled.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Runs an update handler for an ON_UPDATE_COMMAND_UI entry: handled unless
// the handler asked to continue routing.
template <class F>
inline BOOL NvRunUpdateHandler(AFX_CALL& c, F&& f) {
  auto* pCmdUI = static_cast<CCmdUI*>(c.pExtra);
  pCmdUI->m_bContinueRouting = FALSE;
  f(pCmdUI);
  return !pCmdUI->m_bContinueRouting;
}

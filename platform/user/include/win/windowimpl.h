// Windows and dialogs whose messages go to a C++ object through a message
// map, on the window binding (win/binding.h):
//
//   class CPanel : public CWindowImpl<CPanel> {
//    public:
//     DECLARE_WND_CLASS("Panel")
//     BEGIN_MSG_MAP(CPanel)
//       MESSAGE_HANDLER(WM_TIMER, OnTimer)
//       COMMAND_ID_HANDLER(IDOK, OnOK)
//     END_MSG_MAP()
//     LRESULT OnTimer(UINT msg, WPARAM wp, LPARAM lp, BOOL& bHandled);
//     LRESULT OnOK(WORD code, WORD id, HWND ctl, BOOL& bHandled);
//   };
//
// The object is attached by the creation hook, so its map sees the window's
// first message; it lets go on WM_NCDESTROY (OnFinalMessage follows). A
// handler that clears bHandled passes the message on as if unmapped.
// Dialog maps answer like window procedures: the handler's result is the
// message's result, and unmapped messages go to the dialog manager.
#pragma once
#include <win/binding.h>
#include <win/dialog.h>
#include <win/kernel.h>
#include <win/user.h>

#include <string>
#include <typeinfo>

// --------------------------------------------------------------- message maps
#define BEGIN_MSG_MAP(theClass)                                                                       \
 public:                                                                                              \
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,     \
                            DWORD dwMsgMapID = 0) override {                                          \
    BOOL bHandled = TRUE;                                                                             \
    (void)hWnd;                                                                                       \
    (void)uMsg;                                                                                       \
    (void)wParam;                                                                                     \
    (void)lParam;                                                                                     \
    (void)lResult;                                                                                    \
    (void)bHandled;                                                                                   \
    switch (dwMsgMapID) {                                                                             \
      case 0:

#define MESSAGE_HANDLER(msg, func)                      \
  if (uMsg == (msg)) {                                  \
    bHandled = TRUE;                                    \
    lResult = func(uMsg, wParam, lParam, bHandled);     \
    if (bHandled) return TRUE;                          \
  }

#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)  \
  if (uMsg >= (msgFirst) && uMsg <= (msgLast)) {        \
    bHandled = TRUE;                                    \
    lResult = func(uMsg, wParam, lParam, bHandled);     \
    if (bHandled) return TRUE;                          \
  }

#define COMMAND_HANDLER(id, code, func)                                                                      \
  if (uMsg == WM_COMMAND && LOWORD(wParam) == (id) && HIWORD(wParam) == (code)) {                            \
    bHandled = TRUE;                                                                                         \
    lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);                \
    if (bHandled) return TRUE;                                                                               \
  }

#define COMMAND_ID_HANDLER(id, func)                                                          \
  if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) {                                         \
    bHandled = TRUE;                                                                          \
    lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
    if (bHandled) return TRUE;                                                                \
  }

#define COMMAND_CODE_HANDLER(code, func)                                                      \
  if (uMsg == WM_COMMAND && HIWORD(wParam) == (code)) {                                       \
    bHandled = TRUE;                                                                          \
    lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
    if (bHandled) return TRUE;                                                                \
  }

#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                          \
  if (uMsg == WM_COMMAND && LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast)) {      \
    bHandled = TRUE;                                                                          \
    lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
    if (bHandled) return TRUE;                                                                \
  }

#define NOTIFY_HANDLER(id, cd, func)                                                            \
  if (uMsg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->idFrom == static_cast<UINT_PTR>(id) && \
      reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(cd)) {                        \
    bHandled = TRUE;                                                                            \
    lResult = func(static_cast<int>(wParam), reinterpret_cast<NMHDR*>(lParam), bHandled);       \
    if (bHandled) return TRUE;                                                                  \
  }

#define NOTIFY_CODE_HANDLER(cd, func)                                                     \
  if (uMsg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(cd)) { \
    bHandled = TRUE;                                                                      \
    lResult = func(static_cast<int>(wParam), reinterpret_cast<NMHDR*>(lParam), bHandled); \
    if (bHandled) return TRUE;                                                            \
  }

// Hands the message to a base class's map.
#define CHAIN_MSG_MAP(theChainClass)                                                        \
  if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) return TRUE;

#define END_MSG_MAP() \
  break;              \
  default:            \
    break;            \
    }                 \
    return FALSE;     \
    }

// The window class a CWindowImpl registers (default: one made from its type).
#define DECLARE_WND_CLASS(name) \
  static const char* GetWndClassName() { return name; }

// ------------------------------------------------------------------ the base
// A thin handle wrapper; the object does not own the window. It keeps few
// members on purpose: each one hides the API function of the same name from
// the code of derived classes.
class CWindow {
 public:
  explicit CWindow(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
  operator HWND() const { return m_hWnd; }
  BOOL DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
  }

  HWND m_hWnd;
};

class CMessageMap {
 public:
  virtual ~CMessageMap() = default;
  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID = 0) = 0;
};

// What windows and dialogs share: the subclass procedure that feeds the map,
// attaching and letting go.
class CWindowImplRoot : public CWindow, public CMessageMap {
 public:
  CWindowImplRoot() = default;
  CWindowImplRoot(const CWindowImplRoot&) = delete;
  CWindowImplRoot& operator=(const CWindowImplRoot&) = delete;
  ~CWindowImplRoot() override {
    // An object that goes before its window leaves the chain, so the window
    // never calls into freed memory.
    if (m_hWnd) nv::RemoveSubclass(m_hWnd, &MapProc, this);
  }

  // Called after the window's last message (WM_NCDESTROY), once the object
  // has let go of it; an object that owns itself may delete itself here.
  virtual void OnFinalMessage(HWND /*hWnd*/) {}

  // The message as if this object did not map it.
  LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) { return nv::CallNextSubclass(m_hWnd, msg, wp, lp); }

  // Attaches the object to a window that exists already; it then sees each
  // message before the window's procedure. FALSE when this object has a
  // window or the window is not one of this thread's.
  BOOL SubclassWindow(HWND hWnd) {
    if (m_hWnd || !::IsWindow(hWnd)) return FALSE;
    if (!nv::PushSubclass(hWnd, &MapProc, this)) return FALSE;
    m_hWnd = hWnd;
    return TRUE;
  }
  // Lets go of the window, which keeps working with the rest of its chain.
  HWND UnsubclassWindow() {
    HWND h = m_hWnd;
    if (!h || !nv::RemoveSubclass(h, &MapProc, this)) return nullptr;
    m_hWnd = nullptr;
    return h;
  }

 protected:
  static LRESULT MapProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, void* object) {
    auto* self = static_cast<CWindowImplRoot*>(object);
    LRESULT r = 0;
    if (msg == WM_NCDESTROY) {
      if (!self->ProcessWindowMessage(hWnd, msg, wp, lp, r)) r = nv::CallNextSubclass(hWnd, msg, wp, lp);
      nv::RemoveSubclass(hWnd, &MapProc, self);
      self->m_hWnd = nullptr;
      self->OnFinalMessage(hWnd);
      return r;
    }
    if (self->ProcessWindowMessage(hWnd, msg, wp, lp, r)) return r;
    return nv::CallNextSubclass(hWnd, msg, wp, lp);
  }
  static void Attached(void* object, HWND hWnd) { static_cast<CWindowImplRoot*>(object)->m_hWnd = hWnd; }

  nv::CreationHook HookForCreation() {
    nv::CreationHook h;
    h.object = this;
    h.proc = &MapProc;
    h.attached = &Attached;
    return h;
  }
};

// A window made by the object, of a class it names. For classes registered
// elsewhere (or per object); CWindowImpl registers its own.
class CWindowImplBase : public CWindowImplRoot {
 public:
  HWND CreateOfClass(LPCSTR className, HWND hWndParent, const RECT& rc, LPCSTR windowName, DWORD style,
                     DWORD exStyle = 0, HMENU menuOrId = nullptr, LPVOID createParam = nullptr) {
    if (m_hWnd) return nullptr;
    nv::ScopedCreationHook hook(HookForCreation());
    HWND h = ::CreateWindowEx(exStyle, className, windowName ? windowName : "", style, rc.left, rc.top,
                              rc.right - rc.left, rc.bottom - rc.top, hWndParent, menuOrId,
                              ::GetModuleHandle(nullptr), createParam);
    // A window refused during creation is gone with its chain; so is the handle.
    if (!h) m_hWnd = nullptr;
    return h;
  }
};

template <class T>
class CWindowImpl : public CWindowImplBase {
 public:
  static const char* GetWndClassName() { return nullptr; }

  HWND Create(HWND hWndParent, const RECT& rc = RECT{}, LPCSTR windowName = nullptr, DWORD style = 0,
              DWORD exStyle = 0, HMENU menuOrId = nullptr, LPVOID createParam = nullptr) {
    const char* name = RegisterOnce();
    if (!name) return nullptr;
    return CreateOfClass(name, hWndParent, rc, windowName, style, exStyle, menuOrId, createParam);
  }

 private:
  // The class runs the default procedure; each window's object comes in
  // through the creation hook.
  static const char* RegisterOnce() {
    static const std::string name = [] {
      const char* declared = T::GetWndClassName();
      return std::string(declared ? declared : std::string("NvWindowImpl:") + typeid(T).name());
    }();
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = ::DefWindowProc;
      wc.hInstance = ::GetModuleHandle(nullptr);
      wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
      wc.lpszClassName = name.c_str();
      return ::RegisterClass(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered ? name.c_str() : nullptr;
  }
};

// ------------------------------------------------------------------ dialogs
// A dialog of template T::IDD from T::GetResourceInstance() (the program's
// unless T says otherwise).
template <class T>
class CDialogImpl : public CWindowImplRoot {
 public:
  static HINSTANCE GetResourceInstance() { return ::GetModuleHandle(nullptr); }

  // Runs the dialog modally; its EndDialog result, -1 when it could not be made.
  INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM initParam = 0) {
    if (m_hWnd) return -1;
    m_bModal = true;
    INT_PTR r;
    {
      nv::ScopedCreationHook hook(HookForCreation());
      r = ::DialogBoxParam(T::GetResourceInstance(), MAKEINTRESOURCE(T::IDD), hWndParent, nullptr, initParam);
    }
    m_bModal = false;
    return r;
  }
  // A modeless dialog; null when it could not be made.
  HWND Create(HWND hWndParent, LPARAM initParam = 0) {
    if (m_hWnd) return nullptr;
    nv::ScopedCreationHook hook(HookForCreation());
    HWND h = ::CreateDialogParam(T::GetResourceInstance(), MAKEINTRESOURCE(T::IDD), hWndParent, nullptr, initParam);
    if (!h) m_hWnd = nullptr;
    return h;
  }
  // Ends a modal dialog (its loop returns `result`) or destroys a modeless one.
  BOOL EndDialog(INT_PTR result) {
    if (!m_hWnd) return FALSE;
    if (m_bModal) return ::EndDialog(m_hWnd, result);
    return ::DestroyWindow(m_hWnd);
  }

 private:
  bool m_bModal = false;
};

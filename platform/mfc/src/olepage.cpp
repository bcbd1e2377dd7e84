// COlePropertyPage, the DDP_ exchange and the property frame.
#include <mfc/olepage.h>
#include <mfc/olemodule.h>
#include <mfc/olevariant.h>

#include <cstring>
#include <string>

#include "mfc_hooks.h"

// Implements a property page as a dialog with an IPropertyPage face, the exchange between its
// members and automation objects, and a modal frame that hosts pages. The frame creates the pages,
// gives them the objects, activates the first and runs a message loop until OK, Cancel or close.
// Loading takes a property from the first object only; Apply gathers the members during UpdateData
// and then writes them to all the objects. SetObjects has to come before an exchange, since
// without objects nothing is loaded or written.
IMPLEMENT_DYNAMIC(COlePropertyPage, CDialog)

namespace {

// The receiver owns the text and frees it with CoTaskMemFree. Null means that the allocation
// failed.
LPOLESTR CoTaskText(const CString& s) {
  std::u16string w = nv::com::Utf8ToUtf16(std::string_view(s.GetString(), static_cast<size_t>(s.GetLength())));
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
  if (out) std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
  return out;
}

// Values a page wrote back while saving: applied to the objects after the
// exchange, when every DDX_ call has read its control.
struct PendingProp {
  VARTYPE vt;
  // The address of the page's member, not a copy of its value. FlushPending reads through it, as a
  // CString for VT_BSTR and a short otherwise, so the page must outlive the list.
  void* member;
  std::string name;
};
// Set only while Apply runs its UpdateData on this thread. An UpdateData(TRUE) from elsewhere
// finds null and leaves the objects alone.
thread_local std::vector<PendingProp>* t_pending = nullptr;

HRESULT PropertyId(IDispatch* d, LPCSTR name, DISPID* id) {
  std::u16string w = nv::com::Utf8ToUtf16(name);
  LPOLESTR names[1] = {const_cast<LPOLESTR>(w.c_str())};
  return d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

// Null when the dialog is not a property page; LoadProp then finds no objects and does nothing.
COlePropertyPage* PageOf(CDataExchange* pDX) { return dynamic_cast<COlePropertyPage*>(pDX->m_pDlgWnd); }

// Each failure on the way returns early and leaves the member with the value it had.
void LoadProp(CDataExchange* pDX, VARTYPE vt, void* member, LPCSTR name) {
  COlePropertyPage* page = PageOf(pDX);
  ULONG n = 0;
  LPDISPATCH* objs = page ? page->GetObjectArray(&n) : nullptr;
  if (!n) return;
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(PropertyId(objs[0], name, &id))) return;
  COleVariant r;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (FAILED(objs[0]->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr))) return;
  try {
    // Lets a property of another type fill the member: a VT_I4 of 7 arrives in a short as 7. A
    // value that can't be converted throws.
    r.ChangeType(vt);
  } catch (COleException* e) {
    // The exception was allocated with new and thrown by pointer, so the handler has to free it.
    e->Delete();
    return;
  }
  if (vt == VT_BSTR) *static_cast<CString*>(member) = r.GetText();
  else if (vt == VT_I2) *static_cast<short*>(member) = r.iVal;
}

void DDPExchange(CDataExchange* pDX, VARTYPE vt, void* member, LPCSTR name) {
  if (!pDX->m_bSaveAndValidate) LoadProp(pDX, vt, member, name);
  else if (t_pending) t_pending->push_back({vt, member, name});
}

// Writes the pending values to every object of the page.
void FlushPending(COlePropertyPage* page, std::vector<PendingProp>& pending) {
  ULONG n = 0;
  LPDISPATCH* objs = page->GetObjectArray(&n);
  for (const PendingProp& p : pending) {
    COleVariant v = p.vt == VT_BSTR ? COleVariant(*static_cast<CString*>(p.member))
                                    : COleVariant(*static_cast<short*>(p.member));
    for (ULONG i = 0; i < n; ++i) {
      DISPID id = DISPID_UNKNOWN;
      // An id is looked up per object because objects of different classes may number the same
      // property differently. One that lacks the property is skipped.
      if (FAILED(PropertyId(objs[i], p.name.c_str(), &id))) continue;
      // In a property put the new value is passed as a named argument with this id, hence one
      // argument of which one is named.
      DISPID put = DISPID_PROPERTYPUT;
      DISPPARAMS dp = {&v, &put, 1, 1};
      objs[i]->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace

// The control id is not used: DDX_ moves data between control and member, DDP_ between member and
// property. When loading, DDP_ has to run before the DDX_ call for the same member, or the control
// shows the old value. When saving, their order doesn't matter, because writing waits for the end
// of the exchange.
void AFXAPI DDP_Text(CDataExchange* pDX, int, CString& member, LPCSTR pszPropName) {
  DDPExchange(pDX, VT_BSTR, &member, pszPropName);
}
void AFXAPI DDP_Text(CDataExchange* pDX, int, short& member, LPCSTR pszPropName) {
  DDPExchange(pDX, VT_I2, &member, pszPropName);
}

// ------------------------------------------------------------ the page object

class COlePropertyPage::XPage final : public IPropertyPage {
 public:
  explicit XPage(COlePropertyPage* p) : m_p(p) {}
  COlePropertyPage* m_p;

  // Identity and lifetime belong to the page: this object counts nothing itself and goes in the
  // page's destructor.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return m_p->ExternalQueryInterface(riid, ppv); }
  STDMETHOD_(ULONG, AddRef)() override { return m_p->ExternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override { return m_p->ExternalRelease(); }

  STDMETHOD(SetPageSite)(IPropertyPageSite* pPageSite) override {
    // The new site is referenced before the old one is released, so passing the same site again
    // can't drop its last reference.
    if (pPageSite) pPageSite->AddRef();
    if (m_p->m_pPageSite) m_p->m_pPageSite->Release();
    m_p->m_pPageSite = pPageSite;
    return S_OK;
  }
  STDMETHOD(Activate)(HWND hWndParent, LPCRECT pRect, BOOL) override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    // A page has one window at a time; Deactivate must come before another Activate.
    if (m_p->m_hWnd) return E_UNEXPECTED;
    CWnd parent;
    parent.m_hWnd = hWndParent;  // a stand-in only for the call
    BOOL ok = m_p->Create(m_p->m_idDlg, &parent);
    // Taken out again before parent goes out of scope, so that its destructor finds no window to
    // act on. The window belongs to the host.
    parent.m_hWnd = nullptr;
    if (!ok) return E_FAIL;
    if (pRect) m_p->MoveWindow(pRect);
    return S_OK;
  }
  STDMETHOD(Deactivate)() override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    // Only the window goes. The page keeps its objects and site and can be activated again.
    if (m_p->m_hWnd) m_p->DestroyWindow();
    return S_OK;
  }
  STDMETHOD(GetPageInfo)(PROPPAGEINFO* pPageInfo) override {
    if (!pPageInfo) return E_POINTER;
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    // Fields not filled below stay null or zero, which tells the host there is no description or
    // help file.
    std::memset(pPageInfo, 0, sizeof *pPageInfo);
    pPageInfo->cb = sizeof *pPageInfo;
    pPageInfo->pszTitle = CoTaskText(m_p->GetCaption());
    // Works out to 375 by 124, the same for each page whatever its template.
    pPageInfo->size = {250 * 3 / 2, 62 * 2};
    return S_OK;
  }
  STDMETHOD(SetObjects)(ULONG cObjects, IUnknown** ppUnk) override {
    if (cObjects && !ppUnk) return E_POINTER;
    // The old references go first, so a call with no objects simply empties the list, as the frame
    // does before it releases a page.
    for (LPDISPATCH d : m_p->m_objects) d->Release();
    m_p->m_objects.clear();
    for (ULONG i = 0; i < cObjects; ++i) {
      IDispatch* d = nullptr;
      // The reference gained here is kept until the next SetObjects or the destructor. Objects
      // without IDispatch are left out, so the list can be shorter than cObjects.
      if (ppUnk[i] && SUCCEEDED(ppUnk[i]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
        m_p->m_objects.push_back(d);
    }
    return S_OK;
  }
  STDMETHOD(Show)(UINT nCmdShow) override {
    if (m_p->m_hWnd) m_p->ShowWindow(static_cast<int>(nCmdShow));
    return S_OK;
  }
  STDMETHOD(Move)(LPCRECT pRect) override {
    if (!pRect) return E_POINTER;
    if (m_p->m_hWnd) m_p->MoveWindow(pRect);
    return S_OK;
  }
  STDMETHOD(IsPageDirty)() override { return m_p->m_bDirty ? S_OK : S_FALSE; }
  STDMETHOD(Apply)() override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    if (!m_p->m_hWnd) return E_UNEXPECTED;
    std::vector<PendingProp> pending;
    // The previous list is put back afterwards, so an Apply nested inside this UpdateData doesn't
    // take the outer one's list away.
    std::vector<PendingProp>* outer = t_pending;
    t_pending = &pending;
    BOOL ok = m_p->UpdateData(TRUE);
    t_pending = outer;
    // A failed validation leaves before the flush, so none of the collected values reach the
    // objects.
    if (!ok) return E_FAIL;
    FlushPending(m_p, pending);
    m_p->m_bDirty = FALSE;
    return S_OK;
  }
  STDMETHOD(Help)(LPCOLESTR) override { return E_NOTIMPL; }
  // S_FALSE tells the host that the page did not use the key.
  STDMETHOD(TranslateAccelerator)(MSG*) override { return S_FALSE; }
};

COlePropertyPage::COlePropertyPage(UINT idDlg, UINT idCaption)
    : CDialog(idDlg), m_idDlg(idDlg), m_idCaption(idCaption), m_pModuleState(AfxGetModuleState()),
      m_pXPage(new XPage(this)) {
  // Keeps the module loaded while the page lives. The state is the one current at construction, so
  // the creator has to switch first, as the class factory does.
  ++m_pModuleState->m_nObjectCount;
}

COlePropertyPage::~COlePropertyPage() {
  // Done while the derived-from dialog and the members are still intact.
  if (m_hWnd) DestroyWindow();
  for (LPDISPATCH d : m_objects) d->Release();
  if (m_pPageSite) m_pPageSite->Release();
  delete m_pXPage;
  // Goes through the stored state, since another module's may be current when the last reference
  // is released.
  --m_pModuleState->m_nObjectCount;
}

// The array is lent: no references are added, and the next SetObjects makes it invalid. With no
// objects the result is null.
LPDISPATCH* COlePropertyPage::GetObjectArray(ULONG* pnObjects) {
  if (pnObjects) *pnObjects = static_cast<ULONG>(m_objects.size());
  return m_objects.empty() ? nullptr : m_objects.data();
}

void COlePropertyPage::SetModifiedFlag(BOOL bModified) {
  m_bDirty = bModified;
  // The site hears only about a change to modified; clearing the flag is silent.
  if (bModified && m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
}

CString COlePropertyPage::GetCaption() const {
  CString s;
  if (m_idCaption) s.LoadString(m_idCaption);
  return s;
}

ULONG COlePropertyPage::ExternalAddRef() { return ++m_dwRef; }
ULONG COlePropertyPage::ExternalRelease() {
  // Kept in a local because m_dwRef no longer exists after the delete.
  ULONG n = --m_dwRef;
  if (n == 0) delete this;
  return n;
}
HRESULT COlePropertyPage::ExternalQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPropertyPage) {
    *ppv = static_cast<IPropertyPage*>(m_pXPage);
    ExternalAddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// ------------------------------------------------------------ the frame

namespace {

constexpr const char* kFrameClass = "NvOlePropertyFrame";

// Lives on the stack of OleCreatePropertyFrame, and the window reaches it through its user data.
// The list owns one reference to each page.
struct Frame {
  std::vector<IPropertyPage*> pages;
  bool done = false;
};

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until the frame is fully created and again during its destruction; messages then get
  // default handling.
  auto* f = reinterpret_cast<Frame*>(GetWindowLongPtr(h, GWLP_USERDATA));
  if (f && msg == WM_COMMAND) {
    switch (LOWORD(wp)) {
      case IDOK:
        // Pages that were not activated have no window, so their Apply returns E_UNEXPECTED and
        // writes nothing.
        for (IPropertyPage* p : f->pages) p->Apply();
        f->done = true;
        return 0;
      case IDCANCEL:
        f->done = true;
        return 0;
      case AFX_IDC_PROPFRAME_APPLY:
        for (IPropertyPage* p : f->pages) p->Apply();
        return 0;
      default:
        break;
    }
  }
  // Kept from DefWindowProc, which would destroy the window while the loop and the page still use
  // it.
  if (f && msg == WM_CLOSE) {
    f->done = true;
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

STDAPI OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption, ULONG cObjects,
                              LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID, LCID, DWORD, LPVOID) {
  if ((cObjects && !ppUnk) || (cPages && !pPageClsID)) return E_POINTER;
  static std::once_flag once;
  // The window class can be registered only once under its name, however many frames are opened.
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kFrameClass;
    // Windows expects a system colour index plus one here, so that index 0 differs from a null
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
  });
  Frame f;
  for (ULONG i = 0; i < cPages; ++i) {
    IPropertyPage* p = nullptr;
    if (FAILED(CoCreateInstance(pPageClsID[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                reinterpret_cast<void**>(&p))))
      continue;
    p->SetObjects(cObjects, ppUnk);
    // The reference from CoCreateInstance moves into the list. A page that can't be created is
    // left out, and the frame fails only if none remain.
    f.pages.push_back(p);
  }
  if (f.pages.empty()) return E_FAIL;

  std::string caption = lpszCaption ? nv::com::ToUtf8(lpszCaption) : std::string("Properties");
  const int w = 420, hgt = 220;
  HWND frame = CreateWindowEx(0, kFrameClass, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                              static_cast<int>(x), static_cast<int>(y), w, hgt, hwndOwner, nullptr, nullptr, nullptr);
  if (!frame) {
    for (IPropertyPage* p : f.pages) p->Release();
    return E_FAIL;
  }
  SetWindowLongPtr(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&f));
  // The button row starts at 220 - 60 = 160, with the buttons at x = 170, 250 and 330.
  const int by = hgt - 60;
  CreateWindowEx(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, w - 250, by, 75, 23, frame,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  CreateWindowEx(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE, w - 170, by, 75, 23, frame,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
  CreateWindowEx(0, "BUTTON", "&Apply", WS_CHILD | WS_VISIBLE, w - 90, by, 75, 23, frame,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDC_PROPFRAME_APPLY)), nullptr, nullptr);
  // With the sizes above, the page spans 8 to 404 across and 8 to 152 down, clear of the buttons.
  RECT pageRect = {8, 8, w - 16, by - 8};
  // One page at a time is shown; the first is active.
  f.pages[0]->Activate(frame, &pageRect, TRUE);
  f.pages[0]->Show(SW_SHOW);
  ShowWindow(frame, SW_SHOW);
  HWND owner = hwndOwner;
  // A disabled owner takes no input, which makes the frame modal.
  if (owner) EnableWindow(owner, FALSE);
  if (const NvMfcHooks* hooks = NvMfcHooksSlot.load(std::memory_order_acquire)) hooks->propertyFrameOpen(frame);
  while (!f.done && IsWindow(frame)) {
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // The loop has taken WM_QUIT out of the queue, so it is posted again for the caller's loop
      // to end too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // Enabled before the frame is destroyed, so that activation can return to the owner; a disabled
  // window would be passed over.
  if (owner) EnableWindow(owner, TRUE);
  f.pages[0]->Deactivate();
  for (IPropertyPage* p : f.pages) {
    // A page that someone else still references is left without objects to hold alive.
    p->SetObjects(0, nullptr);
    p->Release();
  }
  // The page pointers in f are released by now, so the window is cut off from it before
  // DestroyWindow sends its messages.
  SetWindowLongPtr(frame, GWLP_USERDATA, 0);
  DestroyWindow(frame);
  return S_OK;
}

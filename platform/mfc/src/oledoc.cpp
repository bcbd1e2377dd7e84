// In-place activation in one process: the container's documents and items,
// the server's document, its in-place frame and its stand-ins for the
// container's windows.
#include <mfc/bars.h>
#include <mfc/oledoc.h>
#include <mfc/oleframehook.h>

#include <vector>

namespace {

// Releases an interface pointer and clears it.
template <class T>
void ReleaseInterface(T*& p) {
  // The variable is cleared before the call, so code that runs during Release and looks at it
  // finds null and cannot release it twice.
  if (T* q = p) {
    p = nullptr;
    q->Release();
  }
}

}  // namespace

// ================================================================ COleDocument
IMPLEMENT_DYNAMIC(COleDocument, CDocument)

COleDocument::COleDocument() = default;

COleDocument::~COleDocument() {
  // The items still held go with the document (each leaves the list itself).
  while (!m_itemList.IsEmpty()) delete static_cast<COleClientItem*>(m_itemList.GetHead());
}

// The document becomes the item's owner and deletes it in its destructor. An item from another
// document is moved, so it is in one list at a time; adding it again to the same document does
// nothing.
void COleDocument::AddItem(COleClientItem* pItem) {
  if (!pItem || pItem->m_pDocument == this) return;
  if (pItem->m_pDocument) pItem->m_pDocument->RemoveItem(pItem);
  m_itemList.AddTail(pItem);
  pItem->m_pDocument = this;
}

// Unlinks the item without deleting it. The back pointer is cleared only if it names this
// document.
void COleDocument::RemoveItem(COleClientItem* pItem) {
  if (!pItem) return;
  if (POSITION pos = m_itemList.Find(pItem)) m_itemList.RemoveAt(pos);
  if (pItem->m_pDocument == this) pItem->m_pDocument = nullptr;
}

// Finds the item active in the given view; the view is compared too, since one document can have
// active items in several.
COleClientItem* COleDocument::GetInPlaceActiveItem(CWnd* pWnd) {
  POSITION pos = GetStartPosition();
  while (pos) {
    COleClientItem* item = GetNextClientItem(pos);
    if (item->IsInPlaceActive() && item->GetActiveView() == pWnd) return item;
  }
  return nullptr;
}

void COleDocument::OnCloseDocument() {
  // Objects are released while the views and frames still exist, as leaving in-place activation
  // calls back into them. The position moves on before Release runs, and the items themselves stay
  // listed for the destructor. The base call may delete this document, so it comes last.
  POSITION pos = GetStartPosition();
  while (pos) GetNextClientItem(pos)->Release();
  CDocument::OnCloseDocument();
}

// ============================================================== COleClientItem
IMPLEMENT_DYNAMIC(COleClientItem, CCmdTarget)

COleClientItem::COleClientItem(COleDocument* pContainerDoc) {
  if (pContainerDoc) pContainerDoc->AddItem(this);
}

COleClientItem::~COleClientItem() {
  // Release returns early when no object is attached, so the hooks are let go separately. Leaving
  // the list comes last and ends one turn of the document's deletion loop.
  Release();
  ReleaseFrameHooks();
  if (m_pDocument) m_pDocument->RemoveItem(this);
}

// Takes one object at a time and adds a reference of its own, so the caller still has to release
// its pointer. If the object refuses the site, that reference is given back and the item stays
// empty.
BOOL COleClientItem::AttachObject(LPOLEOBJECT lpObject) {
  if (!lpObject || m_lpObject) return FALSE;
  lpObject->AddRef();
  if (FAILED(lpObject->SetClientSite(&m_xOleClientSite))) {
    lpObject->Release();
    return FALSE;
  }
  m_lpObject = lpObject;
  m_nItemState = loadedState;
  return TRUE;
}

void COleClientItem::Close(DWORD dwCloseOption) {
  if (!m_lpObject) return;
  // In-place activation ends before the object is closed, so the site callbacks arrive while
  // m_lpObject is still set.
  Deactivate();
  m_lpObject->Close(dwCloseOption);
  // The item keeps the object after closing and can activate it again. The test leaves an already
  // empty item empty.
  if (m_nItemState != emptyState) m_nItemState = loadedState;
}

void COleClientItem::Release(DWORD dwCloseOption) {
  if (!m_lpObject) return;
  Close(dwCloseOption);
  LPOLEOBJECT object = m_lpObject;
  // Cleared before the last calls to the object, so a callback made during them sees an item
  // without one; OnInPlaceDeactivate then chooses emptyState.
  m_lpObject = nullptr;
  // The object is told to forget the site before the item's reference goes, since it may outlive
  // this item through references held elsewhere.
  object->SetClientSite(nullptr);
  object->Release();
  ReleaseFrameHooks();
  m_nItemState = emptyState;
  m_pView = nullptr;
}

BOOL COleClientItem::DoVerb(LONG nVerb, CView* pView, LPMSG lpMsg) {
  if (!m_lpObject || !pView || !pView->m_hWnd) return FALSE;
  // The object asks the site for the view while the verb runs.
  m_pView = pView;
  CRect pos;
  OnGetItemPosition(pos);
  // The object calls back during this call: the site's window, frame context and rectangles are
  // all requested before it returns. The index -1 stands for the whole object.
  return SUCCEEDED(m_lpObject->DoVerb(nVerb, lpMsg, &m_xOleClientSite, -1, pView->m_hWnd, &pos));
}

// Asks the object to leave in-place activation. The item's state is not changed here; it changes
// when the object calls OnInPlaceDeactivate on the site.
void COleClientItem::Deactivate() {
  if (!m_lpObject || !IsInPlaceActive()) return;
  IOleInPlaceObject* object = nullptr;
  if (SUCCEEDED(m_lpObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&object))) && object) {
    object->InPlaceDeactivate();
    object->Release();
  }
}

void COleClientItem::DeactivateUI() {
  // An item that is active without its tools has nothing to take down.
  if (!m_lpObject || m_nItemState != activeUIState) return;
  IOleInPlaceObject* object = nullptr;
  if (SUCCEEDED(m_lpObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&object))) && object) {
    object->UIDeactivate();
    object->Release();
  }
}

CWnd* COleClientItem::GetInPlaceWindow() {
  if (!m_lpObject || !IsInPlaceActive()) return nullptr;
  IOleInPlaceObject* object = nullptr;
  HWND hwnd = nullptr;
  if (SUCCEEDED(m_lpObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&object))) && object) {
    if (FAILED(object->GetWindow(&hwnd))) hwnd = nullptr;
    object->Release();
  }
  // The handle comes from the object and is checked before it is wrapped, so callers get null for
  // a window that is already gone.
  return hwnd && ::IsWindow(hwnd) ? CWnd::FromHandle(hwnd) : nullptr;
}

// Passes the item's place to the active object. A missing position is asked of OnGetItemPosition,
// and a missing clip becomes the view's whole client area; the two are filled in independently.
BOOL COleClientItem::SetItemRects(LPCRECT lpPosRect, LPCRECT lpClipRect) {
  if (!m_lpObject || !IsInPlaceActive() || !m_pView) return FALSE;
  CRect pos, clip;
  if (!lpPosRect) {
    OnGetItemPosition(pos);
    lpPosRect = &pos;
  }
  if (!lpClipRect) {
    m_pView->GetClientRect(&clip);
    lpClipRect = &clip;
  }
  IOleInPlaceObject* object = nullptr;
  if (FAILED(m_lpObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&object))) || !object)
    return FALSE;
  HRESULT hr = object->SetObjectRects(lpPosRect, lpClipRect);
  object->Release();
  return SUCCEEDED(hr);
}

// By default the item fills the view. An override can place it elsewhere, and that rectangle then
// serves the verb, the window context and SetItemRects alike.
void COleClientItem::OnGetItemPosition(CRect& rPosition) {
  if (m_pView && m_pView->m_hWnd) m_pView->GetClientRect(&rPosition);
  else rPosition.SetRectEmpty();
}

// Grants the object the position it asked for, by sending it back through SetItemRects.
BOOL COleClientItem::OnChangeItemPosition(const CRect& rectPos) { return SetItemRects(&rectPos, nullptr); }

BOOL COleClientItem::OnGetWindowContext(CFrameWnd** ppMainFrame, CFrameWnd** ppDocFrame,
                                        LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  if (!m_pView || !m_pView->m_hWnd) return FALSE;
  CFrameWnd* main = m_pView->GetTopLevelFrame();
  CFrameWnd* doc = m_pView->GetParentFrame();
  if (!main) return FALSE;
  *ppMainFrame = main;
  *ppDocFrame = doc != main ? doc : nullptr;
  if (lpFrameInfo) {
    lpFrameInfo->fMDIApp = *ppDocFrame != nullptr;
    lpFrameInfo->hwndFrame = main->m_hWnd;
    lpFrameInfo->haccel = nullptr;
    lpFrameInfo->cAccelEntries = 0;
  }
  return TRUE;
}

void COleClientItem::ReleaseFrameHooks() {
  // Works on the addresses of the two members so that both are cleared, the document's first. Each
  // is emptied before the calls, which makes a nested call find nothing to do.
  for (COleFrameHook** hook : {&m_pInPlaceDoc, &m_pInPlaceFrame}) {
    if (COleFrameHook* h = *hook) {
      *hook = nullptr;
      // Detach comes before Release, because the object may still hold a reference and the hook
      // can live on after the item has let go.
      h->Detach();
      h->Release();
    }
  }
}

// The two site interfaces answer for each other and count in one counter, as COM expects of a
// single object. IUnknown gives the same pointer through either one.
HRESULT COleClientItem::SiteQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
    *ppv = static_cast<IOleClientSite*>(&m_xOleClientSite);
  } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite)) {
    *ppv = static_cast<IOleInPlaceSite*>(&m_xOleIPSite);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ++m_dwSiteRef;
  return S_OK;
}

// ---- IOleClientSite ------------------------------------------------------------

STDMETHODIMP COleClientItem::XOleClientSite::QueryInterface(REFIID riid, void** ppv) {
  return m_p->SiteQueryInterface(riid, ppv);
}
STDMETHODIMP_(ULONG) COleClientItem::XOleClientSite::AddRef() { return ++m_p->m_dwSiteRef; }
// The count stops at zero and deletes nothing. The site is part of the item, whose life is the
// document's affair, so an object must have dropped the site before the item goes.
STDMETHODIMP_(ULONG) COleClientItem::XOleClientSite::Release() {
  return m_p->m_dwSiteRef ? --m_p->m_dwSiteRef : 0;
}
STDMETHODIMP COleClientItem::XOleClientSite::SaveObject() { return S_OK; }
STDMETHODIMP COleClientItem::XOleClientSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP COleClientItem::XOleClientSite::GetContainer(IOleContainer** ppContainer) {
  if (ppContainer) *ppContainer = nullptr;
  return E_NOINTERFACE;
}
STDMETHODIMP COleClientItem::XOleClientSite::ShowObject() { return S_OK; }
STDMETHODIMP COleClientItem::XOleClientSite::OnShowWindow(BOOL fShow) {
  // An object shown in a window of its own (not in place).
  if (!m_p->IsInPlaceActive()) m_p->m_nItemState = fShow ? openState : loadedState;
  return S_OK;
}
STDMETHODIMP COleClientItem::XOleClientSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---- IOleInPlaceSite -----------------------------------------------------------

STDMETHODIMP COleClientItem::XOleIPSite::QueryInterface(REFIID riid, void** ppv) {
  return m_p->SiteQueryInterface(riid, ppv);
}
STDMETHODIMP_(ULONG) COleClientItem::XOleIPSite::AddRef() { return ++m_p->m_dwSiteRef; }
STDMETHODIMP_(ULONG) COleClientItem::XOleIPSite::Release() { return m_p->m_dwSiteRef ? --m_p->m_dwSiteRef : 0; }

// The view is the parent window for the object. Before DoVerb has supplied one, this fails and
// activation cannot proceed.
STDMETHODIMP COleClientItem::XOleIPSite::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = m_p->m_pView ? m_p->m_pView->m_hWnd : nullptr;
  return *phwnd ? S_OK : E_FAIL;
}
STDMETHODIMP COleClientItem::XOleIPSite::ContextSensitiveHelp(BOOL) { return S_OK; }
STDMETHODIMP COleClientItem::XOleIPSite::CanInPlaceActivate() {
  return m_p->m_pView && m_p->m_pView->m_hWnd ? S_OK : S_FALSE;
}
STDMETHODIMP COleClientItem::XOleIPSite::OnInPlaceActivate() {
  // The state is set before the handler is called, so that an override asking IsInPlaceActive gets
  // the new answer.
  m_p->m_nItemState = activeState;
  m_p->OnActivate();
  return S_OK;
}
STDMETHODIMP COleClientItem::XOleIPSite::OnUIActivate() {
  m_p->m_nItemState = activeUIState;
  m_p->OnActivateUI();
  return S_OK;
}
// Gives the object what it needs to set itself up: hooks for the frames, its position and its
// clip. The frame info may be null; the other four pointers may not. The outputs are cleared
// first, so a failure leaves no stale interface behind.
STDMETHODIMP COleClientItem::XOleIPSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                          LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                          LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect) return E_POINTER;
  *ppFrame = nullptr;
  *ppDoc = nullptr;
  CFrameWnd* main = nullptr;
  CFrameWnd* doc = nullptr;
  if (!m_p->OnGetWindowContext(&main, &doc, lpFrameInfo) || !main) return E_FAIL;
  // The frames serve the object for as long as it is active in place.
  m_p->ReleaseFrameHooks();
  m_p->m_pInPlaceFrame = new COleFrameHook(main);
  // The item keeps a hook and the object gets the same one; each releases it on its own, so the
  // extra reference is for the object.
  m_p->m_pInPlaceFrame->AddRef();
  *ppFrame = m_p->m_pInPlaceFrame;
  if (doc) {
    m_p->m_pInPlaceDoc = new COleFrameHook(doc, TRUE);
    m_p->m_pInPlaceDoc->AddRef();
    *ppDoc = m_p->m_pInPlaceDoc;
  }
  CRect pos;
  m_p->OnGetItemPosition(pos);
  *lprcPosRect = pos;
  m_p->m_pView->GetClientRect(lprcClipRect);
  return S_OK;
}
STDMETHODIMP COleClientItem::XOleIPSite::Scroll(SIZE) { return S_FALSE; }
STDMETHODIMP COleClientItem::XOleIPSite::OnUIDeactivate(BOOL fUndoable) {
  // The object is still active in place, just without its tools, so the state falls back by one
  // step.
  m_p->m_nItemState = activeState;
  m_p->OnDeactivateUI(fUndoable);
  return S_OK;
}
STDMETHODIMP COleClientItem::XOleIPSite::OnInPlaceDeactivate() {
  // While Release is under way the object pointer may already be gone; the item is then empty and
  // not merely loaded.
  m_p->m_nItemState = m_p->m_lpObject ? loadedState : emptyState;
  // The handler runs while the frame hooks are still there; they are let go afterwards.
  m_p->OnDeactivate();
  m_p->ReleaseFrameHooks();
  return S_OK;
}
STDMETHODIMP COleClientItem::XOleIPSite::DiscardUndoState() { return S_OK; }
STDMETHODIMP COleClientItem::XOleIPSite::DeactivateAndUndo() {
  m_p->Deactivate();
  return S_OK;
}
STDMETHODIMP COleClientItem::XOleIPSite::OnPosRectChange(LPCRECT lprcPosRect) {
  if (!lprcPosRect) return E_INVALIDARG;
  return m_p->OnChangeItemPosition(CRect(*lprcPosRect)) ? S_OK : E_FAIL;
}

// =============================================================== COleServerDoc
IMPLEMENT_DYNAMIC(COleServerDoc, COleDocument)

COleServerDoc::COleServerDoc() = default;

COleServerDoc::~COleServerDoc() {
  // Deactivation uses both sites, so it comes before they are released. EndInPlaceSite then covers
  // a site left over without a frame, and does nothing if none remains.
  OnDeactivate();
  EndInPlaceSite();
  SetClientSite(nullptr);
}

// One identity with three faces: the same count serves them all. The active-object interface has
// its own branch, so a query for IOleWindow gives the in-place object.
HRESULT COleServerDoc::ExternalQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject)) {
    *ppv = static_cast<IOleObject*>(&m_xOleObject);
  } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject)) {
    *ppv = static_cast<IOleInPlaceObject*>(&m_xOleInPlaceObject);
  } else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject)) {
    *ppv = static_cast<IOleInPlaceActiveObject*>(&m_xOleInPlaceActiveObject);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ExternalAddRef();
  return S_OK;
}

void COleServerDoc::SetClientSite(LPOLECLIENTSITE lpClientSite) {
  // The new site gets its reference before the old one loses its own, so setting the same site
  // again cannot destroy it in between.
  if (lpClientSite) lpClientSite->AddRef();
  ReleaseInterface(m_lpClientSite);
  m_lpClientSite = lpClientSite;
}

void COleServerDoc::EndInPlaceSite() {
  if (IOleInPlaceSite* site = m_lpInPlaceSite) {
    // Cleared first, so a call that comes back here from OnInPlaceDeactivate finds no site and the
    // container is told once.
    m_lpInPlaceSite = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
  }
}

// Takes the object from loaded to active with its tools. The order is: ask the site, announce
// activation, get the container's windows, create the frame, wrap those windows, make the bars,
// place the frame, and show the tools. Each failure undoes what had been done until then.
BOOL COleServerDoc::ActivateInPlace() {
  // Already in place: only the tools may need to come back, for instance after OLEIVERB_HIDE.
  if (m_pInPlaceFrame) {
    ActivateUI();
    return TRUE;
  }
  if (!m_lpClientSite) return FALSE;
  IOleInPlaceSite* site = nullptr;
  if (FAILED(m_lpClientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) || !site)
    return FALSE;
  // Compared with S_OK and not tested by SUCCEEDED, since the refusal S_FALSE counts as a success
  // code.
  if (site->CanInPlaceActivate() != S_OK) {
    site->Release();
    return FALSE;
  }
  site->OnInPlaceActivate();
  // The reference from QueryInterface is kept here. From now on a failure must go through
  // EndInPlaceSite, so that the container hears the matching deactivation.
  m_lpInPlaceSite = site;

  HWND parent = nullptr;
  LPOLEINPLACEFRAME lpFrame = nullptr;
  LPOLEINPLACEUIWINDOW lpDocFrame = nullptr;
  CRect pos, clip;
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof info;
  COleIPFrameWnd* frame = nullptr;
  if (SUCCEEDED(site->GetWindow(&parent)) && parent &&
      SUCCEEDED(site->GetWindowContext(&lpFrame, &lpDocFrame, &pos, &clip, &info)) && lpFrame) {
    frame = CreateInPlaceFrame(CWnd::FromHandle(parent));
  }
  if (!frame) {
    // No frame exists to own the interfaces yet, so they are released here. Either may be null.
    ReleaseInterface(lpFrame);
    ReleaseInterface(lpDocFrame);
    EndInPlaceSite();
    return FALSE;
  }
  m_pInPlaceFrame = frame;
  frame->m_lpFrame = lpFrame;
  frame->m_lpDocFrame = lpDocFrame;
  // The stand-ins for the container's windows, which the server's bars go in.
  HWND hwnd = nullptr;
  if (SUCCEEDED(lpFrame->GetWindow(&hwnd)) && hwnd) {
    frame->m_pMainFrame = new COleCntrFrameWnd(frame);
    frame->m_pMainFrame->Attach(hwnd);
  }
  if (lpDocFrame && SUCCEEDED(lpDocFrame->GetWindow(&hwnd)) && hwnd) {
    frame->m_pDocFrame = new COleCntrFrameWnd(frame);
    frame->m_pDocFrame->Attach(hwnd);
  }
  if (!frame->m_pMainFrame || !frame->OnCreateControlBars(frame->m_pMainFrame, frame->m_pDocFrame)) {
    OnDeactivate();
    return FALSE;
  }
  frame->RepositionFrame(&pos, &clip);
  frame->InitialUpdateFrame(this, TRUE);
  ActivateUI();
  return TRUE;
}

void COleServerDoc::ActivateUI() {
  COleIPFrameWnd* frame = m_pInPlaceFrame;
  if (!frame || m_bUIActive) return;
  // Active with its tools: they show in the container's windows and take
  // the room the container grants them.
  m_bUIActive = TRUE;
  // The active flag is already set at this point. OnResizeBorder returns at once without it, so
  // the RecalcLayout calls below would otherwise obtain no room. It also stops a nested call from
  // doing this twice.
  if (m_lpInPlaceSite) m_lpInPlaceSite->OnUIActivate();
  if (frame->m_lpFrame) frame->m_lpFrame->SetActiveObject(&m_xOleInPlaceActiveObject, nullptr);
  if (frame->m_lpDocFrame) frame->m_lpDocFrame->SetActiveObject(&m_xOleInPlaceActiveObject, nullptr);
  for (COleCntrFrameWnd* standIn : {frame->m_pMainFrame, frame->m_pDocFrame}) {
    // The bars are shown before the layout, so that their sizes count in the room requested.
    if (!standIn) continue;
    OnShowControlBars(standIn, TRUE);
    standIn->RecalcLayout();
  }
}

void COleServerDoc::OnDeactivateUI(BOOL bUndoable) {
  COleIPFrameWnd* frame = m_pInPlaceFrame;
  // Does nothing when the tools are not up, so the site is told once for each time they were
  // shown.
  if (!frame || !m_bUIActive) return;
  m_bUIActive = FALSE;
  // The tools go and the container gets its room back.
  for (COleCntrFrameWnd* standIn : {frame->m_pMainFrame, frame->m_pDocFrame}) {
    if (!standIn) continue;
    OnShowControlBars(standIn, FALSE);
    // A null width tells the container that the object wants no tools of its own there, and that
    // its own may return.
    standIn->NegotiateBorderSpace(CFrameWnd::borderSet, nullptr);
  }
  if (frame->m_lpFrame) frame->m_lpFrame->SetActiveObject(nullptr, nullptr);
  if (frame->m_lpDocFrame) frame->m_lpDocFrame->SetActiveObject(nullptr, nullptr);
  // The site hears of it last, when the bars are hidden and the frames no longer point to this
  // object.
  if (m_lpInPlaceSite) m_lpInPlaceSite->OnUIDeactivate(bUndoable);
}

void COleServerDoc::OnDeactivate() {
  if (!m_pInPlaceFrame) return;
  OnDeactivateUI(FALSE);
  COleIPFrameWnd* frame = m_pInPlaceFrame;
  // Cleared before the window is destroyed, so a deactivation set off by the destruction returns
  // at the first test.
  m_pInPlaceFrame = nullptr;
  DestroyInPlaceFrame(frame);
  // The container is told after the frame's window has gone.
  EndInPlaceSite();
}

void COleServerDoc::OnResizeBorder(LPCRECT lpRectBorder, LPOLEINPLACEUIWINDOW lpUIWindow, BOOL bFrame) {
  if (!m_pInPlaceFrame || !m_bUIActive) return;
  COleCntrFrameWnd* standIn = bFrame ? m_pInPlaceFrame->m_pMainFrame : m_pInPlaceFrame->m_pDocFrame;
  if (!lpUIWindow) lpUIWindow = bFrame ? m_pInPlaceFrame->m_lpFrame : m_pInPlaceFrame->m_lpDocFrame;
  if (!standIn || !lpUIWindow) return;
  // The room inside the container's own bars, unless the caller knows it.
  CRect room;
  if (lpRectBorder) {
    room = *lpRectBorder;
  } else if (lpUIWindow->GetBorder(&room) != S_OK) {
    lpUIWindow->SetBorderSpace(nullptr);
    standIn->m_rectBorder.SetRectEmpty();
    return;
  }
  // What the bars take along each edge of it.
  CRect left = standIn->LayoutBars(room, FALSE);
  // Widths per edge and not a rectangle on screen. If the room is (0, 0, 800, 600) and a bar of 30
  // at the top and one of 20 at the bottom leave (0, 30, 800, 580), this is (0, 30, 0, 20).
  CRect widths(left.left - room.left, left.top - room.top, room.right - left.right, room.bottom - left.bottom);
  // The request works on a copy, so the measured widths are what SetBorderSpace gets. Four zeros
  // mean no bars, and then nothing has to be asked.
  CRect request = widths;
  if (widths.IsRectNull() || lpUIWindow->RequestBorderSpace(&request) == S_OK) {
    // The room is the object's now; the bars move into it.
    if (SUCCEEDED(lpUIWindow->SetBorderSpace(&widths))) standIn->m_rectBorder = widths;
    // The second pass gives the same arrangement as the measurement, now with the bars really
    // moved.
    standIn->LayoutBars(room, TRUE);
  } else {
    // No room for them: the tools are hidden, and take none.
    OnShowControlBars(standIn, FALSE);
    CRect none(0, 0, 0, 0);
    lpUIWindow->SetBorderSpace(&none);
    standIn->m_rectBorder = none;
  }
}

// Hides or restores the bars of one window and tells whether any changed. The flag marks those
// hidden here, so a bar that was already hidden stays hidden when the tools return.
BOOL COleServerDoc::OnShowControlBars(CFrameWnd* pFrameWnd, BOOL bShow) {
  if (!pFrameWnd) return FALSE;
  BOOL changed = FALSE;
  // The walk uses a copy of the list, so a bar that joins or leaves it meanwhile does not upset
  // the loop.
  std::vector<CControlBar*> bars = pFrameWnd->m_listControlBars;
  for (CControlBar* bar : bars) {
    if (!bar->m_hWnd) continue;
    if (!bShow) {
      // Hidden for now, and shown again with the tools.
      if (bar->GetStyle() & WS_VISIBLE) {
        bar->m_nFlags |= WF_TEMPHIDE;
        bar->ShowWindow(SW_HIDE);
        changed = TRUE;
      }
    } else if (bar->m_nFlags & WF_TEMPHIDE) {
      bar->m_nFlags &= ~WF_TEMPHIDE;
      // Shown without activation, so the focus stays where it is.
      bar->ShowWindow(SW_SHOWNA);
      changed = TRUE;
    }
  }
  return changed;
}

void COleServerDoc::OnSetItemRects(LPCRECT lpPosRect, LPCRECT lpClipRect) {
  if (m_pInPlaceFrame) m_pInPlaceFrame->RepositionFrame(lpPosRect, lpClipRect);
}

// The frame's class comes from the document's template, so a document without one cannot be
// activated in place.
COleIPFrameWnd* COleServerDoc::CreateInPlaceFrame(CWnd* pParentWnd) {
  CDocTemplate* tmpl = GetDocTemplate();
  if (!tmpl) return nullptr;
  CFrameWnd* frame = tmpl->CreateOleFrame(pParentWnd, this, TRUE);
  if (!frame) return nullptr;
  // The template may yield another kind of frame. That one cannot hold the container's interfaces,
  // so it is destroyed and activation fails.
  if (auto* ip = dynamic_cast<COleIPFrameWnd*>(frame)) return ip;
  frame->DestroyWindow();
  return nullptr;
}

void COleServerDoc::DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd) {
  // Destroying it deletes the stand-ins and the frame itself.
  if (pFrameWnd && pFrameWnd->m_hWnd) pFrameWnd->DestroyWindow();
}

void COleServerDoc::OnCloseDocument() {
  // The same steps as in the destructor, run here while the views still exist. The base call may
  // delete the document, so nothing follows it.
  OnDeactivate();
  EndInPlaceSite();
  SetClientSite(nullptr);
  COleDocument::OnCloseDocument();
}

void COleServerDoc::OnChangedViewList() {
  // The base class may close a document that has lost its last view. An embedded or active one is
  // still used by its container, so the call is held back.
  if (m_viewList.IsEmpty() && (IsEmbedded() || IsInPlaceActive())) return;
  COleDocument::OnChangedViewList();
}

// ---- IOleObject ------------------------------------------------------------------

STDMETHODIMP COleServerDoc::XOleObject::SetClientSite(IOleClientSite* pClientSite) {
  m_p->SetClientSite(pClientSite);
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleObject::GetClientSite(IOleClientSite** ppClientSite) {
  if (!ppClientSite) return E_POINTER;
  *ppClientSite = m_p->m_lpClientSite;
  // The caller receives a reference of its own and has to release it.
  if (*ppClientSite) (*ppClientSite)->AddRef();
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleObject::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }
// Ends activation whatever save option is passed. The client site is kept, so the object can be
// activated again.
STDMETHODIMP COleServerDoc::XOleObject::Close(DWORD) {
  m_p->OnDeactivate();
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleObject::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
STDMETHODIMP COleServerDoc::XOleObject::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP COleServerDoc::XOleObject::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
STDMETHODIMP COleServerDoc::XOleObject::GetClipboardData(DWORD, IDataObject** ppDataObject) {
  if (ppDataObject) *ppDataObject = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP COleServerDoc::XOleObject::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG, HWND,
                                               LPCRECT) {
  // The site passed with the verb is adopted only if none was set before; an existing one is not
  // replaced.
  if (pActiveSite && !m_p->m_lpClientSite) m_p->SetClientSite(pActiveSite);
  switch (iVerb) {
    // These verbs all end with the tools shown, as ActivateInPlace makes no difference between
    // them.
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
      return m_p->ActivateInPlace() ? S_OK : E_FAIL;
    // Hiding removes just the tools; the frame stays, and a later show verb takes the short path
    // in ActivateInPlace.
    case OLEIVERB_HIDE:
      m_p->OnDeactivateUI(FALSE);
      return S_OK;
    default:
      // Opening in a window of its own and verbs of the object's own are not offered.
      return iVerb > 0 ? OLEOBJ_E_INVALIDVERB : E_NOTIMPL;
  }
}
STDMETHODIMP COleServerDoc::XOleObject::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
  // The result tells the caller to look the verbs up in the registry, so no enumerator is made.
  if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
  return OLE_S_USEREG;
}
STDMETHODIMP COleServerDoc::XOleObject::Update() { return S_OK; }
STDMETHODIMP COleServerDoc::XOleObject::IsUpToDate() { return S_OK; }
STDMETHODIMP COleServerDoc::XOleObject::GetUserClassID(CLSID* pClsid) {
  if (pClsid) *pClsid = GUID_NULL;
  return E_NOTIMPL;
}
STDMETHODIMP COleServerDoc::XOleObject::GetUserType(DWORD, LPOLESTR* pszUserType) {
  if (pszUserType) *pszUserType = nullptr;
  return OLE_S_USEREG;
}
STDMETHODIMP COleServerDoc::XOleObject::SetExtent(DWORD, SIZEL*) { return E_NOTIMPL; }
STDMETHODIMP COleServerDoc::XOleObject::GetExtent(DWORD, SIZEL*) { return E_NOTIMPL; }
STDMETHODIMP COleServerDoc::XOleObject::Advise(IAdviseSink*, DWORD* pdwConnection) {
  if (pdwConnection) *pdwConnection = 0;
  return E_NOTIMPL;
}
STDMETHODIMP COleServerDoc::XOleObject::Unadvise(DWORD) { return E_NOTIMPL; }
STDMETHODIMP COleServerDoc::XOleObject::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (ppenumAdvise) *ppenumAdvise = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP COleServerDoc::XOleObject::GetMiscStatus(DWORD, DWORD* pdwStatus) {
  if (pdwStatus) *pdwStatus = 0;
  return OLE_S_USEREG;
}
STDMETHODIMP COleServerDoc::XOleObject::SetColorScheme(tagLOGPALETTE*) { return E_NOTIMPL; }

// ---- IOleInPlaceObject -------------------------------------------------------------

STDMETHODIMP COleServerDoc::XOleInPlaceObject::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = m_p->m_pInPlaceFrame ? m_p->m_pInPlaceFrame->m_hWnd : nullptr;
  return *phwnd ? S_OK : E_FAIL;
}
STDMETHODIMP COleServerDoc::XOleInPlaceObject::ContextSensitiveHelp(BOOL) { return S_OK; }
STDMETHODIMP COleServerDoc::XOleInPlaceObject::InPlaceDeactivate() {
  m_p->OnDeactivate();
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleInPlaceObject::UIDeactivate() {
  m_p->OnDeactivateUI(FALSE);
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleInPlaceObject::SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) {
  if (!lprcPosRect) return E_INVALIDARG;
  // Without a clip the position serves as both, which means that nothing is cut off.
  m_p->OnSetItemRects(lprcPosRect, lprcClipRect ? lprcClipRect : lprcPosRect);
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleInPlaceObject::ReactivateAndUndo() { return E_NOTIMPL; }

// ---- IOleInPlaceActiveObject -------------------------------------------------------

STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::GetWindow(HWND* phwnd) {
  return m_p->m_xOleInPlaceObject.GetWindow(phwnd);
}
STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::ContextSensitiveHelp(BOOL) { return S_OK; }
STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::TranslateAccelerator(LPMSG lpmsg) {
  COleIPFrameWnd* frame = m_p->m_pInPlaceFrame;
  // S_FALSE hands the message back to the container, which may then try its own keys; S_OK says it
  // was used up here.
  if (!lpmsg || !frame || !frame->m_hWnd || !frame->m_hAccelTable) return S_FALSE;
  return ::TranslateAccelerator(frame->m_hWnd, frame->m_hAccelTable, lpmsg) ? S_OK : S_FALSE;
}
STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::OnFrameWindowActivate(BOOL fActivate) {
  m_p->OnFrameWindowActivate(fActivate);
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::OnDocWindowActivate(BOOL fActivate) {
  m_p->OnDocWindowActivate(fActivate);
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow,
                                                                 BOOL fFrameWindow) {
  // The rectangle comes from the container, so OnResizeBorder can skip GetBorder. The window given
  // is used in place of the stored interface.
  m_p->OnResizeBorder(prcBorder, pUIWindow, fFrameWindow);
  return S_OK;
}
STDMETHODIMP COleServerDoc::XOleInPlaceActiveObject::EnableModeless(BOOL) { return S_OK; }

// ============================================================== COleIPFrameWnd
IMPLEMENT_DYNCREATE(COleIPFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(COleIPFrameWnd, CFrameWnd)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

COleIPFrameWnd::COleIPFrameWnd() = default;

// Covers a frame that never got a window. After a normal OnDestroy the members are already null
// and this does nothing.
COleIPFrameWnd::~COleIPFrameWnd() { ReleaseContainer(); }

// By default there are no bars and activation goes on; an override creates them in the container's
// windows it is given.
BOOL COleIPFrameWnd::OnCreateControlBars(CFrameWnd*, CFrameWnd*) { return TRUE; }

BOOL COleIPFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  // The frame lies inside the container's view, so it must be a child. WS_POPUP is removed because
  // the two styles cannot be combined.
  return CFrameWnd::LoadFrame(nIDResource, (dwDefaultStyle | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP), pParentWnd,
                              pContext);
}

void COleIPFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

// The rectangles are in the parent's client coordinates, as SetWindowPos expects for a child. Both
// are remembered, and the position stands in for a missing clip.
void COleIPFrameWnd::RepositionFrame(LPCRECT lpPosRect, LPCRECT lpClipRect) {
  if (!lpPosRect || !m_hWnd) return;
  m_rectPos = *lpPosRect;
  m_rectClip = lpClipRect ? *lpClipRect : *lpPosRect;
  SetWindowPos(nullptr, m_rectPos.left, m_rectPos.top, m_rectPos.Width(), m_rectPos.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void COleIPFrameWnd::ReleaseContainer() {
  for (COleCntrFrameWnd** standIn : {&m_pMainFrame, &m_pDocFrame}) {
    if (COleCntrFrameWnd* s = *standIn) {
      *standIn = nullptr;
      s->Detach();
      delete s;
    }
  }
  ReleaseInterface(m_lpFrame);
  ReleaseInterface(m_lpDocFrame);
}

void COleIPFrameWnd::OnDestroy() {
  ReleaseContainer();
  CFrameWnd::OnDestroy();
}

LRESULT COleIPFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  if (m_pMainFrame) m_pMainFrame->OnIdleUpdateCmdUI();
  if (m_pDocFrame) m_pDocFrame->OnIdleUpdateCmdUI();
  return 0;
}

// Adds no behaviour to its base; it has its own runtime class, so that it can be created by class.
IMPLEMENT_DYNCREATE(COleDocIPFrameWnd, COleIPFrameWnd)

COleDocIPFrameWnd::COleDocIPFrameWnd() = default;
COleDocIPFrameWnd::~COleDocIPFrameWnd() = default;

// ============================================================ COleCntrFrameWnd
IMPLEMENT_DYNAMIC(COleCntrFrameWnd, CFrameWnd)

COleCntrFrameWnd::COleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame) : m_pInPlaceFrame(pInPlaceFrame) {}

COleCntrFrameWnd::~COleCntrFrameWnd() {
  // The bars docked here reach this object no more.
  for (CControlBar* bar : m_listControlBars) {
    // A bar that has since been docked elsewhere keeps its new site.
    if (bar->m_pDockSite == this) bar->m_pDockSite = nullptr;
  }
  m_listControlBars.clear();
  Detach();
}

BOOL COleCntrFrameWnd::Attach(HWND hWnd) {
  // Accepts one live window. The handle is merely noted, so the container's window procedure stays
  // in charge.
  if (!hWnd || m_hWnd || !::IsWindow(hWnd)) return FALSE;
  m_hWnd = hWnd;
  // The server's bars made in it have it as their parent and frame.
  RegisterStandIn(this);
  return TRUE;
}

// Gives up the handle without destroying the window. A second call returns null, so the destructor
// can call it after ReleaseContainer has.
HWND COleCntrFrameWnd::Detach() {
  UnregisterStandIn(this);
  HWND h = m_hWnd;
  m_hWnd = nullptr;
  return h;
}

LPOLEINPLACEUIWINDOW COleCntrFrameWnd::UIWindow() const {
  if (!m_pInPlaceFrame) return nullptr;
  if (this == m_pInPlaceFrame->m_pDocFrame) return m_pInPlaceFrame->m_lpDocFrame;
  return m_pInPlaceFrame->m_lpFrame;
}

// Passes the request to the container's interface and records the widths that were accepted. A
// refused set leaves m_rectBorder as it was, and a null rectangle clears it.
BOOL COleCntrFrameWnd::NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) {
  LPOLEINPLACEUIWINDOW ui = UIWindow();
  if (!ui) return FALSE;
  switch (nBorderCmd) {
    case borderGet:
      if (!lpRectBorder) return FALSE;
      if (SUCCEEDED(ui->GetBorder(lpRectBorder))) return TRUE;
      ::SetRectEmpty(lpRectBorder);
      return FALSE;
    case borderRequest:
      return ui->RequestBorderSpace(lpRectBorder) == S_OK;
    case borderSet:
      if (FAILED(ui->SetBorderSpace(lpRectBorder))) return FALSE;
      if (lpRectBorder) m_rectBorder = *lpRectBorder;
      else m_rectBorder.SetRectEmpty();
      return TRUE;
    default:
      return FALSE;
  }
}

// Sends the room from bar to bar; each takes its strip off layout.rect, and what remains is
// returned. In a room 600 high, a top bar of 30 leaves the next one a rectangle starting at 30.
// List order therefore decides who lies outermost.
CRect COleCntrFrameWnd::LayoutBars(const CRect& room, BOOL bMove) {
  AFX_SIZEPARENTPARAMS layout{};
  layout.rect = room;
  layout.bStretch = TRUE;
  // Without a position handle the bars just subtract their size, which is how the measuring pass
  // works. The 8 is a starting capacity that grows as needed.
  layout.hDWP = bMove ? ::BeginDeferWindowPos(8) : nullptr;
  m_bLayingOutBars = TRUE;
  std::vector<CControlBar*> bars = m_listControlBars;
  for (CControlBar* bar : bars) {
    if (bar->m_hWnd) ::SendMessage(bar->m_hWnd, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  m_bLayingOutBars = FALSE;
  // The moves gathered above are carried out together, so the bars do not shift one after another.
  if (layout.hDWP) ::EndDeferWindowPos(layout.hDWP);
  return CRect(layout.rect);
}

void COleCntrFrameWnd::RecalcLayout(BOOL) {
  // The flag stops recursion: OnResizeBorder shows, hides and moves bars, and that may ask for
  // another layout.
  if (m_bInRecalcLayout || !m_hWnd || !m_pInPlaceFrame) return;
  m_bInRecalcLayout = TRUE;
  m_nIdleFlags &= ~idleLayout;
  // The server's document negotiates the room of the bars here.
  if (auto* doc = dynamic_cast<COleServerDoc*>(m_pInPlaceFrame->GetActiveDocument()))
    doc->OnResizeBorder(nullptr, UIWindow(), this != m_pInPlaceFrame->m_pDocFrame);
  m_bInRecalcLayout = FALSE;
}

BOOL COleCntrFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The bars here are the server's: their commands are the in-place frame's.
  if (m_pInPlaceFrame && m_pInPlaceFrame->m_hWnd) return m_pInPlaceFrame->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  return FALSE;
}

void COleCntrFrameWnd::OnIdleUpdateCmdUI() {
  // A layout put off until idle time is done before the buttons are updated. The flags are cleared
  // afterwards, which also drops a request raised by the layout itself.
  if (m_nIdleFlags & idleLayout) RecalcLayout();
  m_nIdleFlags = 0;
  if (!m_pInPlaceFrame || !m_pInPlaceFrame->m_hWnd) return;
  std::vector<CControlBar*> bars = m_listControlBars;
  for (CControlBar* bar : bars) {
    // The in-place frame is the target, so the server's handlers decide the state; TRUE disables
    // the buttons that have no handler.
    if (bar->m_hWnd && bar->IsVisible()) bar->OnUpdateCmdUI(m_pInPlaceFrame, TRUE);
  }
}

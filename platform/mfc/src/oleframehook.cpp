// Border negotiation on the container's side: the room inside the frame's own
// bars, the widths an in-place object claims along its edges, and the
// frame's pane inset by them.
#include <mfc/oleframehook.h>
#include <com/text.h>
#include <win/binding.h>

#include <string>

COleFrameHook::COleFrameHook(CFrameWnd* pFrame, BOOL bDocWindow)
    : m_pFrame(pFrame), m_hWndFrame(pFrame ? pFrame->m_hWnd : nullptr), m_bDocWindow(bDocWindow) {
  // Watches the frame's resizes: the active object places its bars again
  // once the frame has laid out its own.
  if (m_hWndFrame) nv::PushSubclass(m_hWndFrame, &FrameProc, this);
}

COleFrameHook::~COleFrameHook() { Detach(); }

void COleFrameHook::Detach() {
  if (m_hWndFrame) {
    nv::RemoveSubclass(m_hWndFrame, &FrameProc, this);
    if (::IsWindow(m_hWndFrame) && m_pFrame && !m_rectBorderSpace.IsRectNull()) {
      m_pFrame->NegotiateBorderSpace(CFrameWnd::borderSet, nullptr);
    }
    m_hWndFrame = nullptr;
  }
  m_rectBorderSpace.SetRectEmpty();
  m_pFrame = nullptr;
  if (m_pActiveObject) {
    IOleInPlaceActiveObject* object = m_pActiveObject;
    m_pActiveObject = nullptr;
    object->Release();
  }
}

LRESULT COleFrameHook::FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object) {
  auto* self = static_cast<COleFrameHook*>(object);
  if (msg == WM_NCDESTROY) {
    // The frame is going (and may delete itself): nothing of it is used after.
    LRESULT result = nv::CallNextSubclass(hwnd, msg, wParam, lParam);
    nv::RemoveSubclass(hwnd, &FrameProc, self);
    self->m_hWndFrame = nullptr;
    self->m_pFrame = nullptr;
    self->m_rectBorderSpace.SetRectEmpty();
    return result;
  }
  LRESULT result = nv::CallNextSubclass(hwnd, msg, wParam, lParam);
  if (msg == WM_SIZE && wParam != SIZE_MINIMIZED) self->OnRecalcLayout();
  return result;
}

void COleFrameHook::OnRecalcLayout() {
  if (!m_pActiveObject || !m_pFrame || m_bInResize) return;
  // The object's ResizeBorder sets its border space again, which lays the
  // frame out again: that second layout must not call the object back.
  m_bInResize = TRUE;
  AddRef();
  CRect room;
  m_pFrame->NegotiateBorderSpace(CFrameWnd::borderGet, &room);
  IOleInPlaceActiveObject* object = m_pActiveObject;
  object->AddRef();
  object->ResizeBorder(&room, this, !m_bDocWindow);
  object->Release();
  m_bInResize = FALSE;
  Release();
}

BOOL COleFrameHook::WidthsFit(LPCBORDERWIDTHS widths) {
  if (widths->left < 0 || widths->top < 0 || widths->right < 0 || widths->bottom < 0) return FALSE;
  CRect request(*widths);
  return m_pFrame->NegotiateBorderSpace(CFrameWnd::borderRequest, &request);
}

// ---- IUnknown ------------------------------------------------------------------

STDMETHODIMP COleFrameHook::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) ||
      IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame)) {
    *ppv = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) COleFrameHook::AddRef() { return ++m_cRef; }

STDMETHODIMP_(ULONG) COleFrameHook::Release() {
  ULONG n = --m_cRef;
  if (n == 0) delete this;
  return n;
}

// ---- IOleInPlaceUIWindow -------------------------------------------------------

STDMETHODIMP COleFrameHook::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = m_hWndFrame;
  return m_hWndFrame ? S_OK : E_FAIL;
}

STDMETHODIMP COleFrameHook::ContextSensitiveHelp(BOOL) { return S_OK; }

STDMETHODIMP COleFrameHook::GetBorder(LPRECT lprectBorder) {
  if (!lprectBorder) return E_POINTER;
  if (!m_pFrame) return E_FAIL;
  CRect room;
  m_pFrame->NegotiateBorderSpace(CFrameWnd::borderGet, &room);
  *lprectBorder = room;
  return S_OK;
}

STDMETHODIMP COleFrameHook::RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  if (!m_pFrame) return E_FAIL;
  if (!pborderwidths) return S_OK;
  return WidthsFit(pborderwidths) ? S_OK : INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP COleFrameHook::SetBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  if (!m_pFrame) return E_FAIL;
  if (pborderwidths && !WidthsFit(pborderwidths)) return OLE_E_INVALIDRECT;
  // No widths: the object has no bars here, and the frame keeps its whole room.
  CRect widths = pborderwidths ? CRect(*pborderwidths) : CRect(0, 0, 0, 0);
  if (!m_pFrame->NegotiateBorderSpace(CFrameWnd::borderSet, pborderwidths ? &widths : nullptr))
    return OLE_E_INVALIDRECT;
  m_rectBorderSpace = widths;
  return S_OK;
}

STDMETHODIMP COleFrameHook::SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR) {
  if (pActiveObject) pActiveObject->AddRef();
  if (m_pActiveObject) m_pActiveObject->Release();
  m_pActiveObject = pActiveObject;
  return S_OK;
}

// ---- IOleInPlaceFrame ----------------------------------------------------------

STDMETHODIMP COleFrameHook::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS lpMenuWidths) {
  if (!lpMenuWidths) return E_INVALIDARG;
  // The container contributes no groups to a shared menu: the frame keeps its own.
  lpMenuWidths->width[0] = lpMenuWidths->width[2] = lpMenuWidths->width[4] = 0;
  return S_OK;
}

STDMETHODIMP COleFrameHook::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }

STDMETHODIMP COleFrameHook::RemoveMenus(HMENU) { return S_OK; }

STDMETHODIMP COleFrameHook::SetStatusText(LPCOLESTR pszStatusText) {
  if (!m_pFrame) return E_FAIL;
  std::string text;
  if (pszStatusText) text = nv::com::Utf16ToUtf8(std::u16string_view(pszStatusText));
  m_pFrame->SetMessageText(text.c_str());
  return S_OK;
}

STDMETHODIMP COleFrameHook::EnableModeless(BOOL fEnable) {
  if (!m_hWndFrame) return E_FAIL;
  ::EnableWindow(m_hWndFrame, fEnable);
  return S_OK;
}

STDMETHODIMP COleFrameHook::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// The container's side of border negotiation: a frame (or document) window of
// the container serves IOleInPlaceUIWindow and IOleInPlaceFrame to an object
// active in place in it. The object asks for the room inside the frame's own
// bars, claims widths along its edges for its tool bars, and the frame insets
// its pane by them; when the frame is resized, the active object is told to
// place its bars again (ResizeBorder).
//
// Only objects of the same process are active in place here.
#pragma once

#include <com/oleidl.h>
#include <mfc/frame.h>

class NVAPI COleFrameHook : public IOleInPlaceFrame {
 public:
  // Serves pFrame's window until Release brings the count to zero. A hook
  // starts with one reference, its creator's. bDocWindow: the window is a
  // document window (an MDI child) below the container's frame.
  explicit COleFrameHook(CFrameWnd* pFrame, BOOL bDocWindow = FALSE);

  CFrameWnd* GetFrame() const { return m_pFrame; }
  IOleInPlaceActiveObject* GetActiveObject() const { return m_pActiveObject; }
  const CRect& GetBorderSpace() const { return m_rectBorderSpace; }
  // Tells the active object the frame's room changed (after the frame was
  // resized or its bars moved): it negotiates its bars again.
  void OnRecalcLayout();
  // Stops serving the frame: the frame gets its whole room back, the active
  // object is let go, the frame's window is no longer watched.
  void Detach();

  // IUnknown
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  // IOleWindow
  STDMETHOD(GetWindow)(HWND* phwnd) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
  // IOleInPlaceUIWindow
  STDMETHOD(GetBorder)(LPRECT lprectBorder) override;
  STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS pborderwidths) override;
  STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS pborderwidths) override;
  STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) override;
  // IOleInPlaceFrame: the frame's own menu stays (no merging); status text
  // goes to the frame's message bar.
  STDMETHOD(InsertMenus)(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) override;
  STDMETHOD(SetMenu)(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) override;
  STDMETHOD(RemoveMenus)(HMENU hmenuShared) override;
  STDMETHOD(SetStatusText)(LPCOLESTR pszStatusText) override;
  STDMETHOD(EnableModeless)(BOOL fEnable) override;
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg, WORD wID) override;

 protected:
  virtual ~COleFrameHook();

 private:
  static LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object);
  BOOL WidthsFit(LPCBORDERWIDTHS widths);

  ULONG m_cRef = 1;
  CFrameWnd* m_pFrame;
  HWND m_hWndFrame;
  IOleInPlaceActiveObject* m_pActiveObject = nullptr;
  CRect m_rectBorderSpace;
  BOOL m_bInResize = FALSE;
  BOOL m_bDocWindow;
};

// In-place activation between a container and a server object of the same
// process.
//
// Container side: a COleDocument holds COleClientItems; an item embeds an
// object (its IOleObject), serves it IOleClientSite and IOleInPlaceSite, and
// shows it in one of the document's views. While the object is active in
// place its window lies over the view, and the view's frames serve it border
// space through COleFrameHook (mfc/oleframehook.h).
//
// Server side: a COleServerDoc is the object (IOleObject, IOleInPlaceObject,
// IOleInPlaceActiveObject). Activated in place it makes its in-place frame
// from its template's in-place resources (CDocTemplate::SetServerInfo): a
// COleIPFrameWnd (or COleDocIPFrameWnd) as a child of the container's view,
// with a view of the server inside. The container's frame and document
// windows are each represented on the server's side by a COleCntrFrameWnd;
// OnCreateControlBars hands them to the in-place frame, which puts its tool
// bars in them. The server's document asks the container for the room those
// bars take (GetBorder, RequestBorderSpace, SetBorderSpace; OnResizeBorder)
// and the stand-in places them in it, apart from the container's own bars;
// when the container's window is resized the document hears of it and
// negotiates again. Deactivation gives the room back, destroys the in-place
// frame and deletes the stand-ins.
//
// Storages, linking, menu merging and objects of other processes are left
// out.
#pragma once

#include <com/oleidl.h>
#include <mfc/doc.h>
#include <mfc/frame.h>
#include <mfc/view.h>

class COleClientItem;
class COleServerDoc;
class COleIPFrameWnd;
class COleCntrFrameWnd;
class COleFrameHook;

// ================================================================ COleDocument
// A document that holds embedded items. Items join it when made and leave
// it when deleted; the document deletes the items it still holds when it goes.
class NVAPI COleDocument : public CDocument {
  DECLARE_DYNAMIC(COleDocument)
 public:
  COleDocument();
  ~COleDocument() override;

  virtual void AddItem(COleClientItem* pItem);
  virtual void RemoveItem(COleClientItem* pItem);
  POSITION GetStartPosition() const { return m_itemList.GetHeadPosition(); }
  COleClientItem* GetNextClientItem(POSITION& pos) const {
    return static_cast<COleClientItem*>(m_itemList.GetNext(pos));
  }
  // The item active in place in the view pWnd; null when there is none.
  virtual COleClientItem* GetInPlaceActiveItem(CWnd* pWnd);

  // Closing deactivates and releases every item first.
  void OnCloseDocument() override;

  CPtrList m_itemList;
};

// ============================================================== COleClientItem
class NVAPI COleClientItem : public CCmdTarget {
  DECLARE_DYNAMIC(COleClientItem)
 public:
  enum ItemState { emptyState, loadedState, openState, activeState, activeUIState };

  explicit COleClientItem(COleDocument* pContainerDoc = nullptr);
  ~COleClientItem() override;

  // Embeds an object of this process: the item becomes its client site and
  // holds a reference to it. FALSE when the item holds one already.
  BOOL AttachObject(LPOLEOBJECT lpObject);
  // Lets the object go (closing it first): the item is empty again.
  void Release(DWORD dwCloseOption = OLECLOSE_NOSAVE);
  void Close(DWORD dwCloseOption = OLECLOSE_SAVEIFDIRTY);

  // Runs a verb of the object in pView (OLEIVERB_SHOW, OLEIVERB_PRIMARY,
  // OLEIVERB_INPLACEACTIVATE, OLEIVERB_UIACTIVATE, OLEIVERB_HIDE ...).
  virtual BOOL DoVerb(LONG nVerb, CView* pView, LPMSG lpMsg = nullptr);
  void Activate(LONG nVerb, CView* pView, LPMSG lpMsg = nullptr) { DoVerb(nVerb, pView, lpMsg); }
  // Ends in-place activation (the object's window goes), or only its tools.
  void Deactivate();
  void DeactivateUI();

  UINT GetItemState() const { return m_nItemState; }
  BOOL IsInPlaceActive() const { return m_nItemState == activeState || m_nItemState == activeUIState; }
  COleDocument* GetDocument() const { return m_pDocument; }
  CView* GetActiveView() const { return m_pView; }
  // The object's window over the view while it is active in place; null otherwise.
  CWnd* GetInPlaceWindow();
  LPOLEOBJECT m_lpObject = nullptr;

  // Moves the object's window (the object's rectangle and the visible part,
  // in the view's client coordinates; null: from OnGetItemPosition and the
  // view's client area).
  BOOL SetItemRects(LPCRECT lpPosRect = nullptr, LPCRECT lpClipRect = nullptr);

  // Where the object lies in the view (client coordinates); the whole client
  // area unless a container says otherwise.
  virtual void OnGetItemPosition(CRect& rPosition);
  // The object asks for a new rectangle; the default grants it.
  virtual BOOL OnChangeItemPosition(const CRect& rectPos);
  // The frames that serve border space: the view's top-level frame and, when
  // the view sits in a frame of its own below it (an MDI child), that one.
  virtual BOOL OnGetWindowContext(CFrameWnd** ppMainFrame, CFrameWnd** ppDocFrame, LPOLEINPLACEFRAMEINFO lpFrameInfo);
  virtual void OnActivate() {}
  virtual void OnActivateUI() {}
  virtual void OnDeactivate() {}
  virtual void OnDeactivateUI(BOOL bUndoable) { (void)bUndoable; }

  // The item's site interfaces (no reference added).
  LPOLECLIENTSITE GetClientSite() { return &m_xOleClientSite; }
  IOleInPlaceSite* GetInPlaceSite() { return &m_xOleIPSite; }

 protected:
  COleDocument* m_pDocument = nullptr;
  CView* m_pView = nullptr;
  UINT m_nItemState = emptyState;
  COleFrameHook* m_pInPlaceFrame = nullptr;  // the view's top-level frame, while active in place
  COleFrameHook* m_pInPlaceDoc = nullptr;    // its document frame, when it has one

 private:
  void ReleaseFrameHooks();

  class XOleClientSite : public IOleClientSite {
   public:
    explicit XOleClientSite(COleClientItem* p) : m_p(p) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(SaveObject)() override;
    STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
    STDMETHOD(GetContainer)(IOleContainer** ppContainer) override;
    STDMETHOD(ShowObject)() override;
    STDMETHOD(OnShowWindow)(BOOL fShow) override;
    STDMETHOD(RequestNewObjectLayout)() override;
    COleClientItem* m_p;
  };
  class XOleIPSite : public IOleInPlaceSite {
   public:
    explicit XOleIPSite(COleClientItem* p) : m_p(p) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetWindow)(HWND* phwnd) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
    STDMETHOD(CanInPlaceActivate)() override;
    STDMETHOD(OnInPlaceActivate)() override;
    STDMETHOD(OnUIActivate)() override;
    STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
    STDMETHOD(Scroll)(SIZE scrollExtant) override;
    STDMETHOD(OnUIDeactivate)(BOOL fUndoable) override;
    STDMETHOD(OnInPlaceDeactivate)() override;
    STDMETHOD(DiscardUndoState)() override;
    STDMETHOD(DeactivateAndUndo)() override;
    STDMETHOD(OnPosRectChange)(LPCRECT lprcPosRect) override;
    COleClientItem* m_p;
  };
  HRESULT SiteQueryInterface(REFIID riid, void** ppv);
  XOleClientSite m_xOleClientSite{this};
  XOleIPSite m_xOleIPSite{this};
  ULONG m_dwSiteRef = 0;  // references others hold on the site (the item's life is its document's)
  friend class COleDocument;
};

// =============================================================== COleServerDoc
class NVAPI COleServerDoc : public COleDocument {
  DECLARE_DYNAMIC(COleServerDoc)
 public:
  COleServerDoc();
  ~COleServerDoc() override;

  // The object's interfaces: IOleObject, IOleInPlaceObject,
  // IOleInPlaceActiveObject. References count uses of the object; the
  // document's life is still its template's.
  HRESULT ExternalQueryInterface(REFIID riid, void** ppv);
  ULONG ExternalAddRef() { return ++m_dwRef; }
  ULONG ExternalRelease() { return m_dwRef ? --m_dwRef : 0; }

  LPOLECLIENTSITE m_lpClientSite = nullptr;
  // The in-place frame while the object is active in place.
  COleIPFrameWnd* m_pInPlaceFrame = nullptr;
  BOOL IsInPlaceActive() const { return m_pInPlaceFrame != nullptr; }
  BOOL IsEmbedded() const { return m_lpClientSite != nullptr; }

  // Activates the object in place in its client site's window (the in-place
  // frame, its stand-ins for the container's frames, the tools shown and the
  // border space negotiated). FALSE, with nothing left behind, when the site
  // refuses or the frame cannot be made.
  virtual BOOL ActivateInPlace();
  // Ends in-place activation: tools hidden, room given back, frame destroyed.
  virtual void OnDeactivate();
  // Hides the tools only; the object stays active in place.
  virtual void OnDeactivateUI(BOOL bUndoable);
  // Negotiates the room of the bars docked in the stand-in for the
  // container's frame (bFrame) or document window, through lpUIWindow (null:
  // the container's interface for that window), within lpRectBorder (null:
  // the room GetBorder gives): the bars take what they need along the edges
  // and the container sets it aside; when it refuses, the bars are hidden
  // and take nothing. Runs when the container's window changed size or its
  // own bars, and when a stand-in lays itself out.
  virtual void OnResizeBorder(LPCRECT lpRectBorder, LPOLEINPLACEUIWINDOW lpUIWindow, BOOL bFrame);
  // Shows or hides the bars docked in a stand-in; TRUE when any changed.
  virtual BOOL OnShowControlBars(CFrameWnd* pFrameWnd, BOOL bShow);
  // The object's rectangle and its visible part in the container's window.
  virtual void OnSetItemRects(LPCRECT lpPosRect, LPCRECT lpClipRect);
  virtual void OnFrameWindowActivate(BOOL bActivate) { (void)bActivate; }
  virtual void OnDocWindowActivate(BOOL bActivate) { (void)bActivate; }
  // The in-place frame: the template's in-place frame class on its
  // in-place resources, with a view of the document, a child of pParentWnd.
  virtual COleIPFrameWnd* CreateInPlaceFrame(CWnd* pParentWnd);
  virtual void DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd);

  void OnCloseDocument() override;
  // An embedded document stays when its last view goes (its in-place view
  // goes with every deactivation).
  void OnChangedViewList() override;

 private:
  void SetClientSite(LPOLECLIENTSITE lpClientSite);
  // Tells the site the object left the in-place state and lets it go.
  void EndInPlaceSite();
  // Shows the tools of an object active in place (UI activation).
  void ActivateUI();

  class XOleObject : public IOleObject {
   public:
    explicit XOleObject(COleServerDoc* p) : m_p(p) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return m_p->ExternalQueryInterface(riid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return m_p->ExternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_p->ExternalRelease(); }
    STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) override;
    STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) override;
    STDMETHOD(SetHostNames)(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) override;
    STDMETHOD(Close)(DWORD dwSaveOption) override;
    STDMETHOD(SetMoniker)(DWORD dwWhichMoniker, IMoniker* pmk) override;
    STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
    STDMETHOD(InitFromData)(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) override;
    STDMETHOD(GetClipboardData)(DWORD dwReserved, IDataObject** ppDataObject) override;
    STDMETHOD(DoVerb)(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                      LPCRECT lprcPosRect) override;
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) override;
    STDMETHOD(Update)() override;
    STDMETHOD(IsUpToDate)() override;
    STDMETHOD(GetUserClassID)(CLSID* pClsid) override;
    STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) override;
    STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override;
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override;
    STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
    STDMETHOD(Unadvise)(DWORD dwConnection) override;
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) override;
    STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) override;
    STDMETHOD(SetColorScheme)(tagLOGPALETTE* pLogpal) override;
    COleServerDoc* m_p;
  };
  class XOleInPlaceObject : public IOleInPlaceObject {
   public:
    explicit XOleInPlaceObject(COleServerDoc* p) : m_p(p) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return m_p->ExternalQueryInterface(riid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return m_p->ExternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_p->ExternalRelease(); }
    STDMETHOD(GetWindow)(HWND* phwnd) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
    STDMETHOD(InPlaceDeactivate)() override;
    STDMETHOD(UIDeactivate)() override;
    STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;
    STDMETHOD(ReactivateAndUndo)() override;
    COleServerDoc* m_p;
  };
  class XOleInPlaceActiveObject : public IOleInPlaceActiveObject {
   public:
    explicit XOleInPlaceActiveObject(COleServerDoc* p) : m_p(p) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return m_p->ExternalQueryInterface(riid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return m_p->ExternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_p->ExternalRelease(); }
    STDMETHOD(GetWindow)(HWND* phwnd) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
    STDMETHOD(TranslateAccelerator)(LPMSG lpmsg) override;
    STDMETHOD(OnFrameWindowActivate)(BOOL fActivate) override;
    STDMETHOD(OnDocWindowActivate)(BOOL fActivate) override;
    STDMETHOD(ResizeBorder)(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) override;
    STDMETHOD(EnableModeless)(BOOL fEnable) override;
    COleServerDoc* m_p;
  };
  XOleObject m_xOleObject{this};
  XOleInPlaceObject m_xOleInPlaceObject{this};
  XOleInPlaceActiveObject m_xOleInPlaceActiveObject{this};
  ULONG m_dwRef = 0;
  IOleInPlaceSite* m_lpInPlaceSite = nullptr;  // while active in place
  BOOL m_bUIActive = FALSE;
};

// ============================================================== COleIPFrameWnd
// The frame of a server's object active in place: a child window of the
// container's view, holding the server's view (and any bars of its own).
class NVAPI COleIPFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(COleIPFrameWnd)
 public:
  COleIPFrameWnd();
  ~COleIPFrameWnd() override;

  // Called once the stand-ins exist, before the frame is shown: pWndFrame
  // stands for the container's frame window, pWndDoc for its document
  // window (null when it has none). The server makes its tool bars in
  // them. FALSE ends the activation.
  virtual BOOL OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd* pWndDoc);
  // Places the frame at the object's rectangle in the container's window.
  virtual void RepositionFrame(LPCRECT lpPosRect, LPCRECT lpClipRect);
  // Always a child window (of pParentWnd), without a menu of its own.
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_BORDER | WS_CLIPSIBLINGS,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // The stand-ins for the container's frame and document windows; the
  // frame deletes them when it is destroyed.
  COleCntrFrameWnd* m_pMainFrame = nullptr;
  COleCntrFrameWnd* m_pDocFrame = nullptr;
  // The container's interfaces for them (a reference held each; the
  // document window's is null when there is none).
  LPOLEINPLACEFRAME m_lpFrame = nullptr;
  LPOLEINPLACEUIWINDOW m_lpDocFrame = nullptr;
  CRect m_rectPos;   // the object's rectangle, in the container window's client coordinates
  CRect m_rectClip;  // its visible part

 protected:
  // Deletes the stand-ins and lets the container's interfaces go.
  void ReleaseContainer();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The in-place frame of a document-object server: the same frame.
class NVAPI COleDocIPFrameWnd : public COleIPFrameWnd {
  DECLARE_DYNCREATE(COleDocIPFrameWnd)
 public:
  COleDocIPFrameWnd();
  ~COleDocIPFrameWnd() override;
};

// ============================================================ COleCntrFrameWnd
// The server's stand-in for a window of the container (its frame or its
// document window) while an object is active in place. It is never the
// window's own object: Attach and Detach only set m_hWnd (and register it
// as a stand-in, CWnd::RegisterStandIn), and deleting it leaves the window
// alone. Bars made in it are children of the container's window that have
// it as their parent and parent frame; it lays out those bars alone, within
// the room the container grants, and routes their commands to the in-place
// frame.
class NVAPI COleCntrFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(COleCntrFrameWnd)
 public:
  explicit COleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame);
  ~COleCntrFrameWnd() override;

  BOOL Attach(HWND hWnd);
  HWND Detach();

  // Has the server's document (the in-place frame's active one) negotiate
  // the room of the bars docked here again (COleServerDoc::OnResizeBorder).
  void RecalcLayout(BOOL bNotify = TRUE) override;
  // Border commands go to the container: GetBorder, RequestBorderSpace,
  // SetBorderSpace of its interface for this window.
  BOOL NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // The idle pass of the stand-in: a delayed layout, and the command state
  // of its visible bars from the in-place frame.
  virtual void OnIdleUpdateCmdUI();
  // Places the bars docked here inside `room` (client coordinates of the
  // container's window), or with bMove FALSE only measures them; what is
  // left of the room.
  CRect LayoutBars(const CRect& room, BOOL bMove);
  // While it lays out its bars (a bar docked in a stand-in answers no
  // other layout of its parent window).
  BOOL IsLayingOutBars() const { return m_bLayingOutBars; }

  COleIPFrameWnd* m_pInPlaceFrame;

 protected:
  void PostNcDestroy() override {}

 private:
  LPOLEINPLACEUIWINDOW UIWindow() const;
  BOOL m_bLayingOutBars = FALSE;
};

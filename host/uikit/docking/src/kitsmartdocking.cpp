// The smart docking markers: side markers, the central group, the place
// marker and the manager that shows them while a pane is dragged.
#include "kitsmartdocking.h"

#include <algorithm>

#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmemdc.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitvisualmanager.h"
#include <win/assert.h>

// Shows docking markers while a pane is dragged, finds the one under the cursor and shades the
// place where the pane would go. The manager makes four side markers, numbered 0 to 3, with their
// own windows, and a central group whose markers 4 to 8 are painted in one shared window. Create
// comes first and SetDockingArea supplies the screen area; Start then shows the side markers,
// HighlightMarkerAt records the marker that is hit, and ShowPlaceMarker shades a place only while
// one is recorded. Stop hides it all but keeps the windows for the next drag. Images and colours
// come from the dock manager's shared parameters.
IMPLEMENT_DYNCREATE(CKitSmartDockingMarker, CObject)
IMPLEMENT_DYNCREATE(CKitSDCentralGroupMarker, CKitSmartDockingMarker)
IMPLEMENT_DYNCREATE(CKitSDCentralGroup, CObject)

namespace {

// The highlighted frame and outline, and the place marker's colour.
constexpr COLORREF kHighlight = 0xCA7041;
// A COLORREF holds blue, green and red from its high byte to its low one, so this is red 0x2F,
// green 0x67 and blue 0xBE.
constexpr COLORREF kPlaceMarker = 0xBE672F;
constexpr COLORREF kShade1 = 0xC6C6C6;
constexpr COLORREF kShade2 = 0xCECECE;

LPCTSTR MarkerClass() {
  static LPCTSTR name = AfxRegisterWndClass(CS_SAVEBITS | CS_OWNDC);
  return name;
}

LPCTSTR PlaceMarkerClass() {
  static LPCTSTR name = AfxRegisterWndClass(0);
  return name;
}

// The image kind of a marker type: left, right, top, bottom, centre.
int ImageKind(int nType) {
  // Side markers 0 to 3 share their images with group markers 4 to 7, so types 1 and 5 both give
  // 1. Types 0 and 4 fall to the default. The result indexes the five image IDs in the parameters.
  switch (nType) {
    case 1:
    case 5: return 1;
    case 2:
    case 6: return 2;
    case 3:
    case 7: return 3;
    case 8: return 4;
    default: return 0;
  }
}

// Border colour of the current visual manager; black when there is none. The fill colour comes
// with the same call and is dropped.
COLORREF FrameColour() {
  COLORREF fill = 0, border = 0;
  if (CKitVisualManager* look = CKitVisualManager::GetInstance()) look->GetSmartDockingBaseGroupColors(fill, border);
  return border;
}

// Two grey lines along the inside of the rectangle's top (or left) edge.
void DrawMarkerShade(CDC& dc, CRect rect, BOOL bVert) {
  // One pixel is taken off so the shade lies inside the frame and does not paint over it.
  rect.DeflateRect(1, 1);
  const COLORREF colours[2] = {kShade1, kShade2};
  for (int offset = 0; offset < 2; ++offset) {
    CPen pen(PS_SOLID, 1, colours[offset]);
    CPen* old = dc.SelectObject(&pen);
    if (bVert) {
      dc.MoveTo(rect.left + offset, rect.top);
      dc.LineTo(rect.left + offset, rect.bottom);
    } else {
      dc.MoveTo(rect.left, rect.top + offset);
      dc.LineTo(rect.right, rect.top + offset);
    }
    // The pen dies at the end of this round, so the old one must be back in the device context by
    // then.
    dc.SelectObject(old);
  }
}

// Chooses how markers get their shape: with layered windows a colour key hides the transparent
// pixels, without them a window region cuts the shape out.
BOOL LayeredWindows() { return globalData.IsWindowsLayerSupportAvailable(); }

}  // namespace

// ---------------------------------------------------------------- parameters

CKitSmartDockingParams& CKitSmartDockingParams::operator=(const CKitSmartDockingParams& other) {
  if (this == &other) return *this;
  m_sizeTotal = other.m_sizeTotal;
  m_nCentralGroupOffset = other.m_nCentralGroupOffset;
  m_clrTransparent = other.m_clrTransparent;
  m_clrToneSrc = other.m_clrToneSrc;
  m_clrToneDest = other.m_clrToneDest;
  // One image ID for each kind that ImageKind returns, 0 to 4.
  for (int i = 0; i < 5; ++i) {
    m_uiMarkerBmpResID[i] = other.m_uiMarkerBmpResID[i];
    m_uiMarkerLightBmpResID[i] = other.m_uiMarkerLightBmpResID[i];
  }
  m_clrBaseBackground = other.m_clrBaseBackground;
  m_clrBaseBorder = other.m_clrBaseBorder;
  m_bUseThemeColorInShading = other.m_bUseThemeColorInShading;
  return *this;
}

// ---------------------------------------------------------------- side marker window

BOOL CKitMarkerBmpWnd::Create(const CRect& rect, HBITMAP hbmp, HRGN hrgn, CWnd* pOwner, BOOL bFrame,
                              BOOL bVertShade) {
  // The bitmap is borrowed: this window never deletes it, so the marker that owns the image must
  // keep it alive or assign another. The region, in contrast, is taken over by this call whether
  // it succeeds or not.
  m_hbmp = hbmp;
  m_bFrame = bFrame;
  m_bVertShade = bVertShade;
  m_clrFrame = FrameColour();
  if (!CreateEx(0, MarkerClass(), "", WS_POPUP, rect, pOwner, 0)) {
    // No window took the region, so it has to be freed here.
    if (hrgn != nullptr) ::DeleteObject(hrgn);
    return FALSE;
  }
  // From here on the system owns the region; it must not be deleted or reused.
  if (hrgn != nullptr) SetWindowRgn(hrgn, FALSE);
  return TRUE;
}

void CKitMarkerBmpWnd::Highlight(BOOL bHighlight) {
  if (m_bHighlighted == bHighlight) return;
  m_bHighlighted = bHighlight;
  if (GetSafeHwnd()) RedrawWindow();
}

// Swaps the borrowed bitmap. Without bRedraw the new image appears at the next paint.
void CKitMarkerBmpWnd::Assign(HBITMAP hbmp, BOOL bRedraw) {
  m_hbmp = hbmp;
  if (bRedraw && GetSafeHwnd()) RedrawWindow();
}

LRESULT CKitMarkerBmpWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(client);
      if (m_hbmp != nullptr) {
        CDC mem;
        if (mem.CreateCompatibleDC(&dc)) {
          // A bitmap can be selected into only one device context at a time, so it is taken out
          // again after the copy and stays usable elsewhere.
          HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), m_hbmp);
          dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
          ::SelectObject(mem.GetSafeHdc(), old);
        }
      }
      // Drawn after the bitmap, which would otherwise cover the frame and its shade. Only built-in
      // images get them; a marker with its own image shows highlighting by a change of bitmap.
      if (m_bFrame) {
        CBrush frame(m_bHighlighted ? kHighlight : m_clrFrame);
        dc.FrameRect(client, &frame);
        DrawMarkerShade(dc, client, m_bVertShade);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    // A close request is swallowed, so the window goes away only when its marker destroys it.
    case WM_CLOSE:
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- side marker

CKitSmartDockingMarker::~CKitSmartDockingMarker() { Destroy(); }

// The image at rest: the faded copy when there is one, otherwise the full image.
HBITMAP CKitSmartDockingMarker::GetShownBitmap() const {
  HBITMAP faded = m_Image.GetFadedBitmapHandle();
  return faded != nullptr ? faded : m_Image.GetBitmapHandle();
}

// Loads the image for the type, derives the marker's shape and size from its opaque part and
// creates the hidden window. FALSE means no shape could be made or the window failed; Show, Move
// and HitTest then do nothing, as they check for the window.
BOOL CKitSmartDockingMarker::Create(int nType, CWnd* pwndOwner) {
  m_nType = nType;
  LoadMarkerImage();
  const CKitSmartDockingParams& params = CKitDockManager::GetSmartDockingParams();
  if (m_Rgn.GetSafeHandle() != nullptr) m_Rgn.DeleteObject();
  HRGN shape = CKitToolBarImages::CreateRegionFromImage(m_Image.GetBitmapHandle(), params.m_clrTransparent);
  if (shape == nullptr) return FALSE;
  m_Rgn.Attach(shape);
  CRect box;
  m_Rgn.GetRgnBox(box);
  m_cx = box.Width();
  m_cy = box.Height();
  const CRect rect(0, 0, m_cx, m_cy);
  // Top and bottom markers carry their shade down the left edge, the other two along the top edge.
  const BOOL vert = nType == 2 || nType == 3;
  m_bLayered = LayeredWindows();
  HRGN windowRgn = nullptr;
  if (!m_bLayered) {
    // The window gets a copy, because the system takes over the region it is given while m_Rgn
    // stays with the marker.
    windowRgn = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(windowRgn, static_cast<HRGN>(m_Rgn.GetSafeHandle()), nullptr, RGN_COPY);
  }
  if (!m_wndBmp.Create(rect, GetShownBitmap(), windowRgn, pwndOwner, m_bIsDefaultImage, vert)) {
    m_bLayered = FALSE;
    return FALSE;
  }
  if (m_bLayered) {
    // The layered style has to be set before the colour key, which a window without that style
    // refuses.
    m_wndBmp.ModifyStyleEx(0, WS_EX_LAYERED);
    globalData.SetLayeredAttrib(m_wndBmp.GetSafeHwnd(), params.m_clrTransparent, 0, LWA_COLORKEY);
  }
  m_wndBmp.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

void CKitSmartDockingMarker::Destroy() {
  if (m_wndBmp.GetSafeHwnd()) m_wndBmp.DestroyWindow();
}

// The markers only show where a pane would go: they never take the
// activation (and with it the focus) from the window being dragged.
void CKitSmartDockingMarker::Show(BOOL bShow) {
  if (m_wndBmp.GetSafeHwnd()) m_wndBmp.ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Places a side marker 16 pixels inside its edge of the screen rectangle and centres it along that
// edge. With the right edge at 900 and a marker 30 wide, type 1 goes to x 854. Group markers leave
// at the default case, since it is their group's window that moves.
void CKitSmartDockingMarker::Move(const CRect& rect) {
  int x = 0, y = 0;
  switch (m_nType) {
    case 0:
      x = rect.left + 16;
      y = ((rect.top + rect.bottom) >> 1) - (m_cy >> 1);
      break;
    case 1:
      x = rect.right - m_cx - 16;
      y = ((rect.top + rect.bottom) >> 1) - (m_cy >> 1);
      break;
    case 2:
      x = ((rect.left + rect.right) >> 1) - (m_cx >> 1);
      y = rect.top + 16;
      break;
    case 3:
      x = ((rect.left + rect.right) >> 1) - (m_cx >> 1);
      y = rect.bottom - m_cy - 16;
      break;
    default:
      return;
  }
  if (m_wndBmp.GetSafeHwnd())
    m_wndBmp.SetWindowPos(&CWnd::wndTopMost, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void CKitSmartDockingMarker::Highlight(BOOL bHighlight) {
  if (m_bHighlighted == bHighlight) return;
  m_bHighlighted = bHighlight;
  m_wndBmp.Highlight(bHighlight);
  // A marker with its own image changes from the faded to the full bitmap. A built-in one keeps
  // its bitmap and changes only the frame colour.
  if (!m_bIsDefaultImage) m_wndBmp.Assign(bHighlight ? m_Image.GetBitmapHandle() : GetShownBitmap(), TRUE);
}

BOOL CKitSmartDockingMarker::HitTest(CPoint ptScreen) {
  // A hidden marker cannot be hit, so the cursor is never caught by something the user does not
  // see.
  if (!m_wndBmp.GetSafeHwnd() || !m_wndBmp.IsWindowVisible()) return FALSE;
  CPoint pt = ptScreen;
  m_wndBmp.ScreenToClient(&pt);
  // A layered marker has no window region, so the point is tested against the stored shape.
  // Otherwise the region is read back from the window, into a region that has to exist before the
  // call.
  if (m_bLayered) return m_Rgn.GetSafeHandle() != nullptr && m_Rgn.PtInRegion(pt);
  HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
  const BOOL hit = ::GetWindowRgn(m_wndBmp.GetSafeHwnd(), rgn) != ERROR && ::PtInRegion(rgn, pt.x, pt.y);
  ::DeleteObject(rgn);
  return hit;
}

// Reads the image from the current parameters. It may also run while the window exists, and the
// last step then hands the window the new bitmap and colour key.
void CKitSmartDockingMarker::LoadMarkerImage() {
  const CKitSmartDockingParams& params = CKitDockManager::GetSmartDockingParams();
  m_Image.Clear();
  m_Image.m_nFadePercent = -1;
  m_Image.m_bMapToSysColors = FALSE;
  m_Image.m_bAlwaysFade = TRUE;
  const int kind = ImageKind(m_nType);
  const UINT id = params.m_uiMarkerBmpResID[kind];
  // An ID of 0 selects the built-in image, numbered from kBuiltInImage by kind. This flag also
  // decides later whether the marker is framed or faded.
  m_bIsDefaultImage = id == 0;
  if (m_bIsDefaultImage) {
    CKitLocalResource scope;
    m_Image.Load(CKitSmartDockingParams::kBuiltInImage + static_cast<UINT>(kind));
  } else {
    m_Image.Load(id);
  }
  if (m_Image.IsValid()) {
    CBitmap* bitmap = CBitmap::FromHandle(m_Image.GetBitmapHandle());
    BITMAP info{};
    // The whole bitmap is one image, so its measured size becomes the image size.
    if (bitmap != nullptr && bitmap->GetBitmap(&info)) m_Image.SetImageSize(CSize(info.bmWidth, info.bmHeight));
  }
  m_Image.SetSingleImage();
  m_Image.SetTransparentColor(params.m_clrTransparent);
  // The colour shift applies to the application's own images, and only if both tones are set; -1
  // means not set.
  if (!m_bIsDefaultImage && params.m_clrToneSrc != (COLORREF)-1 && params.m_clrToneDest != (COLORREF)-1)
    m_Image.ShiftImageColors(params.m_clrToneSrc, params.m_clrToneDest);
  // The faded copy is made last, so it is based on the transparent colour and tones set above.
  m_Image.UpdateFadedImage();
  if (m_wndBmp.GetSafeHwnd()) {
    // The window holds a bare handle to the previous bitmap, which was given up when the image was
    // cleared, so it needs the new one.
    m_wndBmp.Assign(GetShownBitmap(), FALSE);
    if (m_bLayered) globalData.SetLayeredAttrib(m_wndBmp.GetSafeHwnd(), params.m_clrTransparent, 0, LWA_COLORKEY);
  }
}

// ---------------------------------------------------------------- central group marker

CKitSDCentralGroupMarker::~CKitSDCentralGroupMarker() { DestroyRegion(); }

// Blocks the inherited way of creation, which would give this marker a window of its own.
// SetupInGroup takes its place.
BOOL CKitSDCentralGroupMarker::Create(int, CWnd*) {
  NV_ASSERT(FALSE, "a group marker is made by its group");
  return FALSE;
}

// Loads the image and works out where the marker sits in the group's window. It makes no window:
// drawing and hit testing go through the group, which must outlive the marker's use of the pointer
// kept here.
void CKitSDCentralGroupMarker::SetupInGroup(int nType, CKitSDCentralGroup* pCentralGroup) {
  m_nType = nType;
  m_pCentralGroup = pCentralGroup;
  LoadMarkerImage();
  CKitSmartDockingParams& params = CKitDockManager::GetSmartDockingParams();
  if (m_bIsDefaultImage) {
    // Built-in images fix the group's geometry, and it is written into the shared parameters. The
    // offsets below and the diamond in CKitSDCentralGroup::Create read these values, so they must
    // be set first.
    params.m_nCentralGroupOffset = 9;
    params.m_sizeTotal = CSize(88, 88);
  }
  m_clrFrame = FrameColour();
  // A pen object can hold only one handle, so the old pens go before new ones are made.
  if (m_penFrame.GetSafeHandle() != nullptr) m_penFrame.DeleteObject();
  if (m_penHighlight.GetSafeHandle() != nullptr) m_penHighlight.DeleteObject();
  m_penFrame.CreatePen(PS_SOLID, 1, m_clrFrame);
  m_penHighlight.CreatePen(PS_SOLID, 1, kHighlight);
  const CSize total = params.m_sizeTotal;
  const CSize image = m_Image.GetImageSize();
  // Sides touch the matching edge of the total size and are centred along it, while the centre is
  // centred both ways. With a total of 88 and an image of 32 by 32, type 4 lies at (0, 28), type 5
  // at (56, 28) and type 8 at (28, 28).
  switch (nType) {
    case 4:
      m_nOffsetX = 0;
      m_nOffsetY = (total.cy - image.cy) / 2;
      break;
    case 5:
      m_nOffsetX = total.cx - image.cx;
      m_nOffsetY = (total.cy - image.cy) / 2;
      break;
    case 6:
      m_nOffsetX = (total.cx - image.cx) / 2;
      m_nOffsetY = 0;
      break;
    case 7:
      m_nOffsetX = (total.cx - image.cx) / 2;
      m_nOffsetY = total.cy - image.cy;
      break;
    default:
      m_nOffsetX = (total.cx - image.cx) / 2;
      m_nOffsetY = (total.cy - image.cy) / 2;
      break;
  }
  DestroyRegion();
  if (HRGN shape = CKitToolBarImages::CreateRegionFromImage(m_Image.GetBitmapHandle(), params.m_clrTransparent)) {
    m_Rgn.Attach(shape);
    // The shape is shifted into the group's client coordinates, so it can be joined with the other
    // shapes and tested against a client point as it is.
    m_Rgn.OffsetRgn(m_nOffsetX, m_nOffsetY);
    CRect box;
    m_Rgn.GetRgnBox(box);
    m_cx = box.Width();
    m_cy = box.Height();
  }
}

void CKitSDCentralGroupMarker::DestroyRegion() {
  if (m_Rgn.GetSafeHandle() != nullptr) m_Rgn.DeleteObject();
}

void CKitSDCentralGroupMarker::Highlight(BOOL bHighlight) {
  if (m_bHighlighted == bHighlight) return;
  m_bHighlighted = bHighlight;
  // The marker has no window, so the whole group is repainted. That also refreshes the group's
  // frame, whose colour depends on the centre marker.
  if (m_pCentralGroup != nullptr && m_pCentralGroup->m_Wnd.GetSafeHwnd()) m_pCentralGroup->m_Wnd.RedrawWindow();
}

BOOL CKitSDCentralGroupMarker::HitTest(CPoint ptScreen) {
  if (!m_bEnabled || m_pCentralGroup == nullptr || m_Rgn.GetSafeHandle() == nullptr) return FALSE;
  CWnd& wnd = m_pCentralGroup->m_Wnd;
  // A hidden group is nowhere: its markers must not catch the cursor.
  if (!wnd.GetSafeHwnd() || !wnd.IsWindowVisible()) return FALSE;
  CPoint pt = ptScreen;
  wnd.ScreenToClient(&pt);
  return m_Rgn.PtInRegion(pt);
}

void CKitSDCentralGroupMarker::SetEnabled(BOOL bEnabled, BOOL bRedraw) {
  m_bEnabled = bEnabled;
  if (bRedraw && m_pCentralGroup != nullptr && m_pCentralGroup->m_Wnd.GetSafeHwnd())
    m_pCentralGroup->m_Wnd.RedrawWindow();
}

void CKitSDCentralGroupMarker::Draw(CDC& dc) {
  // Own images are faded until highlighted. Built-in ones are drawn in full and show their state
  // through the outline below.
  const BOOL fade = !m_bIsDefaultImage && !m_bHighlighted;
  CKitImageDrawState ds;
  if (m_Image.BeginDraw(ds, CSize(0, 0), fade)) {
    m_Image.DrawImage(&dc, m_nOffsetX, m_nOffsetY, 0, FALSE, FALSE, FALSE, FALSE, fade);
    m_Image.EndDraw(ds);
  }
  // The centre marker gets no outline of its own; CKitSDCentralGroup::Paint frames the whole group
  // instead when it is highlighted.
  if (!m_bIsDefaultImage || m_nType == 8 || m_Rgn.GetSafeHandle() == nullptr) return;
  CRect box;
  m_Rgn.GetRgnBox(box);
  CPen* old = dc.SelectObject(m_bHighlighted ? &m_penHighlight : &m_penFrame);
  CRect shade = box;
  switch (m_nType) {
    case 4:
      // The outline stays open towards the centre, where the marker joins the diamond, and its
      // arms stop 7 pixels short. With a box from 0 to 29 they end at x 22. The shade is shortened
      // by the same 7; the other three types do this for their own inner side.
      dc.MoveTo(box.right - 7, box.top);
      dc.LineTo(box.left, box.top);
      dc.LineTo(box.left, box.bottom);
      dc.LineTo(box.right - 7, box.bottom);
      shade.right -= 7;
      break;
    case 5:
      dc.MoveTo(box.left + 7, box.top);
      dc.LineTo(box.right - 1, box.top);
      dc.LineTo(box.right - 1, box.bottom);
      dc.LineTo(box.left + 7, box.bottom);
      shade.left += 7;
      break;
    case 6:
      dc.MoveTo(box.left, box.bottom - 7);
      dc.LineTo(box.left, box.top);
      dc.LineTo(box.right, box.top);
      dc.LineTo(box.right, box.bottom - 7);
      shade.bottom -= 7;
      break;
    case 7:
      dc.MoveTo(box.left, box.top + 7);
      dc.LineTo(box.left, box.bottom - 1);
      dc.LineTo(box.right, box.bottom - 1);
      dc.LineTo(box.right, box.top + 7);
      shade.top += 7;
      break;
    default:
      break;
  }
  dc.SelectObject(old);
  DrawMarkerShade(dc, shade, m_nType == 6 || m_nType == 7);
}

// ---------------------------------------------------------------- central group

CKitCentralGroupWnd::CKitCentralGroupWnd() {
  const CKitSmartDockingParams& params = CKitDockManager::GetSmartDockingParams();
  COLORREF fill = 0, border = 0;
  if (CKitVisualManager* look = CKitVisualManager::GetInstance()) look->GetSmartDockingBaseGroupColors(fill, border);
  // Colours set in the parameters win, and -1 means to take the visual manager's. The brushes are
  // made once with the group object, so a later change of colour shows only in a newly created
  // group.
  m_brBaseBackground.CreateSolidBrush(params.m_clrBaseBackground != (COLORREF)-1 ? params.m_clrBaseBackground : fill);
  m_brBaseBorder.CreateSolidBrush(params.m_clrBaseBorder != (COLORREF)-1 ? params.m_clrBaseBorder : border);
}

LRESULT CKitCentralGroupWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC paint(this);
      CKitMemDC memDC(paint, this);
      CDC& dc = memDC.GetDC();
      CRect client;
      GetClientRect(client);
      if (LayeredWindows()) dc.FillSolidRect(client, CKitDockManager::GetSmartDockingParams().m_clrTransparent);
      if (m_pCentralGroup != nullptr) m_pCentralGroup->Paint(dc, m_brBaseBackground, m_brBaseBorder);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_CLOSE:
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

CKitSDCentralGroup::CKitSDCentralGroup() = default;

CKitSDCentralGroup::~CKitSDCentralGroup() { Destroy(); }

// Builds one window whose shape is the union of the five markers and a diamond. A second call on a
// created group changes nothing and returns TRUE.
BOOL CKitSDCentralGroup::Create(CWnd* pwndOwner) {
  if (m_bCreated) return TRUE;
  // The union starts from an empty region, because combining needs an existing one to write into.
  m_rgnBase.CreateRectRgn(0, 0, 0, 0);
  for (int i = 0; i < 5; ++i) {
    m_arMarkers[i].SetupInGroup(4 + i, this);
    if (m_arMarkers[i].m_Rgn.GetSafeHandle() != nullptr) m_rgnBase.CombineRgn(&m_rgnBase, &m_arMarkers[i].m_Rgn, RGN_OR);
  }
  // The diamond that joins the markers.
  CRect box;
  m_rgnBase.GetRgnBox(box);
  CRect inner = box;
  // Read only after the markers are set up, as built-in images change this value. If the union
  // spans 0 to 88 and the margin is 9, the diamond's corners are (9, 44), (44, 79), (79, 44) and
  // (44, 9).
  const int margin = CKitDockManager::GetSmartDockingParams().m_nCentralGroupOffset;
  inner.DeflateRect(margin, margin);
  const POINT diamond[4] = {{inner.left, inner.CenterPoint().y},
                            {inner.CenterPoint().x, inner.bottom},
                            {inner.right, inner.CenterPoint().y},
                            {inner.CenterPoint().x, inner.top}};
  CRgn rgnDiamond;
  rgnDiamond.CreatePolygonRgn(const_cast<POINT*>(diamond), 4, ALTERNATE);
  m_rgnBase.CombineRgn(&m_rgnBase, &rgnDiamond, RGN_OR);
  m_rgnBase.GetRgnBox(box);

  // The window paints through this pointer, so it is set before the window exists.
  m_Wnd.m_pCentralGroup = this;
  // The right and bottom edges serve as width and height because the shapes are measured from the
  // window's corner, not from the corner of their box.
  if (!m_Wnd.CreateEx(WS_EX_TOPMOST, MarkerClass(), "", WS_POPUP, CRect(0, 0, box.right, box.bottom), pwndOwner, 0))
    return FALSE;
  m_bLayered = LayeredWindows();
  if (m_bLayered) {
    m_Wnd.ModifyStyleEx(0, WS_EX_LAYERED);
    globalData.SetLayeredAttrib(m_Wnd.GetSafeHwnd(), CKitDockManager::GetSmartDockingParams().m_clrTransparent, 0,
                                LWA_COLORKEY);
  } else {
    // The window takes over this copy; m_rgnBase stays with the group for painting.
    HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(shape, static_cast<HRGN>(m_rgnBase.GetSafeHandle()), nullptr, RGN_COPY);
    m_Wnd.SetWindowRgn(shape, FALSE);
  }
  m_bCreated = TRUE;
  return TRUE;
}

void CKitSDCentralGroup::Destroy() {
  if (!m_bCreated) return;
  // The marker shapes are released along with the base region, so Create can build the group
  // afresh.
  for (auto& marker : m_arMarkers) marker.DestroyRegion();
  if (m_Wnd.GetSafeHwnd()) m_Wnd.DestroyWindow();
  if (m_rgnBase.GetSafeHandle() != nullptr) m_rgnBase.DeleteObject();
  m_bCreated = FALSE;
}

void CKitSDCentralGroup::Show(BOOL bShow) {
  if (m_Wnd.GetSafeHwnd()) m_Wnd.ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Centres the group on a screen rectangle: from 0 to 800 with a window 88 wide, x becomes 356. A
// bCenter of 1 shows the centre marker, 0 leaves it out and another value, such as -1, keeps the
// present choice. TRUE means that the window really moved.
BOOL CKitSDCentralGroup::Move(const CRect& rect, int bCenter) {
  if (!m_Wnd.GetSafeHwnd()) return FALSE;
  if (bCenter == 0 || bCenter == 1) {
    const BOOL center = bCenter == 1;
    if (center != m_bCenter) {
      m_bCenter = center;
      m_Wnd.RedrawWindow();
    }
  }
  CRect window;
  m_Wnd.GetWindowRect(window);
  const int x = (rect.left + rect.right - window.Width()) >> 1;
  const int y = (rect.top + rect.bottom - window.Height()) >> 1;
  if (window.left == x && window.top == y) return FALSE;
  m_Wnd.SetWindowPos(&CWnd::wndTopMost, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

// Takes marker types 4 to 8, not array positions; other values give null.
CKitSDCentralGroupMarker* CKitSDCentralGroup::GetMarker(int nIndex) {
  return nIndex >= 4 && nIndex <= 8 ? &m_arMarkers[nIndex - 4] : nullptr;
}

CRect CKitSDCentralGroup::GetRect() const {
  CRect rect(0, 0, 0, 0);
  if (m_Wnd.GetSafeHwnd()) m_Wnd.GetWindowRect(rect);
  return rect;
}

void CKitSDCentralGroup::EnableMarker(int nIndex, BOOL bEnable, BOOL bRedraw) {
  CKitSDCentralGroupMarker* marker = GetMarker(nIndex);
  // An unchanged state is skipped, which spares the window a repaint.
  if (marker != nullptr && marker->IsEnabled() != bEnable) marker->SetEnabled(bEnable, bRedraw);
}

void CKitSDCentralGroup::Paint(CDC& dc, CBrush& brFill, CBrush& brFrame) {
  const CKitSmartDockingParams& params = CKitDockManager::GetSmartDockingParams();
  CRect client;
  m_Wnd.GetClientRect(client);
  // The order matters: transparent colour, joined shape, frame and then the markers on top, each
  // of which would be covered if drawn earlier.
  dc.FillSolidRect(client, params.m_clrTransparent);
  if (m_rgnBase.GetSafeHandle() == nullptr) return;
  dc.FillRgn(&m_rgnBase, &brFill);
  const CKitSDCentralGroupMarker& centre = m_arMarkers[4];
  // With built-in images a highlighted centre is shown by framing the whole joined shape in the
  // highlight colour.
  if (m_bCenter && m_arMarkers[0].m_bIsDefaultImage && centre.IsEnabled() && centre.IsHighlighted()) {
    CBrush highlight(kHighlight);
    dc.FrameRgn(&m_rgnBase, &highlight, 1, 1);
  } else {
    dc.FrameRgn(&m_rgnBase, &brFrame, 1, 1);
  }
  // The centre marker is last in the array, so stopping at 4 leaves it out.
  const int last = m_bCenter ? 5 : 4;
  for (int i = 0; i < last; ++i)
    if (m_arMarkers[i].IsEnabled()) m_arMarkers[i].Draw(dc);
}

// ---------------------------------------------------------------- place marker

void CKitSDPlaceMarkerWnd::Create(CWnd* pwndOwner) {
  m_pWndOwner = pwndOwner;
  // Blending needs more than 8 bits per pixel. Without it the window is not layered, and WM_PAINT
  // inverts the screen instead.
  const BOOL layered = LayeredWindows() && globalData.nBitsPerPixel > 8;
  // If creation fails the marker simply never shows, since its other methods check for the window.
  if (!CreateEx(layered ? WS_EX_LAYERED : 0, PlaceMarkerClass(), "", WS_POPUP, CRect(0, 0, 0, 0), pwndOwner, 0))
    return;
  // An opacity of 100 out of 255, about 39 percent, lets the frame beneath show through.
  if (layered) globalData.SetLayeredAttrib(GetSafeHwnd(), 0, 100, LWA_ALPHA);
  m_bUseThemeColorInShading = CKitDockManager::GetSmartDockingParams().m_bUseThemeColorInShading;
}

void CKitSDPlaceMarkerWnd::ShowAtRect(CRect rect) {
  if (!GetSafeHwnd()) return;
  // The drag may ask for the same place again and again; skipping that avoids flicker. Hide
  // empties m_rectLast, so a hidden marker is shown again even for the same rectangle.
  if (!m_bTabbed && rect == m_rectLast) return;
  // Hiding first lets the windows beneath repaint. The inverting paint works on what is on the
  // screen, and a second pass over its own result would undo it.
  Hide();
  if (m_bTabbed) {
    // Drops the region left by the tab shape, which would otherwise cut the plain rectangle.
    SetWindowRgn(nullptr, FALSE);
    m_bTabbed = FALSE;
  }
  SetWindowPos(&CWnd::wndTop, rect.left, rect.top, rect.Width(), rect.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOREDRAW);
  m_rectLast = rect;
  // Must be set before the redraw, because WM_PAINT draws nothing while the marker counts as
  // hidden.
  m_bShown = TRUE;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Shades a pane together with its tab. The tab rectangle is relative to the marker's corner, while
// rect is in screen coordinates.
void CKitSDPlaceMarkerWnd::ShowTabShaped(CRect rect, CRect rectTab) {
  if (!GetSafeHwnd()) return;
  if (m_bTabbed && rect == m_rectLast && rectTab == m_rectTab) return;
  Hide();
  HRGN shape = ::CreateRectRgn(0, 0, rect.Width(), rect.Height());
  HRGN tab = ::CreateRectRgnIndirect(&rectTab);
  ::CombineRgn(shape, shape, tab, RGN_OR);
  ::DeleteObject(tab);
  SetWindowRgn(shape, FALSE);
  m_bTabbed = TRUE;
  // Recorded after Hide, which empties both rectangles.
  m_rectLast = rect;
  m_rectTab = rectTab;
  // The window is higher than the pane by the tab's height, so there is room for the tab below it.
  SetWindowPos(&CWnd::wndTop, rect.left, rect.top, rect.Width(), rect.Height() + rectTab.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOREDRAW);
  m_bShown = TRUE;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKitSDPlaceMarkerWnd::Hide() {
  if (!m_bShown) return;
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
  m_bShown = FALSE;
  // The uncovered windows are painted at once, so no trace of the marker stays on the screen when
  // it appears at its next place.
  if (m_pWndOwner != nullptr && m_pWndOwner->GetSafeHwnd()) m_pWndOwner->UpdateWindow();
  if (m_pDraggedWnd != nullptr && m_pDraggedWnd->GetSafeHwnd()) m_pDraggedWnd->UpdateWindow();
  m_rectLast.SetRectEmpty();
  m_rectTab.SetRectEmpty();
}

LRESULT CKitSDPlaceMarkerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      // The paint object above is made even when nothing is drawn; without it the system would
      // keep sending WM_PAINT.
      if (!m_bShown) return 0;
      CRect client;
      GetClientRect(client);
      const COLORREF colour = m_bUseThemeColorInShading ? globalData.clrActiveCaption : kPlaceMarker;
      if ((GetExStyle() & WS_EX_LAYERED) && globalData.nBitsPerPixel > 8) {
        dc.FillSolidRect(client, CKitDrawManager::ScaleColorByPercent(colour, 105));
      } else {
        // Each channel is turned round, so red 0x2F (47) becomes 208. The scaled result is then
        // combined with the screen by exclusive or, which tints the pixels without hiding them.
        const COLORREF inverted = RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour));
        CBrush brush(CKitDrawManager::ScaleColorByPercent(inverted, 50));
        CBrush* old = dc.SelectObject(&brush);
        dc.PatBlt(client.left, client.top, client.Width(), client.Height(), PATINVERT);
        dc.SelectObject(old);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_CLOSE:
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- the manager

CKitSmartDockingManager::CKitSmartDockingManager() = default;

CKitSmartDockingManager::~CKitSmartDockingManager() {
  // Destroy leaves the place marker's window standing, so it is taken down separately.
  Destroy();
  if (m_wndPlaceMarker.GetSafeHwnd()) m_wndPlaceMarker.DestroyWindow();
}

// Builds all markers for an owner and may be called again, since it first takes down the earlier
// set. A null class selects the standard marker or group, and so does an object of an unsuitable
// class.
void CKitSmartDockingManager::Create(CWnd* pwndOwner, CRuntimeClass* prtMarker, CRuntimeClass* prtCentralGroup) {
  Destroy();
  if (prtMarker == nullptr) prtMarker = RUNTIME_CLASS(CKitSmartDockingMarker);
  if (prtCentralGroup == nullptr) prtCentralGroup = RUNTIME_CLASS(CKitSDCentralGroup);
  NV_ASSERT(prtMarker->IsDerivedFrom(RUNTIME_CLASS(CKitSmartDockingMarker)), "a marker class is a marker");
  NV_ASSERT(prtCentralGroup->IsDerivedFrom(RUNTIME_CLASS(CKitSDCentralGroup)), "a group class is a group");
  m_pCentralGroup = DYNAMIC_DOWNCAST(CKitSDCentralGroup, prtCentralGroup->CreateObject());
  if (m_pCentralGroup == nullptr) m_pCentralGroup = new CKitSDCentralGroup;
  for (int i = 0; i < 4; ++i) {
    auto* marker = DYNAMIC_DOWNCAST(CKitSmartDockingMarker, prtMarker->CreateObject());
    if (marker == nullptr) marker = new CKitSmartDockingMarker;
    marker->Create(i, pwndOwner);
    m_arMarkers[i] = marker;
  }
  m_pCentralGroup->Create(pwndOwner);
  // Entries 4 to 8 point into the group, which owns them. Only entries 0 to 3 are deleted by the
  // manager.
  for (int i = 4; i < 9; ++i) m_arMarkers[i] = m_pCentralGroup->GetMarker(i);
  m_pwndOwner = pwndOwner;
  if (m_wndPlaceMarker.GetSafeHwnd()) m_wndPlaceMarker.DestroyWindow();
  m_wndPlaceMarker.Create(pwndOwner);
  m_bCreated = TRUE;
}

void CKitSmartDockingManager::Destroy() {
  if (!m_bCreated) return;
  // Stop has to run while the markers still exist, because it hides them and clears their
  // highlight.
  Stop();
  for (int i = 0; i < 4; ++i) {
    delete m_arMarkers[i];
    m_arMarkers[i] = nullptr;
  }
  for (int i = 4; i < 9; ++i) m_arMarkers[i] = nullptr;
  if (m_pCentralGroup != nullptr) {
    m_pCentralGroup->Destroy();
    delete m_pCentralGroup;
    m_pCentralGroup = nullptr;
  }
  m_bCreated = FALSE;
}

void CKitSmartDockingManager::SetDockingArea(CRect rectDockingArea) {
  // The area arrives in the owner's client coordinates and is kept in screen coordinates, as the
  // marker windows are placed on the screen. Before Start it is only stored.
  if (m_pwndOwner != nullptr && m_pwndOwner->GetSafeHwnd()) m_pwndOwner->ClientToScreen(rectDockingArea);
  m_rcOuter = rectDockingArea;
  if (!m_bStarted) return;
  for (int i = 0; i < 4; ++i) {
    m_arMarkers[i]->Move(m_rcOuter);
    m_arMarkers[i]->Show(TRUE);
  }
  if (m_pCentralGroup != nullptr) m_pCentralGroup->Move(m_rcOuter, -1);
}

// Begins a drag, and does nothing if one is running or Create has not been called. The docking
// area should be set beforehand, since the side markers are placed by it.
void CKitSmartDockingManager::Start(CWnd* pDraggedWnd) {
  if (!m_bCreated || m_bStarted) return;
  m_pDockingWnd = pDraggedWnd;
  m_wndPlaceMarker.SetDraggedWnd(pDraggedWnd);
  m_nHiliteMarker = -1;
  m_dwEnabledAlignment = CBRS_ALIGN_ANY;
  // A floating frame is limited by the pane in it: the first visible bar is asked, or the frame's
  // own bar if none is visible. A dragged window of another kind may go to all sides.
  if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pDraggedWnd)) {
    CWnd* first = mini->GetFirstVisibleBar();
    if (first == nullptr) first = mini->GetControlBar();
    if (auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, first))
      m_dwEnabledAlignment = pane->GetEnabledAlignment() & CBRS_ALIGN_ANY;
  }
  static const DWORD sides[4] = {CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM};
  for (int i = 0; i < 4; ++i) {
    if (!(m_dwEnabledAlignment & sides[i])) continue;
    m_arMarkers[i]->Move(m_rcOuter);
    m_arMarkers[i]->Show(TRUE);
  }
  m_bShown = TRUE;
  // The central group stays hidden until SetCentralGroupVisible asks for it.
  m_bCentralGroupShown = FALSE;
  m_bStarted = TRUE;
}

void CKitSmartDockingManager::Stop() {
  if (!m_bStarted) return;
  m_nHiliteMarker = -1;
  m_wndPlaceMarker.Hide();
  // Highlights are cleared so that the next drag starts with plain markers.
  for (int i = 0; i < 9; ++i)
    if (m_arMarkers[i] != nullptr) m_arMarkers[i]->Highlight(FALSE);
  for (int i = 0; i < 4; ++i) m_arMarkers[i]->Show(FALSE);
  if (m_pCentralGroup != nullptr) m_pCentralGroup->Show(FALSE);
  m_bStarted = FALSE;
}

void CKitSmartDockingManager::HighlightMarkerAt(CPoint ptScreen) {
  if (!m_bStarted) return;
  m_nHiliteMarker = -1;
  // With the centre switched off the search starts at 7, so marker 8 is never hit and only loses
  // its highlight.
  const int first = m_pCentralGroup != nullptr && m_pCentralGroup->IsCenterEnabled() ? 8 : 7;
  // Runs from 8 down to 0, so group markers win over a side marker they overlap. The loop goes on
  // after a hit to clear the rest, which leaves at most one marker highlighted.
  for (int i = 8; i >= 0; --i) {
    CKitSmartDockingMarker* marker = m_arMarkers[i];
    if (marker == nullptr) continue;
    if (i <= first && m_nHiliteMarker == -1 && marker->HitTest(ptScreen)) {
      marker->Highlight(TRUE);
      m_nHiliteMarker = i;
    } else {
      marker->Highlight(FALSE);
    }
  }
}

void CKitSmartDockingManager::SetMarkersVisible(BOOL bShow) {
  if (!m_bStarted || bShow == m_bShown) return;
  m_bShown = bShow;
  if (m_bCentralGroupShown && m_pCentralGroup != nullptr) m_pCentralGroup->Show(bShow);
  static const DWORD sides[4] = {CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM};
  for (int i = 0; i < 4; ++i)
    if (m_dwEnabledAlignment & sides[i]) m_arMarkers[i]->Show(bShow);
  // The plain place marker goes together with the markers, while a tab-shaped one stays up.
  if (!bShow && !m_wndPlaceMarker.IsTabbed()) m_wndPlaceMarker.Hide();
}

namespace {
// Switches the four side markers of the group by the allowed alignments; the centre marker is not
// touched.
void EnableGroupMarkers(CKitSDCentralGroup* group, DWORD dwSides, BOOL bRedraw) {
  group->EnableMarker(4, (dwSides & CBRS_ALIGN_LEFT) != 0, bRedraw);
  group->EnableMarker(6, (dwSides & CBRS_ALIGN_TOP) != 0, bRedraw);
  group->EnableMarker(5, (dwSides & CBRS_ALIGN_RIGHT) != 0, bRedraw);
  group->EnableMarker(7, (dwSides & CBRS_ALIGN_BOTTOM) != 0, bRedraw);
}
}  // namespace

void CKitSmartDockingManager::PlaceCentralGroup(CRect rect, BOOL bCenter, DWORD dwEnabledAlignment) {
  if (!m_bStarted || m_pCentralGroup == nullptr || !m_pCentralGroup->IsCreated()) return;
  if (m_pCentralGroup->GetRect() == rect) return;
  EnableGroupMarkers(m_pCentralGroup, dwEnabledAlignment, TRUE);
  // Once the group has moved, the recorded hit no longer fits the cursor, so it is dropped until
  // the next HighlightMarkerAt.
  if (m_pCentralGroup->Move(rect, bCenter ? 1 : 0)) m_nHiliteMarker = -1;
}

void CKitSmartDockingManager::SetCentralGroupVisible(BOOL bShow, DWORD dwEnabledAlignment) {
  if (m_bStarted && m_pCentralGroup != nullptr && m_pCentralGroup->IsCreated() && m_bShown &&
      bShow != m_bCentralGroupShown) {
    EnableGroupMarkers(m_pCentralGroup, dwEnabledAlignment, TRUE);
    m_pCentralGroup->Show(bShow);
  }
  // The wish is kept even while the markers are hidden, so SetMarkersVisible can bring the group
  // back later.
  m_bCentralGroupShown = bShow;
}

void CKitSmartDockingManager::ShowPlaceMarker(CRect rect) {
  // Needs a highlighted marker, unlike the tabbed version below, which needs only a running drag.
  if (m_bStarted && m_bShown && m_nHiliteMarker != -1) m_wndPlaceMarker.ShowAtRect(rect);
}

void CKitSmartDockingManager::ShowTabbedPlaceMarker(CRect rect, int nTabXOffset, int nTabWidth, int nTabHeight) {
  if (!m_bStarted) return;
  // The tab hangs below the pane. For a pane of 200 by 100 with offset 10, width 60 and height 20
  // it is (10, 100, 70, 120), and the marker's window becomes 200 by 120.
  const CRect tab(nTabXOffset, rect.Height(), nTabXOffset + nTabWidth, rect.Height() + nTabHeight);
  m_wndPlaceMarker.ShowTabShaped(rect, tab);
}

void CKitSmartDockingManager::HidePlaceMarker() {
  if (m_bStarted) m_wndPlaceMarker.Hide();
}

// Sends the dragged window a cancel message and waits for it to be handled. Nothing is hidden
// here; the markers stay until Stop runs.
void CKitSmartDockingManager::CancelSmartDocking() {
  if (IsStarted() && m_pDockingWnd != nullptr && m_pDockingWnd->GetSafeHwnd())
    m_pDockingWnd->SendMessage(WM_CANCELMODE);
}

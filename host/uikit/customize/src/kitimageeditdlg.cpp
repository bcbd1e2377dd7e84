// The button image editor.
#include "kitimageeditdlg.h"

#include <win/assert.h>

#include <algorithm>

#include "kitglobals.h"
#include "kitlocalres.h"
#include "kittoolbarimages.h"

namespace {
// kIdColors serves twice: it is the placeholder that marks where the colour bar goes, and the id
// the bar itself is created with, which is how its command reaches OnColors.
constexpr int kIdDraw = 16513, kIdPreview = 16519, kIdPalette = 16533, kIdColors = 16516;
constexpr UINT kIdFill = 16901, kIdPencil = 16902, kIdPick = 16903, kIdLine = 16904, kIdRect = 16905,
               kIdEllipse = 16906, kIdCopy = 16907, kIdPaste = 16908, kIdClear = 16909;
// This grey has two jobs: OnColors swaps it for the system's button face colour, and OnToolPaste
// passes it as the colour to be left out of a pasted picture.
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr UINT kPaletteToolbar = 16138, kPaletteImages = 16138, kPaletteImagesHighColor = 16139;
}  // namespace

BEGIN_MESSAGE_MAP(CKitImageEditDlg, CKitDialog)
  ON_WM_PAINT()
  ON_COMMAND(kIdClear, OnToolClear)
  ON_COMMAND(kIdCopy, OnToolCopy)
  ON_COMMAND(kIdPaste, OnToolPaste)
  ON_COMMAND(kIdEllipse, OnToolEllipse)
  ON_COMMAND(kIdFill, OnToolFill)
  ON_COMMAND(kIdLine, OnToolLine)
  ON_COMMAND(kIdPencil, OnToolPencil)
  ON_COMMAND(kIdPick, OnToolPick)
  ON_COMMAND(kIdRect, OnToolRect)
  ON_COMMAND(kIdColors, OnColors)
  ON_UPDATE_COMMAND_UI(kIdPaste, OnUpdateToolPaste)
  ON_UPDATE_COMMAND_UI(kIdEllipse, OnUpdateToolEllipse)
  ON_UPDATE_COMMAND_UI(kIdFill, OnUpdateToolFill)
  ON_UPDATE_COMMAND_UI(kIdLine, OnUpdateToolLine)
  ON_UPDATE_COMMAND_UI(kIdPencil, OnUpdateToolPencil)
  ON_UPDATE_COMMAND_UI(kIdPick, OnUpdateToolPick)
  ON_UPDATE_COMMAND_UI(kIdRect, OnUpdateToolRect)
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CKitImageEditDlg::CKitImageEditDlg(CBitmap* pBitmap, CWnd* pParent, int nBitsPixel)
    : CKitDialog(IDD, pParent), m_wndLargeDrawArea(this), m_pBitmap(pBitmap), m_nBitsPixel(nBitsPixel) {
  // The bitmap stays the caller's: the tools draw straight into it, so it has to outlive the
  // dialog.
  NV_ASSERT(pBitmap != nullptr && pBitmap->GetSafeHandle() != nullptr, "the editor draws on the caller's bitmap");
  // Zeroed first, so that a null bitmap gives a size of 0 x 0 instead of stray values.
  BITMAP info{};
  if (pBitmap != nullptr) pBitmap->GetBitmap(&info);
  m_sizeImage = CSize(info.bmWidth, info.bmHeight);
  // A depth of -1 means that the caller leaves it to the bitmap. The depth later decides which
  // kind of colour bar OnInitDialog builds.
  if (m_nBitsPixel == -1) m_nBitsPixel = info.bmBitsPixel;
  NV_ASSERT(m_nBitsPixel >= 4, "images of at least 16 colours");
  m_bLocalResources = TRUE;
}

CKitImageEditDlg::~CKitImageEditDlg() = default;

void CKitImageEditDlg::DoDataExchange(CDataExchange* pDX) {
  CKitDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdColors, m_wndColorBarFrame);
  DDX_Control(pDX, kIdPalette, m_wndPaletteBarFrame);
  DDX_Control(pDX, kIdPreview, m_wndPreviewFrame);
  DDX_Control(pDX, kIdDraw, m_wndLargeDrawArea);
}

// Builds a 16-colour palette from the 20 entries of the stock palette by leaving out the middle
// four, 8 to 11. Entries 0 to 7 keep their places, and stock entry 12 becomes entry 8, up to 19,
// which becomes 15.
BOOL CKitImageEditDlg::CreateStandardPalette(CPalette* pPalette) {
  PALETTEENTRY stock[20] = {};
  ::GetPaletteEntries(static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)), 0, 20, stock);
  // LOGPALETTE has room for one entry. The 15 that follow it in memory bring the total to the 16
  // that palNumEntries announces.
  struct {
    LOGPALETTE header;
    PALETTEENTRY more[15];
  } palette{};
  palette.header.palVersion = 0x300;
  palette.header.palNumEntries = 16;
  PALETTEENTRY* entries = palette.header.palPalEntry;
  int n = 0;
  for (int i = 0; i < 20; ++i)
    if (i < 8 || i >= 12) entries[n++] = stock[i];
  return pPalette->CreatePalette(&palette.header);
}

BOOL CKitImageEditDlg::OnInitDialog() {
  CKitDialog::OnInitDialog();
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && (main->GetExStyle() & WS_EX_LAYOUTRTL))
    ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  // This has to follow the base call, which attaches the draw area to its window through
  // DoDataExchange: SetBitmap works out the cell size from that window's client area.
  m_wndLargeDrawArea.SetBitmap(m_pBitmap);

  CRect palette;
  m_wndPaletteBarFrame.GetClientRect(palette);
  // The frame's rectangle is in its own client coordinates, while the toolbar is a child of the
  // dialog, so it is converted before use.
  m_wndPaletteBarFrame.MapWindowPoints(this, palette);
  palette.DeflateRect(2, 2);
  {
    CKitLocalResource scope;
    m_wndPaletteBar.EnableLargeIcons(FALSE);
    m_wndPaletteBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE,
                           AFX_IDW_TOOLBAR);
    const UINT images = globalData.CanUseHighColorImages() ? kPaletteImagesHighColor : kPaletteImages;
    m_wndPaletteBar.LoadToolBarResource(kPaletteToolbar, 0, 0, TRUE, 0, 0, images);
    // The bar was created with a gripper. It and the borders come off here, since the bar stays
    // fixed inside its frame.
    m_wndPaletteBar.SetBarStyle((m_wndPaletteBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY) &
                                ~(CBRS_BORDER_ANY | CBRS_GRIPPER));
    m_wndPaletteBar.SetBorders(10, 5, 10, 5);
    // The wrap width is that of three buttons, which lays the tools out in rows of three.
    m_wndPaletteBar.WrapButtons(m_wndPaletteBar.GetButtonSize().cx * 3);
    m_wndPaletteBar.MoveWindow(palette);
    // Raises the bar above its sibling controls, the frame among them, without moving, sizing or
    // activating it.
    m_wndPaletteBar.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_wndPaletteBar.SetOwner(this);
  }

  CRect colors;
  m_wndColorBarFrame.GetClientRect(colors);
  m_wndColorBarFrame.MapWindowPoints(this, colors);
  colors.DeflateRect(2, 2);
  // The editor is used while toolbars are customized: the bar must take
  // the mouse then too.
  m_wndColorBar.m_bEnabledInCustomizeMode = TRUE;
  {
    CKitLocalResource scope;
    // Above 8 bits per pixel the user may go beyond the offered colours through the extra button.
    // At 8 bits or less the bar is held to the 16 colours of m_palette, a member because the bar
    // is given its address.
    if (m_nBitsPixel > 8) {
      m_wndColorBar.EnableOtherButton("Other");
      m_wndColorBar.SetHorzMargin(1);
      m_wndColorBar.SetVertMargin(1);
      m_wndColorBar.CreateInDialog(this, colors, kIdColors, 5);
    } else {
      CreateStandardPalette(&m_palette);
      m_wndColorBar.CreateInDialog(this, colors, kIdColors, 4, &m_palette);
    }
  }
  m_wndColorBar.SetColor(RGB(0, 0, 0));

  m_wndPreviewFrame.GetClientRect(m_rectPreviewImage);
  m_wndPreviewFrame.MapWindowPoints(this, m_rectPreviewImage);
  // Centres the image in the frame at its true size. With a frame from 100 to 160 and an image 16
  // wide, left becomes (100 + 160 - 16) / 2 = 122 and right 138. The left edge must be computed
  // first, because it still needs the frame's right edge.
  m_rectPreviewImage.left = (m_rectPreviewImage.left + m_rectPreviewImage.right - m_sizeImage.cx) / 2;
  m_rectPreviewImage.right = m_rectPreviewImage.left + m_sizeImage.cx;
  m_rectPreviewImage.top = (m_rectPreviewImage.top + m_rectPreviewImage.bottom - m_sizeImage.cy) / 2;
  m_rectPreviewImage.bottom = m_rectPreviewImage.top + m_sizeImage.cy;
  m_rectPreviewFrame = m_rectPreviewImage;
  m_rectPreviewFrame.InflateRect(4, 4);
  // Given in the dialog's coordinates, because the paint area invalidates this part of its parent
  // after a change.
  m_wndLargeDrawArea.m_rectParentPreview = m_rectPreviewImage;
  m_wndLargeDrawArea.ModifyStyle(WS_TABSTOP, 0);
  return TRUE;
}

// Shows the bitmap at its true size. GDI lets a bitmap be selected into one device context at a
// time, so it is put back at once; the paint area, which uses the same bitmap, does likewise.
void CKitImageEditDlg::OnPaint() {
  CPaintDC dc(this);
  dc.FillRect(m_rectPreviewImage, &globalData.brBtnFace);
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap* old = mem.SelectObject(m_pBitmap);
  dc.BitBlt(m_rectPreviewImage.left, m_rectPreviewImage.top, m_sizeImage.cx, m_sizeImage.cy, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
  // The frame's margin below the image: from the image's bottom edge on, so
  // that every row of the image shows.
  CRect below = m_rectPreviewFrame;
  below.top = m_rectPreviewImage.bottom;
  dc.FillRect(below, &globalData.brBtnFace);
  dc.Draw3dRect(m_rectPreviewFrame, globalData.clrBtnHilite, globalData.clrBtnShadow);
}

// Both views show the same bitmap, so a change made here, outside the paint area, has to refresh
// the preview and the enlarged grid together.
void CKitImageEditDlg::InvalidateImage() {
  InvalidateRect(m_rectPreviewImage);
  m_wndLargeDrawArea.Invalidate();
}

// The paint area calls this when the colour picker is released on a pixel. Going back to the
// pencil lets the next click draw with the colour just picked.
void CKitImageEditDlg::OnPickColor(COLORREF color) {
  m_wndColorBar.SetColor(color);
  m_wndLargeDrawArea.SetColor(color);
  m_wndLargeDrawArea.SetMode(CImagePaintArea::PaintPencil);
}

void CKitImageEditDlg::OnColors() {
  COLORREF color = m_wndColorBar.GetColor();
  if (color == kLightGrey) color = globalData.clrBtnFace;
  m_wndLargeDrawArea.SetColor(color);
}

// A modal dialog gets this message when its queue is empty, and the tool buttons take their
// checked and enabled states from it. Returning 0 ends the idle round until new messages arrive.
LRESULT CKitImageEditDlg::OnKickIdle(WPARAM, LPARAM) {
  if (m_wndPaletteBar.GetSafeHwnd() != nullptr) m_wndPaletteBar.UpdateCmdUIFrom(this, TRUE);
  return 0;
}

void CKitImageEditDlg::OnUpdateToolPaste(CCmdUI* pCmdUI) {
  pCmdUI->Enable(::IsClipboardFormatAvailable(CF_BITMAP));
}
void CKitImageEditDlg::OnUpdateToolEllipse(CCmdUI* pCmdUI) {
  // The checks are read from the paint area's mode and not stored here. That way the buttons also
  // follow when OnPickColor changes the tool.
  pCmdUI->SetCheck(m_wndLargeDrawArea.GetMode() == CImagePaintArea::PaintEllipse);
}
void CKitImageEditDlg::OnUpdateToolFill(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndLargeDrawArea.GetMode() == CImagePaintArea::PaintFill);
}
void CKitImageEditDlg::OnUpdateToolLine(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndLargeDrawArea.GetMode() == CImagePaintArea::PaintLine);
}
void CKitImageEditDlg::OnUpdateToolPencil(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndLargeDrawArea.GetMode() == CImagePaintArea::PaintPencil);
}
void CKitImageEditDlg::OnUpdateToolPick(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndLargeDrawArea.GetMode() == CImagePaintArea::PaintColorPicker);
}
void CKitImageEditDlg::OnUpdateToolRect(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_wndLargeDrawArea.GetMode() == CImagePaintArea::PaintRect);
}

void CKitImageEditDlg::OnToolEllipse() { m_wndLargeDrawArea.SetMode(CImagePaintArea::PaintEllipse); }
void CKitImageEditDlg::OnToolFill() { m_wndLargeDrawArea.SetMode(CImagePaintArea::PaintFill); }
void CKitImageEditDlg::OnToolLine() { m_wndLargeDrawArea.SetMode(CImagePaintArea::PaintLine); }
void CKitImageEditDlg::OnToolPencil() { m_wndLargeDrawArea.SetMode(CImagePaintArea::PaintPencil); }
void CKitImageEditDlg::OnToolPick() { m_wndLargeDrawArea.SetMode(CImagePaintArea::PaintColorPicker); }
void CKitImageEditDlg::OnToolRect() { m_wndLargeDrawArea.SetMode(CImagePaintArea::PaintRect); }

void CKitImageEditDlg::OnToolClear() {
  CClientDC window(this);
  CDC mem;
  mem.CreateCompatibleDC(&window);
  CBitmap* old = mem.SelectObject(m_pBitmap);
  mem.FillRect(CRect(CPoint(0, 0), m_sizeImage), &globalData.brBtnFace);
  // The bitmap has to leave this context before the views repaint, or they could not select it
  // into theirs.
  mem.SelectObject(old);
  InvalidateImage();
}

// Puts a separate copy on the clipboard, since the clipboard takes ownership of what it is given
// and the caller's bitmap must stay here.
void CKitImageEditDlg::OnToolCopy() {
  if (m_pBitmap == nullptr) return;
  CKitLocalResource scope;
  CString failed;
  failed.LoadString(16010);
  CClientDC window(this);
  CBitmap copy;
  if (!copy.CreateCompatibleBitmap(&window, m_sizeImage.cx, m_sizeImage.cy)) {
    MessageBox(failed, nullptr, MB_OK | MB_ICONSTOP);
    return;
  }
  {
    CDC from, to;
    from.CreateCompatibleDC(&window);
    to.CreateCompatibleDC(&window);
    CBitmap* oldFrom = from.SelectObject(m_pBitmap);
    CBitmap* oldTo = to.SelectObject(&copy);
    to.BitBlt(0, 0, m_sizeImage.cx, m_sizeImage.cy, &from, 0, 0, SRCCOPY);
    // A bitmap that is still selected into a device context must not be handed to the clipboard,
    // so both are released before it is opened.
    from.SelectObject(oldFrom);
    to.SelectObject(oldTo);
  }
  if (!OpenClipboard()) {
    MessageBox(failed, nullptr, MB_OK | MB_ICONSTOP);
    return;
  }
  // Emptying comes first, as it makes this window the clipboard's owner. If either call fails, the
  // copy is still ours and its destructor deletes it.
  if (!::EmptyClipboard() || ::SetClipboardData(CF_BITMAP, copy.GetSafeHandle()) == nullptr) {
    ::CloseClipboard();
    MessageBox(failed, nullptr, MB_OK | MB_ICONSTOP);
    return;
  }
  copy.Detach();  // the clipboard owns it now
  ::CloseClipboard();
}

// Replaces the whole image with the clipboard's picture, without scaling it. The checks come
// before the first drawing call, so a failed paste leaves the image as it was.
void CKitImageEditDlg::OnToolPaste() {
  CKitLocalResource scope;
  CString failed;
  failed.LoadString(16004);
  COleDataObject data;
  STGMEDIUM medium{};
  if (!data.AttachClipboard() || !data.IsDataAvailable(CF_BITMAP) || !data.GetData(CF_BITMAP, &medium) ||
      medium.tymed != TYMED_GDI || medium.hBitmap == nullptr) {
    MessageBox(failed, nullptr, MB_OK | MB_ICONSTOP);
    return;
  }
  BITMAP pastedInfo{};
  ::GetObject(medium.hBitmap, sizeof pastedInfo, &pastedInfo);
  CClientDC window(this);
  CDC from, to;
  from.CreateCompatibleDC(&window);
  to.CreateCompatibleDC(&window);
  HGDIOBJ oldFrom = ::SelectObject(from.GetSafeHdc(), medium.hBitmap);
  CBitmap* oldTo = to.SelectObject(m_pBitmap);
  // The old image is wiped first: the button face then shows around a smaller picture and wherever
  // light grey is left out.
  to.FillRect(CRect(CPoint(0, 0), m_sizeImage), &globalData.brBtnFace);
  // A smaller picture is centred, a larger one keeps its top-left part.
  const int x = std::max<int>(0, (m_sizeImage.cx - pastedInfo.bmWidth) / 2);
  const int y = std::max<int>(0, (m_sizeImage.cy - pastedInfo.bmHeight) / 2);
  // Only the pasted picture's own pixels are read.
  const int width = std::min<int>(pastedInfo.bmWidth, m_sizeImage.cx - x);
  const int height = std::min<int>(pastedInfo.bmHeight, m_sizeImage.cy - y);
  CKitToolBarImages::TransparentBlt(to.GetSafeHdc(), x, y, width, height, &from, 0, 0, kLightGrey);
  ::SelectObject(from.GetSafeHdc(), oldFrom);
  // Both bitmaps are deselected before the medium is released, because releasing it frees the
  // pasted bitmap and a selected one cannot be deleted.
  to.SelectObject(oldTo);
  ::ReleaseStgMedium(&medium);
  InvalidateImage();
}

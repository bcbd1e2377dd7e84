// The edit with a browse button: the strip in the non-client area, its
// mouse tracking and keys, the default pictures, and the four actions.
#include "kitedit.h"

#include <win/assert.h>
#include <win/commdlg.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "kitcalculator.h"
#include "kitcontrolslook.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitshellmanager.h"
#include "kittoolbarimages.h"
#include "kitvisualmanager.h"

namespace {

// The framework's strips of the three default pictures (folder, file,
// calculator), for deep and for 8-bit screens.
constexpr UINT kBrowseImagesHighColor = 17049;
constexpr UINT kBrowseImages = 17032;
constexpr COLORREF kDefaultImagesMask = RGB(255, 0, 255);
// In a caller's bitmap, pixels of exactly this light grey become transparent; the built-in strip
// uses magenta instead.
constexpr COLORREF kOwnBitmapMask = RGB(192, 192, 192);

// Picks the image list depth that matches the bitmap. Depths without a case of their own, such as
// 1 or 4 bits, share the 4-bit list, and each result carries a mask because transparency depends
// on it.
UINT ImageListColorFlags(int nBitsPerPixel) {
  switch (nBitsPerPixel) {
    case 8:
      return ILC_COLOR8 | ILC_MASK;
    case 16:
      return ILC_COLOR16 | ILC_MASK;
    case 24:
      return ILC_COLOR24 | ILC_MASK;
    case 32:
      return ILC_COLOR32 | ILC_MASK;
    default:
      return ILC_COLOR4 | ILC_MASK;
  }
}

}  // namespace

// The button lives in a strip cut from the right of the client area, and m_rectBrowseButton keeps
// its place in client coordinates, beyond the client's right edge. The Enable methods choose the
// mode, prepare pictures or a label and then recalculate the layout. Hovering captures the mouse,
// so later moves and clicks arrive as ordinary client messages; a press and release on the button
// ends in OnBrowseAction, which Alt+Down and Alt+Right also reach.
IMPLEMENT_DYNCREATE(CKitEdit, CEdit)

BEGIN_MESSAGE_MAP(CKitEdit, CEdit)
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_NCHITTEST()
  ON_WM_NCLBUTTONDBLCLK()
  ON_WM_NCMOUSEMOVE()
  ON_WM_CANCELMODE()
  ON_WM_LBUTTONDOWN()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CKitEdit::CKitEdit() = default;

CKitEdit::~CKitEdit() {
  // An edit object that goes with its window still up never sees its own
  // WM_DESTROY: the popup must not outlive it pointing here.
  CloseCalculatorPopup();
}

// ------------------------------------------------------------------ modes

void CKitEdit::EnableCustomBrowse(BOOL bEnable, LPCTSTR lpszLabel) {
  NV_ASSERT(GetSafeHwnd() != nullptr, "the browse button needs the edit's window");
  NV_ASSERT(lpszLabel != nullptr, "a custom browse button needs a label");
  m_nBrowseMode = bEnable ? BrowseCustom : BrowseNone;
  m_strBrowseLabel = lpszLabel ? lpszLabel : "";
  // DrawBrowseButton prefers a picture to the label, so leftovers of an earlier mode must go for
  // the label to show. With the size at zero the strip falls back to its minimum width.
  m_BrowseImages.DeleteImageList();
  m_sizeBrowseImage = CSize(0, 0);
  RecalcBrowseLayout();
}

void CKitEdit::EnableFileBrowse(LPCTSTR lpszDefExt, LPCTSTR lpszFilter) {
  NV_ASSERT(GetSafeHwnd() != nullptr, "the browse button needs the edit's window");
  m_nBrowseMode = BrowseFile;
  m_strDefExt = lpszDefExt ? lpszDefExt : "";
  m_strFilter = lpszFilter ? lpszFilter : "";
  // Pictures come before layout, since RecalcBrowseLayout derives the strip's width from the
  // picture size set here.
  LoadDefaultBrowseImages();
  RecalcBrowseLayout();
}

void CKitEdit::EnableFolderBrowse() {
  NV_ASSERT(GetSafeHwnd() != nullptr, "the browse button needs the edit's window");
  NV_ASSERT(g_pShellManager != nullptr, "folder browsing needs the shell manager");
  m_nBrowseMode = BrowseFolder;
  LoadDefaultBrowseImages();
  RecalcBrowseLayout();
}

void CKitEdit::EnableCalculator(const CStringList* plstExtraCommands) {
  m_nBrowseMode = BrowseCalculator;
  m_lstCalcExtraCommands.RemoveAll();
  // AddTail copies the strings, so the caller's list need not outlive this call. The cast is there
  // only because the MFC overload takes a non-const pointer.
  if (plstExtraCommands != nullptr) m_lstCalcExtraCommands.AddTail(const_cast<CStringList*>(plstExtraCommands));
  LoadDefaultBrowseImages();
  RecalcBrowseLayout();
}

// ----------------------------------------------------------------- images

void CKitEdit::ReplaceImages(HBITMAP hbmImages, COLORREF clrMask) {
  BITMAP bm{};
  if (hbmImages == nullptr || ::GetObject(hbmImages, sizeof(bm), &bm) == 0) return;
  // The preset size is the size of one cell, and Add cuts the bitmap into cells of that width: at
  // 16 pixels, a 48-pixel strip gives three images. Without a preset the whole bitmap is one
  // image. Callers empty the image list beforehand, as Create needs one with no handle.
  const int cy = m_sizeBrowseImage.cy > 0 ? m_sizeBrowseImage.cy : bm.bmHeight;
  const int cx = m_sizeBrowseImage.cx > 0 ? m_sizeBrowseImage.cx : bm.bmWidth;
  if (!m_BrowseImages.Create(cx, cy, ImageListColorFlags(bm.bmBitsPixel), 0, 0)) return;
  CBitmap* bitmap = CBitmap::FromHandle(hbmImages);
  m_BrowseImages.Add(bitmap, clrMask);
}

void CKitEdit::LoadDefaultBrowseImages() {
  m_BrowseImages.DeleteImageList();
  // Must be set before ReplaceImages, which would otherwise take the whole strip as a single
  // picture.
  m_sizeBrowseImage = CSize(16, 16);
  m_bDefaultBrowseImage = TRUE;
  CKitLocalResource localResource;
  const UINT id = globalData.CanUseHighColorImages() ? kBrowseImagesHighColor : kBrowseImages;
  auto strip = static_cast<HBITMAP>(
      ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // Without the pictures the button keeps only its face and frame.
  if (strip == nullptr) return;
  // The image list keeps its own copy of the pixels, so the strip can be deleted straight
  // afterwards.
  ReplaceImages(strip, kDefaultImagesMask);
  ::DeleteObject(strip);
}

void CKitEdit::SetBrowseImage(HICON hIcon, BOOL bOwnHandle) {
  m_BrowseImages.DeleteImageList();
  if (hIcon == nullptr) {
    m_sizeBrowseImage = CSize(0, 0);
    return;
  }
  ICONINFO info{};
  BITMAP bm{};
  // GetIconInfo hands out new bitmaps that the caller must delete. A monochrome icon has no colour
  // bitmap, so its size stays 0 x 0 and no image list is made.
  if (::GetIconInfo(hIcon, &info)) {
    if (info.hbmColor != nullptr) ::GetObject(info.hbmColor, sizeof(bm), &bm);
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  }
  m_sizeBrowseImage = CSize(bm.bmWidth, bm.bmHeight);
  if (bm.bmWidth > 0 && bm.bmHeight > 0 &&
      m_BrowseImages.Create(bm.bmWidth, bm.bmHeight, ImageListColorFlags(bm.bmBitsPixel), 0, 0))
    m_BrowseImages.Add(hIcon);
  m_bDefaultBrowseImage = FALSE;
  // An owned icon is destroyed only now, after the list has taken its copy.
  if (bOwnHandle) ::DestroyIcon(hIcon);
}

void CKitEdit::SetBrowseImage(HBITMAP hBitmap, BOOL bOwnHandle) {
  m_BrowseImages.DeleteImageList();
  if (hBitmap == nullptr) {
    m_sizeBrowseImage = CSize(0, 0);
    return;
  }
  BITMAP bm{};
  ::GetObject(hBitmap, sizeof(bm), &bm);
  // The full bitmap size makes ReplaceImages treat the bitmap as one picture rather than a strip.
  m_sizeBrowseImage = CSize(bm.bmWidth, bm.bmHeight);
  // The list is built from a copy, so the caller's bitmap is left alone and is deleted only when
  // bOwnHandle says so.
  auto copy = static_cast<HBITMAP>(::CopyImage(hBitmap, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (copy != nullptr) {
    ReplaceImages(copy, kOwnBitmapMask);
    ::DeleteObject(copy);
  }
  m_bDefaultBrowseImage = FALSE;
  if (bOwnHandle) ::DeleteObject(hBitmap);
}

void CKitEdit::SetBrowseImage(UINT nBitmapId) {
  m_BrowseImages.DeleteImageList();
  if (nBitmapId == 0) {
    m_sizeBrowseImage = CSize(0, 0);
    return;
  }
  m_bDefaultBrowseImage = FALSE;
  CKitToolBarImages images;
  const BOOL loaded = images.Load(nBitmapId);
  NV_ASSERT(loaded, "the browse picture's bitmap resource does not load");
  if (!loaded) return;
  // The handle still belongs to the local images object, so a copy is made, and the overload
  // called next is told to delete that copy.
  auto copy = static_cast<HBITMAP>(::CopyImage(images.GetBitmapHandle(), IMAGE_BITMAP, 0, 0, 0));
  if (copy != nullptr) SetBrowseImage(copy, TRUE);
}

// ----------------------------------------------------------------- layout

void CKitEdit::RecalcBrowseLayout() {
  // Four pixels of room on each side of the picture, and at least 20 in all: a 16-pixel picture
  // gives 24, no picture gives 20. This is worked out even without a window, so that OnNcCalcSize
  // has the width once there is one.
  m_nBrowseWidth = std::max(static_cast<int>(m_sizeBrowseImage.cx) + 8, 20);
  if (GetSafeHwnd() == nullptr) return;
  // Nothing moves or changes size; SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE, which is
  // where the strip is really reserved or given back.
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  if (m_nBrowseMode != BrowseNone) {
    CRect window;
    GetWindowRect(window);
    // Measured from the outer window edge, so a border is included for now. OnNcPaint later
    // replaces the rectangle with the one it actually draws.
    window.left = window.right - m_nBrowseWidth;
    ScreenToClient(window);
    m_rectBrowseButton = window;
  } else {
    m_rectBrowseButton.SetRectEmpty();
  }
}

void CKitEdit::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  // The base goes first because it turns rgrc[0] from the window rectangle into the client
  // rectangle; the strip is then taken off that, inside any border.
  CEdit::OnNcCalcSize(bCalcValidRects, lpncsp);
  if (m_nBrowseMode != BrowseNone) lpncsp->rgrc[0].right -= m_nBrowseWidth;
}

void CKitEdit::OnNcPaint() {
  Default();
  if (m_nBrowseMode == BrowseNone) return;
  CWindowDC dc(this);
  CRect window, client;
  GetWindowRect(window);
  GetClientRect(client);
  ClientToScreen(client);
  // The strip starts where the client area ends. With a window from 100 to 300, a 2-pixel border
  // and a 24-pixel strip, the client area ends at 274 and the button runs from 274 to 298.
  CRect button(client.right, client.top, client.right + m_nBrowseWidth, client.bottom);
  CRect inDC = button;
  // A window DC has its origin at the window's top left corner, not the client's, so screen
  // coordinates are shifted by the window position.
  inDC.OffsetRect(-window.left, -window.top);
  CRgn clip;
  clip.CreateRectRgnIndirect(inDC);
  dc.SelectClipRgn(&clip);
  DrawBrowseButton(&dc, inDC, m_bBrowsePressed, m_bBrowseHot);
  dc.SelectClipRgn(nullptr);
  // Stored in client coordinates, the form in which the mouse handlers test it.
  ScreenToClient(button);
  m_rectBrowseButton = button;
}

void CKitEdit::DrawBrowseButton(CDC* pDC, CRect rect, BOOL bPressed, BOOL bHot) {
  NV_ASSERT(m_nBrowseMode != BrowseNone, "a browse button is drawn only where there is one");
  const auto state = bPressed ? CKitVisualManager::ButtonPressed
                     : bHot   ? CKitVisualManager::ButtonHighlighted
                              : CKitVisualManager::ButtonRegular;
  COLORREF textColor = globalData.clrBtnText;
  // The look draws the face and may change the text colour. FALSE from it means that no picture or
  // label is added.
  if (!CKitControlsLook::GetInstance()->OnDrawBrowseButton(pDC, rect, this, state, textColor)) return;

  if (m_BrowseImages.GetSafeHandle() != nullptr) {
    int image = 0;
    // Only the default strip holds several pictures, so the mode picks an index there; a caller's
    // own picture is always image 0.
    if (m_bDefaultBrowseImage) {
      switch (m_nBrowseMode) {
        case BrowseCalculator:
          image = 2;
          break;
        case BrowseFile:
          image = 1;
          break;
        default:
          image = 0;
          break;
      }
    }
    CPoint point = rect.CenterPoint();
    point.Offset(-m_sizeBrowseImage.cx / 2, -m_sizeBrowseImage.cy / 2);
    if (bPressed && CKitVisualManager::GetInstance()->IsOffsetPressedButton()) point.Offset(1, 1);
    m_BrowseImages.Draw(pDC, image, point, ILD_NORMAL);
    return;
  }
  if (m_strBrowseLabel.IsEmpty()) return;
  const COLORREF oldColor = pDC->SetTextColor(textColor);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  CFont* oldFont = static_cast<CFont*>(pDC->SelectStockObject(DEFAULT_GUI_FONT));
  CRect text = rect;
  text.DeflateRect(1, 2);
  text.OffsetRect(0, -2);
  if (bPressed) text.OffsetRect(1, 1);
  pDC->DrawText(m_strBrowseLabel, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  pDC->SetTextColor(oldColor);
  pDC->SetBkMode(oldMode);
  pDC->SelectObject(oldFont);
}

// ------------------------------------------------------------------ mouse

void CKitEdit::RedrawBrowseButton() {
  if (GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void CKitEdit::ResetBrowseState() {
  m_bBrowsePressed = FALSE;
  m_bBrowseCaptured = FALSE;
  m_bBrowseHot = FALSE;
  RedrawBrowseButton();
}

// Reporting the button as a caption makes Windows send non-client mouse messages for it, and
// OnNcMouseMove starts the hover from those.
LRESULT CKitEdit::OnNcHitTest(CPoint point) {
  ScreenToClient(&point);
  if (IsInBrowseButton(point)) return HTCAPTION;
  return static_cast<LRESULT>(Default());
}

void CKitEdit::OnNcMouseMove(UINT nHitTest, CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  // Capture is taken on hover, not just on a press. From then on Windows sends client messages
  // even though the button lies outside the client area, which is how OnMouseMove sees the pointer
  // leave and OnLButtonDown sees the press.
  if (!m_bBrowseCaptured && m_rectBrowseButton.PtInRect(client)) {
    SetCapture();
    m_bBrowseHot = TRUE;
    RedrawBrowseButton();
  }
  CEdit::OnNcMouseMove(nHitTest, point);
}

void CKitEdit::OnMouseMove(UINT nFlags, CPoint point) {
  // m_bBrowseCaptured marks a press in progress, not the hover capture. While it is set, the
  // button springs up when the pointer leaves and goes down again when it returns, with a redraw
  // only on a change.
  if (m_bBrowseCaptured) {
    const BOOL pressed = m_rectBrowseButton.PtInRect(point);
    if (pressed != m_bBrowsePressed) {
      m_bBrowsePressed = pressed;
      RedrawBrowseButton();
    }
    return;
  }
  // The hover ends here, and the capture must be given back or the edit would go on taking mouse
  // input meant for other windows.
  if (m_bBrowseHot && !m_rectBrowseButton.PtInRect(point)) {
    m_bBrowseHot = FALSE;
    ::ReleaseCapture();
    RedrawBrowseButton();
  }
  CEdit::OnMouseMove(nFlags, point);
}

void CKitEdit::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!IsInBrowseButton(point)) {
    CEdit::OnLButtonDown(nFlags, point);
    return;
  }
  SetFocus();
  m_bBrowsePressed = TRUE;
  m_bBrowseCaptured = TRUE;
  SetCapture();
  RedrawBrowseButton();
}

void CKitEdit::OnLButtonUp(UINT nFlags, CPoint point) {
  if (!m_bBrowseCaptured) {
    CEdit::OnLButtonUp(nFlags, point);
    return;
  }
  ::ReleaseCapture();
  // The state is cleared before the action, which may run a modal dialog or open a popup; the
  // button must not stay pressed meanwhile. A release outside the button cancels the press without
  // an action.
  ResetBrowseState();
  if (m_rectBrowseButton.PtInRect(point)) OnBrowseAction();
}

// Since the button reports itself as a caption, default handling would take a double click as one
// on a title bar, so the message is swallowed.
void CKitEdit::OnNcLButtonDblClk(UINT, CPoint) {}

void CKitEdit::OnCancelMode() {
  CEdit::OnCancelMode();
  if (IsWindowEnabled()) ::ReleaseCapture();
  // An interrupted press is dropped without running the action: with m_bBrowseCaptured cleared, a
  // later button-up goes to the base edit.
  ResetBrowseState();
}

// --------------------------------------------------------------- keyboard

BOOL CKitEdit::PreTranslateMessage(MSG* pMsg) {
  // Alt+Down and Alt+Right do the button's work from the keyboard, whichever kind of button it is.
  if (pMsg->message == WM_SYSKEYDOWN && (pMsg->wParam == VK_DOWN || pMsg->wParam == VK_RIGHT) &&
      m_nBrowseMode != BrowseNone) {
    OnBrowseAction();
    return TRUE;
  }
  if (pMsg->message == WM_CHAR && m_nBrowseMode == BrowseCalculator &&
      !IsCalculatorChar(static_cast<UINT>(pMsg->wParam)))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

// Judges a key against the text as it stands before the key takes effect. One decimal separator is
// allowed, so "3.5" refuses both a second point and a comma. A minus is allowed once and only at
// the start: in "12" it passes with the caret before the 1 and is refused after it.
BOOL CKitEdit::IsCalculatorChar(UINT nChar) {
  CString text;
  GetWindowText(text);
  if (nChar >= '0' && nChar <= '9') return TRUE;
  if (nChar == ',' || nChar == '.') return text.Find('.') < 0 && text.Find(',') < 0;
  if (nChar == '-') {
    int start = 0, end = 0;
    GetSel(start, end);
    return text.Find('-') < 0 && start == 0;
  }
  // Printable characters other than those are refused; control
  // characters (Backspace ...) pass.
  return nChar < 0x20 || nChar == 0x7F;
}

// ---------------------------------------------------------------- actions

void CKitEdit::OnBrowseAction() {
  switch (m_nBrowseMode) {
    case BrowseCalculator: {
      // A second press closes the open popup instead of making another. The member is cleared
      // before WM_CLOSE is sent, so nothing that runs during the close finds the old pointer here.
      if (m_pCalculatorPopup != nullptr) {
        CKitCalculatorPopup* popup = m_pCalculatorPopup;
        m_pCalculatorPopup = nullptr;
        popup->SendMessage(WM_CLOSE);
        return;
      }
      CString text;
      GetWindowText(text);
      double value = 0.0;
      if (!text.IsEmpty()) {
        // Typing allows a comma as separator, but sscanf reads a point in the default C locale, so
        // "2,5" becomes 2.5. Text that does not start with a number opens the calculator at zero.
        text.Replace(',', '.');
        if (std::sscanf(text, "%lf", &value) != 1) value = 0.0;
      }
      auto* popup = new CKitCalculatorPopup(value, 0, this);
      m_pCalculatorPopup = popup;
      if (!m_lstCalcExtraCommands.IsEmpty()) popup->GetCalculator()->SetAdditionalCommands(m_lstCalcExtraCommands);
      CRect window;
      GetWindowRect(window);
      if (popup->Create(this, window.left, window.bottom, nullptr, TRUE, FALSE)) {
        popup->GetCalculator()->SetFocus();
        CRect popupRect;
        popup->GetWindowRect(popupRect);
        popup->UpdateShadow(&popupRect);
        // Returning here skips the SetFocus at the end, which would take the focus away from the
        // calculator.
        return;
      }
      // A popup whose window failed has deleted itself.
      m_pCalculatorPopup = nullptr;
      break;
    }
    case BrowseFile: {
      // The dialog wants strings separated by nulls and closed by two. "Text|*.txt" becomes
      // "Text", null, "*.txt", null, and the string's own terminator supplies the second, so a
      // filter without a trailing bar works too.
      std::string filter(static_cast<LPCTSTR>(m_strFilter));
      for (char& c : filter)
        if (c == '|') c = '\0';
      filter.push_back('\0');
      char path[MAX_PATH * 4] = {};
      CString current;
      GetWindowText(current);
      // The buffer works both ways: the current text is the dialog's starting name, cut to fit if
      // too long, and the chosen path comes back in it.
      lstrcpyn(path, current, static_cast<int>(sizeof(path)));
      OPENFILENAME ofn{};
      ofn.lStructSize = sizeof(ofn);
      CWnd* main = AfxGetMainWnd();
      ofn.hwndOwner = main != nullptr ? main->GetSafeHwnd() : nullptr;
      ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : filter.c_str();
      // Filter indexes count from 1, so this selects the first pair.
      ofn.nFilterIndex = m_strFilter.IsEmpty() ? 0 : 1;
      ofn.lpstrFile = path;
      ofn.nMaxFile = static_cast<DWORD>(sizeof(path));
      ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strDefExt);
      ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
      if (::GetOpenFileName(&ofn)) {
        SetWindowText(path);
        NotifyOwnerOfChange();
      }
      if (CWnd* parent = GetParent())
        parent->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
      break;
    }
    case BrowseFolder: {
      NV_ASSERT(g_pShellManager != nullptr, "folder browsing needs the shell manager");
      if (g_pShellManager == nullptr) break;
      CString current, folder;
      GetWindowText(current);
      if (g_pShellManager->BrowseForFolder(folder, this, current, nullptr, BIF_RETURNONLYFSDIRS, nullptr)) {
        SetWindowText(folder);
        NotifyOwnerOfChange();
      }
      break;
    }
    // A custom button has no built-in action; the press only brings the focus back to the edit.
    case BrowseCustom:
    case BrowseNone:
      break;
  }
  SetFocus();
}

void CKitEdit::NotifyOwnerOfChange() {
  CWnd* owner = GetOwner();
  if (!owner || !owner->GetSafeHwnd()) return;
  const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID());
  // Packed as an edit's own notifications are, with the control id in the low word and the code in
  // the high word. They are posted rather than sent, so the owner handles them after the browse
  // action has returned.
  owner->PostMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetSafeHwnd()));
  owner->PostMessage(WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CKitEdit::OnCalculatorExtraCommand(CKitCalculator*, UINT) {
  NV_ASSERT(false, "an edit that gives the calculator extra keys handles them");
}

void CKitEdit::CloseCalculatorPopup() {
  // The popup goes with the edit: it would otherwise write its result to,
  // and give the focus to, a window that is no more.
  if (m_pCalculatorPopup == nullptr) return;
  CKitCalculatorPopup* popup = m_pCalculatorPopup;
  // Links are cut in both directions before the window is destroyed, so that nothing done during
  // the teardown reaches this edit. The cleared member also makes a second call, from the
  // destructor after OnDestroy, do nothing.
  m_pCalculatorPopup = nullptr;
  popup->GetCalculator()->m_pOwnerEdit = nullptr;
  if (popup->GetSafeHwnd() != nullptr) popup->DestroyWindow();
}

void CKitEdit::OnDestroy() {
  CloseCalculatorPopup();
  CEdit::OnDestroy();
}

// The drop-down toolbar: the button with its delay timer, drawing, size and
// archive; the group's toolbar; and the popup frame that shows a copy of the
// group next to the button.
#include "kitdropdowntoolbar.h"

#include <win/assert.h>

#include <algorithm>

#include "kitglobals.h"
#include "kitmenusound.h"
#include "kitpopupmenubar.h"
#include "kittoolbarslook.h"
#include "kitvisualmanager.h"

// Shows one command of a group in a single toolbar button, and the whole group in a popup when the
// mouse is held on that button. A press starts a delay timer; a release before it fires lets the
// toolbar run the shown command, otherwise the timer opens a frame with a copy of the group's
// toolbar. The copy borrows the group's button objects and takes the mouse capture. Picking a
// command there makes it the button's shown command, posts it to the owner and destroys the frame.
// Button and frame point at each other, so whichever goes first clears the other's link.
IMPLEMENT_SERIAL(CKitDropDownToolBar, CKitToolBar, 1)
IMPLEMENT_SERIAL(CKitDropDownToolbarButton, CKitToolbarButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitDropDownFrame, CMiniFrameWnd, VERSIONABLE_SCHEMA | 1)

UINT CKitDropDownToolbarButton::m_nDropDownDelay = 500;
// The button whose delay is running, or null. The timer callback is static and gets only a window
// handle, so this is how it finds its button.
CKitDropDownToolbarButton* CKitDropDownToolbarButton::m_pCurrentButton = nullptr;

namespace {

// The same id is used on every parent bar. This works because OnClick stops another button's delay
// before it starts a new one.
constexpr UINT_PTR kDelayTimer = 1;
constexpr UINT kFrameToolBarId = 59431;
// Customize menu commands that make no sense for a button whose image and
// text come from its group.
constexpr UINT kGreyedCustomizeCommands[] = {16914, 16915, 16916, 16913, 16911};

bool IsSeparatorButton(const CKitToolbarButton* button) { return (button->m_nStyle & TBBS_SEPARATOR) != 0; }

// Ids 0 and -1 mark entries that have no command to run, such as plain sub-menu openers.
bool IsCommand(UINT id) { return id != 0 && id != (UINT)-1; }

// The prompt of a command after its first line break ("" when none).
CString CommandLabel(UINT id) {
  // Unlike a cut at the second break, this keeps all the text after the first one: "Opens a
  // file\nOpen" gives "Open".
  CString prompt;
  if (!prompt.LoadString(id)) return CString();
  const int newline = prompt.Find('\n');
  return newline < 0 ? CString() : prompt.Mid(newline + 1);
}

// Keeps a button's image fields and puts them back when it goes.
class ImageFieldsKeeper {
 public:
  // Copies the five fields that OnDraw and CalculateSize overwrite for a base class call. The
  // keeper holds a reference, so it must not outlive the button.
  explicit ImageFieldsKeeper(CKitToolbarButton& button)
      : button_(button),
        image_(button.m_iImage),
        userImage_(button.m_iUserImage),
        isUser_(button.m_bUserImage),
        showImage_(button.m_bShowImage),
        noFill_(button.m_bNoFill) {}
  ~ImageFieldsKeeper() {
    button_.m_iImage = image_;
    button_.m_iUserImage = userImage_;
    button_.m_bUserImage = isUser_;
    button_.m_bShowImage = showImage_;
    button_.m_bNoFill = noFill_;
  }
  ImageFieldsKeeper(const ImageFieldsKeeper&) = delete;
  ImageFieldsKeeper& operator=(const ImageFieldsKeeper&) = delete;

 private:
  CKitToolbarButton& button_;
  int image_, userImage_;
  BOOL isUser_, showImage_, noFill_;
};

}  // namespace

// ====================================================================== group toolbar

BEGIN_MESSAGE_MAP(CKitDropDownToolBar, CKitToolBar)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CKitDropDownToolBar::CKitDropDownToolBar() { m_bLocked = TRUE; }

// The caller's lock flag is ignored and TRUE is passed on, because a group has to keep images of
// its own: OnDraw draws from m_OwnImages and the frame's OnCreate asserts that the group is
// locked.
BOOL CKitDropDownToolBar::LoadBitmapImages(UINT uiResID, UINT uiColdResID, UINT uiMenuResID, BOOL /*bLocked*/,
                                           UINT uiDisabledResID, UINT uiMenuDisabledResID) {
  return CKitToolBar::LoadBitmapImages(uiResID, uiColdResID, uiMenuResID, TRUE, uiDisabledResID, uiMenuDisabledResID);
}

BOOL CKitDropDownToolBar::LoadToolBarResource(UINT uiResID, UINT uiColdResID, UINT uiMenuResID, BOOL /*bLocked*/,
                                              UINT uiDisabledResID, UINT uiMenuDisabledResID, UINT uiHotResID) {
  return CKitToolBar::LoadToolBarResource(uiResID, uiColdResID, uiMenuResID, TRUE, uiDisabledResID,
                                          uiMenuDisabledResID, uiHotResID);
}

// Non-null only for the copy inside an open popup. The group itself has another parent, so this
// also tells the two apart.
CKitDropDownFrame* CKitDropDownToolBar::GetDropDownFrame() const {
  if (!GetSafeHwnd()) return nullptr;
  return DYNAMIC_DOWNCAST(CKitDropDownFrame, CWnd::FromHandlePermanent(::GetParent(GetSafeHwnd())));
}

// Handles a pick in the popup. FALSE leaves the click to the usual handling: for a disabled
// button, an id that is no command, or a bar that is not inside a drop-down frame.
BOOL CKitDropDownToolBar::InterceptButtonCommand(CKitToolbarButton* pButton) {
  if (!pButton || (pButton->m_nStyle & TBBS_DISABLED) || !IsCommand(pButton->m_nID)) return FALSE;
  CKitDropDownFrame* frame = GetDropDownFrame();
  if (!frame) return FALSE;
  const UINT command = pButton->m_nID;
  if (frame->m_pParentButton) frame->m_pParentButton->SelectCommand(command);
  // The command is posted, not sent, so it runs after the popup has gone. The owner has to be
  // fetched before the frame is destroyed.
  if (CWnd* owner = GetOwner()) owner->PostMessage(WM_COMMAND, command);
  // The frame owns this bar: nothing of it is touched after this.
  frame->DestroyWindow();
  return TRUE;
}

// The target passed in is ignored; the buttons' states come from this bar's own command target.
void CKitDropDownToolBar::OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL bDisableIfNoHndler) {
  UpdateCmdUIFrom(GetCommandTarget(), bDisableIfNoHndler);
}

// The popup works like a menu: the button under the mouse is drawn pressed, without a click, and
// the pressed index follows the hot one.
void CKitDropDownToolBar::OnMouseMove(UINT /*nFlags*/, CPoint point) {
  // For whole pixels a difference below 1 means the same point. Windows can send a mouse move
  // without any movement, and such a message must not change the hot button.
  if (std::abs(point.x - m_ptLastMouse.x) < 1 && std::abs(point.y - m_ptLastMouse.y) < 1) {
    m_ptLastMouse = point;
    return;
  }
  m_ptLastMouse = point;
  int hot = HitTest(point);
  // Separators, and disabled buttons unless these may be highlighted, count as no button at all,
  // so moving onto one clears the highlight.
  if (const CKitToolbarButton* button = GetButton(hot);
      button && (IsSeparatorButton(button) || ((button->m_nStyle & TBBS_DISABLED) && !AllowHighlightDisabled())))
    hot = -1;
  if (!m_bMouseTracked) {
    m_bMouseTracked = TRUE;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), HOVER_DEFAULT};
    TrackMouse(&track);
  }
  if (hot == m_iHotButton) return;
  const int old = m_iHotButton;
  m_iHotButton = hot;
  m_iPressedButton = hot;
  // The style is set on the group's own button objects, which the copy shares. The old button must
  // therefore lose its pressed bit before the new one gets it.
  if (CKitToolbarButton* button = GetButton(old)) SetButtonStyle(old, button->m_nStyle & ~TBBS_PRESSED);
  if (CKitToolbarButton* button = GetButton(hot)) SetButtonStyle(hot, button->m_nStyle | TBBS_PRESSED);
  InvalidateButton(old);
  InvalidateButton(hot);
  UpdateWindow();
  if (CKitToolbarButton* button = GetButton(hot)) {
    ShowCommandMessageString(button->m_nID);
  } else if (!IsHelpMode()) {
    if (CWnd* owner = GetOwner()) owner->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  }
  OpenMenuButton(hot);
}

// The bar holds the mouse capture, so a release anywhere on the screen can arrive here. Outside
// the client area it closes the popup without running a command, except in customize mode.
void CKitDropDownToolBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (!GetCustomizeModeFlag()) {
    CRect client;
    GetClientRect(client);
    if (!client.PtInRect(point)) {
      if (CKitDropDownFrame* frame = GetDropDownFrame()) {
        // The bar is a member of the frame and goes with it, so the method must return at once.
        frame->DestroyWindow();
        return;
      }
    }
  }
  if (CKitToolbarButton* hot = GetButton(m_iHotButton)) {
    m_iPressedButton = m_iHotButton;
    hot->m_nStyle &= ~TBBS_PRESSED;
  }
  CKitToolBar::OnLButtonUp(nFlags, point);
}

// ====================================================================== button

CKitDropDownToolbarButton::CKitDropDownToolbarButton() { m_bLocked = TRUE; }

// The button starts as a copy of the group's first button and so shows that button's command. An
// empty group leaves the base fields as they were, and CalculateSize tries again while the id is
// still 0.
CKitDropDownToolbarButton::CKitDropDownToolbarButton(LPCTSTR lpszName, CKitDropDownToolBar* pToolBar) {
  NV_ASSERT(lpszName != nullptr, "a drop-down button has a name");
  NV_ASSERT(pToolBar != nullptr, "a drop-down button has its group");
  m_bLocked = TRUE;
  m_pDropDownBar = pToolBar;
  m_strDropDownName = lpszName ? lpszName : "";
  if (pToolBar) {
    if (const CKitToolbarButton* first = pToolBar->GetButton(0)) CKitToolbarButton::CopyFrom(*first);
  }
  m_iShownImage = 0;
}

CKitDropDownToolbarButton::~CKitDropDownToolbarButton() {
  // A running timer would leave m_pCurrentButton pointing at a destroyed button, which the
  // callback would then call.
  KillDelayTimer();
  if (CKitDropDownFrame* frame = m_pDropDownFrame) {
    m_pDropDownFrame = nullptr;
    // The link back is cut before the window is destroyed, because the frame's OnDestroy and
    // PostNcDestroy would otherwise call into this half-destroyed button.
    frame->m_pParentButton = nullptr;
    frame->DestroyWindow();
  }
}

// Only the group's resource id is stored, not the group. On loading, the group must already exist
// with a window, or m_pDropDownBar stays null and the button cannot open. The order of the three
// values must stay the same in both directions.
void CKitDropDownToolbarButton::Serialize(CArchive& ar) {
  CKitToolbarButton::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_pDropDownBar ? m_pDropDownBar->GetResourceID() : 0) << m_strDropDownName
       << static_cast<LONG>(m_iShownImage);
    return;
  }
  LONG resId = 0, shown = 0;
  CString name;
  ar >> resId >> name >> shown;
  m_pDropDownBar = nullptr;
  for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos;) {
    auto* bar = DYNAMIC_DOWNCAST(CKitDropDownToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
    // The copies shown in open drop-downs are not groups.
    if (!bar || !bar->GetSafeHwnd() || bar->GetResourceID() != static_cast<UINT>(resId) ||
        DYNAMIC_DOWNCAST(CKitDropDownFrame, CWnd::FromHandlePermanent(::GetParent(bar->GetSafeHwnd()))))
      continue;
    m_pDropDownBar = bar;
    break;
  }
  m_strDropDownName = name;
  m_iShownImage = shown;
  // The base class has restored m_nID, so the image is worked out again from the group as it is
  // now.
  SelectCommand(m_nID);
}

// The copy shares the group pointer but not the open frame or the delay timer, which stay with the
// source button. A source of another type gives only its base fields.
void CKitDropDownToolbarButton::CopyFrom(const CKitToolbarButton& src) {
  CKitToolbarButton::CopyFrom(src);
  const auto* other = DYNAMIC_DOWNCAST(CKitDropDownToolbarButton, const_cast<CKitToolbarButton*>(&src));
  if (!other) return;
  m_pDropDownBar = other->m_pDropDownBar;
  m_strDropDownName = other->m_strDropDownName;
  m_iShownImage = other->m_iShownImage;
  m_bShownUserImage = other->m_bShownUserImage;
}

// Makes a command the one the button shows and finds its image by position in the group. For New,
// separator, Open, Save, choosing Save gives image 2, because separators take no image. An id that
// is not in the group is still stored, with image 0.
void CKitDropDownToolbarButton::SelectCommand(UINT uiCmdId) {
  m_nID = uiCmdId;
  m_iShownImage = 0;
  m_bShownUserImage = FALSE;
  if (!m_pDropDownBar) return;
  int image = 0;
  for (POSITION pos = m_pDropDownBar->m_Buttons.GetHeadPosition(); pos;) {
    const auto* button = static_cast<CKitToolbarButton*>(m_pDropDownBar->m_Buttons.GetNext(pos));
    if (IsSeparatorButton(button)) continue;
    if (button->m_nID == uiCmdId) {
      m_bShownUserImage = button->m_bUserImage;
      // A user image is found by its own index in the shared user images, not by its position in
      // the group's strip.
      m_iShownImage = button->m_bUserImage ? button->m_iUserImage : image;
      return;
    }
    ++image;
  }
}

// Opens below the button on a horizontal bar and to its right on a vertical one. Returns FALSE
// when there is no group, no window or a popup is already open, so a button never has two frames.
BOOL CKitDropDownToolbarButton::OpenDropDown(CWnd* pWnd) {
  if (!m_pDropDownBar || m_pDropDownFrame) return FALSE;
  if (!pWnd) pWnd = m_pParentBar;
  if (!pWnd || !pWnd->GetSafeHwnd()) return FALSE;
  const auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, m_pParentBar);
  CPoint anchor = (!toolbar || toolbar->IsHorizontal()) ? CPoint(m_rect.left - 1, m_rect.bottom)
                                                        : CPoint(m_rect.right + 1, m_rect.top);
  pWnd->ClientToScreen(&anchor);
  auto* frame = new CKitDropDownFrame;
  // Both links are set before Create, because the frame's OnCreate already reads the parent button
  // to choose its direction.
  frame->m_pParentButton = this;
  m_pDropDownFrame = frame;
  if (frame->Create(pWnd, anchor.x, anchor.y, m_pDropDownBar)) return TRUE;
  // A frame that was not made is still ours: its window, if it got one, went
  // while it was being created.
  m_pDropDownFrame = nullptr;
  frame->m_pParentButton = nullptr;
  delete frame;
  return FALSE;
}

void CKitDropDownToolbarButton::CloseDropDown() {
  if (CKitDropDownFrame* frame = m_pDropDownFrame) {
    // The pointer is cleared first: the frame sends the parent bar a WM_LBUTTONUP while it is
    // being destroyed, and if that reaches OnClickUp it must find nothing left to close.
    m_pDropDownFrame = nullptr;
    frame->DestroyWindow();
  }
}

// The timer belongs to the parent bar's window, so this has to run while m_pParentBar is still the
// bar that the timer was set on.
void CKitDropDownToolbarButton::KillDelayTimer() {
  if (m_nDelayTimer != 0 && m_pParentBar && m_pParentBar->GetSafeHwnd())
    ::KillTimer(m_pParentBar->GetSafeHwnd(), kDelayTimer);
  m_nDelayTimer = 0;
  if (m_pCurrentButton == this) m_pCurrentButton = nullptr;
}

void CALLBACK CKitDropDownToolbarButton::DelayTimerProc(HWND hwnd, UINT /*uMsg*/, UINT_PTR /*idEvent*/,
                                                        DWORD /*dwTime*/) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  if (m_pCurrentButton) {
    // The timer id is still set, so this second call of OnClick takes the branch that opens or
    // closes the popup, and that branch also stops the timer.
    m_pCurrentButton->OnClick(wnd, FALSE);
  } else {
    ::KillTimer(hwnd, kDelayTimer);
  }
}

// Runs in two steps. The first call only starts the delay, 500 ms by default; the second, normally
// from the timer, stops it and opens the popup or closes an open one. If SetTimer fails,
// m_nDelayTimer stays 0 and the next call starts over.
BOOL CKitDropDownToolbarButton::OnClick(CWnd* pWnd, BOOL bDelay) {
  if (m_nDelayTimer == 0) {
    if (m_pParentBar && m_pParentBar->GetSafeHwnd()) {
      // One delay at a time in the whole program.
      if (m_pCurrentButton && m_pCurrentButton != this) m_pCurrentButton->KillDelayTimer();
      m_nDelayTimer = ::SetTimer(m_pParentBar->GetSafeHwnd(), kDelayTimer, m_nDropDownDelay, DelayTimerProc);
      if (m_nDelayTimer != 0) m_pCurrentButton = this;
    }
    return CKitToolbarButton::OnClick(pWnd, bDelay);
  }
  KillDelayTimer();
  CKitToolbarButton* reported = nullptr;
  if (m_pDropDownFrame) {
    CloseDropDown();
  } else {
    const BOOL inPopup = DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentBar) != nullptr;
    // Inside a popup menu a delayed call does not open the group, unless toolbars are being
    // customized.
    if (!(bDelay && inPopup && !CKitToolBar::GetCustomizeModeFlag())) OpenDropDown(pWnd);
    reported = this;
  }
  // A menu bar is told which button is dropped down, or null after a close.
  if (auto* menuBar = DYNAMIC_DOWNCAST(CKitMenuBar, m_pParentBar)) menuBar->DropDownButton(reported);
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) m_pParentBar->InvalidateRect(m_rect);
  return FALSE;
}

// FALSE lets the toolbar fire the shown command; TRUE means the release is used up. With a 500 ms
// delay, a release after 200 ms finds the timer running and gives FALSE, while one after 700 ms
// gives TRUE and closes the popup if it is open.
BOOL CKitDropDownToolbarButton::OnClickUp() {
  if (m_nDelayTimer != 0) {
    // A quick click: the toolbar fires the command the button shows.
    KillDelayTimer();
    return FALSE;
  }
  if (!m_pDropDownFrame) return TRUE;
  CloseDropDown();
  if (auto* menuBar = DYNAMIC_DOWNCAST(CKitMenuBar, m_pParentBar)) menuBar->DropDownButton(nullptr);
  return TRUE;
}

void CKitDropDownToolbarButton::OnParentChanged(CWnd* pWndParent) {
  // This must come before the base class call, while m_pParentBar still names the window that
  // holds the timer.
  if (pWndParent != m_pParentBar) KillDelayTimer();
  CKitToolbarButton::OnParentChanged(pWndParent);
  // Text and user image flag are cleared because what the button shows comes from the group,
  // through m_iShownImage and m_bShownUserImage.
  m_bShowText = FALSE;
  m_strText.Empty();
  m_bUserImage = FALSE;
}

void CKitDropDownToolbarButton::OnCancelMode() {
  if (m_pParentBar && m_pParentBar->GetSafeHwnd()) {
    m_pParentBar->InvalidateRect(m_rect);
    m_pParentBar->UpdateWindow();
  }
}

// Draws in three layers: the group's image through the base class, the corner triangle, then the
// border. The base class is told to draw no border, since the one drawn here goes round the full
// rectangle, triangle included.
void CKitDropDownToolbarButton::OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* /*pImages*/, BOOL bHorz,
                                       BOOL bCustomizeMode, BOOL bHighlight, BOOL bDrawBorder,
                                       BOOL bGrayDisabledButtons) {
  if (!pDC) return;
  FillInterior(pDC, rect, bHighlight);
  const BOOL large = CKitToolBar::IsLargeIcons();
  const int area = large ? 14 : 7;
  const int size = large ? 7 : 4;
  CRect rectImage = rect;
  // Keeps the image clear of the triangle: 4 pixels with small icons (7 / 2 + 1) and 8 with large
  // ones (14 / 2 + 1).
  rectImage.right -= area / 2 + 1;

  if (m_pDropDownBar) {
    CKitToolBarImages* strip = m_bShownUserImage ? CKitToolBar::GetUserImages() : &m_pDropDownBar->m_OwnImages;
    if (strip && strip->IsValid()) {
      // The toolbar draws its buttons inside a pass on its own strip; the
      // group's strip needs a pass of its own.
      CKitImagePassPause pause;
      strip->SetTransparentColor(globalData.clrBtnFace);
      CKitImageDrawState ds;
      if (strip->BeginDraw(ds, m_pDropDownBar->GetImageSize(), FALSE)) {
        {
          // The inner block ends before EndDraw, so the button has its own image fields back as
          // soon as the base class has drawn.
          ImageFieldsKeeper keep(*this);
          m_iImage = m_iUserImage = m_iShownImage;
          m_bShowImage = TRUE;
          m_bNoFill = TRUE;
          m_bUserImage = m_bShownUserImage;
          m_bDrawingImage = TRUE;
          CKitToolbarButton::OnDraw(pDC, m_bShownUserImage ? rect : rectImage, strip, bHorz, bCustomizeMode, bHighlight,
                                    FALSE, bGrayDisabledButtons);
          m_bDrawingImage = FALSE;
        }
        strip->EndDraw(ds);
      }
    }
  }

  const CSize shift = (m_nStyle & TBBS_PRESSED) ? CSize(1, 1) : CSize(0, 0);
  // With small icons and a rectangle whose right is 23 and bottom 22, the corners are (15,19),
  // (20,19) and (20,14): a right angle at the lower right. A pressed button moves all three by one
  // pixel.
  POINT triangle[3] = {{rect.right - area - 1, rect.bottom - size + 1},
                       {rect.right - size + 1, rect.bottom - size + 1},
                       {rect.right - size + 1, rect.bottom - area - 1}};
  for (POINT& corner : triangle) {
    corner.x += shift.cx;
    corner.y += shift.cy;
  }
  CBrush* oldBrush = pDC->SelectObject(&globalData.brBtnDkShadow);
  CGdiObject* oldPen = pDC->SelectStockObject(NULL_PEN);
  pDC->Polygon(triangle, 3);
  pDC->SelectObject(oldPen);
  pDC->SelectObject(oldBrush);

  if (bCustomizeMode || !HasHotBorder() || !bDrawBorder) return;
  CKitToolbarsLook* look = CKitToolbarsLook::GetInstance();
  // An open popup counts as pressed, so the button keeps its border for as long as the frame
  // exists.
  if (m_pDropDownFrame || (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED))) {
    look->OnDrawButtonBorder(pDC, this, rect,
                             IsCommand(m_nID) ? CKitVisualManager::ButtonPressed : CKitVisualManager::ButtonHighlighted);
  } else if (bHighlight && !(m_nStyle & (TBBS_DISABLED | TBBS_CHECKED | TBBS_INDETERMINATE))) {
    look->OnDrawButtonBorder(pDC, this, rect, CKitVisualManager::ButtonHighlighted);
  }
}

SIZE CKitDropDownToolbarButton::CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) {
  // With no command chosen yet, the button takes the group's first one, so that it has an image to
  // measure.
  if (m_nID == 0 && m_pDropDownBar) {
    if (const CKitToolbarButton* first = m_pDropDownBar->GetButton(0)) SelectCommand(first->m_nID);
  }
  CSize size;
  {
    ImageFieldsKeeper keep(*this);
    m_iImage = m_iShownImage;
    m_bUserImage = FALSE;
    m_bShowImage = TRUE;
    size = CKitToolbarButton::CalculateSize(pDC, sizeDefault, bHorz);
  }
  // Room for the triangle beside the image, matching the strip that OnDraw takes off the right
  // side.
  size.cx += CKitToolBar::IsLargeIcons() ? 9 : 4;
  return size;
}

// Offers the group as a sub-menu named after the drop-down. The temporary menu is destroyed when
// the method returns, so CreateFromMenu has to read it before then. Entries that are neither
// separators nor commands are left out.
BOOL CKitDropDownToolbarButton::ExportToMenuButton(CKitToolbarMenuButton& menuButton) const {
  if (!m_pDropDownBar) return FALSE;
  if (!CKitToolbarButton::ExportToMenuButton(menuButton)) return FALSE;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return FALSE;
  for (POSITION pos = m_pDropDownBar->m_Buttons.GetHeadPosition(); pos;) {
    const auto* button = static_cast<CKitToolbarButton*>(m_pDropDownBar->m_Buttons.GetNext(pos));
    if (IsSeparatorButton(button)) {
      menu.AppendMenu(MF_SEPARATOR);
    } else if (IsCommand(button->m_nID)) {
      const CString text = button->m_strText.IsEmpty() ? CommandLabel(button->m_nID) : button->m_strText;
      menu.AppendMenu(MF_STRING, button->m_nID, text);
    }
  }
  // The entry only opens the sub-menu, so the command and image that the base class export filled
  // in are taken off again.
  menuButton.m_nID = 0;
  menuButton.m_strText = m_strDropDownName;
  menuButton.m_iImage = -1;
  menuButton.m_bUserImage = FALSE;
  menuButton.m_bShowImage = FALSE;
  menuButton.CreateFromMenu(menu.GetSafeHmenu());
  return TRUE;
}

BOOL CKitDropDownToolbarButton::OnCustomizeMenu(CMenu* pMenu) {
  if (pMenu)
    for (UINT id : kGreyedCustomizeCommands) pMenu->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
  return TRUE;
}

int CKitDropDownToolbarButton::DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) {
  const CString listText = m_strListText;
  const CString text = m_strText;
  // The base class draws from these two strings, so both are swapped for the drop-down's name
  // during the call and put back afterwards.
  m_strListText = m_strDropDownName;
  m_strText = m_strDropDownName;
  const int width = CKitToolbarButton::DrawOnCustomizeList(pDC, rect, bSelected);
  m_strListText = listText;
  m_strText = text;
  return width;
}

// ====================================================================== frame

BEGIN_MESSAGE_MAP(CKitDropDownFrame, CMiniFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_WM_ACTIVATEAPP()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CKitDropDownFrame::CKitDropDownFrame() = default;

// OnDestroy normally empties the list already; doing it here too covers a frame whose window never
// got that far.
CKitDropDownFrame::~CKitDropDownFrame() {
  // The buttons are the group's.
  m_wndToolBar.m_Buttons.RemoveAll();
  if (m_wndToolBar.GetSafeHwnd()) m_wndToolBar.DestroyWindow();
}

// The window starts with no size at the given point; OnCreate builds the copy and RecalcLayout
// then gives the window its real place and size. The source must be stored before CreateEx, which
// calls OnCreate before it returns.
BOOL CKitDropDownFrame::Create(CWnd* pWndParent, int x, int y, CKitDropDownToolBar* pWndOriginToolbar) {
  PlayMenuSound(2);
  if (!pWndOriginToolbar) return FALSE;
  static const LPCSTR cls = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW),
                                                reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  m_pSourceToolBar = pWndOriginToolbar;
  // A position of -1, -1 means none was given: the frame then goes 5 pixels inside the parent's
  // client area, or to 0, 0 without a parent window.
  if (x == -1 && y == -1) {
    m_ptPosition = CPoint(0, 0);
    if (pWndParent && pWndParent->GetSafeHwnd()) {
      CRect client;
      pWndParent->GetClientRect(client);
      pWndParent->ClientToScreen(client);
      m_ptPosition = client.TopLeft() + CSize(5, 5);
    }
  } else {
    m_ptPosition = CPoint(x, y);
  }
  CWnd* owner = nullptr;
  if (const auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, pWndParent))
    owner = toolbar->GetOwner();
  else if (pWndParent)
    owner = pWndParent->GetOwner();
  if (!owner) owner = pWndParent;
  if (!CMiniFrameWnd::CreateEx(0, cls, "", WS_POPUP, CRect(x, y, x, y), owner, 0)) return FALSE;
  // Shown without activation, so the application's window keeps the focus and its active title
  // bar.
  ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

BOOL CKitDropDownFrame::IsParentBarHorizontal() const {
  if (!m_pParentButton) return TRUE;
  const auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, m_pParentButton->m_pParentBar);
  return bar == nullptr || bar->IsHorizontal();
}

int CKitDropDownFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMiniFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  NV_ASSERT(m_pSourceToolBar != nullptr && m_pSourceToolBar->IsLocked(), "a drop-down shows a locked group");
  const BOOL horizontal = IsParentBarHorizontal();
  // Left and right alignment together mean a vertical bar, so the group runs down under a
  // horizontal bar and across beside a vertical one.
  const DWORD align = horizontal ? (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT) : (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | align, CRect(1, 1, 1, 1), kFrameToolBarId)) {
    TRACE("%s", "Can't create toolbar bar\n");
    return -1;
  }
  CKitDropDownToolBar& source = *m_pSourceToolBar;
  m_wndToolBar.m_bLocked = TRUE;
  source.m_OwnImages.ShareImages(m_wndToolBar.m_OwnImages);
  source.m_OwnColdImages.ShareImages(m_wndToolBar.m_OwnColdImages);
  source.m_OwnDisabledImages.ShareImages(m_wndToolBar.m_OwnDisabledImages);
  m_wndToolBar.m_sizeOwnButton = source.m_sizeOwnButton;
  m_wndToolBar.m_sizeOwnImage = source.m_sizeOwnImage;
  m_wndToolBar.m_sizeOwnCurButton = source.m_sizeOwnCurButton;
  m_wndToolBar.m_sizeOwnCurImage = source.m_sizeOwnCurImage;
  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() & ~CBRS_GRIPPER);
  m_wndToolBar.SetOwner(source.GetOwner());
  m_wndToolBar.m_bRouteCommandsViaFrame = source.m_bRouteCommandsViaFrame;
  // Only pointers are added, so both bars hold the same button objects. The copy must give them up
  // before it is destroyed, and a style changed in the popup is changed in the group too.
  for (POSITION pos = source.m_Buttons.GetHeadPosition(); pos;) m_wndToolBar.m_Buttons.AddTail(source.m_Buttons.GetNext(pos));
  // The layout needs the buttons and sizes set above, so it comes after them.
  RecalcLayout();
  // With the capture the copy sees moves and the release outside the popup, which is how a drag
  // from the button picks an entry.
  m_wndToolBar.SetCapture();
  return 0;
}

// Places the frame at the anchor and moves it only when it would pass the right or bottom edge of
// the work area of the monitor nearest that point.
void CKitDropDownFrame::RecalcLayout(BOOL /*bNotify*/) {
  if (!GetSafeHwnd() || !m_wndToolBar.GetSafeHwnd()) return;
  const BOOL horizontal = IsParentBarHorizontal();
  CSize size = m_wndToolBar.CalcSize(horizontal);
  // OnSize leaves 4 of these 6 pixels to the edge, so a bar measured at 100 gets a frame of 106
  // and a width of 102.
  size += CSize(6, 6);
  CRect work;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (::GetMonitorInfo(::MonitorFromPoint(m_ptPosition, MONITOR_DEFAULTTONEAREST), &mi))
    work = mi.rcWork;
  else
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  int x = m_ptPosition.x;
  int y = m_ptPosition.y;
  if (x + size.cx > work.right) {
    if (horizontal) {
      // Under a horizontal bar the frame slides left until it fits. Beside a vertical bar it moves
      // to the other side, so that it does not cover the bar.
      x = work.right - size.cx - 1;
    } else if (m_pParentButton && m_pParentButton->m_pParentBar && m_pParentButton->m_pParentBar->GetSafeHwnd()) {
      CRect bar;
      m_pParentButton->m_pParentBar->GetWindowRect(bar);
      x = bar.left - size.cx;
    }
  }
  if (y + size.cy > work.bottom) {
    // Moves the frame above the button. With the anchor at 1000, a height of 200 and a button 22
    // high, y becomes 1000 - 200 - 26 = 774, so the frame ends at 974, 4 pixels above the button's
    // top at 978.
    y -= size.cy;
    if (m_pParentButton)
      y -= m_pParentButton->Rect().Height() + 4;
    else
      y = std::max(y, 0);
  }
  SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKitDropDownFrame::OnSize(UINT /*nType*/, int cx, int cy) {
  // Default is called in place of the base class handler, which would call RecalcLayout and set
  // the window's position again from within its own resize.
  Default();
  if (m_wndToolBar.GetSafeHwnd())
    m_wndToolBar.SetWindowPos(nullptr, 2, 2, cx - 4, cy - 4, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CKitDropDownFrame::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(client);
  pDC->FillSolidRect(client, globalData.clrBarFace);
  return TRUE;
}

void CKitDropDownFrame::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(client);
  // Two nested one-pixel edges fill exactly the 2 pixels that OnSize leaves free round the bar.
  dc.Draw3dRect(client, globalData.clrBarLight, globalData.clrBarDkShadow);
  client.DeflateRect(1, 1);
  dc.Draw3dRect(client, globalData.clrBarHilite, globalData.clrBarShadow);
}

int CKitDropDownFrame::OnMouseActivate(CWnd* /*pDesktopWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
  // The click is still delivered to the popup; only the activation is refused.
  return MA_NOACTIVATE;
}

void CKitDropDownFrame::OnActivateApp(BOOL bActive, DWORD /*dwThreadID*/) {
  // Closes the popup when the user switches to another application. The close is posted, so the
  // window is not destroyed in the middle of the activation message. In customize mode it stays
  // open.
  if (!bActive && !CKitToolBar::GetCustomizeModeFlag()) PostMessage(WM_CLOSE);
}

void CKitDropDownFrame::OnDestroy() {
  // The group's buttons leave before the copy's window goes.
  m_wndToolBar.m_Buttons.RemoveAll();
  if (CKitDropDownToolbarButton* button = m_pParentButton) {
    // The link is cleared only if it still points here, since CloseDropDown may have cleared it
    // before.
    if (button->m_pDropDownFrame == this) button->m_pDropDownFrame = nullptr;
    button->m_nStyle &= ~TBBS_PRESSED;
    auto* bar = DYNAMIC_DOWNCAST(CKitToolBar, button->m_pParentBar);
    if (bar && bar->GetSafeHwnd()) {
      CPoint cursor;
      ::GetCursorPos(&cursor);
      bar->ScreenToClient(&cursor);
      // The copy had the mouse capture, so the parent bar did not see the button being released.
      // This hands it a release at the present cursor position, so that it can end its pressed
      // state.
      bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(cursor.x, cursor.y));
    }
  }
  CMiniFrameWnd::OnDestroy();
}

void CKitDropDownFrame::PostNcDestroy() {
  // Repaints the button now that the popup is gone. It must come first, because the base class
  // deletes the frame.
  if (m_pParentButton) m_pParentButton->OnCancelMode();
  CMiniFrameWnd::PostNcDestroy();
}

CKitMenuBar* CKitDropDownFrame::GetParentMenuBar() const {
  return m_pParentButton ? DYNAMIC_DOWNCAST(CKitMenuBar, m_pParentButton->m_pParentBar) : nullptr;
}

// Finds the outer frame when this popup was opened from a button inside a popup menu bar; in other
// cases the result is null.
CKitDropDownFrame* CKitDropDownFrame::GetParentDropDownFrame() const {
  auto* bar = m_pParentButton ? DYNAMIC_DOWNCAST(CKitPopupMenuBar, m_pParentButton->m_pParentBar) : nullptr;
  if (!bar || !bar->GetSafeHwnd()) return nullptr;
  return DYNAMIC_DOWNCAST(CKitDropDownFrame, CWnd::FromHandlePermanent(::GetParent(bar->GetSafeHwnd())));
}

// Toolbars, menus and their buttons: run-time classes, the toolbar's button
// list, its resource loading, and the sizes, strips and command lists all
// toolbars share.
#include "kitcustomizebutton.h"
#include "kittoolbar.h"
#include "kitcmdusagecount.h"
#include "kittoolbarcomboboxbutton.h"

#include <win/assert.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kitcommandmanager.h"
#include "kitdropdowntoolbar.h"
#include "kitmenulinks.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kittoplevelframe.h"
#include "kittoolbarimages.h"
#include "kittoolbarsneeds.h"
#include "kitvisualmanager.h"
#include "kitworkspacelink.h"
#include "menuhash.h"

// Holds the toolbar's ordered button list, together with the image strips, sizes and command lists
// that toolbars share as static members. A resource load runs from LoadToolBarResource to
// LoadToolBarFromParams, which sets sizes and loads strips before SetButtons fills the list from
// the IDs. The bar owns its buttons: InsertButton takes one over only when it returns an index,
// TakeButton hands one back and RemoveButton deletes it. The chevron in m_pCustomizeButton sits in
// the same list, and code that rebuilds the list clones it first and puts it back last. A locked
// toolbar uses its own strips and sizes, and its buttons stay out of the archive.
IMPLEMENT_DYNCREATE(CKitBaseToolBar, CKitControlBar)
IMPLEMENT_SERIAL(CKitToolBar, CKitBaseToolBar, VERSIONABLE_SCHEMA | 1)
// An archive naming another schema for a combo box is refused when read.
IMPLEMENT_SERIAL(CKitToolbarComboBoxButton, CKitToolbarButton, 1)
IMPLEMENT_SERIAL(CHelpComboBoxButton, CKitToolbarComboBoxButton, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CCustomizeButton, CKitToolbarMenuButton, VERSIONABLE_SCHEMA | 1)

// Constant-initialised: no start-up order applies.
BOOL CKitToolBar::m_bCustomizeMode = FALSE;
// -1 means no colour has been set; GetButtonTextColor then falls back to the one in globalData.
COLORREF CKitToolBar::m_clrButtonText = (COLORREF)-1;
// Built once and never destroyed: toolbars may leave it at exit after every
// ordinary start-up object is gone.
CObList& CKitToolBar::m_lstAllToolbars = *new CObList(10);
BOOL CKitToolBar::m_bLargeIcons = FALSE;
double CKitToolBar::m_dLargeIconScale = 2.0;
// The plain sizes are the normal ones. The Cur pair is what applies now: equal to them, or scaled
// while m_bLargeIcons is on, so whoever changes one pair has to renew the other.
CSize CKitToolBar::m_sizeButton{23, 22};
CSize CKitToolBar::m_sizeImage{16, 15};
CSize CKitToolBar::m_sizeCurButton{23, 22};
CSize CKitToolBar::m_sizeCurImage{16, 15};
// -1 in cx means that menus follow the toolbar sizes. This lasts until SetMenuSizes gives them
// sizes of their own.
CSize CKitToolBar::m_sizeMenuImage{-1, -1};
CSize CKitToolBar::m_sizeMenuButton{-1, -1};
CKitToolBarImages* CKitToolBar::m_pUserImages = nullptr;
BOOL CKitToolBar::m_bGrayColdImages = FALSE;
int CKitToolBar::m_nGrayColdPercent = 0;
BOOL CKitToolBar::m_bTranslateLayout = FALSE;
// Strips of the unlocked toolbars. One strip can hold the images of several resources, which is
// why each bar keeps m_iImagesOffset to find its own.
CKitToolBarImages CKitToolBar::m_GlobalImages, CKitToolBar::m_GlobalColdImages, CKitToolBar::m_GlobalDisabledImages,
    CKitToolBar::m_GlobalMenuImages, CKitToolBar::m_GlobalDisabledMenuImages, CKitToolBar::m_GlobalLargeImages,
    CKitToolBar::m_GlobalLargeColdImages, CKitToolBar::m_GlobalLargeDisabledImages;
// Maps a command ID to its index in the shared strips. It must be emptied whenever the strips are
// cleared for good, as CleanUpImages does.
CMap<UINT, UINT, int, int> CKitToolBar::m_mapDefaultImages;
CList<UINT, UINT> CKitToolBar::m_lstForbiddenCommands;
CList<UINT, UINT> CKitToolBar::m_lstBasicCommands;

namespace {

constexpr WORD kToolbarResourceType = 241;

// Adding 0.5 rounds to the nearest whole size: 16 x 15 becomes 32 x 30 at scale 2.0 and 24 x 23 at
// scale 1.5.
CSize Scaled(CSize size) {
  return CSize(static_cast<int>(size.cx * CKitToolBar::m_dLargeIconScale + 0.5),
               static_cast<int>(size.cy * CKitToolBar::m_dLargeIconScale + 0.5));
}

void DeleteButtons(CObList& list) {
  while (!list.IsEmpty()) delete list.RemoveHead();
}

}  // namespace

CKitToolBar::CKitToolBar() {
  m_cyTopBorder = m_cyBottomBorder = 1;
}

CKitToolBar::~CKitToolBar() {
  LinkPartnerToolBar(nullptr);
  // The window goes while the toolbar is still whole: its destruction
  // handlers use the buttons and the tooltip.
  if (GetSafeHwnd()) DestroyWindow();
  DeleteButtons(m_lstOriginalItems);
  DeleteButtons(m_lstResetItems);
  RemoveAllButtons();
}

BOOL CKitToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(1, 1, 1, 1), nID);
}

BOOL CKitToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
  dwStyle |= CBRS_GRIPPER;
  // Left and top borders are raised to at least 1; right and bottom are taken as given.
  rcBorders.left = std::max<LONG>(rcBorders.left, 1);
  rcBorders.top = std::max<LONG>(rcBorders.top, 1);
  SetBorders(rcBorders);
  // dwStyle carries two sets of flags: the control bar bits picked out here go to SetBarStyle, and
  // the upper word goes into the window style below.
  DWORD barStyle = dwStyle & CBRS_ALL;
  if (nID == AFX_IDW_TOOLBAR) barStyle |= CBRS_HIDE_INPLACE;
  SetBarStyle(barStyle);
  SetBarAlignment(barStyle & CBRS_ALIGN_ANY);
  // The low word of dwStyle is dropped. 0x4E then puts in 0x40, 0x8, 0x4 and 0x2, and the last
  // mask takes 0x2 out again, even when dwCtrlStyle brings it.
  const DWORD windowStyle = ((dwStyle & 0xFFBF0000) | 0x4E | dwCtrlStyle) & ~0x2u;
  if (!CKitControlBar::Create(globalData.RegisterWindowClass("KitToolBar"), windowStyle, CRect(0, 0, 0, 0),
                              pParentWnd, nID, 0))
    return FALSE;
  // The control bar gives its window the general styles only: the
  // toolbar's own (a transparent toolbar's among them) are the window's too.
  ModifyStyle(0, windowStyle & 0xFFFF);
  // Commands and prompts go to the window the bar was made for, wherever
  // docking puts the bar afterwards.
  if (pParentWnd) SetOwner(pParentWnd);
  return TRUE;
}

// ---------------------------------------------------------------- sizes and strips

void CKitToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  NV_ASSERT(sizeButton.cx > 0 && sizeButton.cy > 0 && sizeImage.cx > 0 && sizeImage.cy > 0,
            "toolbar sizes are positive");
  // The current sizes start as the normal ones and are corrected below if large icons are on. The
  // large strips get their size either way, so SetLargeIcons has no strips to prepare.
  m_sizeButton = m_sizeCurButton = sizeButton;
  m_sizeImage = m_sizeCurImage = sizeImage;
  for (CKitToolBarImages* strip : {&m_GlobalImages, &m_GlobalColdImages, &m_GlobalDisabledImages})
    strip->SetImageSize(m_sizeImage);
  for (CKitToolBarImages* strip : {&m_GlobalLargeImages, &m_GlobalLargeColdImages, &m_GlobalLargeDisabledImages})
    strip->SetImageSize(Scaled(m_sizeImage));
  if (m_bLargeIcons) {
    m_sizeCurButton = Scaled(m_sizeButton);
    m_sizeCurImage = Scaled(m_sizeImage);
  }
  // The user strip is kept in step, because SetUserImages accepts only a strip whose images have
  // the size in m_sizeImage.
  if (m_pUserImages) m_pUserImages->SetImageSize(m_sizeImage);
}

// A menu button needs 6 more than its image in both directions, so 16 x 15 images call for at
// least 22 x 21.
void CKitToolBar::SetMenuSizes(SIZE sizeButton, SIZE sizeImage) {
  NV_ASSERT(sizeImage.cx > 0 && sizeImage.cy > 0 && sizeButton.cx >= sizeImage.cx + 6 &&
                sizeButton.cy >= sizeImage.cy + 6,
            "menu buttons are positive and 6 larger than their images");
  m_sizeMenuButton = sizeButton;
  m_sizeMenuImage = sizeImage;
  m_GlobalMenuImages.SetImageSize(m_sizeMenuImage);
  m_GlobalDisabledMenuImages.SetImageSize(m_sizeMenuImage);
}

CSize CKitToolBar::GetMenuImageSize() { return m_sizeMenuImage.cx == -1 ? m_sizeImage : m_sizeMenuImage; }

CSize CKitToolBar::GetMenuButtonSize() { return m_sizeMenuButton.cx == -1 ? m_sizeButton : m_sizeMenuButton; }

void CKitToolBar::SetLockedSizes(SIZE sizeButton, SIZE sizeImage) {
  NV_ASSERT(sizeButton.cx > 0 && sizeButton.cy > 0, "toolbar sizes are positive");
  // These sizes count only while the bar is locked, as GetImageSize and GetButtonSize show; the
  // shared ones are not touched.
  m_sizeOwnButton = m_sizeOwnCurButton = sizeButton;
  m_sizeOwnImage = m_sizeOwnCurImage = sizeImage;
  for (CKitToolBarImages* strip :
       {&m_OwnImages, &m_OwnMenuImages, &m_OwnColdImages, &m_OwnDisabledImages, &m_OwnDisabledMenuImages})
    strip->SetImageSize(m_sizeOwnImage);
  for (CKitToolBarImages* strip : {&m_OwnLargeImages, &m_OwnLargeColdImages, &m_OwnLargeDisabledImages})
    strip->SetImageSize(Scaled(m_sizeOwnImage));
  if (m_bLargeIcons) {
    m_sizeOwnCurButton = Scaled(m_sizeOwnButton);
    m_sizeOwnCurImage = Scaled(m_sizeOwnImage);
  }
}

// m_bLocked chooses between own and shared sizes, and m_bLargeIconsAllowed between current and
// normal ones. A bar that does not allow large icons therefore keeps its normal size while the
// others grow.
CSize CKitToolBar::GetImageSize() const {
  if (m_bLocked) return m_bLargeIconsAllowed ? m_sizeOwnCurImage : m_sizeOwnImage;
  return m_bLargeIconsAllowed ? m_sizeCurImage : m_sizeImage;
}

CSize CKitToolBar::GetButtonSize() const {
  CSize size = m_bLocked ? (m_bLargeIconsAllowed ? m_sizeOwnCurButton : m_sizeOwnButton)
                         : (m_bLargeIconsAllowed ? m_sizeCurButton : m_sizeButton);
  // The border of the current look is added on each call and not stored, so a change of look needs
  // no update of the sizes.
  if (IsRegularToolBar()) size += CKitVisualManager::GetInstance()->GetButtonExtraBorder();
  return size;
}

void CKitToolBar::SetLargeIcons(BOOL bLargeIcons) {
  m_bLargeIcons = bLargeIcons;
  m_sizeCurButton = bLargeIcons ? Scaled(m_sizeButton) : m_sizeButton;
  m_sizeCurImage = bLargeIcons ? Scaled(m_sizeImage) : m_sizeImage;
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    if (!toolbar || !toolbar->GetSafeHwnd()) continue;
    // An unlocked bar draws with the shared sizes set above, so it is laid out again in any case.
    // A locked one is laid out only if its own current sizes really change.
    BOOL changed = !toolbar->m_bLocked;
    if (toolbar->m_bLocked) {
      const CSize button = bLargeIcons ? Scaled(toolbar->m_sizeOwnButton) : toolbar->m_sizeOwnButton;
      const CSize image = bLargeIcons ? Scaled(toolbar->m_sizeOwnImage) : toolbar->m_sizeOwnImage;
      changed = button != toolbar->m_sizeOwnCurButton || image != toolbar->m_sizeOwnCurImage;
      toolbar->m_sizeOwnCurButton = button;
      toolbar->m_sizeOwnCurImage = image;
    }
    if (!changed) continue;
    toolbar->AdjustLayout();
    // A locked bar may sit inside another control bar, which then has to make room for the new
    // size.
    if (toolbar->m_bLocked)
      if (auto* parent = DYNAMIC_DOWNCAST(CKitControlBar, toolbar->GetParent())) parent->AdjustLayout();
  }
}

BOOL CKitToolBar::LoadBitmapImages(UINT uiResID, UINT uiColdResID, UINT uiMenuResID, BOOL bLocked,
                                   UINT uiDisabledResID, UINT uiMenuDisabledResID) {
  ToolBarImageIds params;
  params.uiHotResID = uiResID;
  params.uiColdResID = uiColdResID;
  params.uiMenuResID = uiMenuResID;
  params.uiDisabledResID = uiDisabledResID;
  params.uiMenuDisabledResID = uiMenuDisabledResID;
  return LoadBitmapImagesFromParams(params, bLocked);
}

// Only the hot strip is required. m_bLocked is set at once because it chooses the strips to fill;
// LoadToolBarFromParams puts the old value back when loading fails.
BOOL CKitToolBar::LoadBitmapImagesFromParams(const ToolBarImageIds& params, BOOL bLocked) {
  m_bLocked = bLocked;
  HINSTANCE module = AfxGetResourceHandle();
  // An ID of 0 counts as loaded, so the chains below pass over strips that were not asked for and
  // stop at the first real failure.
  auto load = [module](CKitToolBarImages& strip, UINT id) { return id == 0 || strip.Load(id, module, TRUE); };
  // The gray strip is made from a copy of the normal one, so the normal one has to be loaded
  // first.
  auto grayCold = [](CKitToolBarImages& normal, CKitToolBarImages& cold) {
    normal.CopyTo(cold);
    cold.ConvertToGray(m_nGrayColdPercent);
  };
  if (m_bLocked) {
    if (!params.uiHotResID || !load(m_OwnImages, params.uiHotResID)) return FALSE;
    if (params.uiColdResID) {
      if (!load(m_OwnColdImages, params.uiColdResID)) return FALSE;
    } else if (m_bGrayColdImages) {
      grayCold(m_OwnImages, m_OwnColdImages);
    }
    return load(m_OwnDisabledImages, params.uiDisabledResID) && load(m_OwnLargeImages, params.uiLargeHotResID) &&
           load(m_OwnLargeColdImages, params.uiLargeColdResID) &&
           load(m_OwnLargeDisabledImages, params.uiLargeDisabledResID) &&
           load(m_OwnMenuImages, params.uiMenuResID) && load(m_OwnDisabledMenuImages, params.uiMenuDisabledResID);
  }
  if (!params.uiHotResID || !load(m_GlobalImages, params.uiHotResID)) return FALSE;
  // Other toolbars may already have images in the shared strip, so the start of this bar's own is
  // looked up by its resource ID.
  m_iImagesOffset = m_GlobalImages.GetFirstImageOfResource(params.uiHotResID);
  NV_ASSERT(m_iImagesOffset >= 0, "a loaded resource names its first image");
  if (params.uiColdResID) {
    if (!load(m_GlobalColdImages, params.uiColdResID)) return FALSE;
  } else if (m_bGrayColdImages) {
    grayCold(m_GlobalImages, m_GlobalColdImages);
  }
  return load(m_GlobalMenuImages, params.uiMenuResID) && load(m_GlobalDisabledImages, params.uiDisabledResID) &&
         load(m_GlobalDisabledMenuImages, params.uiMenuDisabledResID) &&
         load(m_GlobalLargeImages, params.uiLargeHotResID) && load(m_GlobalLargeColdImages, params.uiLargeColdResID) &&
         load(m_GlobalLargeDisabledImages, params.uiLargeDisabledResID);
}

BOOL CKitToolBar::SetUserImages(CKitToolBarImages* pUserImages) {
  NV_ASSERT(pUserImages != nullptr, "a user strip is given");
  // The sizes must match, so SetSizes has to come before this call. What is kept is the pointer,
  // so the strip must live for as long as toolbars use it.
  if (!pUserImages || !pUserImages->IsValid() || pUserImages->GetImageSize() != m_sizeImage) return FALSE;
  m_pUserImages = pUserImages;
  return TRUE;
}

int CKitToolBar::GetDefaultImage(UINT uiID) {
  int image = -1;
  return m_mapDefaultImages.Lookup(uiID, image) ? image : -1;
}

void CKitToolBar::ResetAllImages() {
  for (CKitToolBarImages* strip : {&m_GlobalImages, &m_GlobalColdImages, &m_GlobalDisabledImages, &m_GlobalMenuImages,
                                   &m_GlobalDisabledMenuImages, &m_GlobalLargeImages, &m_GlobalLargeColdImages,
                                   &m_GlobalLargeDisabledImages})
    strip->Clear();
}

void CKitToolBar::CleanUpImages() {
  // The image map is emptied along with the strips, because its indices point into them.
  ResetAllImages();
  m_mapDefaultImages.RemoveAll();
  CCmdUsageCount::Get().Reset();
  CKitToolBarImages::ReleaseSharedResources();
}

void CKitToolBar::ResetLockedImages() {
  if (!m_bLocked) return;
  for (CKitToolBarImages* strip : {&m_OwnImages, &m_OwnColdImages, &m_OwnDisabledImages, &m_OwnLargeImages,
                                   &m_OwnLargeColdImages, &m_OwnLargeDisabledImages, &m_OwnMenuImages,
                                   &m_OwnDisabledMenuImages})
    strip->Clear();
}

BOOL CKitToolBar::IsSystemCommand(UINT uiCmd) {
  // As a signed number (UINT)-1 is -1 and lies below 0xFF00, so the ID of a submenu item is not
  // taken for a system command.
  const int id = static_cast<int>(uiCmd);
  if ((uiCmd >= 0xE110 && uiCmd <= 0xE11F) || (uiCmd >= 0xE210 && uiCmd <= 0xE21F) ||
      (uiCmd >= 0xF000 && uiCmd <= 0xF1EF) || id >= 0xFF00)
    return TRUE;
  // The menu entry the user tools take the place of.
  CKitUserToolsLink* tools = CKitUserToolsLink::Get();
  return tools != nullptr && uiCmd != 0 && uiCmd == tools->GetToolsEntryCmd();
}

BOOL CKitToolBar::IsCommandRarelyUsed(UINT uiCmd) {
  // The task pane's Back, Forward and Other Task Panes commands are never folded away.
  constexpr UINT kTaskPaneCommands[] = {17020, 17021, 17024};
  // With no basic commands listed nothing counts as rarely used, so menus fold only after that
  // list has been filled. Customizing shows everything as well. The usage count decides only for a
  // command that passes each exception.
  if (m_bCustomizeMode || uiCmd == 0 || uiCmd == (UINT)-1 || IsSystemCommand(uiCmd) || m_lstBasicCommands.IsEmpty())
    return FALSE;
  for (UINT id : kTaskPaneCommands)
    if (uiCmd == id) return FALSE;
  if (IsBasicCommand(uiCmd)) return FALSE;
  return !CCmdUsageCount::Get().IsFrequentlyUsedCmd(uiCmd);
}

BOOL CKitToolBar::SetCommandUsageOptions(UINT nStartCount, UINT nMinUsagePercentage) {
  return CCmdUsageCount::Get().SetOptions(nStartCount, nMinUsagePercentage);
}

BOOL CKitToolBar::GetFrameToolTipText(CKitToolbarButton* pButton, CString& strTTText) const {
  CFrameWnd* frame = KitGetParentFrame(const_cast<CKitToolBar*>(this));
  // An open drop-down group is asked through the frame it drops from.
  if (frame != nullptr && frame->IsKindOf(RUNTIME_CLASS(CKitDropDownFrame))) frame = KitGetParentFrame(frame);
  CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(frame);
  // FALSE with an untouched text when the frame has no hooks.
  return hooks ? hooks->OnGetButtonToolTipText(pButton, strTTText) : FALSE;
}

BOOL CKitToolBar::IsUserDefined() const {
  CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(KitGetTopLevelFrame(this));
  return hooks ? hooks->IsUserDefinedToolbar(this) : FALSE;
}

COLORREF CKitToolBar::GetButtonTextColor() {
  return m_clrButtonText == (COLORREF)-1 ? globalData.clrBtnText : m_clrButtonText;
}

CObList& CKitToolBar::GetAllToolbars() { return m_lstAllToolbars; }

// TRUE while the message being handled was sent to the button's control window or names that
// window in wParam.
BOOL CKitToolBar::IsButtonControlMessage(CKitToolbarButton* pButton) {
  HWND control = pButton != nullptr ? pButton->GetHwnd() : nullptr;
  if (control == nullptr) return FALSE;
  CWnd* wnd = CWnd::FromHandle(control);
  const MSG* msg = wnd != nullptr ? wnd->GetCurrentMessage() : nullptr;
  return msg != nullptr && (msg->hwnd == control || reinterpret_cast<HWND>(msg->wParam) == control);
}

// The list gets borrowed pointers: the buttons stay with their toolbars, so the list must not
// delete them and goes stale when a bar changes. Separators and submenu items have no command and
// give an empty list.
int CKitToolBar::GetCommandButtons(UINT uiCmd, CObList& listButtons) {
  listButtons.RemoveAll();
  if (uiCmd == 0 || uiCmd == (UINT)-1) return 0;
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    // A toolbar counts only if its window leads back to this same object in the permanent handle
    // map, which also leaves out toolbars without a window.
    if (!toolbar || CWnd::FromHandlePermanent(toolbar->GetSafeHwnd()) != toolbar) continue;
    for (POSITION at = toolbar->m_Buttons.GetHeadPosition(); at;) {
      auto* button = static_cast<CKitToolbarButton*>(toolbar->m_Buttons.GetNext(at));
      if (button->m_nID == uiCmd) listButtons.AddTail(button);
    }
  }
  return static_cast<int>(listButtons.GetCount());
}

CKitToolBar* CKitToolBar::FindToolBarByHwnd(HWND hwnd) {
  for (POSITION pos = GetAllToolbars().GetHeadPosition(); pos;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetAllToolbars().GetNext(pos));
    if (toolbar && toolbar->GetSafeHwnd() == hwnd) return toolbar;
  }
  return nullptr;
}

// ---------------------------------------------------------------- resources

BOOL CKitToolBar::LoadToolBarResource(UINT uiResID, UINT uiColdResID, UINT uiMenuResID, BOOL bLocked,
                                      UINT uiDisabledResID, UINT uiMenuDisabledResID, UINT uiHotResID) {
  ToolBarImageIds params;
  // Without a separate hot ID the bitmap is looked up under the ID of the toolbar resource itself.
  params.uiHotResID = uiHotResID ? uiHotResID : uiResID;
  params.uiColdResID = uiColdResID;
  params.uiMenuResID = uiMenuResID;
  params.uiDisabledResID = uiDisabledResID;
  params.uiMenuDisabledResID = uiMenuDisabledResID;
  return LoadToolBarFromParams(uiResID, params, bLocked);
}

BOOL CKitToolBar::LoadToolBarFromParams(UINT uiResID, const ToolBarImageIds& paramsIn, BOOL bLocked) {
  // MAKEINTRESOURCE keeps just the low word, so a larger number would silently name some other
  // resource.
  if (uiResID == 0 || uiResID > 0xFFFF) return FALSE;
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = ::FindResource(module, MAKEINTRESOURCE(uiResID), MAKEINTRESOURCE(kToolbarResourceType));
  HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const auto* data = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
  if (!data) return FALSE;
  // The header and one word per item must all be there before anything is
  // read or changed.
  const DWORD size = ::SizeofResource(module, found);
  // The resource is a row of words, low byte first: a 1, image width, image height, item count,
  // then one ID per item. Three items need 8 + 2 * 3 = 14 bytes.
  auto word = [data](int i) { return static_cast<WORD>(data[2 * i] | (data[2 * i + 1] << 8)); };
  if (size < 8 || word(0) != 1) return FALSE;
  const int count = word(3);
  if (size < 8u + 2u * count) return FALSE;
  const CSize image(word(1), word(2));

  ToolBarImageIds params = paramsIn;
  if (params.uiHotResID == 0) params.uiHotResID = uiResID;
  // Images come first: a strip that cannot be loaded leaves the toolbar as it was.
  if (m_uiOriginalResID == 0) {
    // Images are loaded while the bar has no resource yet; a later call changes the buttons alone.
    // Both values are kept because LoadBitmapImagesFromParams changes them before it can fail.
    const BOOL wasLocked = m_bLocked;
    const int offset = m_iImagesOffset;
    // Buttons are 6 larger than their images each way, so 16 x 15 gives 22 x 21. The strips must
    // know the image size before they load.
    if (image.cx > 0 && image.cy > 0) {
      if (bLocked)
        SetLockedSizes(CSize(image.cx + 6, image.cy + 6), image);
      else
        SetSizes(CSize(image.cx + 6, image.cy + 6), image);
    }
    if (!LoadBitmapImagesFromParams(params, bLocked)) {
      m_bLocked = wasLocked;
      m_iImagesOffset = offset;
      return FALSE;
    }
  }
  std::vector<UINT> ids(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ids[static_cast<size_t>(i)] = word(4 + i);
  // Separators have no picture, so the index moves on only for real IDs: with an offset of 10, the
  // IDs 101, 0, 102 map 101 to 10 and 102 to 11. A locked bar has its own strips and leaves the
  // shared map alone.
  if (!m_bLocked) {
    int image = m_iImagesOffset;
    for (UINT id : ids)
      if (id != 0) m_mapDefaultImages.SetAt(id, image++);
  }
  // The new ID is stored before SetButtons runs, because the reset message sent there carries it.
  const UINT previous = m_uiOriginalResID;
  m_uiOriginalResID = uiResID;
  if (count == 0) return TRUE;
  if (!SetButtons(ids.data(), count, TRUE)) {
    m_uiOriginalResID = previous ? previous : 0;
    return FALSE;
  }
  return TRUE;
}

BOOL CKitToolBar::SetButtons(const UINT* lpIDArray, int nIDCount, BOOL bRemapImages) {
  if (nIDCount < 1) return FALSE;
  // RemoveAllButtons deletes the chevron with the rest, so a clone is kept and added back after
  // the new buttons. While m_pCustomizeButton is null, InsertButton puts the new buttons at the
  // very end.
  CCustomizeButton* chevron = nullptr;
  if (m_pCustomizeButton) {
    chevron = new CCustomizeButton;
    chevron->CopyFrom(*m_pCustomizeButton);
  }
  RemoveAllButtons();
  DeleteButtons(m_lstOriginalItems);
  if (!lpIDArray) {
    for (int i = 0; i < nIDCount; ++i) InsertSeparator(-1);
  } else {
    int image = m_iImagesOffset;
    for (int i = 0; i < nIDCount; ++i) {
      const UINT id = lpIDArray[i];
      // The original list records each ID, separators included, even if the button is not inserted
      // below.
      m_lstOriginalItems.AddTail(new CKitToolbarButton(id, -1));
      if (id == 0) {
        InsertSeparator(-1);
        continue;
      }
      if (bRemapImages) {
        CKitToolbarButton button(id, image, nullptr, FALSE, m_bLocked);
        if (InsertButtonCopy(button, -1) >= 0 && !m_bLocked) m_mapDefaultImages.SetAt(id, image);
        // The index moves on even when the command was refused, so the buttons after it keep their
        // own pictures.
        ++image;
      } else {
        // Without remapping the picture must be known from an earlier load; a command without one
        // gets no button.
        int known = -1;
        if (m_mapDefaultImages.Lookup(id, known)) {
          CKitToolbarButton button(id, known, nullptr, FALSE, m_bLocked);
          InsertButtonCopy(button, -1);
        }
      }
    }
  }
  if (chevron) {
    if (InsertButton(chevron, -1) >= 0)
      m_pCustomizeButton = chevron;
    else
      delete chevron;
  }
  if (GetSafeHwnd()) {
    OnReset();
    CWnd* target = GetOwner();
    if (!target) target = GetParent();
    if (target) {
      static const UINT resetMessage = ::RegisterWindowMessage("DIRIRAREVI_RESETTOOLBAR");
      // SendMessage returns after the target has handled the reset, so buttons it adds or replaces
      // are part of the copies made next for m_lstResetItems.
      target->SendMessage(resetMessage, m_uiOriginalResID, 0);
      DeleteButtons(m_lstResetItems);
      for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
        auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
        // Each copy takes the run-time class of its button, so special buttons put in by the
        // target keep their kind.
        auto* copy = static_cast<CKitToolbarButton*>(button->GetRuntimeClass()->CreateObject());
        copy->CopyFrom(*button);
        m_lstResetItems.AddTail(copy);
      }
    }
  }
  return TRUE;
}

// ---------------------------------------------------------------- the button list

CKitToolbarButton* CKitToolBar::GetButton(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
  POSITION pos = m_Buttons.FindIndex(nIndex);
  return pos ? static_cast<CKitToolbarButton*>(m_Buttons.GetAt(pos)) : nullptr;
}

void CKitToolBar::AddButton(CKitToolbarButton* pButton) {
  if (!pButton) return;
  m_Buttons.AddTail(pButton);
  pButton->OnParentChanged(this);
}

// When this returns -1 the caller still owns pButton. An iInsertAt of -1 or the count means the
// end, which is the place before the chevron if there is one: in a bar of 4 with the chevron at 3,
// the new button gets 3 and the chevron moves to 4.
int CKitToolBar::InsertButton(CKitToolbarButton* pButton, INT_PTR iInsertAt) {
  if (!pButton || !IsCommandAllowed(pButton->m_nID)) return -1;
  const int count = GetCount();
  if (iInsertAt != -1 && (iInsertAt < 0 || iInsertAt > count)) return -1;
  if (iInsertAt == -1 || iInsertAt == count) {
    if (!m_pCustomizeButton) {
      m_Buttons.AddTail(pButton);
      pButton->OnParentChanged(this);
      return GetCount() - 1;
    }
    iInsertAt = count - 1;
  }
  POSITION pos = m_Buttons.FindIndex(iInsertAt);
  m_Buttons.InsertBefore(pos, pButton);
  pButton->OnParentChanged(this);
  return static_cast<int>(iInsertAt);
}

// The bar gets a clone of the same run-time class, so the argument may be a local variable.
int CKitToolBar::InsertButtonCopy(const CKitToolbarButton& button, INT_PTR iInsertAt) {
  auto* copy = static_cast<CKitToolbarButton*>(button.GetRuntimeClass()->CreateObject());
  if (!copy) return -1;
  copy->CopyFrom(button);
  const int index = InsertButton(copy, iInsertAt);
  if (index < 0) delete copy;
  return index;
}

int CKitToolBar::InsertSeparator(INT_PTR iInsertAt) {
  // A bar does not begin with a separator, so one that leads a resource's ID list is dropped.
  if (GetCount() == 0 || iInsertAt == 0) return -1;
  auto* separator = new CKitToolbarButton;
  separator->m_nStyle = TBBS_SEPARATOR;
  const int index = InsertButton(separator, iInsertAt);
  if (index < 0) delete separator;
  return index;
}

// Ownership passes to the caller. The parent is cleared after OnCancelMode, because a menu button
// closing its popup repaints through it. Index fields and m_pCustomizeButton are not adjusted
// here; that is left to the callers.
CKitToolbarButton* CKitToolBar::TakeButton(int nIndex) {
  POSITION pos = (nIndex >= 0 && nIndex < GetCount()) ? m_Buttons.FindIndex(nIndex) : nullptr;
  if (!pos) return nullptr;
  auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetAt(pos));
  m_Buttons.RemoveAt(pos);
  button->OnCancelMode();
  button->m_pParentBar = nullptr;
  return button;
}

// Deletes the button and then tidies the separators around the gap, so one call can remove several
// entries. Code that walks the bar by index has to read the count again afterwards.
BOOL CKitToolBar::RemoveButton(int iIndex) {
  if (iIndex < 0 || iIndex >= GetCount()) return FALSE;
  if (m_pCustomizeButton && iIndex == GetCount() - 1) return FALSE;  // the chevron stays last
  delete TakeButton(iIndex);
  // The indices keep naming the same buttons; the hot one hands any open
  // drop-down on to where it now stands.
  auto follow = [this](int removed) {
    // When index 3 is removed, 3 becomes -1, 5 becomes 4 and 2 stays.
    auto shift = [removed](int& index) {
      if (index == removed)
        index = -1;
      else if (index > removed)
        --index;
    };
    shift(m_iSelectedButton);
    shift(m_iPressedButton);
    const int hot = m_iHotButton;
    shift(m_iHotButton);
    // If the hot index moved, the menu code is told the new number; -1 means that the hot button
    // itself has gone.
    if (m_iHotButton != hot) OpenMenuButton(m_iHotButton);
  };
  follow(iIndex);
  // No separator ends the bar (the first button always stays)...
  for (int last = GetCount() - 1 - (m_pCustomizeButton ? 1 : 0); last > 0; --last) {
    // In a bar of A, separator, B, removing B leaves the separator at index 1 as the last entry,
    // so it goes too. A chevron is skipped when looking for the last entry.
    CKitToolbarButton* button = GetButton(last);
    if (!(button->m_nStyle & TBBS_SEPARATOR)) break;
    delete TakeButton(last);
    follow(last);
  }
  // ... and none follows another where the button was.
  CKitToolbarButton* before = GetButton(iIndex - 1);
  CKitToolbarButton* at = GetButton(iIndex);
  // In A, separator, B, separator, C, removing index 2 brings the separators together at 1 and 2.
  // The one at 2 goes through a second call, which then also rebuilds the mnemonics.
  if (before && at && at != m_pCustomizeButton && (before->m_nStyle & TBBS_SEPARATOR) &&
      (at->m_nStyle & TBBS_SEPARATOR))
    return RemoveButton(iIndex);
  RebuildMnemonics();
  return TRUE;
}

void CKitToolBar::RemoveAllButtons() {
  // Cleared before the buttons go, so that no index names a button being deleted.
  m_iPressedButton = m_iHotButton = m_iSelectedButton = -1;
  while (!m_Buttons.IsEmpty()) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.RemoveHead());
    button->OnCancelMode();
    delete button;
  }
  // The chevron was in the list and has been deleted with it, so the pointer must not outlive the
  // loop.
  m_pCustomizeButton = nullptr;
}

int CKitToolBar::ReplaceButton(UINT uiCmd, const CKitToolbarButton& button, BOOL bAll) {
  int replaced = 0;
  // The search resumes behind the replaced position, so a replacement with the same command ID is
  // not found again. With uiCmd at 2 and 5, bAll gives 2 replacements.
  for (int index = CommandToIndex(uiCmd); index >= 0; index = CommandToIndex(uiCmd, index + 1)) {
    delete TakeButton(index);
    if (InsertButtonCopy(button, index) < 0) return 0;
    ++replaced;
    if (!bAll) break;
  }
  if (replaced == 0) TRACE("ReplaceButton: Can't find command %d\n", uiCmd);
  return replaced;
}

int CKitToolBar::CommandToIndex(UINT nIDFind, int iIndexFirst) const {
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    if (index >= iIndexFirst && button->m_nID == nIDFind) return index;
  }
  return -1;
}

int CKitToolBar::ButtonToIndex(const CKitToolbarButton* pButton) const {
  int index = 0;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos; ++index)
    if (m_Buttons.GetNext(pos) == pButton) return index;
  return -1;
}

UINT CKitToolBar::GetItemID(int nIndex) const {
  const CKitToolbarButton* button = GetButton(nIndex);
  return button ? button->m_nID : 0;
}

UINT CKitToolBar::GetButtonStyle(int nIndex) const {
  const CKitToolbarButton* button = GetButton(nIndex);
  return button ? button->m_nStyle : 0;
}

void CKitToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  CKitToolbarButton* button = GetButton(nIndex);
  if (!button || button->m_nStyle == nStyle) return;
  // A disabled button cannot stay pressed.
  if (nStyle & TBBS_DISABLED) nStyle &= ~TBBS_PRESSED;
  // A button that is pressed both before and after the change is not repainted here.
  const BOOL stillPressed = (button->m_nStyle & TBBS_PRESSED) && (nStyle & TBBS_PRESSED);
  button->SetStyle(nStyle);
  if (!stillPressed) InvalidateButton(nIndex);
}

void CKitToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  const CKitToolbarButton* button = GetButton(nIndex);
  nID = button ? button->m_nID : 0;
  nStyle = button ? button->m_nStyle : 0;
  iImage = button ? button->GetImageIndex() : -1;
}

void CKitToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  CKitToolbarButton* button = GetButton(nIndex);
  if (!button) return;
  button->m_nStyle = nStyle;
  button->m_nID = nID;
  button->SetImage(iImage);
  // A separator given a positive image number can shift the buttons after it, so the whole bar is
  // laid out and not just repainted.
  if ((nStyle & TBBS_SEPARATOR) && iImage > 0 && GetSafeHwnd()) AdjustLayout();
  InvalidateButton(nIndex);
}

BOOL CKitToolBar::SetButtonText(int nIndex, LPCTSTR lpszText) {
  CKitToolbarButton* button = GetButton(nIndex);
  if (!button || !lpszText) return FALSE;
  button->m_strText = lpszText;
  return TRUE;
}

CString CKitToolBar::GetButtonText(int nIndex) const {
  const CKitToolbarButton* button = GetButton(nIndex);
  return button ? button->m_strText : CString();
}

void CKitToolBar::GetButtonText(int nIndex, CString& rString) const { rString = GetButtonText(nIndex); }

void CKitToolBar::SetButtonTextImageMode(int nIndex, BOOL bShowText, BOOL bShowImage, LPCTSTR lpszText) {
  CKitToolbarButton* button = GetButton(nIndex);
  if (!button || (button->m_nStyle & TBBS_SEPARATOR)) return;
  // With no text given, the text comes from the command's string resource; if that has none, the
  // old text stays.
  if (bShowText) {
    if (lpszText)
      SetButtonText(nIndex, lpszText);
    else
      SetDefaultButtonText(button);
  }
  button->m_bShowText = bShowText;
  button->m_bShowImage = bShowImage;
}

BOOL CKitToolBar::SetDefaultButtonText(CKitToolbarButton* pButton) {
  if (!pButton || pButton->m_nID == 0 || pButton->m_nID == (UINT)-1) return FALSE;
  CString prompt;
  if (!prompt.LoadString(pButton->m_nID)) return FALSE;
  // A command's string holds the prompt, a newline and the short text: "Open a file\nOpen" gives
  // "Open". Without a newline there is no short text and the button keeps what it had.
  const int newline = prompt.Find('\n');
  if (newline < 0) return FALSE;
  pButton->m_strText = prompt.Mid(newline + 1);
  return TRUE;
}

void CKitToolBar::UpdateButtonTexts() {
  if (m_bLocked) return;
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;)
    static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos))->LoadDefaultText();
  // A floating bar is laid out again, since new texts can change the width of its buttons.
  if (m_bFloating && GetSafeHwnd()) AdjustLayout();
}

CKitToolbarButton* CKitToolBar::InvalidateButton(int nIndex) {
  CKitToolbarButton* button = GetButton(nIndex);
  if (!button) return nullptr;
  if (!GetSafeHwnd()) return button;
  CRect rect = button->GetInvalidateRect();
  // The chevron is repainted with 10 extra to the right and below.
  if (button == m_pCustomizeButton) {
    rect.right += 10;
    rect.bottom += 10;
  }
  InvalidateRect(rect);
  // RDW_FRAME is needed where the chevron's extra size reaches into the non-client area, which
  // InvalidateRect does not cover.
  if (button == m_pCustomizeButton && m_pCustomizeButton->GetExtraSize() != CSize(0, 0)) {
    rect.InflateRect(m_pCustomizeButton->GetExtraSize());
    RedrawWindow(rect, nullptr, RDW_INVALIDATE | RDW_FRAME);
  }
  return button;
}

int CKitToolBar::AddRemoveSeparator(const CKitToolbarButton* pButton, const CPoint& ptStart, const CPoint& ptDrop) {
  const int index = ButtonToIndex(pButton);
  // A button at 0 has nothing before it to separate, and -1 means it is not on this bar; both come
  // back unchanged.
  if (index < 1) return index;
  const int distance = IsHorizontal() ? ptDrop.x - ptStart.x : ptDrop.y - ptStart.y;
  if (std::abs(distance) < 6) return index;
  CKitToolbarButton* previous = GetButton(index - 1);
  const BOOL previousIsSeparator = (previous->m_nStyle & TBBS_SEPARATOR) != 0;
  // Short moves were sorted out above, so this means 6 or more towards the start. Dragging the
  // button at 3 by 8 forward puts a separator before it and returns 4; dragging it by 8 back
  // removes one that is there and returns 2.
  if (distance < 1) {
    if (!previousIsSeparator) return index;
    if (previous->IsVisible()) RemoveButton(index - 1);
  } else {
    if (previousIsSeparator) return index;
    InsertSeparator(index);
  }
  AdjustLayout();
  // The entries have shifted, so the selected index could now name another button.
  m_iSelectedButton = -1;
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  return ButtonToIndex(pButton);
}

void CKitToolBar::OnAfterFloat() {
  CKitBaseToolBar::OnAfterFloat();
  // The bar floats from now on: it is measured without a gripper, so that
  // its frame fits the buttons and leaves no strip beside them.
  m_dwBarStyle |= CBRS_FLOATING;
  CalcSizeForLength(m_nMRUWidth, 0);
  if (auto* frame = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, GetParentMiniFrame(TRUE))) frame->SizeToBar();
  m_bFloating = TRUE;
}

void CKitToolBar::OnBeforeChangeParent(CWnd* pNewParent, BOOL bDelay) {
  CKitBaseToolBar::OnBeforeChangeParent(pNewParent, bDelay);
  // The flag follows from the new parent alone: a mini frame sets it, and another parent or null
  // clears it.
  m_bFloating = pNewParent != nullptr && pNewParent->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd));
}

void CKitToolBar::OnAfterDock(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) {
  // Cleared before the base class runs, so its docking work already sees the bar as docked.
  m_bFloating = FALSE;
  CKitBaseToolBar::OnAfterDock(pDockBar, lpRect, nDockMethod);
}

void CKitBaseToolBar::OnAfterStretch(int /*nStretchSize*/) {
  // The buttons are placed across the client width: a new width repaints them all.
  CRect client;
  GetClientRect(client);
  if (client.Width() != m_rectLayout.Width()) {
    Invalidate();
    UpdateWindow();
  }
}

void CKitToolBar::EnableCustomizeButton(BOOL bEnable, int iCustomizeCmd, const CString& strCustomizeText,
                                        BOOL bQuickCustomize) {
  if (bEnable) {
    if (!m_pCustomizeButton) {
      CCustomizeButton chevron(iCustomizeCmd, strCustomizeText);
      // InsertButtonCopy returns an index and not the clone, so the pointer is fetched from the
      // list. It is still null during the insert, which puts the chevron at the very end.
      const int index = InsertButtonCopy(chevron, -1);
      if (index < 0) return;
      m_pCustomizeButton = static_cast<CCustomizeButton*>(GetButton(index));
    } else {
      // An existing chevron is only given the new command and text, and keeps its place.
      m_pCustomizeButton->m_nCustomizeCmdId = iCustomizeCmd;
      m_pCustomizeButton->m_strCustomizeText = strCustomizeText;
    }
    m_bAddRemoveButtons = bQuickCustomize;
  } else if (m_pCustomizeButton) {
    CCustomizeButton* chevron = m_pCustomizeButton;
    // TakeButton leaves separators before the chevron where they are, whereas RemoveButton would
    // strip them from the end of the bar.
    m_pCustomizeButton = nullptr;
    delete TakeButton(ButtonToIndex(chevron));
  }
  if (GetSafeHwnd()) UpdateLayoutRect();
}

// ---------------------------------------------------------------- archive

void CKitToolBar::Serialize(CArchive& ar) {
  constexpr int kDataVersionMruWidth = 0x60200;
  CKitWorkspaceLink* workspace = CKitWorkspaceLink::Get();
  // The menu cache reads what it wrote in the same run, whatever version a
  // load in between made current: it always keeps the field.
  const bool mruWidth =
      g_menuHash.IsActive() || (workspace != nullptr && workspace->GetDataVersion() >= kDataVersionMruWidth);
  if (ar.IsStoring()) {
    try {
      CKitBaseToolBar::Serialize(ar);
      // A locked bar stores just the base part. Reading stops at the same point, so the lock must
      // be the same on both sides or the rest of the archive is read from the wrong place.
      if (m_bLocked) return;
      // This list only names the buttons to be written; the bar goes on owning them.
      CObList stored;
      for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
        auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
        if (button->CanBeStored()) stored.AddTail(button);
      }
      stored.Serialize(ar);
      CString name;
      // Without a window the name stays empty but is still written, so the layout of the archive
      // does not depend on the window.
      if (GetSafeHwnd()) GetWindowText(name);
      ar << static_cast<LONG>(m_bTextLabels) << name;
      if (mruWidth) ar << static_cast<LONG>(m_nMRUWidth);
    } catch (CArchiveException* e) {
      TRACE("%s", "Archive exception in CKitToolBar::Serialize!\n");
      e->Delete();
    } catch (CException* e) {
      e->Delete();
    }
    return;
  }

  // The whole state is read before anything of the bar changes: a value
  // cut short or damaged leaves the buttons (and the chevron) as they were.
  const DWORD barStyle = m_dwBarStyle;
  const BOOL recentVisible = m_bRecentVisible;
  CObList loaded;
  LONG textLabels = 0;
  CString name;
  // State without the width field leaves the present width in force.
  LONG width = m_nMRUWidth;
  BOOL complete = FALSE;
  try {
    CKitBaseToolBar::Serialize(ar);
    if (m_bLocked) return;
    // The bar owns each button once: a button named twice would be freed twice.
    loaded.SerializeOwned(ar, RUNTIME_CLASS(CKitToolbarButton));
    BOOL buttons = TRUE;
    // A null item or one of another class makes the whole state count as incomplete, and the
    // fields after the list are not read.
    for (POSITION pos = loaded.GetHeadPosition(); pos && buttons;) {
      CObject* item = loaded.GetNext(pos);
      buttons = item != nullptr && item->IsKindOf(RUNTIME_CLASS(CKitToolbarButton));
    }
    if (buttons) {
      ar >> textLabels >> name;
      if (mruWidth) ar >> width;
      complete = TRUE;
    }
  } catch (CArchiveException* e) {
    TRACE("%s", "Archive exception in CKitToolBar::Serialize!\n");
    e->Delete();
  } catch (CException* e) {
    e->Delete();
  }
  if (!complete) {
    while (!loaded.IsEmpty()) delete loaded.RemoveHead();
    // Back to the values from before the base class was read. For the test below, a bar holding
    // just its chevron counts as one without buttons.
    m_dwBarStyle = barStyle;
    m_bRecentVisible = recentVisible;
    m_bStateReadFailed = TRUE;
    // A bar left without buttons falls back to its resource.
    if (GetCount() == (m_pCustomizeButton ? 1 : 0) && CanBeRestored()) RestoreOriginalState();
    return;
  }

  CCustomizeButton* chevron = nullptr;
  // The chevron on the bar is deleted with the old buttons, so a clone carries it over and is
  // added after the loaded ones.
  if (m_pCustomizeButton) {
    chevron = new CCustomizeButton;
    chevron->CopyFrom(*m_pCustomizeButton);
  }
  RemoveAllButtons();
  m_pCustomizeButton = nullptr;
  // The pointers pass to the bar and the local list is emptied, so each button has a single owner
  // again.
  m_Buttons.AddTail(&loaded);
  loaded.RemoveAll();
  for (POSITION pos = m_Buttons.GetHeadPosition(); pos;) {
    auto* button = static_cast<CKitToolbarButton*>(m_Buttons.GetNext(pos));
    // Pressed and checked marks from the time of saving are dropped, so no loaded button starts
    // out held down.
    button->m_nStyle &= ~(TBBS_PRESSED | TBBS_CHECKED);
    // The buttons were added to the list directly and not by InsertButton, so they have to be told
    // here which bar they are on.
    button->OnParentChanged(this);
  }
  if (CanShowTextLabels()) m_bTextLabels = textLabels;
  if (chevron && InsertButton(chevron) >= 0)
    m_pCustomizeButton = chevron;
  else
    delete chevron;
  PositionButtons();
  if (GetSafeHwnd()) SetWindowText(name);
  for (POSITION pos = m_lstForbiddenCommands.GetHeadPosition(); pos;) {
    const int index = CommandToIndex(m_lstForbiddenCommands.GetNext(pos));
    // RemoveButton is used because it also clears away separators left doubled or at the end.
    if (index >= 0) RemoveButton(index);
  }
  if (mruWidth) m_nMRUWidth = width;
}

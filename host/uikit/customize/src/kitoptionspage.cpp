// The Options page of the customization sheet.
#include <win/assert.h>

#include "kitcmdusagecount.h"
#include "kitlocalres.h"
#include "kitmenubar.h"
#include "kitoptionspage.h"
#include "kittoolbarcustomize.h"
#include "kitvisualmanager.h"

// Shows the display options for toolbars and menus as check boxes and applies a change as soon as
// its box is clicked, so nothing is left to save when the sheet closes. The constructor copies the
// current settings into members, the data exchange carries them to the boxes, and the check box
// handlers read the boxes back and hand one value to the toolbar, menu bar or visual manager
// class. OnInitDialog disables or hides the controls that do not apply to this sheet.
IMPLEMENT_DYNCREATE(CKitOptionsPage, CPropertyPage)

namespace {
constexpr int kIdTooltips = 16651, kIdShortcutKeys = 16652, kIdLargeIcons = 16653, kIdLook2000 = 16654,
              kIdVisualizations = 17001, kIdPersonalizedLabel = 16538, kIdPersonalizedLine = 16539,
              kIdRecentMenus = 16655, kIdFullMenusDelay = 16656, kIdResetUsage = 16657;
}  // namespace

BEGIN_MESSAGE_MAP(CKitOptionsPage, CPropertyPage)
  ON_BN_CLICKED(kIdShortcutKeys, OnShowTooltipsWithKeys)
  ON_BN_CLICKED(kIdTooltips, OnShowTooltips)
  ON_BN_CLICKED(kIdResetUsage, OnResetUsageData)
  ON_BN_CLICKED(kIdRecentMenus, OnMenusShowRecentlyUsedCommands)
  ON_BN_CLICKED(kIdFullMenusDelay, OnMenusShowFullMenusAfterDelay)
  ON_BN_CLICKED(kIdLargeIcons, OnLargeIcons)
  ON_BN_CLICKED(kIdLook2000, OnLook2000)
  ON_BN_CLICKED(kIdVisualizations, OnVisualizations)
END_MESSAGE_MAP()

CKitOptionsPage::CKitOptionsPage(BOOL bIsMenuBarExist)
    : CPropertyPage(IDD),
      m_bTooltips(CKitToolBar::m_bShowTooltips),
      m_bShortcutKeys(CKitToolBar::m_bShowShortcutKeys),
      m_bRecentMenus(CKitMenuBar::IsRecentlyUsedMenus()),
      m_bFullMenusDelay(CKitMenuBar::IsShowAllMenusAfterDelay()),
      m_bLargeIconsOn(CKitToolBar::IsLargeIcons()),
      m_bLook2000On(CKitVisualManager::GetInstance()->IsLook2000()),
      m_bHasMenuBar(bIsMenuBarExist) {}

CKitOptionsPage::~CKitOptionsPage() = default;

// The control members are attached during the first exchange, which CPropertyPage::OnInitDialog
// starts, so they are usable only after that call. The shortcut key box, for one, is bound both as
// a control, to enable it, and as a value.
void CKitOptionsPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdVisualizations, m_btnVisualizations);
  DDX_Control(pDX, kIdLook2000, m_wndLook2000);
  DDX_Control(pDX, kIdLargeIcons, m_wndLargeIcons);
  DDX_Control(pDX, kIdRecentMenus, m_wndRecentMenus);
  DDX_Control(pDX, kIdResetUsage, m_btnResetUsage);
  DDX_Control(pDX, kIdPersonalizedLabel, m_wndPersonalizedLabel);
  DDX_Control(pDX, kIdPersonalizedLine, m_wndPersonalizedLine);
  DDX_Control(pDX, kIdFullMenusDelay, m_wndFullMenusDelay);
  DDX_Control(pDX, kIdShortcutKeys, m_wndShortcutKeys);
  DDX_Check(pDX, kIdTooltips, m_bTooltips);
  DDX_Check(pDX, kIdShortcutKeys, m_bShortcutKeys);
  DDX_Check(pDX, kIdRecentMenus, m_bRecentMenus);
  DDX_Check(pDX, kIdFullMenusDelay, m_bFullMenusDelay);
  DDX_Check(pDX, kIdLargeIcons, m_bLargeIconsOn);
  DDX_Check(pDX, kIdLook2000, m_bLook2000On);
}

// Disabling as well as hiding matters: a control that is hidden but still enabled can be reached
// through its keyboard mnemonic. An id the dialog lacks is ignored.
void CKitOptionsPage::Withdraw(int nID) {
  if (CWnd* control = GetDlgItem(nID)) {
    control->ShowWindow(SW_HIDE);
    control->EnableWindow(FALSE);
  }
}

BOOL CKitOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Two boxes depend on another one being checked. OnShowTooltips and
  // OnMenusShowRecentlyUsedCommands repeat these rules after a click, so both places must stay in
  // step.
  m_wndShortcutKeys.EnableWindow(m_bTooltips);
  m_wndFullMenusDelay.EnableWindow(m_bRecentMenus);
  if (CKitToolBar::m_lstBasicCommands.IsEmpty() || !m_bHasMenuBar)
    for (int id : {kIdRecentMenus, kIdResetUsage, kIdPersonalizedLabel, kIdPersonalizedLine, kIdFullMenusDelay})
      Withdraw(id);
  auto* sheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
  NV_ASSERT(sheet != nullptr, "the page sits in the customization sheet");
  // Without a sheet the flags count as 0, which hides the Look 2000 box but keeps the large icons
  // box, because one option grants and the other forbids.
  const UINT flags = sheet != nullptr ? sheet->GetFlags() : 0;
  if (!(flags & CKitToolbarCustomize::OptLook2000)) Withdraw(kIdLook2000);
  if (flags & CKitToolbarCustomize::OptNoLargeIcons) {
    Withdraw(kIdLargeIcons);
    m_bLargeIconsOn = FALSE;
  }
  Withdraw(kIdVisualizations);
  return TRUE;
}

void CKitOptionsPage::OnShowTooltips() {
  // Until UpdateData runs, the members still hold the state from before the click.
  UpdateData();
  CKitToolBar::m_bShowTooltips = m_bTooltips;
  m_wndShortcutKeys.EnableWindow(m_bTooltips);
}

void CKitOptionsPage::OnShowTooltipsWithKeys() {
  UpdateData();
  CKitToolBar::m_bShowShortcutKeys = m_bShortcutKeys;
}

void CKitOptionsPage::OnLargeIcons() {
  UpdateData();
  CKitToolBar::SetLargeIcons(m_bLargeIconsOn);
}

void CKitOptionsPage::OnLook2000() {
  UpdateData();
  CKitVisualManager::GetInstance()->SetLook2000(m_bLook2000On);
  if (CWnd* main = AfxGetMainWnd()) main->Invalidate();
}

void CKitOptionsPage::OnMenusShowRecentlyUsedCommands() {
  UpdateData();
  m_wndFullMenusDelay.EnableWindow(m_bRecentMenus);
  CKitMenuBar::SetRecentlyUsedMenus(m_bRecentMenus);
}

void CKitOptionsPage::OnMenusShowFullMenusAfterDelay() {
  UpdateData();
  CKitMenuBar::SetShowAllMenusAfterDelay(m_bFullMenusDelay);
}

void CKitOptionsPage::OnResetUsageData() {
  UpdateData();
  CKitLocalResource scope;
  CString question;
  question.LoadString(16244);
  // Any answer but Yes, including a closed box, leaves the usage counts as they are.
  if (MessageBox(question, nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  CCmdUsageCount::Get().Reset();
}

// The button is never shown; a click that arrives anyway does nothing.
void CKitOptionsPage::OnVisualizations() {}

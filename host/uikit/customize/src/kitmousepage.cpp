// The Mouse page of the customization sheet.
#include <win/assert.h>

#include <algorithm>

#include "kitglobals.h"
#include "kitmousemanager.h"
#include "kitmousepage.h"
#include "kittoolbarcustomize.h"

// Assigns a command to a double click on each kind of view. Selecting a view sets m_nCurrentView
// and shows its command in the radio buttons, command list and description. The button and list
// handlers then write straight to the mouse manager for that view, with no separate apply step.
// Command 0 means that a double click runs nothing, and a negative m_nCurrentView means that no
// view is chosen.
IMPLEMENT_DYNCREATE(CKitMousePage, CPropertyPage)

namespace {
constexpr int kIdViews = 16631;
constexpr int kIdNoDblClick = 16632;
constexpr int kIdUseDblClick = 16633;
constexpr int kIdCommands = 16634;
constexpr int kIdDescription = 16514;
}  // namespace

BEGIN_MESSAGE_MAP(CKitMousePage, CPropertyPage)
  ON_BN_CLICKED(kIdNoDblClick, OnNoDblClick)
  ON_BN_CLICKED(kIdUseDblClick, OnUseDblClick)
  ON_LBN_SELCHANGE(kIdCommands, OnSelchangeCommands)
  ON_NOTIFY(LVN_ITEMCHANGED, kIdViews, OnItemChangedViews)
END_MESSAGE_MAP()

CKitMousePage::CKitMousePage() : CPropertyPage(IDD) {}

CKitMousePage::~CKitMousePage() = default;

void CKitMousePage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdViews, m_wndViewsList);
  DDX_Control(pDX, kIdCommands, m_wndCommandsList);
  DDX_Control(pDX, kIdDescription, m_wndDescription);
  DDX_Text(pDX, kIdDescription, m_strDescription);
}

BOOL CKitMousePage::OnInitDialog() {
  NV_ASSERT(KitGetFramesManagers().pMouseManager != nullptr, "the page edits the mouse manager");
  CPropertyPage::OnInitDialog();
  if (KitGetFramesManagers().pMouseManager == nullptr) return TRUE;

  CStringList names;
  KitGetFramesManagers().pMouseManager->GetViewNames(names);
  const CSize icon = globalData.sizeSmallIcon;
  // Has room for one icon per view from the start and grows by one; views without an icon add
  // nothing.
  m_imgViewIcons.Create(icon.cx, icon.cy, ILC_MASK, static_cast<int>(names.GetCount()), 1);
  m_wndViewsList.SetImageList(&m_imgViewIcons, LVSIL_SMALL);
  CRect client;
  m_wndViewsList.GetClientRect(client);
  m_wndViewsList.InsertColumn(0, "", LVCFMT_LEFT, client.Width() - 1);

  int widest = 0;
  for (POSITION pos = names.GetHeadPosition(); pos != nullptr;) {
    const CString name = names.GetNext(pos);
    const int view = KitGetFramesManagers().pMouseManager->GetViewIdByName(name);
    int image = -1;
    if (const UINT iconId = KitGetFramesManagers().pMouseManager->GetViewIconId(view)) {
      if (HICON loaded = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(iconId))) {
        // The image list keeps its own copy of the picture, so the loaded icon can be destroyed
        // right after.
        image = m_imgViewIcons.Add(loaded);
        ::DestroyIcon(loaded);
      }
    }
    // Sorted, case by case, whatever order the manager keeps.
    int at = m_wndViewsList.GetItemCount();
    for (int i = 0; i < m_wndViewsList.GetItemCount(); ++i) {
      // Only a greater name stops the search, so equal names keep the order in which they came.
      // "List" going into "Form", "Text" stops at index 1 and lands between them.
      if (m_wndViewsList.GetItemText(i, 0).Compare(name) > 0) {
        at = i;
        break;
      }
    }
    // The view id travels as item data, since the sorted position says nothing about it;
    // OnItemChangedViews reads it back.
    const int item = m_wndViewsList.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, at, name, 0, 0, image, view);
    NV_ASSERT(item >= 0, "the view joins the list");
    widest = std::max(widest, m_wndViewsList.GetStringWidth(name));
  }
  // Without any loaded icon there is no image 0 to measure, and the width counts as 0.
  IMAGEINFO info{};
  const int imageWidth = m_imgViewIcons.GetImageCount() > 0 && m_imgViewIcons.GetImageInfo(0, &info)
                             ? info.rcImage.right - info.rcImage.left
                             : 0;
  // Fits the longest name plus icon and margin: a 80 pixel name with a 16 pixel icon gives 106.
  m_wndViewsList.SetColumnWidth(0, widest + imageWidth + 10);

  auto* sheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
  NV_ASSERT(sheet != nullptr, "the page sits in the customization sheet");
  if (sheet != nullptr) sheet->FillCommandList(m_wndCommandsList);

  // Selecting the first view sends LVN_ITEMCHANGED, which runs OnItemChangedViews. The command
  // list must therefore be filled by now, or the view's command would not be found in it.
  m_wndViewsList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_wndViewsList.EnsureVisible(0, FALSE);
  return TRUE;
}

// Gets the command's message text from the parent frame; without a frame the result is empty.
CString CKitMousePage::Prompt(UINT uiCmd) const {
  CString prompt;
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr) frame->GetMessageString(uiCmd, prompt);
  return prompt;
}

void CKitMousePage::OnItemChangedViews(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  // Only pure state changes matter here; changes to text or image do not alter the selection.
  if (change->uChanged != LVIF_STATE || KitGetFramesManagers().pMouseManager == nullptr) return;
  // A change that leaves no item selected (the old selection going before
  // the new one comes) names no view.
  const int selected = m_wndViewsList.GetNextItem(-1, LVNI_SELECTED);
  if (selected < 0) return;
  m_nCurrentView = static_cast<int>(m_wndViewsList.GetItemData(selected));
  NV_ASSERT(m_nCurrentView >= 0, "views have ids");

  const UINT command = KitGetFramesManagers().pMouseManager->GetViewDblClickCommand(m_nCurrentView);
  // CheckDlgButton sends no click, so the button handlers, which would store command 0, do not
  // run. It also leaves the other button alone, so both are set.
  CheckDlgButton(kIdUseDblClick, command != 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIdNoDblClick, command != 0 ? BST_UNCHECKED : BST_CHECKED);
  EnableCommandControls(command != 0);
  if (command != 0) SelectCommand(command);
}

// Turning the controls off also clears the selection and description, so no command seems
// assigned; turning them on leaves both as they are.
void CKitMousePage::EnableCommandControls(BOOL bEnable) {
  m_wndCommandsList.EnableWindow(bEnable);
  m_wndDescription.EnableWindow(bEnable);
  if (!bEnable) {
    m_wndCommandsList.SetCurSel(-1);
    m_strDescription.Empty();
    UpdateData(FALSE);
  }
}

// Shows the command's description and scrolls the list to it. A command missing from the list
// still gets its description, but no row is selected and the result is FALSE.
BOOL CKitMousePage::SelectCommand(UINT uiCmd) {
  m_strDescription = Prompt(uiCmd);
  UpdateData(FALSE);
  for (int i = 0; i < m_wndCommandsList.GetCount(); ++i) {
    // The list's item data is the command id, the same value that OnSelchangeCommands stores.
    if (m_wndCommandsList.GetItemData(i) == uiCmd) {
      m_wndCommandsList.SetCurSel(i);
      m_wndCommandsList.SetTopIndex(i);
      return TRUE;
    }
  }
  m_wndCommandsList.SetCurSel(-1);
  return FALSE;
}

// Stores 0 for the current view, then disables and clears the command controls even if no view is
// chosen.
void CKitMousePage::OnNoDblClick() {
  if (KitGetFramesManagers().pMouseManager != nullptr && m_nCurrentView >= 0) KitGetFramesManagers().pMouseManager->SetCommandForDblClick(m_nCurrentView, 0);
  EnableCommandControls(FALSE);
}

void CKitMousePage::OnUseDblClick() {
  EnableCommandControls(TRUE);
  // There is no view to store a command for, so the user gets only a beep.
  if (m_nCurrentView < 0) {
    ::MessageBeep(static_cast<UINT>(-1));
    return;
  }
  // The view runs nothing until a command is picked from the list.
  if (KitGetFramesManagers().pMouseManager != nullptr) KitGetFramesManagers().pMouseManager->SetCommandForDblClick(m_nCurrentView, 0);
}

void CKitMousePage::OnSelchangeCommands() {
  NV_ASSERT(KitGetFramesManagers().pMouseManager != nullptr, "the page edits the mouse manager");
  if (KitGetFramesManagers().pMouseManager == nullptr) return;
  if (m_nCurrentView < 0) {
    ::MessageBeep(static_cast<UINT>(-1));
    return;
  }
  const int selected = m_wndCommandsList.GetCurSel();
  // An empty selection leaves the view's stored command untouched.
  if (selected < 0) return;
  const UINT command = static_cast<UINT>(m_wndCommandsList.GetItemData(selected));
  m_strDescription = Prompt(command);
  // Takes effect in the manager at once; the UpdateData that follows only shows the new
  // description.
  KitGetFramesManagers().pMouseManager->SetCommandForDblClick(m_nCurrentView, command);
  UpdateData(FALSE);
}

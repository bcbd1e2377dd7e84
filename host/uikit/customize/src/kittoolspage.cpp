// The Tools page of the customization sheet.
#include "kittoolspage.h"

#include <win/assert.h>

#include <string>

#include "kitlocalres.h"
#include "kittoolbarcustomize.h"
#include "kitusertools.h"

namespace {
// Edits the tools held by the user tools manager, through a list beside fields for the command,
// arguments and initial directory. List events create, remove, relabel or reorder tools in the
// manager, and selecting, adding or deleting an item also passes the page its new current tool,
// m_pSelTool. Typed text is written straight to that tool, not held back until OK. The sheet hears
// of a tool change before and after it, and can keep the page active when it doesn't accept the
// tools.
constexpr int kIdToolsList = 16921, kIdCommand = 16922, kIdBrowse = 16923, kIdArguments = 16924,
              kIdInitialDir = 16925, kIdArgumentsMenu = 16989, kIdInitialDirMenu = 16997;
constexpr UINT kTooManyToolsString = 16024;

// An item's data names its tool by the tool's command id: the data word is
// too narrow for a pointer.
CKitUserTool* ToolOf(const CKitEditListBase& list, int iIndex) {
  // A list without a selection reports a negative index, which gives null here, so
  // OnSelectionChange can pass the index on untested.
  if (iIndex < 0 || KitGetFramesManagers().pUserToolsManager == nullptr) return nullptr;
  return KitGetFramesManagers().pUserToolsManager->FindTool(list.GetItemData(iIndex));
}
DWORD DataOf(const CKitUserTool* pTool) { return pTool->GetCommandId(); }

}  // namespace

// ---------------------------------------------------------------- the list

void CToolsList::OnSelectionChange() { m_pPage->OnSelectTool(ToolOf(*this, GetSelectedItem())); }

// This is more than a query: it removes the tool from the manager, and TRUE then lets the list
// drop the item. Calling it merely to ask would lose the tool.
BOOL CToolsList::CanDeleteItem(int iIndex) {
  CKitUserTool* tool = ToolOf(*this, iIndex);
  // The page lets go of the tool first: the sheet hears of the change while
  // the tool still exists.
  m_pPage->OnSelectTool(nullptr);
  if (tool != nullptr && KitGetFramesManagers().pUserToolsManager != nullptr) KitGetFramesManagers().pUserToolsManager->RemoveTool(tool);
  return TRUE;
}

void CToolsList::OnItemAdded(int iIndex) {
  CKitUserTool* tool = m_pPage->CreateTool();
  if (tool == nullptr) {
    // Without a tool, for example when the limit is reached, the new item is taken out again so
    // that no item stands for nothing.
    DeleteItem(iIndex);
    return;
  }
  tool->m_strLabel = GetItemText(iIndex);
  // The id stored here is what ToolOf looks up later, so renaming, moving and deleting the item
  // depend on it.
  SetItemData(iIndex, DataOf(tool));
  m_pPage->OnSelectTool(tool);
}

void CToolsList::OnItemRenamed(int iIndex) {
  if (CKitUserTool* tool = ToolOf(*this, iIndex)) tool->m_strLabel = GetItemText(iIndex);
}

// The manager's order is changed along with the list's, because OnInitDialog fills the list in the
// manager's order.
void CToolsList::OnItemMovedUp(int iIndex) {
  if (CKitUserTool* tool = ToolOf(*this, iIndex); tool != nullptr && KitGetFramesManagers().pUserToolsManager != nullptr)
    KitGetFramesManagers().pUserToolsManager->MoveToolUp(tool);
}

void CToolsList::OnItemMovedDown(int iIndex) {
  if (CKitUserTool* tool = ToolOf(*this, iIndex); tool != nullptr && KitGetFramesManagers().pUserToolsManager != nullptr)
    KitGetFramesManagers().pUserToolsManager->MoveToolDown(tool);
}

// ---------------------------------------------------------------- the page

BEGIN_MESSAGE_MAP(CKitToolsPage, CPropertyPage)
  ON_BN_CLICKED(kIdBrowse, OnBrowseCommand)
  ON_BN_CLICKED(kIdArgumentsMenu, OnArgumentsOptions)
  ON_BN_CLICKED(kIdInitialDirMenu, OnInitialDirectoryOptions)
  ON_EN_UPDATE(kIdCommand, OnUpdateTool)
  ON_EN_UPDATE(kIdArguments, OnUpdateTool)
  ON_EN_UPDATE(kIdInitialDir, OnUpdateTool)
END_MESSAGE_MAP()

CKitToolsPage::CKitToolsPage() : CPropertyPage(IDD), m_wndToolsList(this) {}

CKitToolsPage::~CKitToolsPage() = default;

// The three strings travel both ways: ShowTexts sends them to the boxes, UpdateSelectedTool reads
// them back.
void CKitToolsPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdInitialDirMenu, m_btnInitialDirMenu);
  DDX_Control(pDX, kIdArgumentsMenu, m_btnArgumentsMenu);
  DDX_Control(pDX, kIdArguments, m_wndArgumentsEdit);
  DDX_Control(pDX, kIdInitialDir, m_wndInitialDirEdit);
  DDX_Control(pDX, kIdCommand, m_wndCommandEdit);
  DDX_Control(pDX, kIdBrowse, m_wndBrowseButton);
  DDX_Control(pDX, kIdToolsList, m_wndToolsList);
  DDX_Text(pDX, kIdCommand, m_strCommand);
  DDX_Text(pDX, kIdArguments, m_strArguments);
  DDX_Text(pDX, kIdInitialDir, m_strInitialDirectory);
}

BOOL CKitToolsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  NV_ASSERT(KitGetFramesManagers().pUserToolsManager != nullptr, "the Tools page edits the user tools manager's tools");
  // Stays null under another kind of parent, which is why the later calls to the sheet test it.
  m_pParentSheet = DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
  NV_ASSERT(m_pParentSheet != nullptr, "the Tools page sits on the customization sheet");
  m_wndToolsList.AddStandardButtons(CKitEditListBase::BGS_NEW | CKitEditListBase::BGS_DELETE |
                                    CKitEditListBase::BGS_UP | CKitEditListBase::BGS_DOWN);
  if (m_pParentSheet != nullptr) m_pParentSheet->OnToolsPageInit();
  if (KitGetFramesManagers().pUserToolsManager != nullptr) {
    const CObList& tools = KitGetFramesManagers().pUserToolsManager->GetUserTools();
    for (POSITION pos = tools.GetHeadPosition(); pos != nullptr;) {
      auto* tool = static_cast<CKitUserTool*>(tools.GetNext(pos));
      m_wndToolsList.AddItem(tool->m_strLabel, DataOf(tool));
    }
    // The references tie a menu id to the page members it fills, so both macro buttons can share
    // one loop.
    const struct {
      UINT menuId;
      CMenu& menu;
      CKitMenuButton& button;
    } macros[] = {{KitGetFramesManagers().pUserToolsManager->GetInitialDirMenu(), m_menuInitialDir, m_btnInitialDirMenu},
                  {KitGetFramesManagers().pUserToolsManager->GetArgumentsMenu(), m_menuArguments, m_btnArgumentsMenu}};
    for (const auto& macro : macros) {
      // An id of 0 stands for no menu, and the button is then not shown by this loop.
      if (macro.menuId == 0) continue;
      macro.button.ShowWindow(SW_SHOW);
      // The button gets the first popup of the loaded menu. The CMenu member still owns the
      // handle, so it has to outlive the button's use of it.
      if (macro.menu.LoadMenu(macro.menuId)) macro.button.m_hMenu = ::GetSubMenu(macro.menu.GetSafeHmenu(), 0);
    }
  }
  m_btnArgumentsMenu.m_bMenuAtRight = TRUE;
  m_btnInitialDirMenu.m_bMenuAtRight = TRUE;
  EnableControls();
  return TRUE;
}

void CKitToolsPage::EnableControls() {
  // The fields edit the selected tool: with none (no selection, or its item
  // on its way out) they are off.
  const BOOL selected = m_pSelTool != nullptr && m_wndToolsList.GetSelectedItem() >= 0;
  for (CWnd* control : std::initializer_list<CWnd*>{&m_wndCommandEdit, &m_wndArgumentsEdit, &m_wndInitialDirEdit,
                                                    &m_wndBrowseButton, &m_btnInitialDirMenu, &m_btnArgumentsMenu})
    control->EnableWindow(selected);
}

// The order counts: the sheet is given the outgoing tool while m_pSelTool still names it, then the
// pointer changes, the boxes are refilled, and the sheet is given the new tool. Null empties and
// disables the fields; CanDeleteItem passes it so that m_pSelTool isn't left pointing to a removed
// tool.
void CKitToolsPage::OnSelectTool(CKitUserTool* pTool) {
  if (pTool != nullptr) {
    m_strCommand = pTool->GetCommand();
    m_strArguments = pTool->m_strArguments;
    m_strInitialDirectory = pTool->m_strInitialDirectory;
  } else {
    m_strCommand.Empty();
    m_strArguments.Empty();
    m_strInitialDirectory.Empty();
  }
  if (m_pParentSheet != nullptr) m_pParentSheet->OnBeforeToolChange(m_pSelTool);
  m_pSelTool = pTool;
  ShowTexts();
  EnableControls();
  if (m_pParentSheet != nullptr) m_pParentSheet->OnAfterToolChange(m_pSelTool);
}

// Reads the boxes into the members and on into the selected tool. With no tool there is nowhere to
// keep the text, so the members and the boxes are emptied.
void CKitToolsPage::UpdateSelectedTool() {
  UpdateData(TRUE);
  if (m_pSelTool != nullptr) {
    m_pSelTool->SetCommand(m_strCommand);
    m_pSelTool->m_strArguments = m_strArguments;
    m_pSelTool->m_strInitialDirectory = m_strInitialDirectory;
  } else {
    m_strCommand.Empty();
    m_strArguments.Empty();
    m_strInitialDirectory.Empty();
    ShowTexts();
  }
  EnableControls();
}

// The flag tells OnUpdateTool that a text change comes from the page and not from the user, so it
// isn't written back to the tool.
void CKitToolsPage::ShowTexts() {
  m_bShowingTexts = TRUE;
  UpdateData(FALSE);
  m_bShowingTexts = FALSE;
}

void CKitToolsPage::OnUpdateTool() {
  if (!m_bShowingTexts) UpdateSelectedTool();
}

CKitUserTool* CKitToolsPage::CreateTool() {
  if (KitGetFramesManagers().pUserToolsManager == nullptr) return nullptr;
  const int maxTools = KitGetFramesManagers().pUserToolsManager->GetMaxTools();
  // With a limit of 3, a request made at a count of 2 creates the third tool; the next one finds
  // 3, shows the message and returns null.
  if (KitGetFramesManagers().pUserToolsManager->GetUserTools().GetCount() >= maxTools) {
    CString format;
    {
      CKitLocalResource scope;
      format.LoadString(kTooManyToolsString);
    }
    CString message;
    message.Format(format, maxTools);
    MessageBox(message, nullptr, MB_OK);
    return nullptr;
  }
  return KitGetFramesManagers().pUserToolsManager->CreateNewTool();
}

void CKitToolsPage::OnBrowseCommand() {
  if (KitGetFramesManagers().pUserToolsManager == nullptr) return;
  // The filter's '|' separators become the dialog's NULs.
  std::string filter(static_cast<LPCTSTR>(KitGetFramesManagers().pUserToolsManager->GetFilter()));
  for (char& c : filter)
    if (c == '|') c = '\0';
  // The dialog needs two NULs at the end of the list. "Programs|*.exe" becomes Programs, NUL,
  // *.exe, then this NUL and the one that c_str() adds.
  filter.push_back('\0');
  // The zeroed buffer also means that the dialog opens without a preset file name.
  char path[MAX_PATH * 4] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = KitGetFramesManagers().pUserToolsManager->GetFilter().IsEmpty() ? nullptr : filter.c_str();
  // Filter indexes count from 1, so 1 picks the first pair; 0 goes with the null filter.
  ofn.nFilterIndex = KitGetFramesManagers().pUserToolsManager->GetFilter().IsEmpty() ? 0 : 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(sizeof path);
  const CString& defExt = KitGetFramesManagers().pUserToolsManager->GetDefExt();
  ofn.lpstrDefExt = defExt.IsEmpty() ? nullptr : static_cast<LPCTSTR>(defExt);
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
  // Cancel and failure both end here and leave the tool's command as it was.
  if (!::GetOpenFileName(&ofn)) return;
  m_strCommand = path;
  // The box must show the path first, because UpdateSelectedTool reads the boxes back into the
  // members and would otherwise replace the chosen path with the old text.
  ShowTexts();
  UpdateSelectedTool();
}

// The chosen menu command's id is also the id of the string to insert. Sending it as typed
// characters puts it at the caret or over a selection, and the edit box's update notification then
// stores it in the tool.
void CKitToolsPage::TypeMacro(CKitMenuButton& button, CEdit& edit) {
  if (button.m_nMenuResult == 0) return;
  CString text;
  if (!text.LoadString(static_cast<UINT>(button.m_nMenuResult))) return;
  // The cast through unsigned char keeps characters above 0x7F from being sign-extended: 0xE9 is
  // sent as 0xE9, not as 0xFFFFFFE9.
  for (int i = 0; i < text.GetLength(); ++i)
    edit.SendMessage(WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(text[i])));
}

void CKitToolsPage::OnArgumentsOptions() { TypeMacro(m_btnArgumentsMenu, m_wndArgumentsEdit); }

void CKitToolsPage::OnInitialDirectoryOptions() { TypeMacro(m_btnInitialDirMenu, m_wndInitialDirEdit); }

// Picks up the boxes a last time before the base class accepts the page.
void CKitToolsPage::OnOK() {
  UpdateSelectedTool();
  CPropertyPage::OnOK();
}

// Returning FALSE keeps the page active until the sheet accepts the tools. They are up to date by
// now, since edits are stored as they are typed.
BOOL CKitToolsPage::OnKillActive() {
  if (m_pParentSheet != nullptr && KitGetFramesManagers().pUserToolsManager != nullptr &&
      !m_pParentSheet->ValidateTools(KitGetFramesManagers().pUserToolsManager->GetUserTools()))
    return FALSE;
  return CPropertyPage::OnKillActive();
}

// User tools and their manager.
#include "kitusertools.h"

#include <algorithm>

#include <win/shell.h>

#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitmenulinks.h"
#include "kitregistry.h"
#include "kittoolbar.h"

// Keeps a list of external programs the user can start as commands, each with a label, arguments,
// a start folder, an icon and a command id from a fixed range. The manager owns the tool objects:
// it hands out ids, reorders and deletes tools, runs them by id and stores the list in the
// registry. A tool's icon follows its command, so SetCommand replaces it, also while a tool is
// read from an archive. Constructing a manager registers it as the application's one, and the
// object from Link looks that up on each call.
IMPLEMENT_SERIAL(CKitUserTool, CObject, VERSIONABLE_SCHEMA | 1)

HICON CKitUserTool::m_hDefaultIcon = nullptr;

namespace {
constexpr UINT kDefaultIcon = 16931;
constexpr UINT kFilter = 16023;
constexpr UINT kClipboardError = 16010;
constexpr UINT kInternalError = 16008;

// Null when there is no application object or it has no main window yet; callers then pass a null
// owner handle.
CWnd* MainWindow() { return AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr; }

// The application's tools manager as the menus reach it.
class ManagerTools : public CKitUserToolsLink {
 public:
  UINT GetToolsEntryCmd() const override { return KitGetFramesManagers().pUserToolsManager->GetToolsEntryCmd(); }
  void GetTools(CArray<UINT, UINT>& commands, CStringArray& labels) const override {
    // Both arrays grow in step and in list order, so the same offset in each belongs to the same
    // tool. Entries are appended; what the arrays already hold stays.
    const CObList& tools = KitGetFramesManagers().pUserToolsManager->GetUserTools();
    for (POSITION pos = tools.GetHeadPosition(); pos;) {
      auto* tool = static_cast<CKitUserTool*>(tools.GetNext(pos));
      commands.Add(tool->GetCommandId());
      labels.Add(tool->m_strLabel);
    }
  }
  BOOL IsUserToolCmd(UINT uiCmdId) const override { return KitGetFramesManagers().pUserToolsManager->IsUserToolCmd(uiCmdId); }
  BOOL InvokeTool(UINT uiCmdId) override { return KitGetFramesManagers().pUserToolsManager->InvokeTool(uiCmdId); }
  BOOL DrawToolIcon(UINT uiCmdId, CDC* pDC, const CRect& rectImage) const override {
    CKitUserTool* tool = KitGetFramesManagers().pUserToolsManager->FindTool(uiCmdId);
    // FALSE tells the caller that the id belongs to no tool and nothing was drawn.
    if (tool == nullptr) return FALSE;
    tool->DrawToolIcon(pDC, rectImage);
    return TRUE;
  }
  BOOL CopyToolIcon(UINT uiCmdId) override {
    CKitUserTool* tool = KitGetFramesManagers().pUserToolsManager->FindTool(uiCmdId);
    return tool != nullptr && tool->CopyIconToClipboard();
  }
};

}  // namespace

// Null until a manager is registered. The object is shared and stateless, so it is valid only
// while a manager exists.
CKitUserToolsLink* CKitUserToolsManager::Link() {
  if (!KitGetFramesManagers().pUserToolsManager) return nullptr;
  static ManagerTools manager;
  return &manager;
}

// ---- one tool ------------------------------------------------------------------

CKitUserTool::~CKitUserTool() { FreeIcon(); }

// The order of the fields is the stored format: reading has to mirror writing, and a change to
// either breaks saved tools.
void CKitUserTool::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_strLabel << m_strCommand << m_strArguments << m_strInitialDirectory << m_uiCmdId;
    return;
  }
  CString command;
  ar >> m_strLabel >> command;
  // Read into a local and passed through SetCommand, because the icon is not stored and has to be
  // fetched again for the command.
  SetCommand(command);
  ar >> m_strArguments >> m_strInitialDirectory >> m_uiCmdId;
}

void CKitUserTool::SetCommand(LPCTSTR lpszCmd) {
  ASSERT(lpszCmd != nullptr);
  // An unchanged command keeps its icon and spares the file lookup.
  if (lpszCmd == nullptr || m_strCommand == lpszCmd) return;
  m_strCommand = lpszCmd;
  // Must come before the new icon is assigned, or the old handle would be lost without being
  // destroyed.
  FreeIcon();
  m_hIcon = ReadCommandIcon();
}

BOOL CKitUserTool::Invoke() {
  if (m_strCommand.IsEmpty()) {
    TRACE("Empty command in user-defined tool: %d\n", m_uiCmdId);
    return FALSE;
  }
  CWnd* main = MainWindow();
  HINSTANCE result = ::ShellExecute(main != nullptr ? main->GetSafeHwnd() : nullptr, nullptr, m_strCommand,
                                    m_strArguments, m_strInitialDirectory, SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32; smaller ones are error codes, such as 2
  // for a file that was not found.
  if (reinterpret_cast<INT_PTR>(result) > 32) return TRUE;
  TRACE("Can't invoke command: %s\n", static_cast<LPCTSTR>(m_strCommand));
  return FALSE;
}

// Each failure on the way falls back to the default icon. An icon from SHGetFileInfo belongs to
// the tool and has to be destroyed by it, while the default one is shared; FreeIcon tells them
// apart by comparing handles.
HICON CKitUserTool::ReadCommandIcon() {
  if (m_strCommand.IsEmpty()) return GetDefaultIcon();
  CString path = m_strCommand;
  // A bare name is looked up on the search path; one with a folder or a
  // drive in it is taken as it stands.
  if (m_strCommand.FindOneOf("\\/:") < 0) {
    char found[MAX_PATH] = {0};
    LPSTR part = nullptr;
    if (::SearchPath(nullptr, m_strCommand, nullptr, MAX_PATH, found, &part) == 0) return GetDefaultIcon();
    path = found;
  }
  SHFILEINFO info{};
  if (::SHGetFileInfo(path, 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SHELLICONSIZE | SHGFI_SMALLICON) != 0 &&
      info.hIcon != nullptr)
    return info.hIcon;
  return GetDefaultIcon();
}

// Loaded on first use and kept for all tools. LR_SHARED leaves the handle to the system, so nobody
// may destroy it. If loading fails the result is null and the next call tries again.
HICON CKitUserTool::GetDefaultIcon() {
  if (m_hDefaultIcon == nullptr) {
    CKitLocalResource scope;
    m_hDefaultIcon = static_cast<HICON>(::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(kDefaultIcon), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                    LR_SHARED));
  }
  return m_hDefaultIcon;
}

// Skips the default icon because other tools may still show it. Clearing the handle makes a second
// call harmless.
void CKitUserTool::FreeIcon() {
  if (m_hIcon != nullptr && m_hIcon != m_hDefaultIcon) ::DestroyIcon(m_hIcon);
  m_hIcon = nullptr;
}

void CKitUserTool::DrawToolIcon(CDC* pDC, const CRect& rectImage) const {
  if (pDC == nullptr || m_hIcon == nullptr) return;
  const int cx = ::GetSystemMetrics(SM_CXSMICON);
  const int cy = ::GetSystemMetrics(SM_CYSMICON);
  // Centres the icon, but never starts left of or above the rectangle: a width of 20 with a 16
  // pixel icon gives an offset of 2, while a width of 10 would give -3 and is raised to 0.
  const int x = rectImage.left + std::max(0, (rectImage.Width() - cx) / 2);
  const int y = rectImage.top + std::max(0, (rectImage.Height() - cy) / 2);
  ::DrawIconEx(pDC->GetSafeHdc(), x, y, m_hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL CKitUserTool::CopyIconToClipboard() {
  CKitLocalResource scope;
  try {
    const int cx = ::GetSystemMetrics(SM_CXSMICON);
    const int cy = ::GetSystemMetrics(SM_CYSMICON);
    CWindowDC screen(nullptr);
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(&screen, cx, cy)) {
      AfxMessageBox(kClipboardError, MB_OK);
      return FALSE;
    }
    {
      // The inner block takes the bitmap out of the memory DC and destroys that DC before the
      // clipboard gets the bitmap; a bitmap still selected into a DC cannot be handed over.
      CDC memDC;
      memDC.CreateCompatibleDC(&screen);
      CBitmap* old = memDC.SelectObject(&bitmap);
      // The new bitmap has undefined contents and the icon has transparent parts, so the
      // background is painted first.
      memDC.FillSolidRect(CRect(0, 0, cx, cy), globalData.clrBtnFace);
      DrawToolIcon(&memDC, CRect(0, 0, cx, cy));
      memDC.SelectObject(old);
    }
    CWnd* main = MainWindow();
    if (!::OpenClipboard(main != nullptr ? main->GetSafeHwnd() : nullptr)) {
      AfxMessageBox(kClipboardError, MB_OK);
      return FALSE;
    }
    // Emptying also makes the window that opened the clipboard its owner. From here on each way
    // out has to close the clipboard, or other programs stay locked out.
    if (!::EmptyClipboard()) {
      ::CloseClipboard();
      AfxMessageBox(kClipboardError, MB_OK);
      return FALSE;
    }
    // The clipboard owns the picture only once it took it.
    if (::SetClipboardData(CF_BITMAP, bitmap.GetSafeHandle()) != nullptr) {
      // Without this the CBitmap destructor would delete a handle that now belongs to the system.
      bitmap.Detach();
    } else {
      AfxMessageBox(kClipboardError, MB_OK);
      TRACE("CDIRIrarEvi::OnKitbarresCopyImage error. Error code = %x\n", ::GetLastError());
    }
    ::CloseClipboard();
    return TRUE;
  } catch (...) {
    AfxMessageBox(kInternalError, MB_OK);
    return FALSE;
  }
}

// ---- the manager -----------------------------------------------------------------

CKitUserToolsManager::CKitUserToolsManager()
    : m_uiCmdToolsDummy(0), m_uiCmdFirst(0), m_uiCmdLast(0), m_pToolRTC(nullptr), m_uiArgumentsMenu(0),
      m_uiInitialDirMenu(0) {
  // Only one manager may be registered at a time. This form sets no tool class, and as long as
  // that stays null CreateNewTool creates nothing.
  ASSERT(KitGetFramesManagers().pUserToolsManager == nullptr);
  KitGetFramesManagers().pUserToolsManager = this;
}

CKitUserToolsManager::CKitUserToolsManager(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                                           CRuntimeClass* pToolRTC, UINT uArgMenuID, UINT uInitDirMenuID)
    : m_uiCmdToolsDummy(uiCmdToolsDummy), m_uiCmdFirst(uiCmdFirst), m_uiCmdLast(uiCmdLast),
      m_pToolRTC(pToolRTC != nullptr ? pToolRTC : RUNTIME_CLASS(CKitUserTool)), m_uiArgumentsMenu(uArgMenuID),
      m_uiInitialDirMenu(uInitDirMenuID) {
  ASSERT(KitGetFramesManagers().pUserToolsManager == nullptr);
  // Tools are cast statically from CObject throughout, so a class outside this hierarchy would
  // break each of those casts. A null class has already been replaced by CKitUserTool.
  ASSERT(m_pToolRTC->IsDerivedFrom(RUNTIME_CLASS(CKitUserTool)));
  ASSERT(uiCmdLast >= uiCmdFirst);
  KitGetFramesManagers().pUserToolsManager = this;
  CKitLocalResource scope;
  m_strFilter.LoadString(kFilter);
  m_strDefExt = "*.exe";
}

CKitUserToolsManager::~CKitUserToolsManager() {
  DeleteAllTools();
  if (KitGetFramesManagers().pUserToolsManager == this) KitGetFramesManagers().pUserToolsManager = nullptr;
}

// The list holds bare pointers, so the objects are deleted along with their nodes. Tool pointers
// kept elsewhere are dead afterwards.
void CKitUserToolsManager::DeleteAllTools() {
  while (!m_lstUserTools.IsEmpty()) delete m_lstUserTools.RemoveHead();
}

// Gives the new tool the lowest id that no listed tool has: with a range from 100 and ids 100 and
// 102 taken, it gets 101. The tool is already in the list and stays the manager's property. Null
// means the limit is reached, no id is free or the object could not be created.
CKitUserTool* CKitUserToolsManager::CreateNewTool() {
  ASSERT(m_pToolRTC != nullptr);
  if (m_pToolRTC == nullptr) return nullptr;
  if (m_lstUserTools.GetCount() >= GetMaxTools()) {
    TRACE("Too many user-defined tools. The max. number is %d", GetMaxTools());
    return nullptr;
  }
  UINT id = 0;
  for (UINT candidate = m_uiCmdFirst; candidate <= m_uiCmdLast && id == 0; ++candidate) {
    BOOL used = FALSE;
    for (POSITION pos = m_lstUserTools.GetHeadPosition(); pos != nullptr && !used;)
      used = static_cast<CKitUserTool*>(m_lstUserTools.GetNext(pos))->m_uiCmdId == candidate;
    if (!used) id = candidate;
    // Stepping past UINT_MAX would wrap to 0 and the loop condition would hold again.
    if (candidate == UINT_MAX) break;
  }
  if (id == 0) return nullptr;
  auto* tool = static_cast<CKitUserTool*>(m_pToolRTC->CreateObject());
  if (tool == nullptr) return nullptr;
  tool->m_uiCmdId = id;
  m_lstUserTools.AddTail(tool);
  return tool;
}

BOOL CKitUserToolsManager::RemoveTool(CKitUserTool* pTool) {
  POSITION pos = m_lstUserTools.Find(pTool);
  if (pos == nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  m_lstUserTools.RemoveAt(pos);
  // Copied now because the tool is deleted before its toolbar buttons are looked up.
  const UINT id = pTool->m_uiCmdId;
  delete pTool;
  // The tool's buttons go from every toolbar.
  for (POSITION tpos = CKitToolBar::GetAllToolbars().GetHeadPosition(); tpos != nullptr;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(tpos));
    if (toolbar == nullptr) continue;
    BOOL removed = FALSE;
    // A toolbar can hold the command more than once, and positions shift after a removal, so the
    // index is looked up afresh each time. A refused removal ends the loop, which would otherwise
    // find the same button forever.
    for (int index = toolbar->CommandToIndex(id); index >= 0; index = toolbar->CommandToIndex(id)) {
      if (!toolbar->RemoveButton(index)) break;
      removed = TRUE;
    }
    if (removed) toolbar->AdjustLayout();
  }
  return TRUE;
}

// The neighbour's position is fetched before the removal, which makes pos invalid. Moving C in A,
// B, C inserts it before B and gives A, C, B. The first tool and an unknown one return FALSE.
BOOL CKitUserToolsManager::MoveToolUp(CKitUserTool* pTool) {
  POSITION pos = m_lstUserTools.Find(pTool);
  if (pos == nullptr) return FALSE;
  POSITION prev = pos;
  m_lstUserTools.GetPrev(prev);
  if (prev == nullptr) return FALSE;
  m_lstUserTools.RemoveAt(pos);
  m_lstUserTools.InsertBefore(prev, pTool);
  return TRUE;
}

// The mirror of MoveToolUp: moving A in A, B, C inserts it after B and gives B, A, C. The last
// tool returns FALSE.
BOOL CKitUserToolsManager::MoveToolDown(CKitUserTool* pTool) {
  POSITION pos = m_lstUserTools.Find(pTool);
  if (pos == nullptr) return FALSE;
  POSITION next = pos;
  m_lstUserTools.GetNext(next);
  if (next == nullptr) return FALSE;
  m_lstUserTools.RemoveAt(pos);
  m_lstUserTools.InsertAfter(next, pTool);
  return TRUE;
}

CKitUserTool* CKitUserToolsManager::FindTool(UINT uiCmdId) const {
  // Ids outside the range are turned away without walking the list.
  if (uiCmdId < m_uiCmdFirst || uiCmdId > m_uiCmdLast) return nullptr;
  for (POSITION pos = m_lstUserTools.GetHeadPosition(); pos != nullptr;) {
    auto* tool = static_cast<CKitUserTool*>(m_lstUserTools.GetNext(pos));
    if (tool->m_uiCmdId == uiCmdId) return tool;
  }
  return nullptr;
}

// FALSE stands for an unknown id as well as for a program that did not start.
BOOL CKitUserToolsManager::InvokeTool(UINT uiCmdId) {
  CKitUserTool* tool = FindTool(uiCmdId);
  return tool != nullptr && tool->Invoke();
}

BOOL CKitUserToolsManager::LoadState(LPCTSTR lpszProfileName) {
  const CString path = MakeRegistryPath("ZIDUserToolsManager", lpszProfileName);
  // The tools are read into a list of their own: a missing or damaged value
  // keeps the tools the user has.
  CObList loaded;
  if (!KitLoadRegistryState(path, [&](CKitRegistry& reg) { return reg.Read("Tools", loaded); })) return FALSE;
  for (POSITION pos = loaded.GetHeadPosition(); pos != nullptr;) {
    const CObject* item = loaded.GetNext(pos);
    // The rest of the class casts list items without checking, so one null or foreign object
    // rejects the whole loaded list.
    if (item == nullptr || !item->IsKindOf(RUNTIME_CLASS(CKitUserTool))) {
      while (!loaded.IsEmpty()) delete loaded.RemoveHead();
      return FALSE;
    }
  }
  DeleteAllTools();
  // Copies the pointers, so the tools now belong to the member list; the local list's destructor
  // frees its nodes but not the objects.
  m_lstUserTools.AddTail(&loaded);
  return TRUE;
}

// The section and the value name have to match those in LoadState.
BOOL CKitUserToolsManager::SaveState(LPCTSTR lpszProfileName) {
  const CString path = MakeRegistryPath("ZIDUserToolsManager", lpszProfileName);
  return KitSaveRegistryState(path, [this](CKitRegistry& reg) { return reg.Write("Tools", m_lstUserTools); });
}

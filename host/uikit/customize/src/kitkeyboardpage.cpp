// The Keyboard page of the customization sheet and its new-shortcut edit.
#include <win/assert.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kitkeyboardmanager.h"
#include "kitkeyboardpage.h"
#include "kitlocalres.h"
#include "kitstartup.h"
#include "kittoolbarbutton.h"
#include "kittoolbarcustomize.h"

namespace {
constexpr int kIdCategory = 16601;
constexpr int kIdCommands = 16641;
constexpr int kIdTables = 16642;
constexpr int kIdCurrentKeys = 16643;
constexpr int kIdNewKey = 16644;
constexpr int kIdAssign = 16645;
constexpr int kIdRemove = 16646;
constexpr int kIdResetAll = 16647;
constexpr int kIdDescription = 16514;
constexpr int kIdIcon = 16526;
constexpr int kIdAssignedTo = 16527;
constexpr int kIdAssignedTitle = 16528;
constexpr BYTE kKeyFlags = FVIRTKEY | FSHIFT | FCONTROL | FALT;  // FNOINVERT does not tell keys apart
// Buttons with this id, like those with id 0, have no command of their own and are left out of the
// command list.
constexpr UINT kPopupId = static_cast<UINT>(-1);
}  // namespace

// ---- the new-shortcut edit -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CKeyAssign, CEdit)
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CKeyAssign::CKeyAssign() { ResetKey(); }

CKeyAssign::~CKeyAssign() = default;

// The constructor calls this before a window exists, hence the test. The state is cleared before
// the text, because changing the text notifies the page, which then asks IsKeyDefined.
void CKeyAssign::ResetKey() {
  std::memset(&m_Accel, 0, sizeof m_Accel);
  m_bKeyDefined = FALSE;
  if (GetSafeHwnd() != nullptr) SetWindowText("");
}

void CKeyAssign::OnKillFocus(CWnd*) {
  // The next time the edit gets the focus, the first ordinary key is again ignored.
  m_bReady = FALSE;
  Default();
}

// Takes the keyboard messages before the edit control sees them and builds the shortcut in
// m_Accel. The text shown is formatted from that record, not typed.
BOOL CKeyAssign::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // After a click there is no stray key release to wait for, so the next key already counts.
      // The click is swallowed, so it places no caret.
      m_bReady = TRUE;
      SetFocus();
      return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      break;
    default:
      return CEdit::PreTranslateMessage(pMsg);
  }
  const BOOL pressed = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN;
  // Bit 30 tells whether the key was already down, which marks the repeats of a held key.
  const BOOL wasDown = (pMsg->lParam & (1 << 30)) != 0;
  // A fresh press after a finished shortcut starts a new one, while the repeats of a held key
  // leave it alone.
  if (pressed && m_bKeyDefined && !wasDown) ResetKey();

  const UINT key = static_cast<UINT>(pMsg->wParam);
  // Once a key is defined, releases no longer change it. Ctrl down sets FCONTROL, S down stores
  // the key and adds FVIRTKEY, and letting go of both keeps Ctrl+S.
  if (!m_bKeyDefined) {
    BYTE modifier = 0;
    if (key == VK_SHIFT) modifier = FSHIFT;
    else if (key == VK_CONTROL) modifier = FCONTROL;
    else if (key == VK_MENU) modifier = FALT;
    if (modifier != 0) {
      if (pressed) m_Accel.fVirt |= modifier;
      else m_Accel.fVirt &= static_cast<BYTE>(~modifier);
    } else if (!m_bReady) {
      // The key that brought the focus here (usually its release) is not a shortcut.
      m_bReady = TRUE;
      return TRUE;
    } else {
      m_Accel.key = static_cast<WORD>(key);
      if (pressed) {
        m_bKeyDefined = TRUE;
        m_Accel.fVirt |= FVIRTKEY;
      }
    }
  }

  // FVIRTKEY with no modifier means a finished key on its own. Plain Tab goes on to move the
  // focus, and plain Escape clears the box and is swallowed so that it does not close the sheet.
  // With a modifier both can be shortcuts.
  if (!(m_Accel.fVirt & (FCONTROL | FSHIFT | FALT)) && (m_Accel.fVirt & FVIRTKEY)) {
    if (m_Accel.key == VK_TAB) {
      ResetKey();
      return CEdit::PreTranslateMessage(pMsg);
    }
    if (m_Accel.key == VK_ESCAPE) {
      ResetKey();
      return TRUE;
    }
  }
  CString text;
  CKitKeyHelper(&m_Accel).Format(text);
  // The text change is also what tells the page to look up the new key.
  SetWindowText(text);
  return TRUE;
}

// ---- the page -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CKitKeyboardPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CKitKeyboardPage, CPropertyPage)
  ON_BN_CLICKED(kIdAssign, OnAssign)
  ON_BN_CLICKED(kIdRemove, OnRemove)
  ON_BN_CLICKED(kIdResetAll, OnResetAll)
  ON_CBN_SELCHANGE(kIdCategory, OnSelchangeCategory)
  ON_CBN_SELCHANGE(kIdTables, OnSelchangeMenuList)
  ON_LBN_SELCHANGE(kIdCommands, OnSelchangeCommandsList)
  ON_LBN_SELCHANGE(kIdCurrentKeys, OnSelchangeCurrentKeysList)
  ON_EN_UPDATE(kIdNewKey, OnUpdateNewShortcutKey)
END_MESSAGE_MAP()

CKitKeyboardPage::CKitKeyboardPage(CFrameWnd* pParentFrame, BOOL bAutoSet)
    : CPropertyPage(IDD), m_pParentFrame(pParentFrame), m_bAutoSet(bAutoSet) {}

// m_lpAccel is the page's own copy of the selected table. The entries of the current-keys list
// merely point into it.
CKitKeyboardPage::~CKitKeyboardPage() { delete[] m_lpAccel; }

CKitToolbarCustomize* CKitKeyboardPage::GetSheet() const {
  return DYNAMIC_DOWNCAST(CKitToolbarCustomize, GetParent());
}

void CKitKeyboardPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kIdAssignedTitle, m_wndAssignedToTitle);
  DDX_Control(pDX, kIdNewKey, m_wndNewKey);
  DDX_Control(pDX, kIdTables, m_wndViewTypeList);
  DDX_Control(pDX, kIdIcon, m_wndViewIcon);
  DDX_Control(pDX, kIdRemove, m_wndRemoveButton);
  DDX_Control(pDX, kIdCurrentKeys, m_wndCurrentKeysList);
  DDX_Control(pDX, kIdCommands, m_wndCommandsList);
  DDX_Control(pDX, kIdCategory, m_wndCategoryList);
  DDX_Control(pDX, kIdAssign, m_wndAssignButton);
  DDX_Text(pDX, kIdDescription, m_strDescription);
  DDX_Text(pDX, kIdAssignedTo, m_strAssignedTo);
}

BOOL CKitKeyboardPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  NV_ASSERT(KitGetFramesManagers().pKeyboardManager != nullptr, "the page edits the keyboard manager's tables");

  CKitToolbarCustomize* sheet = GetSheet();
  NV_ASSERT(sheet != nullptr, "the page sits in the customization sheet");
  // Categories come before the tables: choosing a table ends with a refresh of the selected
  // command's keys, and that needs the command list.
  if (sheet != nullptr) sheet->FillCategoryCombo(m_wndCategoryList, FALSE);
  // SetCurSel sends no notification, so the handler is called by hand, here and wherever a
  // selection is set in code.
  m_wndCategoryList.SetCurSel(0);
  OnSelchangeCategory();

  CWinApp* app = AfxGetApp();
  if (m_bAutoSet && app != nullptr && app->m_pDocManager != nullptr) {
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
      auto* multi = DYNAMIC_DOWNCAST(CMultiDocTemplate, app->GetNextDocTemplate(pos));
      if (multi == nullptr || multi->m_hAccelTable == nullptr) continue;
      // Templates that share a resource id are listed once, under the name of the first.
      BOOL listed = FALSE;
      for (int i = 0; i < m_wndViewTypeList.GetCount(); ++i) {
        auto* other = static_cast<CMultiDocTemplate*>(m_wndViewTypeList.GetItemDataPtr(i));
        if (other != nullptr && other->m_nIDResource == multi->m_nIDResource) listed = TRUE;
      }
      if (listed) continue;
      CString name;
      multi->GetDocString(name, CDocTemplate::fileNewName);
      const int index = m_wndViewTypeList.AddString(name);
      m_wndViewTypeList.SetItemDataPtr(index, multi);
    }
  }
  if (m_pParentFrame != nullptr && m_pParentFrame->m_hAccelTable != nullptr) {
    CString name;
    {
      CKitLocalResource scope;
      name.LoadString(16114);
    }
    const int index = m_wndViewTypeList.AddString(name);
    // A null pointer stands for the frame's own table, here and in m_pSelTemplate. The frame's
    // table is also the first one shown.
    m_wndViewTypeList.SetItemDataPtr(index, nullptr);
    m_wndViewTypeList.SetCurSel(index);
    OnSelchangeMenuList();
  }
  // Without a frame table the first template is chosen. If the list is empty the selection stays
  // at -1, and the handler leaves early with no table.
  if (m_wndViewTypeList.GetCurSel() < 0) {
    m_wndViewTypeList.SetCurSel(0);
    OnSelchangeMenuList();
  }
  return TRUE;
}

void CKitKeyboardPage::OnSelchangeMenuList() {
  m_hAccel = nullptr;
  m_pSelTemplate = nullptr;
  delete[] m_lpAccel;
  m_lpAccel = nullptr;
  m_nAccelSize = 0;
  // This pointed into the array just deleted.
  m_pSelEntry = nullptr;

  const int selected = m_wndViewTypeList.GetCurSel();
  if (selected < 0) {
    m_wndViewIcon.SetIcon(nullptr);
    return;
  }
  auto* docTemplate = static_cast<CMultiDocTemplate*>(m_wndViewTypeList.GetItemDataPtr(selected));
  HICON icon = nullptr;
  if (docTemplate != nullptr) {
    icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(docTemplate->m_nIDResource));
    m_hAccel = docTemplate->m_hAccelTable;
  } else if (m_pParentFrame != nullptr) {
    icon = reinterpret_cast<HICON>(::GetClassLongPtr(m_pParentFrame->GetSafeHwnd(), GCLP_HICON));
    m_hAccel = m_pParentFrame->m_hAccelTable;
  }
  if (icon == nullptr) icon = ::LoadIcon(nullptr, IDI_APPLICATION);
  m_wndViewIcon.SetIcon(icon);

  NV_ASSERT(m_hAccel != nullptr, "a listed table exists");
  if (m_hAccel == nullptr) return;
  // The first call, with no buffer, returns the number of entries; the second fills the copy. At
  // least one element is allocated even for an empty table.
  m_nAccelSize = ::CopyAcceleratorTable(m_hAccel, nullptr, 0);
  m_lpAccel = new ACCEL[static_cast<size_t>(std::max(1, m_nAccelSize))];
  ::CopyAcceleratorTable(m_hAccel, m_lpAccel, m_nAccelSize);
  m_pSelTemplate = docTemplate;
  OnSelchangeCommandsList();
}

void CKitKeyboardPage::OnSelchangeCategory() {
  UpdateData();
  const int selected = m_wndCategoryList.GetCurSel();
  if (selected < 0) return;
  m_wndCommandsList.ResetContent();
  m_wndCurrentKeysList.ResetContent();

  CString category;
  m_wndCategoryList.GetLBText(selected, category);
  const BOOL allCommands = category == m_strAllCommandsCategory;
  const auto* buttons = static_cast<const CObList*>(m_wndCategoryList.GetItemDataPtr(selected));
  if (buttons != nullptr) {
    for (POSITION pos = buttons->GetHeadPosition(); pos != nullptr;) {
      auto* button = static_cast<CKitToolbarButton*>(buttons->GetNext(pos));
      if (button->m_nID == 0 || button->m_nID == kPopupId) continue;
      CString text = button->m_strText;
      // The longer text is used where the short one may be ambiguous: in the list of all commands,
      // or when two buttons of this category have the same name and would look alike.
      if (!button->m_strListText.IsEmpty() &&
          (allCommands || CKitToolbarCustomize::CountSameName(button->m_strText, *buttons) > 1))
        text = button->m_strListText;
      // The position comes from AddString, because a sorted list may insert the text anywhere.
      const int index = m_wndCommandsList.AddString(text);
      m_wndCommandsList.SetItemDataPtr(index, button);
    }
  }
  // The box stays disabled unless the call below finds a selected command, which it does not in an
  // empty category.
  m_wndNewKey.EnableWindow(FALSE);
  m_wndCommandsList.SetCurSel(0);
  OnSelchangeCommandsList();
}

void CKitKeyboardPage::AddKeyEntry(ACCEL* pEntry) {
  CString text;
  CKitKeyHelper(pEntry).Format(text);
  const int index = m_wndCurrentKeysList.AddString(text);
  // The item points into m_lpAccel, so whoever replaces that array has to rebase or rebuild the
  // list.
  m_wndCurrentKeysList.SetItemDataPtr(index, pEntry);
}

void CKitKeyboardPage::OnSelchangeCommandsList() {
  m_strDescription.Empty();
  m_wndCurrentKeysList.ResetContent();
  // With the list just emptied nothing is selected, so this call clears m_pSelEntry and disables
  // the Remove button.
  OnSelchangeCurrentKeysList();

  const int selected = m_wndCommandsList.GetCurSel();
  if (selected < 0) {
    m_pSelButton = nullptr;
    m_wndNewKey.EnableWindow(FALSE);
  } else {
    m_pSelButton = static_cast<CKitToolbarButton*>(m_wndCommandsList.GetItemDataPtr(selected));
    CFrameWnd* frame = GetParentFrame();
    if (frame != nullptr && frame->GetSafeHwnd() != nullptr) frame->GetMessageString(m_pSelButton->m_nID, m_strDescription);
    // The whole table is searched, as one command can have several keys.
    for (int i = 0; i < m_nAccelSize; ++i)
      if (m_lpAccel[i].cmd == m_pSelButton->m_nID) AddKeyEntry(&m_lpAccel[i]);
    m_wndNewKey.EnableWindow(TRUE);
  }
  UpdateData(FALSE);
}

void CKitKeyboardPage::OnSelchangeCurrentKeysList() {
  const int selected = m_wndCurrentKeysList.GetCurSel();
  if (selected < 0) {
    m_pSelEntry = nullptr;
    m_wndRemoveButton.EnableWindow(FALSE);
    return;
  }
  m_pSelEntry = static_cast<ACCEL*>(m_wndCurrentKeysList.GetItemDataPtr(selected));
  NV_ASSERT(m_pSelEntry != nullptr, "every current key names its record");
  m_wndRemoveButton.EnableWindow(TRUE);
}

// Starts from no owner and a disabled Assign button, and enables it again just for a complete key
// that the table does not contain. A taken key shows the name of its command and has to be removed
// there first.
void CKitKeyboardPage::OnUpdateNewShortcutKey() {
  m_strAssignedTo.Empty();
  m_wndAssignedToTitle.ShowWindow(SW_HIDE);
  m_wndAssignButton.EnableWindow(FALSE);
  if (m_wndNewKey.IsKeyDefined()) {
    const ACCEL* typed = m_wndNewKey.GetAccel();
    const ACCEL* owner = nullptr;
    // The mask drops FNOINVERT: a table entry with flags 0x0B and a typed Ctrl key with 0x09 both
    // give 0x09 and match.
    for (int i = 0; i < m_nAccelSize && owner == nullptr; ++i)
      if (m_lpAccel[i].key == typed->key && (m_lpAccel[i].fVirt & kKeyFlags) == (typed->fVirt & kKeyFlags))
        owner = &m_lpAccel[i];
    if (owner != nullptr) {
      CKitToolbarCustomize* sheet = GetSheet();
      LPCTSTR name = sheet != nullptr ? sheet->GetCommandName(owner->cmd) : nullptr;
      m_strAssignedTo = name != nullptr ? name : "????";
    } else {
      CKitLocalResource scope;
      m_strAssignedTo.LoadString(16009);
      m_wndAssignButton.EnableWindow(TRUE);
    }
    m_wndAssignedToTitle.ShowWindow(SW_SHOW);
  }
  UpdateData(FALSE);
}

// Passes the edited table to the keyboard manager for the selected template, or for the frame if
// that is null. The array stays with the caller either way: it becomes m_lpAccel on success and is
// deleted on failure.
BOOL CKitKeyboardPage::UpdateTable(ACCEL* lpAccel, int nSize) {
  if (KitGetFramesManagers().pKeyboardManager != nullptr && KitGetFramesManagers().pKeyboardManager->UpdateAccelTable(m_pSelTemplate, lpAccel, nSize)) return TRUE;
  // The table the user sees must stay the one that works.
  MessageBox("Can't create accelerator table!", nullptr, MB_OK | MB_ICONSTOP);
  return FALSE;
}

void CKitKeyboardPage::OnAssign() {
  if (m_lpAccel == nullptr || m_pSelButton == nullptr || !m_wndNewKey.IsKeyDefined()) return;
  ACCEL* typed = m_wndNewKey.GetAccel();
  // The command is written into the edit's own record, which the sheet may then turn down before
  // the table has changed.
  typed->cmd = static_cast<WORD>(m_pSelButton->m_nID);
  CKitToolbarCustomize* sheet = GetSheet();
  if (sheet != nullptr && !sheet->OnBeforeKeyAssign(typed)) return;

  // The new table is built beside the old one, so the page and its list stay valid if the update
  // fails.
  auto* grown = new ACCEL[static_cast<size_t>(m_nAccelSize) + 1];
  std::memcpy(grown, m_lpAccel, sizeof(ACCEL) * static_cast<size_t>(m_nAccelSize));
  grown[m_nAccelSize] = *typed;
  if (!UpdateTable(grown, m_nAccelSize + 1)) {
    delete[] grown;
    return;
  }
  for (int i = 0; i < m_wndCurrentKeysList.GetCount(); ++i) {
    auto* entry = static_cast<ACCEL*>(m_wndCurrentKeysList.GetItemDataPtr(i));
    // Moves the pointer to the same position in the new array: the entry at index 2 becomes grown
    // + 2. This needs the old array, so it comes before the delete.
    m_wndCurrentKeysList.SetItemDataPtr(i, grown + (entry - m_lpAccel));
  }
  delete[] m_lpAccel;
  m_lpAccel = grown;
  ++m_nAccelSize;
  // The selected entry still points into the deleted array; dropping the selection sets it to
  // null.
  m_wndCurrentKeysList.SetCurSel(-1);
  OnSelchangeCurrentKeysList();
  AddKeyEntry(&m_lpAccel[m_nAccelSize - 1]);
  m_wndNewKey.ResetKey();
  OnUpdateNewShortcutKey();
  // The Assign button has just been disabled, so the focus moves on to a control that can take it.
  m_wndCommandsList.SetFocus();
}

void CKitKeyboardPage::OnRemove() {
  if (m_pSelEntry == nullptr || m_lpAccel == nullptr) return;
  std::vector<ACCEL> kept;
  // Entries are compared by address, not by content, so exactly the selected one goes even if the
  // table holds an equal one.
  for (int i = 0; i < m_nAccelSize; ++i)
    if (&m_lpAccel[i] != m_pSelEntry) kept.push_back(m_lpAccel[i]);
  // Removing the last key leaves a table of size 0, but the array still gets one element.
  auto* shrunk = new ACCEL[std::max<size_t>(1, kept.size())];
  if (!kept.empty()) std::memcpy(shrunk, kept.data(), sizeof(ACCEL) * kept.size());
  if (!UpdateTable(shrunk, static_cast<int>(kept.size()))) {
    delete[] shrunk;
    return;
  }
  delete[] m_lpAccel;
  m_lpAccel = shrunk;
  m_nAccelSize = static_cast<int>(kept.size());
  m_pSelEntry = nullptr;
  // The list's pointers died with the old array. Here the list is rebuilt from the new one, where
  // OnAssign moves the pointers instead.
  OnSelchangeCommandsList();
  m_wndCommandsList.SetFocus();
}

void CKitKeyboardPage::OnResetAll() {
  CString question;
  {
    CKitLocalResource scope;
    question.LoadString(16115);
  }
  if (MessageBox(question, nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (KitGetFramesManagers().pKeyboardManager != nullptr) KitGetFramesManagers().pKeyboardManager->ResetAll();
  // The frame is told before the page reloads, so the copy made below is taken from the tables as
  // they stand after the reset.
  if (m_pParentFrame != nullptr) m_pParentFrame->SendMessage(DIRIRAREVI_RESETKEYBAORD, 0, 0);
  OnSelchangeMenuList();
  // OnSelchangeMenuList may leave early with no table loaded. This call then still empties the key
  // list, whose pointers are no longer valid.
  OnSelchangeCommandsList();
}

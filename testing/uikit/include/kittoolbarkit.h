// Test kit for the toolbar area: the workspace as toolbars see it, with a
// data version the test sets; a keyboard manager with fixed shortcut texts;
// a command usage counter with set answers and a real one, a tear-off
// manager and user tools (each in the program's place while the object
// lives); a frame that records what toolbars ask of its
// hooks; a toolbar that wraps into fixed shapes; and a toolbar whose archive
// is its buttons.
//
//   kit::FakeWorkspace workspace(0x60410);   // archives carry the visibility field
#pragma once

#include "kitcmdusagecount.h"
#include "kittesting.h"
#include "kitglobals.h"
#include "kitkeyboardlink.h"
#include "kitmenulinks.h"
#include "kittoolbar.h"
#include "kittoolbarlinks.h"
#include "kittoolbarsneeds.h"
#include "kitworkspacelink.h"
#include "menuhash.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// Puts a fake where one of the toolbars' lookups finds what it looks for
// (KitToolbarsNeeds) while the object lives, and puts back what was there.
template <typename Link, Link* (*KitToolbarsNeeds::*Lookup)()>
using FoundInstead = FoundInsteadIn<KitToolbarsNeeds, &KitGetToolbarsNeeds, Link, Lookup>;

class FakeWorkspace : public CKitWorkspaceLink {
 public:
  explicit FakeWorkspace(int version, BOOL tracking = FALSE)
      : version_(version), tracking_(tracking), installed_(this) {}
  FakeWorkspace(const FakeWorkspace&) = delete;
  FakeWorkspace& operator=(const FakeWorkspace&) = delete;

  int GetDataVersion() const override { return version_; }
  BOOL IsTrackingResourceChanges() const override { return tracking_; }
  void SetDataVersion(int version) { version_ = version; }

 private:
  int version_;
  BOOL tracking_;
  FoundInstead<CKitWorkspaceLink, &KitToolbarsNeeds::workspace> installed_;
};

// A keyboard manager whose accelerators are a fixed table of command to key
// text, installed while the object lives.
class FakeKeyboard : public CKitKeyboardLink {
 public:
  explicit FakeKeyboard(std::map<UINT, CString> keys) : keys_(std::move(keys)), installed_(this) {}
  FakeKeyboard(const FakeKeyboard&) = delete;
  FakeKeyboard& operator=(const FakeKeyboard&) = delete;

  BOOL FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* /*pWndFrame*/, BOOL /*bIsDefaultFrame*/) override {
    auto it = keys_.find(uiCmd);
    if (it == keys_.end()) return FALSE;
    str = it->second;
    return TRUE;
  }

 private:
  std::map<UINT, CString> keys_;
  FoundInstead<CKitKeyboardLink, &KitToolbarsNeeds::keyboardManager> installed_;
};

// The program's own command usage counter (the toolbars keep it) for the
// length of a test: empty, with the options a program starts with (every use
// counts, frequent means above 5 % of all uses), when the test starts and
// again when it ends, also when a failed assertion leaves the test early.
class ProgramUsage {
 public:
  ProgramUsage() { Clear(); }
  ~ProgramUsage() { Clear(); }
  ProgramUsage(const ProgramUsage&) = delete;
  ProgramUsage& operator=(const ProgramUsage&) = delete;

  CCmdUsageCount* operator->() const { return &CCmdUsageCount::Get(); }
  // Counts one use of each command, which makes those (fewer than twenty)
  // used often and every other command rare.
  void Frequent(std::initializer_list<UINT> ids) const {
    for (UINT id : ids) CCmdUsageCount::Get().AddCmd(id);
  }

 private:
  static void Clear() {
    CCmdUsageCount::Get().Reset();
    CCmdUsageCount::Get().SetOptions(0, 5);
  }
};

// A frame that records what toolbars ask of its hooks and answers with set
// tooltip texts and a range of user-defined toolbar ids. It lays nothing out.
class HookFrame : public CFrameWnd, public CKitToolbarFrameHooks {
 public:
  void RecalcLayout(BOOL /*bNotify*/ = TRUE) override {}
  BOOL OnGetButtonToolTipText(const CKitToolbarButton* pButton, CString& strTTText) override {
    askedTips.push_back(pButton);
    auto it = tips.find(pButton->m_nID);
    if (it == tips.end()) return FALSE;
    strTTText = it->second;
    return TRUE;
  }
  INT_PTR OnButtonToolHitTest(const CKitToolbarButton* pButton, NV_TOOLHIT* /*pTI*/) override {
    askedHits.push_back(pButton);
    return hitAnswer;
  }
  BOOL IsUserDefinedToolbar(const CKitToolBar* pToolBar) const override;

  std::map<UINT, CString> tips;
  std::vector<const CKitToolbarButton*> askedTips, askedHits;
  INT_PTR hitAnswer = 0;
  UINT firstUserToolbar = 0, lastUserToolbar = 0;
};

inline BOOL HookFrame::IsUserDefinedToolbar(const CKitToolBar* pToolBar) const {
  const UINT id = static_cast<UINT>(pToolBar->GetDlgCtrlID());
  return id >= firstUserToolbar && id <= lastUserToolbar && firstUserToolbar != 0;
}

// A tear-off manager that counts ids in and out of use and carries an id in
// a caption as "\x01<id>\x01<text>".
class FakeTearOff : public CKitTearOffLink {
 public:
  FakeTearOff() : installed_(this) {}
  FakeTearOff(const FakeTearOff&) = delete;
  FakeTearOff& operator=(const FakeTearOff&) = delete;

  void SetInUse(UINT uiCmdId, BOOL bUse) override {
    inUse[uiCmdId] += bUse ? 1 : -1;
    log.push_back(bUse ? static_cast<int>(uiCmdId) : -static_cast<int>(uiCmdId));
  }
  BOOL IsTearOffId(UINT uiCmdId) const override {
    return firstId != 0 && uiCmdId >= firstId && uiCmdId <= lastId;
  }
  UINT ParseTearOffCaption(CString& str) override {
    if (str.GetLength() < 3 || str[0] != '\x01') return 0;
    const int end = str.Find('\x01', 1);
    if (end < 0) return 0;
    const UINT id = static_cast<UINT>(atoi(str.Mid(1, end - 1)));
    str = str.Mid(end + 1);
    return id;
  }
  void BuildTearOffCaption(UINT uiID, CString& str) override {
    CString caption;
    caption.Format("\x01%u\x01%s", uiID, static_cast<LPCTSTR>(str));
    str = caption;
  }
  void SetupTearOffMenus(HMENU hMenu) override { setups.push_back(hMenu); }
  void Reset(HMENU hMenu) override { resets.push_back(hMenu); }

  // The range of ids the fake hands out (none while firstId is 0).
  UINT firstId = 0, lastId = 0;
  std::map<UINT, int> inUse;
  std::vector<int> log;  // +id counted in, -id counted out
  std::vector<HMENU> setups, resets;

 private:
  FoundInstead<CKitTearOffLink, &KitToolbarsNeeds::tearOffManager> installed_;
};

// The application's user tools as the toolbars and menus reach them while
// the object lives: the commands first .. last are tools, the entry command
// stands for their list; a tool's icon is a square of its colour, and what
// the tools were asked is recorded.
class FakeUserTools : public CKitUserToolsLink {
 public:
  FakeUserTools(UINT entry, UINT first, UINT last) : entry_(entry), first_(first), last_(last), installed_(this) {}
  FakeUserTools(const FakeUserTools&) = delete;
  FakeUserTools& operator=(const FakeUserTools&) = delete;

  UINT GetToolsEntryCmd() const override { return entry_; }
  void GetTools(CArray<UINT, UINT>& commands, CStringArray& labels) const override {
    for (UINT id = first_; id <= last_; ++id) {
      commands.Add(id);
      CString label;
      label.Format("Tool %u", id - first_ + 1);
      labels.Add(label);
    }
  }
  BOOL IsUserToolCmd(UINT uiCmdId) const override { return uiCmdId >= first_ && uiCmdId <= last_; }
  BOOL InvokeTool(UINT uiCmdId) override {
    if (!IsUserToolCmd(uiCmdId)) return FALSE;
    invoked.push_back(uiCmdId);
    return TRUE;
  }
  BOOL DrawToolIcon(UINT uiCmdId, CDC* pDC, const CRect& rectImage) const override {
    if (!IsUserToolCmd(uiCmdId)) return FALSE;
    pDC->FillSolidRect(rectImage, iconColor);
    return TRUE;
  }
  BOOL CopyToolIcon(UINT uiCmdId) override {
    if (!IsUserToolCmd(uiCmdId)) return FALSE;
    copied.push_back(uiCmdId);
    return TRUE;
  }

  COLORREF iconColor = RGB(0, 160, 0);
  std::vector<UINT> invoked, copied;

 private:
  UINT entry_, first_, last_;
  FoundInstead<CKitUserToolsLink, &KitToolbarsNeeds::userToolsManager> installed_;
};

// A toolbar that wraps into fixed shapes: for a length it takes the widest
// wrap that fits (the narrowest when none does).
class WrapToolBar : public CKitToolBar {
 public:
  explicit WrapToolBar(std::vector<CSize> wraps) : wraps_(std::move(wraps)) {
    m_dwControlBarStyle = BAR_STYLE_FLOAT;
    m_dwAllowedAlignment = CBRS_ALIGN_ANY;
  }
  ~WrapToolBar() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  BOOL Create(CWnd* pParent, UINT nID);
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  CSize CalcLayoutForLength(int nLength, DWORD dwMode) override;

 private:
  std::vector<CSize> wraps_;
  CSize current_{0, 0};
};

inline BOOL WrapToolBar::Create(CWnd* pParent, UINT nID) {
  current_ = wraps_.front();
  m_nID = nID;
  m_pDockSite = pParent->IsFrameWnd() ? static_cast<CFrameWnd*>(pParent) : pParent->GetParentFrame();
  return CWnd::Create(globalData.RegisterWindowClass("KitControlBar"), "", WS_CHILD | WS_VISIBLE,
                      CRect(CPoint(0, 0), current_), pParent, nID);
}

inline CSize WrapToolBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL /*bHorz*/) { return current_; }

// As a real toolbar, the wrap is measured (and the length given) without the
// bar's borders; the sizes listed are the window's.
inline CSize WrapToolBar::CalcLayoutForLength(int nLength, DWORD /*dwMode*/) {
  CSize borders(0, 0);
  if (GetSafeHwnd()) {
    CRect window, client;
    GetWindowRect(window);
    GetClientRect(client);
    borders = window.Size() - client.Size();
  }
  CSize chosen = wraps_.back();
  for (const CSize& wrap : wraps_) {
    if (wrap.cx - borders.cx <= nLength) {
      chosen = wrap;
      break;
    }
  }
  current_ = chosen;
  return chosen - borders;
}

// A toolbar whose archive is its buttons' commands and texts, small enough
// to follow through the menu hash; it can be told to fail either way.
class ArchiveToolBar : public CKitToolBar {
 public:
  void AddCommand(UINT nID, const char* text);
  // Command and text of every button, in order.
  std::vector<std::pair<UINT, std::string>> Commands() const;
  void Serialize(CArchive& ar) override;

  bool failStore = false;
  bool failLoad = false;
  // Whether the menu hash reported itself active during the last Serialize.
  bool sawActive = false;
};

inline void ArchiveToolBar::AddCommand(UINT nID, const char* text) {
  AddButton(new CKitToolbarButton(nID, -1, text));
}

inline std::vector<std::pair<UINT, std::string>> ArchiveToolBar::Commands() const {
  std::vector<std::pair<UINT, std::string>> out;
  for (int i = 0; i < GetCount(); ++i) {
    const CKitToolbarButton* b = GetButton(i);
    out.emplace_back(b->m_nID, std::string(b->m_strText));
  }
  return out;
}

inline void ArchiveToolBar::Serialize(CArchive& ar) {
  sawActive = g_menuHash.IsActive() != FALSE;
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(GetCount());
    if (failStore) AfxThrowArchiveException(CArchiveException::genericException);
    for (int i = 0; i < GetCount(); ++i) {
      const CKitToolbarButton* b = GetButton(i);
      ar << static_cast<DWORD>(b->m_nID) << b->m_strText;
    }
    return;
  }
  if (failLoad) AfxThrowFileException(CFileException::endOfFile);
  DWORD count = 0;
  ar >> count;
  std::vector<std::pair<DWORD, CString>> read(count);
  for (auto& [id, text] : read) ar >> id >> text;
  // Only a complete read replaces the buttons.
  while (!m_Buttons.IsEmpty()) delete static_cast<CKitToolbarButton*>(m_Buttons.RemoveHead());
  for (auto& [id, text] : read) AddCommand(id, text);
}

}  // namespace kit

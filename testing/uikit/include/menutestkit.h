// What the menu tests share: menus built from a table and a frame that
// records the commands it gets and can refuse popups.
#pragma once

#include <mfc.h>

#include <functional>
#include <string>
#include <vector>

#include "kitpopupmenu.h"
#include "kittoolbarkit.h"

namespace menutest {

constexpr UINT kFirst = 100;

// Items: text with id, 0 a separator, -1 a popup up to a null text.
struct Entry {
  UINT id;
  const char* text;
  UINT flags = 0;
};

inline HMENU Menu(const std::vector<Entry>& entries) {
  HMENU menu = ::CreatePopupMenu();
  std::vector<HMENU> stack{menu};
  for (const Entry& e : entries) {
    if (e.text == nullptr) {
      stack.pop_back();
    } else if (e.id == 0) {
      ::AppendMenu(stack.back(), MF_SEPARATOR, 0, nullptr);
    } else if (e.id == (UINT)-1) {
      HMENU sub = ::CreatePopupMenu();
      ::AppendMenu(stack.back(), MF_POPUP | e.flags, reinterpret_cast<UINT_PTR>(sub), e.text);
      stack.push_back(sub);
    } else {
      ::AppendMenu(stack.back(), MF_STRING | e.flags, e.id, e.text);
    }
  }
  return menu;
}

inline HMENU Commands(int count) {
  HMENU menu = ::CreatePopupMenu();
  for (int i = 0; i < count; ++i) {
    CString text;
    text.Format("Command %d", i);
    ::AppendMenu(menu, MF_STRING, kFirst + i, text);
  }
  return menu;
}

// The texts of a bar's items, "-" for a separator.
inline std::vector<std::string> Texts(const CKitToolBar& bar) {
  std::vector<std::string> out;
  for (int i = 0; i < bar.GetCount(); ++i) {
    CKitToolbarButton* b = bar.GetButton(i);
    out.push_back((b->m_nStyle & TBBS_SEPARATOR) ? "-" : std::string(b->m_strText));
  }
  return out;
}

// A frame that records commands, can refuse popups and counts closings.
class MenuFrame : public kit::HookFrame {
 public:
  BOOL ShowPopupMenu(CKitPopupMenu*) override {
    ++shown;
    return !refuse;
  }
  void OnClosePopupMenu(CKitPopupMenu*) override { ++closed; }
  std::vector<UINT> commands;
  bool refuse = false;
  int shown = 0, closed = 0;

  // Commands 100 to 299 have handlers; others stay as the menu has them.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID >= 100 && nID <= 299 && pHandlerInfo == nullptr) {
      if (nCode == CN_COMMAND) commands.push_back(nID);
      if (static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI && pExtra) static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
      return TRUE;
    }
    return kit::HookFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
};

}  // namespace menutest

// Reading an information pane back as a person sees it: every line of the
// tree in display order with its depth, its text and whether the pane's
// custom draw colours it blue.
#pragma once

#include <mfc.h>

#include <string>
#include <vector>

#include "panes/MessageBar.h"

namespace panes_test {

// Asks the pane what colour it gives a line, as the tree asks while painting.
inline bool DrawnBlue(CMessageBar& pane, HTREEITEM h, int level, bool selected = false) {
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.hdr.hwndFrom = pane.GetTreeCtrl().GetSafeHwnd();
  cd.nmcd.hdr.idFrom = CMessageBar::kTreeId;
  cd.nmcd.hdr.code = NM_CUSTOMDRAW;
  cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(h);
  cd.nmcd.uItemState = selected ? CDIS_SELECTED : 0;
  cd.iLevel = level;
  cd.clrText = RGB(0, 0, 0);
  pane.SendMessage(WM_NOTIFY, CMessageBar::kTreeId, reinterpret_cast<LPARAM>(&cd));
  return cd.clrText == CMessageBar::kCategoryColour;
}

inline void DumpFrom(CMessageBar& pane, HTREEITEM h, int level, std::vector<std::string>& out) {
  CTreeCtrl& tree = pane.GetTreeCtrl();
  for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
    out.push_back(std::to_string(level) + (DrawnBlue(pane, h, level) ? " blue " : " ") +
                  std::string(tree.GetItemText(h)));
    DumpFrom(pane, tree.GetChildItem(h), level + 1, out);
  }
}

// "0 blue Category", "1 Item = value", ...
inline std::vector<std::string> Dump(CMessageBar& pane) {
  std::vector<std::string> out;
  DumpFrom(pane, pane.GetTreeCtrl().GetRootItem(), 0, out);
  return out;
}

// Every line of the tree is expanded (lines without children count as open).
inline bool AllExpanded(CMessageBar& pane) {
  CTreeCtrl& tree = pane.GetTreeCtrl();
  std::vector<HTREEITEM> stack{tree.GetRootItem()};
  while (!stack.empty()) {
    HTREEITEM h = stack.back();
    stack.pop_back();
    for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
      HTREEITEM child = tree.GetChildItem(h);
      if (child != nullptr) {
        if ((tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) == 0) return false;
        stack.push_back(child);
      }
    }
  }
  return true;
}

}  // namespace panes_test

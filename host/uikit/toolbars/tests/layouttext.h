// A toolbar's buttons as text, for tests: command ids, "|" for a
// separator, "C" for the chevron.
#pragma once

#include <string>

#include "kitcustomizebutton.h"
#include "kittoolbar.h"

namespace toolbartest {

inline std::string Layout(const CKitToolBar& bar) {
  std::string out;
  for (int i = 0; i < bar.GetCount(); ++i) {
    const CKitToolbarButton* b = bar.GetButton(i);
    if (!out.empty()) out += " ";
    if (b->IsKindOf(RUNTIME_CLASS(CCustomizeButton)))
      out += "C";
    else if (b->m_nStyle & TBBS_SEPARATOR)
      out += "|";
    else
      out += std::to_string(b->m_nID);
  }
  return out;
}

}  // namespace toolbartest

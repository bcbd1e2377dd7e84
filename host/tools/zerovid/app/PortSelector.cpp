/*
 * Reads and sets the port selection through whichever combo-box buttons the toolbars hold at the
 * moment. The buttons are looked up anew on each call and no pointer is kept, since customizing
 * can replace them. Reading uses the first button, while selecting goes through them all.
 */
#include "app/PortSelector.h"

namespace {

// The selector's combo-box buttons on every toolbar, in the toolbars' order.
std::vector<CKitToolbarComboBoxButton*> PortCombos(UINT nID) {
  CObList buttons;
  CKitToolBar::GetCommandButtons(nID, buttons);
  std::vector<CKitToolbarComboBoxButton*> combos;
  for (POSITION pos = buttons.GetHeadPosition(); pos != nullptr;) {
    if (auto* combo = DYNAMIC_DOWNCAST(CKitToolbarComboBoxButton, buttons.GetNext(pos))) combos.push_back(combo);
  }
  return combos;
}

}  // namespace

CKitToolbarComboBoxButton* CToolbarPortCombo::GetButton() const {
  const std::vector<CKitToolbarComboBoxButton*> combos = PortCombos(m_nID);
  return combos.empty() ? nullptr : combos.front();
}

int CToolbarPortCombo::GetSelectedIndex() {
  CKitToolbarComboBoxButton* button = GetButton();
  if (button == nullptr) return -1;
  CComboBox* window = button->GetComboWindow();
  // While the button has a combo window, that window's selection is the one answered; otherwise
  // the button's own index serves.
  return window && window->GetSafeHwnd() ? window->GetCurSel() : button->GetSelectedIndex();
}

LONG_PTR CToolbarPortCombo::GetItemData(int index) {
  CKitToolbarComboBoxButton* button = GetButton();
  if (button == nullptr) return 0;
  // A negative index asks for the selected item. With none selected the answer is 0, the same as
  // the data of "<Port Not Connected>".
  if (index < 0) index = GetSelectedIndex();
  if (index < 0) return 0;
  return static_cast<LONG_PTR>(button->GetItemData(index));
}

void CToolbarPortCombo::SelectItemByData(LONG_PTR data) {
  for (CKitToolbarComboBoxButton* button : PortCombos(m_nID)) {
    int found = -1;
    for (int i = 0; i < button->GetItemCount() && found < 0; ++i)
      if (static_cast<LONG_PTR>(button->GetItemData(i)) == data) found = i;
    button->SelectItem(found, FALSE);
  }
}

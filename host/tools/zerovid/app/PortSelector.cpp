#include "app/PortSelector.h"

CKitToolbarComboBoxButton* CToolbarPortCombo::GetButton() const {
  if (!m_toolbar.GetSafeHwnd()) return nullptr;
  const int index = m_toolbar.CommandToIndex(m_nID);
  return index < 0 ? nullptr : DYNAMIC_DOWNCAST(CKitToolbarComboBoxButton, m_toolbar.GetButton(index));
}

int CToolbarPortCombo::GetSelectedIndex() {
  CKitToolbarComboBoxButton* button = GetButton();
  if (button == nullptr) return -1;
  CComboBox* window = button->GetComboWindow();
  return window && window->GetSafeHwnd() ? window->GetCurSel() : button->GetSelectedIndex();
}

LONG_PTR CToolbarPortCombo::GetItemData(int index) {
  CKitToolbarComboBoxButton* button = GetButton();
  if (button == nullptr) return 0;
  if (index < 0) index = GetSelectedIndex();
  if (index < 0) return 0;
  return static_cast<LONG_PTR>(button->GetItemData(index));
}

void CToolbarPortCombo::SelectItemByData(LONG_PTR data) {
  CKitToolbarComboBoxButton* button = GetButton();
  if (button == nullptr) return;
  int found = -1;
  for (int i = 0; i < button->GetItemCount() && found < 0; ++i)
    if (static_cast<LONG_PTR>(button->GetItemData(i)) == data) found = i;
  button->SelectItem(found, FALSE);
}

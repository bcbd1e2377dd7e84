// The toolbar's serial-port selector: the framework's combo-box button on
// the standard toolbar in place of the port command's button. Its first item
// is "<Port Not Connected>" (data 0), then one "COMn" (data n) for every port
// that exists. Choosing an item sends the port command with CBN_SELENDOK to
// the toolbar's owner; the view connects to the item's port.
#pragma once

#include <mfc.h>

#include <string>
#include <utility>
#include <vector>

#include "kittoolbar.h"
#include "kittoolbarcomboboxbutton.h"
#include "model/PortConnection.h"

// The items of the selector for ports 1 to 49; exists(n) tells whether COMn
// is there.
template <class Exists>
std::vector<std::pair<std::string, int>> MakePortItems(Exists exists) {
  std::vector<std::pair<std::string, int>> items{{"<Port Not Connected>", 0}};
  for (int n = 1; n <= 49; ++n)
    if (exists(n)) items.emplace_back("COM" + std::to_string(n), n);
  return items;
}

// The selector as the port connection sees it: the first combo-box button
// of the command on any toolbar, wherever a person put it (Alt-drag or the
// Customize sheet move it; a reset of the toolbar makes a new one). Without
// one there is no selection.
class CToolbarPortCombo : public IPortComboBox {
 public:
  explicit CToolbarPortCombo(UINT nID) : m_nID(nID) {}

  CKitToolbarComboBoxButton* GetButton() const;

  int GetSelectedIndex() override;
  LONG_PTR GetItemData(int index) override;
  // No item with the data clears the selection. Every copy of the
  // selector shows the same.
  void SelectItemByData(LONG_PTR data) override;

 private:
  UINT m_nID;
};

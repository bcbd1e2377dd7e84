// The toolbar's serial-port selector: a drop-down list on the standard
// toolbar in place of the port command's button. Its first item is
// "<Port Not Connected>" (data 0), then one "COMn" (data n) for every port
// that exists. Choosing an item sends the port command with CBN_SELENDOK to
// the toolbar's owner, which connects to the item's port.
#pragma once

#include <mfc.h>

#include <string>
#include <utility>
#include <vector>

#include "kittoolbars.h"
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

class CPortComboButton : public CKitToolbarButton, public IPortComboBox {
  DECLARE_SERIAL(CPortComboButton)
 public:
  static constexpr int kDefaultWidth = 150;

  CPortComboButton();
  CPortComboButton(UINT nID, int iImage);
  ~CPortComboButton() override;

  void SetItems(std::vector<std::pair<std::string, int>> items);
  const std::vector<std::pair<std::string, int>>& GetItems() const { return m_items; }
  // The text of the selected item; empty when none is.
  std::string GetSelectedText();

  // IPortComboBox.
  int GetSelectedIndex() override;
  LONG_PTR GetItemData(int index) override;
  void SelectItemByData(LONG_PTR data) override;

  // The toolbar button.
  void CopyFrom(const CKitToolbarButton& src) override;
  SIZE CalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
  void OnParentChanged(CWnd* pWndParent) override;
  void OnMove() override;
  void OnShow(BOOL bShow) override;
  HWND GetHwnd() override { return m_combo.GetSafeHwnd(); }
  BOOL NotifyCommand(int iNotifyCode) override { return iNotifyCode == CBN_SELENDOK; }
  BOOL CanBeStored() const override { return FALSE; }
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz, BOOL bCustomizeMode,
              BOOL bHighlight, BOOL bDrawBorder, BOOL bGrayDisabledButtons) override;

 private:
  void FillCombo();

  CComboBox m_combo;
  std::vector<std::pair<std::string, int>> m_items;
  int m_nSelected = -1;
};

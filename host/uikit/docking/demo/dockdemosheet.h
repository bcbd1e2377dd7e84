// The docking demo's File > Options sheet: two categories of pages in the
// tree look, all pages on one template. The picture check of the UI test
// kit opens it as the demo does.
#pragma once

#include <mfc.h>

#include <cstdio>

#include "kitpropertysheet.h"

namespace dockdemo {

// The options sheet's pages: one template, a title each.
class OptionsPage : public CKitPropertyPage {
 public:
  explicit OptionsPage(const char* title) : CKitPropertyPage(300) {
    m_strCaption = title;
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = m_strCaption;
  }
  const CString& Title() const { return m_strCaption; }
};

// File > Options: General, and Colours and Fonts under Display. With
// --events the sheet tells its tree items once it shows and each page it
// goes to.
class OptionsSheet : public CKitPropertySheet {
 public:
  OptionsSheet(CWnd* pParent, BOOL bEvents) : CKitPropertySheet("Options", pParent), m_bEvents(bEvents) {
    SetLook(LookTree, 150);
    CKitPropSheetCategory* basic = AddCategory("Basic", -1);
    CKitPropSheetCategory* display = AddCategory("Display", -1);
    AddCategoryPage(basic, &m_general);
    AddCategoryPage(display, &m_colours);
    AddCategoryPage(display, &m_fonts);
  }
  void OnPageActivated(CPropertyPage* pPage) override {
    CKitPropertySheet::OnPageActivated(pPage);
    if (!m_bEvents || pPage == nullptr) return;
    std::printf("sheet page %s\n", static_cast<LPCTSTR>(static_cast<OptionsPage*>(pPage)->Title()));
    std::fflush(stdout);
  }
  BOOL OnInitDialog() override {
    const BOOL result = CKitPropertySheet::OnInitDialog();
    if (m_bEvents) PostMessage(kTellItems);
    return result;
  }

 protected:
  static constexpr UINT kTellItems = WM_APP + 2;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kTellItems) {
      CTreeCtrl& tree = GetTree();
      for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextVisibleItem(item)) {
        CRect r;
        if (!tree.GetItemRect(item, r, TRUE)) continue;
        tree.ClientToScreen(r);
        std::printf("sheetitem %s %d %d\n", static_cast<LPCTSTR>(tree.GetItemText(item)),
                    static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
      }
      std::printf("ready\n");
      std::fflush(stdout);
      return 0;
    }
    return CKitPropertySheet::WindowProc(message, wParam, lParam);
  }

 private:
  BOOL m_bEvents;
  OptionsPage m_general{"General"}, m_colours{"Colours"}, m_fonts{"Fonts"};
};

}  // namespace dockdemo

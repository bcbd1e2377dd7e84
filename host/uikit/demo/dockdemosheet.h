// The docking demo's File > Options sheet: two categories of pages in the
// tree look, all pages on one template. The picture check of the UI test
// kit opens it as the demo does.
#pragma once

#include <mfc.h>
#include <win/display.h>

#include <cstdio>

#include "kitpropertysheet.h"

namespace dockdemo {

// Where the active page of a sheet shows its texts, on the screen: "text L T
// R B WORDS" for each visible label, button, edit and list item with text
// (the rectangle the text is drawn in: a check box's beside its box, a push
// button's inside its frame, a group box's along its top), then "page NAME".
inline void TellPageTexts(CPropertySheet* sheet) {
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  if (page == nullptr || page->GetSafeHwnd() == nullptr) return;
  auto tell = [](HWND hwnd, CRect r, const CString& text) {
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    if (r.IsRectEmpty() || text.IsEmpty()) return;
    std::printf("text %d %d %d %d %s\n", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                static_cast<int>(r.bottom), static_cast<LPCTSTR>(text));
  };
  for (CWnd* c = page->GetWindow(GW_CHILD); c != nullptr; c = c->GetWindow(GW_HWNDNEXT)) {
    if (!c->IsWindowVisible()) continue;
    char cls[32] = {};
    ::GetClassName(c->GetSafeHwnd(), cls, sizeof cls);
    const DWORD style = c->GetStyle();
    CString text;
    c->GetWindowText(text);
    CRect r;
    c->GetClientRect(r);
    if (lstrcmpi(cls, "Button") == 0) {
      const UINT type = style & BS_TYPEMASK;
      if (type == BS_OWNERDRAW) continue;
      if (type == BS_GROUPBOX) {
        r.bottom = r.top + 13;
        r.DeflateRect(6, 0);
      } else if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && !(style & BS_PUSHLIKE)) {
        r.left += 17;
      } else {
        r.DeflateRect(5, 5);
      }
    } else if (lstrcmpi(cls, "Static") == 0) {
      const UINT type = style & SS_TYPEMASK;
      if (type > SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) continue;
      if (style & SS_SUNKEN) r.DeflateRect(1, 1);
    } else if (lstrcmpi(cls, "Edit") == 0) {
      r.DeflateRect(2, 2);
    } else if (lstrcmpi(cls, "ListBox") == 0) {
      if ((style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(style & LBS_HASSTRINGS)) continue;
      auto* list = static_cast<CListBox*>(c);
      const bool checks = list->SendMessage(LB_NV_GETCHECKSTYLE) != 0;
      for (int i = list->GetTopIndex(); i < list->GetCount(); ++i) {
        CRect item;
        if (list->GetItemRect(i, item) == LB_ERR || item.top >= r.bottom) break;
        // A check list's label starts where the item's box ends.
        while (checks && item.left < item.right &&
               HIWORD(list->SendMessage(LB_NV_CHECKFROMPOINT, 0, MAKELPARAM(item.left, item.CenterPoint().y))) != 0)
          ++item.left;
        CString label;
        list->GetText(i, label);
        item.DeflateRect(0, 1);
        tell(list->GetSafeHwnd(), item, label);
      }
      continue;
    } else {
      continue;
    }
    tell(c->GetSafeHwnd(), r, text);
  }
  // The page's title is its tab's, whether or not the tabs show.
  TCITEM item{};
  char title[64] = {};
  item.mask = TCIF_TEXT;
  item.pszText = title;
  item.cchTextMax = sizeof title;
  if (CTabCtrl* tabs = sheet->GetTabControl()) tabs->GetItem(sheet->GetActiveIndex(), &item);
  std::printf("page %s\n", title);
}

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
    // Once the page has taken its place.
    if (GetSafeHwnd() != nullptr) PostMessage(kTellTexts);
  }
  BOOL OnInitDialog() override {
    const BOOL result = CKitPropertySheet::OnInitDialog();
    if (m_bEvents) PostMessage(kTellItems);
    return result;
  }

 protected:
  static constexpr UINT kTellItems = WM_APP + 2;
  static constexpr UINT kTellTexts = WM_APP + 3;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kTellTexts) {
      // What was painted is on the display before anyone looks at it.
      UpdateWindow();
      NvUserFlushSurfaces();
      nv::display::Current().Sync();
      TellPageTexts(this);
      std::fflush(stdout);
      return 0;
    }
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

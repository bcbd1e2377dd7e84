// The list view on the headless display, as the view tests share it: a
// host window, the view over a store of the test's own, and the store's
// notices posted to the view as the program posts them.
#pragma once

#include <gtest/gtest.h>

#include <com.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "logger/DataView.h"
#include "logger/EventStore.h"
#include "logger_test_support.h"

namespace dataview {

// The store tells the view of new rows by posting to it, as the program does.
struct PostingHost : IEventStoreHost {
  HWND view = nullptr;
  void PostViewMessage(UINT message, WPARAM wParam) override { ::PostMessage(view, message, wParam, 0); }
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

inline void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class DataViewTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    NvRegisterControlClasses();
    DataViewContext context;
    context.store = &store;
    context.schemes = &schemes;
    context.profile = &profile;
    CDataView::SetContext(context);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600), nullptr, 0));
    MakeView();
  }
  void TearDown() override {
    if (view) view->DestroyWindow();  // the view deletes itself
    host.DestroyWindow();
    CWnd::DeleteTempMap();
    store.SetHost(nullptr);
  }
  void MakeView() {
    view = new CDataView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 560), &host,
                             AFX_IDW_PANE_FIRST, nullptr));
    poster.view = view->GetSafeHwnd();
    store.SetHost(&poster);
    view->OnInitialUpdate();
  }
  void Add3(BYTE level, const std::string& text, LONG time = 1700049600) {
    Add(level, text, "", 0, time, 0);
  }
  CListCtrl& List() { return view->GetListCtrl(); }
  std::vector<std::string> InfoColumn() {
    std::vector<std::string> out;
    for (int r = 0; r < List().GetItemCount(); ++r) out.push_back(std::string(List().GetItemText(r, 6)));
    return out;
  }
  void ClickHeader(int column) {
    NMHEADER nm{};
    nm.hdr.hwndFrom = List().GetHeaderCtrl()->GetSafeHwnd();
    nm.hdr.code = HDN_ITEMCLICKA;
    nm.iItem = column;
    view->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  }

  CWnd host;
  CDataView* view = nullptr;
  PostingHost poster;
};

// Add-in columns as an add-in forwards them: names and widths in arrays.
inline void SendColumns(CDataView* view, const std::vector<const char16_t*>& names, std::vector<LONG> widths) {
  CComVariant n, w;
  SAFEARRAY* sn = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
  for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
    BSTR b = SysAllocString(names[static_cast<size_t>(i)]);
    SafeArrayPutElement(sn, &i, b);
    SysFreeString(b);
  }
  SAFEARRAY* sw = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(widths.size()));
  for (LONG i = 0; i < static_cast<LONG>(widths.size()); ++i) SafeArrayPutElement(sw, &i, &widths[static_cast<size_t>(i)]);
  n.vt = VT_ARRAY | VT_BSTR;
  n.parray = sn;
  w.vt = VT_ARRAY | VT_I4;
  w.parray = sw;
  view->SendMessage(WM_LOGGER_VIEW_COLUMNS, reinterpret_cast<WPARAM>(&n), reinterpret_cast<LPARAM>(&w));
}

}  // namespace dataview

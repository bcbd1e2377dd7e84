// What the MDI tests stand on: a framework MDI frame on the headless display
// that opens its documents as framework children named after them (a name
// starting "missing" fails to open) and records the tab menu it is asked
// for; children that report a document name and may refuse closing.
#pragma once

#include <gtest/gtest.h>
#include <mfc.h>

#include <string>
#include <vector>

#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"

namespace mdikit {

class Doc : public CKitMDIChildWnd {
 public:
  CString name;
  // When set, handed out with the name as a one-string array.
  CString note;
  BOOL onTabs = TRUE;
  BOOL refuseClose = FALSE;
  int closes = 0;
  int previewCloses = 0;  // the preview's Close command
  CString GetDocumentName(CObject** pObj) override {
    if (pObj != nullptr && !note.IsEmpty()) {
      auto* array = new CStringArray;
      array->Add(note);
      *pObj = array;
    }
    return name;
  }
  BOOL CanShowOnMDITabs() override { return onTabs; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Posted to the frame: it records whether the toolbars are in help mode.
constexpr UINT kHelpProbe = WM_APP + 7;

class Frame : public CKitMDIFrameWnd {
 public:
  std::vector<BOOL> helpModes;  // the toolbars' help mode at each kHelpProbe
  struct TabMenu {
    CPoint point;
    DWORD allowed;
    BOOL drop;
  };
  std::vector<TabMenu> tabMenus;
  BOOL takeDrop = FALSE;
  std::vector<std::string> opened;  // "doc NAME" or "new NAME", and " with NOTE" for a note
  // The class of the objects the documents hand out, for saved layouts.
  CRuntimeClass* objectClass = nullptr;
  std::vector<BOOL> clientDrawsAtOpen;  // whether the client area drew as each opened
  std::vector<std::pair<HWND, HWND>> moves;  // KITM_ON_MOVETOTABGROUP

  Doc* Open(const CString& name, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
            CRect rect = CRect(10, 10, 310, 210));
  BOOL OnShowMDITabContextMenu(CPoint point, DWORD allowed, BOOL drop) override {
    tabMenus.push_back({point, allowed, drop});
    return takeDrop;
  }
  CKitMDIChildWnd* CreateDocumentWindow(LPCTSTR name, CObject* pObj) override;
  CKitMDIChildWnd* CreateNewWindow(LPCTSTR name, CObject* /*pObj*/) override;
  CRuntimeClass* GetDocumentObjectClass() const override { return objectClass; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class MdiFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  Frame& frame() { return *frame_; }
  CKitMainClientAreaWnd& area() { return frame_->m_wndClientArea; }
  HWND Active() const;
  // Opens documents "Doc 1" .. "Doc n".
  std::vector<Doc*> OpenDocs(int n);
  // The labels of a tab window's tabs, in order.
  static std::vector<std::string> Labels(CKitTabWnd* tabs);
  // The groups, each as the labels of its tabs.
  std::vector<std::vector<std::string>> Groups();
  CKitTabWnd* Group(int i);
  void Pump();

  Frame* frame_ = nullptr;
  HWND frameHwnd_ = nullptr;
};

}  // namespace mdikit

// Stand-ins of the framework's windows for tests that need a bar, a menu, a
// tab window or a pane before the areas behind them are finished: built on
// the skeleton classes, laid out by fixed rules, painted through the current
// look. Tests of the areas built later add their neighbours' fakes here.
//
//   kit::FrameHost host(CSize(400, 300));        // a frame on the headless display
//   kit::FixedBar bar(CSize(0, 24));             // 24 pixels high, as wide as the frame
//   host->AddBar(bar, CBRS_ALIGN_TOP);
//   kit::TabWindow tabs(CKitBaseTabWnd::STYLE_3D, CKitBaseTabWnd::LOCATION_TOP, {"One", "Two"});
//   tabs.Paint(&dc.cdc(), *CKitTabsLook::GetInstance());
#pragma once

#include <mfc.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kitdocking.h"
#include "kitpopupmenu.h"
#include "kittoolbarkit.h"
#include "kittabslook.h"
#include "kittabwnd.h"
#include "kittaskspane.h"

class CKitVisualManager;

namespace kit {

// A docked bar of a fixed size (a zero extent follows the frame's side) that
// paints its background and border through the current look.
class FixedBar : public CKitControlBar {
 public:
  explicit FixedBar(CSize size, DWORD kitStyle = 0);
  ~FixedBar() override;

  CSize FixedSize() const { return size_; }
  BOOL Create(CWnd* pParent, UINT nID, DWORD alignment);
  int Paints() const { return paints_; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CSize size_;
  int paints_ = 0;
};

// The frame window that hosts bars: each added bar takes its fixed size
// along its side of what the bars before it left; the rest is the inner
// rectangle a view would fill.
class HostFrame : public CFrameWnd {
 public:
  BOOL AddBar(FixedBar& bar, DWORD alignment, UINT nID = 0);
  CRect InnerRect() const { return inner_; }
  void RecalcLayout(BOOL bNotify = TRUE) override;

 private:
  std::vector<std::pair<FixedBar*, DWORD>> bars_;
  CRect inner_{0, 0, 0, 0};
};

// Owns a HostFrame's window: created visible with the given client size,
// destroyed with the scope (the frame object deletes itself then).
class FrameHost {
 public:
  explicit FrameHost(CSize client = CSize(640, 480));
  ~FrameHost();
  FrameHost(const FrameHost&) = delete;
  FrameHost& operator=(const FrameHost&) = delete;
  HostFrame* operator->() const { return frame_; }
  HostFrame* get() const { return frame_; }

 private:
  HostFrame* frame_ = nullptr;
};

// A popup menu whose bar holds menu items one below another, each
// itemHeight high and as wide as the menu.
class PopupMenu : public CKitPopupMenu {
 public:
  explicit PopupMenu(int width = 160, int itemHeight = 20) : width_(width), itemHeight_(itemHeight) {}
  // The new item, owned by the menu's bar.
  CKitToolbarMenuButton* AddItem(UINT nID, const char* text, UINT nStyle = 0, HMENU hSubMenu = nullptr);
  CRect MenuRect() { return CRect(0, 0, width_, itemHeight_ * GetMenuBar()->GetCount()); }

 private:
  int width_, itemHeight_;
};

// A tab window laid out without a window: tabs of a fixed width side by
// side in the strip along the chosen edge of the area.
class TabWindow : public CKitTabWnd {
 public:
  TabWindow(Style style, Location location, std::initializer_list<const char*> labels, CRect area = CRect(0, 0, 300, 100),
            int tabWidth = 80, int tabsHeight = 20);
  CRect TabRect(int iTab) const;
  // What the tab window paints with a look: the strip, then every tab, the
  // active one last so its edges lie on top.
  void Paint(CDC* pDC, CKitTabsLook& look) const;

 private:
  int tabWidth_;
};

// A tasks pane with its groups and tasks, stacked top to bottom in the
// pane's rectangle; the pane owns them.
class TasksPane : public CKitTasksPane {
 public:
  explicit TasksPane(CRect rect = CRect(0, 0, 200, 400)) : rect_(rect) {}
  ~TasksPane() override;
  CKitTasksGroup* AddGroup(const char* name, BOOL bSpecial = FALSE, int captionHeight = 25);
  CKitTask* AddTask(CKitTasksGroup* pGroup, const char* name, UINT nCommand = 0, int height = 18);
  const std::vector<CKitTasksGroup*>& Groups() const { return groups_; }

 private:
  CRect rect_;
  int y_ = 0;
  std::vector<CKitTasksGroup*> groups_;
};

}  // namespace kit

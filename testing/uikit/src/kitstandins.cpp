// The test kit's stand-ins of bars, frames, menus, tab windows and panes.
#include "kitstandins.h"

#include "kitdockinglook.h"
#include "kittesting.h"
#include "kitvisualmanager.h"

namespace kit {

// ---------------------------------------------------------------- bars and the frame

BEGIN_MESSAGE_MAP(FixedBar, CKitControlBar)
  ON_WM_PAINT()
END_MESSAGE_MAP()

FixedBar::FixedBar(CSize size, DWORD kitStyle) : size_(size) {
  m_dwControlBarStyle = kitStyle;
  m_dwBarStyle = CBRS_BORDER_ANY;
}

FixedBar::~FixedBar() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL FixedBar::Create(CWnd* pParent, UINT nID, DWORD alignment) {
  SetBarAlignment(alignment);
  m_dwAllowedAlignment = CBRS_ALIGN_ANY;
  m_pDockSite = pParent ? pParent->GetParentFrame() : nullptr;
  if (pParent && pParent->IsFrameWnd()) m_pDockSite = static_cast<CFrameWnd*>(pParent);
  return CWnd::Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                      CRect(CPoint(0, 0), size_), pParent, nID);
}

void FixedBar::OnPaint() {
  CPaintDC dc(this);
  ++paints_;
  CRect client;
  GetClientRect(client);
  CKitDockingLook* look = CKitDockingLook::GetInstance();
  look->OnFillBarBackground(&dc, this, client, client);
  look->OnDrawBarBorder(&dc, this, client);
}

BOOL HostFrame::AddBar(FixedBar& bar, DWORD alignment, UINT nID) {
  if (!GetSafeHwnd() || !bar.Create(this, nID ? nID : AFX_IDW_CONTROLBAR_FIRST + static_cast<UINT>(bars_.size()),
                                    alignment))
    return FALSE;
  bars_.emplace_back(&bar, alignment);
  RecalcLayout();
  return TRUE;
}

void HostFrame::RecalcLayout(BOOL /*bNotify*/) {
  if (!GetSafeHwnd()) return;
  CRect rest;
  GetClientRect(rest);
  for (auto& [bar, alignment] : bars_) {
    if (!bar->GetSafeHwnd()) continue;
    const CSize size = bar->FixedSize();
    CRect r = rest;
    switch (alignment & CBRS_ALIGN_ANY) {
      case CBRS_ALIGN_TOP:
        r.bottom = r.top + size.cy;
        if (size.cx) r.right = r.left + size.cx;
        rest.top = r.bottom;
        break;
      case CBRS_ALIGN_BOTTOM:
        r.top = r.bottom - size.cy;
        if (size.cx) r.right = r.left + size.cx;
        rest.bottom = r.top;
        break;
      case CBRS_ALIGN_LEFT:
        r.right = r.left + size.cx;
        if (size.cy) r.bottom = r.top + size.cy;
        rest.left = r.right;
        break;
      default:  // right
        r.left = r.right - size.cx;
        if (size.cy) r.bottom = r.top + size.cy;
        rest.right = r.left;
        break;
    }
    bar->MoveWindow(r, FALSE);
  }
  inner_ = rest;
}

FrameHost::FrameHost(CSize client) : frame_(new HostFrame) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  rect.OffsetRect(-rect.left, -rect.top);
  if (!frame_->Create(nullptr, "Kit host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect)) {
    // Without a window the frame is still ours to delete.
    delete frame_;
    frame_ = nullptr;
  }
}

FrameHost::~FrameHost() {
  if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();  // deletes the frame
}

// ---------------------------------------------------------------- popup menu

CKitToolbarMenuButton* PopupMenu::AddItem(UINT nID, const char* text, UINT nStyle, HMENU hSubMenu) {
  CKitPopupMenuBar* bar = GetMenuBar();
  auto* item = new CKitToolbarMenuButton(nID, hSubMenu, -1, text);
  item->m_nStyle = nStyle;
  item->m_bHorz = FALSE;
  item->m_pParentBar = bar;
  const int row = bar->GetCount();
  item->SetRect(CRect(0, row * itemHeight_, width_, (row + 1) * itemHeight_));
  bar->AddButton(item);
  return item;
}

// ---------------------------------------------------------------- tab window

TabWindow::TabWindow(Style style, Location location, std::initializer_list<const char*> labels, CRect area,
                     int tabWidth, int tabsHeight)
    : tabWidth_(tabWidth) {
  ModifyTabStyle(style);
  m_location = location;
  m_nTabsHeight = tabsHeight;
  m_rectTabStrip = area;
  if (location == LOCATION_TOP)
    m_rectTabStrip.bottom = area.top + tabsHeight;
  else
    m_rectTabStrip.top = area.bottom - tabsHeight;
  for (const char* label : labels) AddTab(nullptr, label);
}

CRect TabWindow::TabRect(int iTab) const {
  CRect r = m_rectTabStrip;
  r.left += iTab * tabWidth_;
  r.right = r.left + tabWidth_;
  return r;
}

void TabWindow::Paint(CDC* pDC, CKitTabsLook& look) const {
  look.OnEraseTabsArea(pDC, m_rectTabStrip, this);
  for (int i = GetTabsNum() - 1; i >= 0; --i)
    if (i != GetActiveTab()) look.OnDrawTab(pDC, TabRect(i), i, FALSE, this);
  if (GetActiveTab() >= 0) look.OnDrawTab(pDC, TabRect(GetActiveTab()), GetActiveTab(), TRUE, this);
}

// ---------------------------------------------------------------- tasks pane

TasksPane::~TasksPane() {
  for (CKitTasksGroup* group : groups_) {
    while (!group->m_lstTasks.IsEmpty()) delete static_cast<CKitTask*>(group->m_lstTasks.RemoveHead());
    delete group;
  }
}

CKitTasksGroup* TasksPane::AddGroup(const char* name, BOOL bSpecial, int captionHeight) {
  auto* group = new CKitTasksGroup;
  group->m_pPane = this;
  group->m_strName = name;
  group->m_bSpecial = bSpecial;
  if (!groups_.empty()) y_ += m_nGroupSpacing != -1 ? m_nGroupSpacing : 15;
  group->m_rectCaption = CRect(rect_.left, rect_.top + y_, rect_.right, rect_.top + y_ + captionHeight);
  group->m_rectTasks = CRect(rect_.left, group->m_rectCaption.bottom, rect_.right, group->m_rectCaption.bottom);
  y_ += captionHeight;
  groups_.push_back(group);
  return group;
}

CKitTask* TasksPane::AddTask(CKitTasksGroup* pGroup, const char* name, UINT nCommand, int height) {
  auto* task = new CKitTask;
  task->m_pGroup = pGroup;
  task->m_strName = name;
  task->m_uiCommandID = nCommand;
  const int top = pGroup->m_rectTasks.bottom;
  task->m_rect = CRect(rect_.left, top, rect_.right, top + height);
  pGroup->m_rectTasks.bottom += height;
  if (pGroup == groups_.back()) y_ += height;
  pGroup->m_lstTasks.AddTail(task);
  return task;
}

// ---------------------------------------------------------------- toolbars' class-wide state

MenuImageSizeScope::MenuImageSizeScope(CSize size) : saved_(CKitToolBar::m_sizeMenuImage) {
  CKitToolBar::m_sizeMenuImage = size;
}

MenuImageSizeScope::~MenuImageSizeScope() { CKitToolBar::m_sizeMenuImage = saved_; }

}  // namespace kit

// Where a bar was last docked and where it last floated, so that a double
// click, the position menu or a loaded layout can put it back.
#pragma once

#include <mfc.h>

class CKitBarContainer;
class CKitControlBar;
class CKitDockingControlBar;
class CKitDockBar;
class CKitDockBarRow;
class CKitSlider;

// One place in the resizable layout: the container, the bar's rectangle in
// it, its share and whether it came first.
class CKitRecentContainerInfo : public CObject {
 public:
  CKitRecentContainerInfo() = default;
  // A record holds a reference on each container it names: a copy takes its
  // own, and overwriting or destroying a record gives them back.
  CKitRecentContainerInfo(const CKitRecentContainerInfo& other);
  CKitRecentContainerInfo& operator=(const CKitRecentContainerInfo& other);
  ~CKitRecentContainerInfo() override;

  // Remembers the container (a tabbed bar's, when one is given), the bar's
  // window rectangle (screen), its share and whether it came first.
  virtual void StoreDockInfo(CKitBarContainer* pContainer, CKitDockingControlBar* pBar,
                             CKitDockingControlBar* pTabbedBar = nullptr);
  virtual void SetInfo(const CKitRecentContainerInfo& other);

  CKitBarContainer* m_pRecentBarContainer = nullptr;
  CRect m_rectDockedRect{0, 0, 30, 30};
  int m_nRecentPercent = 50;
  BOOL m_bIsRecentLeftBar = TRUE;
  CList<HWND, HWND> m_lstRecentListOfBars{10};
  CKitBarContainer* m_pRecentTabContainer = nullptr;
  // Where the bar stood among the tabs of the tabbed bar it left (-1 when it
  // was no tab there).
  int m_nRecentTabIndex = -1;
};

class CKitRecentDockInfo : public CObject {
 public:
  explicit CKitRecentDockInfo(CKitControlBar* pBar = nullptr) : m_pBar(pBar) {}
  CKitRecentDockInfo(const CKitRecentDockInfo&) = delete;
  // The whole record, for a bar that copies another bar's state; the owner
  // stays.
  CKitRecentDockInfo& operator=(const CKitRecentDockInfo& other);

  virtual void SetInfo(BOOL bDocked, const CKitRecentDockInfo& other);
  // Where the bar sits now: in the record of its mini frame when it floats,
  // else in the record of its default slider's layout.
  virtual void StoreDockInfo(CKitBarContainer* pContainer, CKitDockingControlBar* pTabbedBar = nullptr);

  CKitRecentContainerInfo& Record(BOOL bDocked) { return bDocked ? m_recentSliderInfo : m_recentMiniFrameInfo; }
  const CKitRecentContainerInfo& Record(BOOL bDocked) const {
    return bDocked ? m_recentSliderInfo : m_recentMiniFrameInfo;
  }
  CKitBarContainer* GetRecentContainer(BOOL bDocked) const { return Record(bDocked).m_pRecentBarContainer; }
  CKitBarContainer* GetRecentTabContainer(BOOL bDocked) const { return Record(bDocked).m_pRecentTabContainer; }
  CRect& GetRecentDockedRect(BOOL bDocked) { return Record(bDocked).m_rectDockedRect; }
  int GetRecentDockedPercent(BOOL bDocked) const { return Record(bDocked).m_nRecentPercent; }
  BOOL IsRecentLeftBar(BOOL bDocked) const { return Record(bDocked).m_bIsRecentLeftBar; }
  int GetRecentTabIndex(BOOL bDocked) const { return Record(bDocked).m_nRecentTabIndex; }
  void SaveListOfRecentBars(const CList<HWND, HWND>& list, BOOL bDocked);
  CList<HWND, HWND>& GetRecentListOfBars(BOOL bDocked) { return Record(bDocked).m_lstRecentListOfBars; }
  // Null once the slider's window is gone or is no slider.
  CKitSlider* GetRecentDefaultSlider() const;

  CRect m_rectRecentFloatingRect{10, 10, 110, 110};
  DWORD m_dwRecentAlignmentToFrame = CBRS_ALIGN_LEFT;
  int m_nRecentRowIndex = 0;
  CKitDockBar* m_pRecentDockBar = nullptr;
  CKitDockBarRow* m_pRecentDockBarRow = nullptr;
  int m_nRecentTabIndex = -1;
  HWND m_hRecentDefaultSlider = nullptr;
  HWND m_hRecentMiniFrame = nullptr;
  CKitRecentContainerInfo m_recentSliderInfo;
  CKitRecentContainerInfo m_recentMiniFrameInfo;
  CKitControlBar* m_pBar = nullptr;
};

// Where the pieces of an appointment lie, per displayed date: views write
// them while laying out, draw and hit-test through them, and printing keeps
// a second, simpler set.
#pragma once

#include <mfc.h>

#include <vector>

// Records the pieces of an appointment and finds them by date or by point. A map holds date
// intervals that each point to one piece, and its virtual factory picks the class of the piece:
// basic ones for printing, extended ones with edit rectangles and a tooltip flag for the screen.
// The map owns its pieces, so a pointer from a lookup is good only until RemoveAll or the map's
// destruction.
class CKitAppointmentDrawStruct {
 public:
  // The values are bits: 1 | 2 gives 3 for both ends, and 0 means neither.
  enum { BORDER_START = 1, BORDER_FINISH = 2, BORDER_BOTH = 3 };
  CKitAppointmentDrawStruct() = default;
  CKitAppointmentDrawStruct(const CKitAppointmentDrawStruct&) = default;
  CKitAppointmentDrawStruct& operator=(const CKitAppointmentDrawStruct&) = default;
  // Virtual because the maps hold extended pieces through base pointers.
  virtual ~CKitAppointmentDrawStruct() = default;
  virtual void Reset() {
    m_rect.SetRectEmpty();
    m_nBorder = 0;
    m_bVisible = FALSE;
  }
  const CRect& GetRect() const { return m_rect; }
  void SetRect(const CRect& rect) { m_rect = rect; }
  int GetBorder() const { return m_nBorder; }
  void SetBorder(int nBorder) { m_nBorder = nBorder; }
  BOOL IsVisible() const { return m_bVisible; }
  void SetVisible(BOOL b) { m_bVisible = b; }

  CRect m_rect{0, 0, 0, 0};
  int m_nBorder = 0;
  BOOL m_bVisible = FALSE;
};

class CKitAppointmentDrawStructEx : public CKitAppointmentDrawStruct {
 public:
  void Reset() override {
    // Without the base call the old rectangle, border and visibility would survive the reset.
    CKitAppointmentDrawStruct::Reset();
    m_bToolTipNeeded = FALSE;
    m_rectEdit.SetRectEmpty();
    m_rectEditHitTest.SetRectEmpty();
  }
  BOOL IsToolTipNeeded() const { return m_bToolTipNeeded; }
  void SetToolTipNeeded(BOOL b) { m_bToolTipNeeded = b; }
  const CRect& GetRectEdit() const { return m_rectEdit; }
  void SetRectEdit(const CRect& rect) { m_rectEdit = rect; }
  const CRect& GetRectEditHitTest() const { return m_rectEditHitTest; }
  void SetRectEditHitTest(const CRect& rect) { m_rectEditHitTest = rect; }

  BOOL m_bToolTipNeeded = FALSE;
  CRect m_rectEdit{0, 0, 0, 0};
  CRect m_rectEditHitTest{0, 0, 0, 0};
};

class CKitAppointmentDSMap {
 public:
  struct XDateInterval {
    COleDateTime m_dtFrom;
    COleDateTime m_dtTo;
    CKitAppointmentDrawStruct* m_pDS = nullptr;
  };
  CKitAppointmentDSMap() = default;
  CKitAppointmentDSMap(const CKitAppointmentDSMap&) = delete;
  CKitAppointmentDSMap& operator=(const CKitAppointmentDSMap&) = delete;
  virtual ~CKitAppointmentDSMap() { RemoveAll(); }

  virtual void Add(const COleDateTime& date, const CRect& rect);
  CKitAppointmentDrawStruct* Get(const COleDateTime& date) const;
  CKitAppointmentDrawStruct* HitTest(const CPoint& point) const;
  BOOL PointInRect(const CPoint& point) const;
  BOOL PointInRectEdit(const CPoint& point) const;
  BOOL PointInRectEditHitTest(const CPoint& point) const;
  BOOL IsEmpty() const { return m_Intervals.empty(); }
  int GetCount() const { return static_cast<int>(m_Intervals.size()); }
  // With two intervals, 0 and 1 return a piece, while -1 and 2 return null. The sign is checked
  // before the cast to size_t.
  CKitAppointmentDrawStruct* GetByIndex(int i) const {
    return (i >= 0 && i < GetCount()) ? m_Intervals[static_cast<size_t>(i)].m_pDS : nullptr;
  }
  void RemoveAll();

 protected:
  virtual CKitAppointmentDrawStruct* CreateDrawStruct() const { return new CKitAppointmentDrawStruct; }
  std::vector<XDateInterval> m_Intervals;
};

class CKitAppointmentDSExMap : public CKitAppointmentDSMap {
 protected:
  // Get still returns the base type, so callers need a cast to reach the edit rectangles.
  CKitAppointmentDrawStruct* CreateDrawStruct() const override { return new CKitAppointmentDrawStructEx; }
};

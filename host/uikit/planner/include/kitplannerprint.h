// Printing the planner: one page that mirrors the current view. The print
// object queries the printed range itself, scales the planner's font to the
// printer, lays out a page header, a footer and the page area, and draws
// the appointments through their own print operation, which hands every
// printed piece back to it.
#pragma once

#include <mfc.h>

class CKitAppointment;
class CKitAppointmentDrawStruct;
class CKitPlannerManagerCtrl;

// The base supplies the shared steps of a print job; what is printed comes from overrides. Its
// CalculateDates, GetCaptionFormats, AdjustRects, AdjustAppointments and OnDrawClient are empty,
// so a plain base object sets no date range there and draws nothing in the page area. The day,
// week and month classes override all five.
class CKitPlannerPrint : public CObject {
  DECLARE_DYNCREATE(CKitPlannerPrint)
 public:
  using AppArray = CArray<CKitAppointment*, CKitAppointment*>;
  CKitPlannerPrint();
  ~CKitPlannerPrint() override;
  // A copy would hold the same raw appointment and planner pointers as its source, with no rule
  // for which object releases them.
  CKitPlannerPrint(const CKitPlannerPrint&) = delete;
  CKitPlannerPrint& operator=(const CKitPlannerPrint&) = delete;

  // Ignored here, and the getter answers FALSE. Only the month class stores the setting, so a
  // caller can set it through a base pointer without knowing which view is printed.
  virtual void SetWeekendInOneCell(BOOL) {}
  virtual BOOL IsWeekendInOneCell() const { return FALSE; }
  // The base drops the value and GetPrintFlag stays TRUE. The week and month classes store it and
  // the dual class overrides both methods, but the day class inherits this pair, so clearing the
  // flag on a day object has no effect.
  virtual void SetPrintFlag(BOOL) {}
  virtual BOOL GetPrintFlag() const { return TRUE; }
  virtual void OnPreparePrinting(CPrintInfo* pInfo);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo, CKitPlannerManagerCtrl* pPlanner);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void SetDrawPageHeader(BOOL bDraw) { m_bDrawPageHeader = bDraw; }
  // The dual class overrides the header switch but not this one, so on a dual object the call
  // changes only the flag of the dual itself.
  virtual void SetDrawPageFooter(BOOL bDraw) { m_bDrawPageFooter = bDraw; }
  virtual void CalculateDates(const COleDateTime&) {}
  virtual void GetCaptionFormats(CStringArray&) {}
  // Empty unless overridden. The week and month classes return their own text, while the day class
  // replaces OnDrawPageHeader instead.
  virtual CString GetPageHeaderText() const { return CString(); }
  virtual void AdjustLayout(CDC* pDC, CPrintInfo* pInfo);
  virtual void AdjustPageRect(CDC*, CRect&) {}
  virtual void AdjustRects() {}
  virtual void AdjustAppointments() {}
  virtual void CalcPageHeaderRect(CDC* pDC);
  virtual void CalcPageFooterRect(CDC* pDC);
  virtual void AdjustCaptionFormat(CDC* pDC);
  virtual void CheckVisibleAppointments(const COleDateTime& date, const CRect& rect, BOOL bFullVisible);
  virtual void OnDrawPageHeader(CDC* pDC);
  virtual void OnDrawPageFooter(CDC* pDC);
  virtual void OnDrawClient(CDC*) {}
  virtual BYTE OnDrawAppointments(CDC* pDC, const CRect& rect, const COleDateTime& date);
  virtual void OnDrawHeader(CDC* pDC, const CRect& rect, int nColumnWidth);
  virtual void OnDrawDateCaption(CDC* pDC, const CRect& rect, const COleDateTime& date, BOOL bCentered,
                                 BOOL bBottomLine, CBrush* pBrush);
  virtual void OnDrawCaption(CDC* pDC, const CRect& rect, const CString& strText, BOOL bCentered, BOOL bBottomLine,
                             CBrush* pBrush);
  virtual void DrawAppointment(CDC* pDC, CKitAppointment* pApp, CKitAppointmentDrawStruct* pDS);
  // Marks a printed day whose appointments did not all fit, as the screen
  // marks it with its down icon.
  virtual void OnDrawMoreMark(CDC* pDC, const CRect& rectDay);

  COLORREF GetPenColor() const { return m_clrPen; }
  COLORREF GetTextColor() const { return m_clrText; }
  BOOL IsDrawPageHeader() const { return m_bDrawPageHeader; }
  BOOL IsDrawPageFooter() const { return m_bDrawPageFooter; }
  int GetDayCount() const;
  // The array is const but the appointments it points to are not. Don't keep a pointer from it
  // past ReleaseQuery, which drops the occurrences of the printed range.
  const AppArray& GetQueriedAppointments() const { return m_arQueryApps; }
  const CArray<CRect, CRect&>& GetViewRects() const { return m_ViewRects; }
  const CRect& GetAppsRect() const { return m_rectApps; }
  const CRect& GetPageHeaderRect() const { return m_rectPageHeader; }
  const CRect& GetPageFooterRect() const { return m_rectPageFooter; }
  const CSize& GetOnePoint() const { return m_OnePoint; }
  int GetRowHeight() const { return m_nRowHeight; }
  const COleDateTime& GetDateStart() const { return m_DateStart; }
  const COleDateTime& GetDateEnd() const { return m_DateEnd; }
  const CString& GetCaptionFormat() const { return m_strCaptionFormat; }

 public:
  // CArray never deletes what its pointers refer to: emptying the array alone frees no
  // appointment.
  AppArray m_arQueryApps;
  CRect m_rectApps{0, 0, 0, 0};
  int m_nRowHeight = 0;
  // A default COleDateTime is valid and means 30 December 1899, so GetStatus cannot tell that
  // these three dates are still unset.
  COleDateTime m_Date;
  COleDateTime m_DateStart;
  COleDateTime m_DateEnd;
  // The element argument is a non-const reference, so standard C++ wants a named CRect for Add or
  // SetAt, not a temporary.
  CArray<CRect, CRect&> m_ViewRects;
  // The brushes, pen and fonts start without a GDI handle. Before one is created a second time,
  // its old handle must be deleted, and it must not be selected in a device context at that
  // moment.
  CBrush m_brGray;
  CBrush m_brDarkGray;
  CPen m_Pen;
  COLORREF m_clrPen = RGB(0, 0, 0);
  COLORREF m_clrText = RGB(0, 0, 0);
  // Starts at 1 by 1 rather than 0, so a distance measured with it does not collapse before a real
  // size is stored.
  CSize m_OnePoint{1, 1};
  CRect m_rectPageHeader{0, 0, 0, 0};
  CRect m_rectPageFooter{0, 0, 0, 0};
  BOOL m_bDrawPageHeader = TRUE;
  BOOL m_bDrawPageFooter = TRUE;
  CFont m_Font;
  CFont m_FontHeader;
  CFont m_FontFooter;
  COleDateTime m_PrintTime;
  int m_nPage = 0;
  CString m_strCaptionFormat;
  BOOL m_bNeedLayout = TRUE;
  // Null until a planner is set; OnBeginPrinting is handed the control. CKitPlannerManagerView
  // holds its control as a plain member, so it must never be deleted through this pointer.
  CKitPlannerManagerCtrl* m_pPlanner = nullptr;

 protected:
  // Drops the printed range's occurrences and the stored appointments'
  // printed rectangles.
  void ReleaseQuery();
  // A "more" mark in every printed day with an appointment left out.
  void DrawMoreMarks(CDC* pDC);
  // The page's frame around an area, one point outside it.
  void OutlineFrame(CDC* pDC, CRect frame);
  // The format is a narrow string in every build, so a wide literal or a Unicode CString has to be
  // converted first.
  static CString FormatDate(const COleDateTime& date, const char* pszFormat);
};

class CKitPlannerPrintDay : public CKitPlannerPrint {
  DECLARE_DYNCREATE(CKitPlannerPrintDay)
 public:
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void CalculateDates(const COleDateTime& date) override;
  void GetCaptionFormats(CStringArray& sa) override;
  void AdjustPageRect(CDC* pDC, CRect& rect) override;
  void AdjustRects() override;
  void AdjustAppointments() override;
  void CheckVisibleAppointments(const COleDateTime& date, const CRect& rect, BOOL bFullVisible) override;
  void OnDrawPageHeader(CDC* pDC) override;
  void OnDrawClient(CDC* pDC) override;
  void DrawAppointment(CDC* pDC, CKitAppointment* pApp, CKitAppointmentDrawStruct* pDS) override;
  virtual void OnDrawCaptions(CDC* pDC, const CRect& rect);
  virtual void OnDrawAllDayArea(CDC* pDC, const CRect& rect);
  virtual void OnDrawTimeScale(CDC* pDC, const CRect& rect);
  // Gets no rectangle, unlike the other drawing steps added here, so it depends on geometry
  // already kept in the object and must run after the layout.
  virtual void OnDrawDurationBars(CDC* pDC);
  int GetTimeStepIndex() const { return m_nTimeStep; }
  const CRect& GetTimeScaleRect() const { return m_rcTimeScale; }
  int GetAllDayHeight() const { return m_nAllDayHeight; }

 public:
  CRect m_rcTimeScale{0, 0, 0, 0};
  int m_nCaptionHeight = 0;
  int m_nAllDayHeight = 0;
  int m_nTimeStep = 0;
};

class CKitPlannerPrintWeek : public CKitPlannerPrint {
  DECLARE_DYNCREATE(CKitPlannerPrintWeek)
 public:
  void SetPrintFlag(BOOL bFlag) override { m_bPrintFlag = bFlag; }
  BOOL GetPrintFlag() const override { return m_bPrintFlag; }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void CalculateDates(const COleDateTime& date) override;
  void GetCaptionFormats(CStringArray& sa) override;
  CString GetPageHeaderText() const override;
  void AdjustRects() override;
  void AdjustAppointments() override;
  void OnDrawClient(CDC* pDC) override;

  // Starts TRUE, the answer the base gives, so an object whose flag was never set behaves like the
  // other kinds.
  BOOL m_bPrintFlag = TRUE;
};

class CKitPlannerPrintMonth : public CKitPlannerPrint {
  DECLARE_DYNCREATE(CKitPlannerPrintMonth)
 public:
  void SetWeekendInOneCell(BOOL bSet) override { m_bWeekendInOneCell = bSet; }
  BOOL IsWeekendInOneCell() const override { return m_bWeekendInOneCell; }
  void SetPrintFlag(BOOL bFlag) override { m_bPrintFlag = bFlag; }
  BOOL GetPrintFlag() const override { return m_bPrintFlag; }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void CalculateDates(const COleDateTime& date) override;
  void GetCaptionFormats(CStringArray& sa) override;
  CString GetPageHeaderText() const override;
  void AdjustPageRect(CDC* pDC, CRect& rect) override;
  void AdjustRects() override;
  void AdjustAppointments() override;
  void OnDrawClient(CDC* pDC) override;
  virtual void OnDrawWeekdayHeader(CDC* pDC, const CRect& rect);
  COleDateTime GetFirstWeekDay(const COleDateTime& date, int nFirstDay) const;

  int m_nHeaderHeight = 0;
  BOOL m_bPrintFlag = TRUE;
  // Starts TRUE although the base answers FALSE: a caller wanting separate weekend cells has to
  // pass FALSE explicitly.
  BOOL m_bWeekendInOneCell = TRUE;
};

// Pairs a day part and a week part on one page. It leaves the base's empty CalculateDates,
// AdjustRects, AdjustAppointments and OnDrawClient in place, so calling those on the dual object
// does nothing; the ranges and layouts belong to the parts.
class CKitPlannerPrintDual : public CKitPlannerPrint {
  DECLARE_DYNCREATE(CKitPlannerPrintDual)
 public:
  CKitPlannerPrintDual();
  ~CKitPlannerPrintDual() override;
  void SetPrintFlag(BOOL bFlag) override;
  // The class has no flag member. Of its parts only the week one stores the flag, since the day
  // part always answers TRUE.
  BOOL GetPrintFlag() const override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo, CKitPlannerManagerCtrl* pPlanner) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void SetDrawPageHeader(BOOL bDraw) override;
  void CalcPageHeaderRect(CDC* pDC) override;
  // Neither this nor the day class's method of the same name is virtual, so it has to be called
  // through a pointer of the right class.
  int GetTimeStepIndex() const;
  // Returns the part itself, so a change made through the pointer alters what the dual object
  // works with.
  CKitPlannerPrintDay* GetDayPart() const { return m_pPrintDay; }
  CKitPlannerPrintWeek* GetWeekPart() const { return m_pPrintWeek; }

 protected:
  CKitPlannerPrintDay* m_pPrintDay = nullptr;
  CKitPlannerPrintWeek* m_pPrintWeek = nullptr;
};

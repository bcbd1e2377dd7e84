// CDataView: the Logger's one view, an owner-data list control in report mode
// over the list model. It keeps the list in step with the store (append
// notices, full and light refreshes), serves the cells, the cache hint and
// type-ahead, sorts on a header click, takes add-in columns and keeps its
// column layout and display flags in the profile's "General" section.
#pragma once

#include <mfc.h>

#include <functional>
#include <memory>
#include <string>

#include "logger/LogListModel.h"

class CEventStore;
class CLoggerProfile;
class CViewSchemeList;

// What the view works on, given before its window is made.
struct DataViewContext {
  CEventStore* store = nullptr;
  CViewSchemeList* schemes = nullptr;
  CLoggerProfile* profile = nullptr;
  // Runs save-and-clear (the document's part); the view resets its notice flag.
  std::function<void()> saveAndClear;
};

class CDataView : public CListView {
  DECLARE_DYNCREATE(CDataView)

 public:
  static constexpr UINT kRowImagesBitmap = 133;

  CDataView();
  ~CDataView() override;

  // The context every view made from now on uses.
  static void SetContext(const DataViewContext& context);
  // The process-wide view, set at its initial update (null before).
  static CDataView* GetView() { return s_view; }

  CLogListModel& Model() { return *m_model; }

  // Rebuilds the rows (full) or redraws them (light). From another thread it
  // is sent to the view's thread; the result tells whether it ran.
  LRESULT Refresh(bool full);
  // Selects and focuses the row alone and scrolls it into view.
  void SelectRow(int row);
  // "Logs: %d / %d": the listed rows and the events.
  std::string GetStatusText();
  // Show Date, Show Time and Show Relative Time flip their bit.
  void ToggleDisplayFlag(DWORD flag);
  // Column layout in and out of the profile.
  void LoadColumnLayout();
  void SaveColumnLayout();

  void OnInitialUpdate() override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCacheHint(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnFindItem(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnViewUpdate(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnViewColumns(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSaveAndClear(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void InsertStandardColumns();
  void SetAddInColumns(const VARIANT* names, const VARIANT* widths);
  void AppendNotice();

  static DataViewContext s_context;
  static CDataView* s_view;
  DataViewContext m_context;
  std::unique_ptr<CLogListModel> m_model;
  CImageList m_images;
  DWORD m_threadId = 0;
};

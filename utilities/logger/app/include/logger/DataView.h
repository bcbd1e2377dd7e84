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
#include <vector>

#include "logger/Criterion.h"
#include "logger/LogListCommands.h"
#include "logger/LogListModel.h"
#include "logger/SortHeaderCtrl.h"

class CEventStore;
class CLoggerAppCore;
class CLoggerProfile;
class CSaveAndClear;
class CViewSchemeList;

// What the view works on, given before its window is made.
struct DataViewContext {
  CEventStore* store = nullptr;
  CViewSchemeList* schemes = nullptr;
  CLoggerProfile* profile = nullptr;
  // The editor link's settings and the add-in ports (none: no remote editor
  // and no ports to attach to).
  CLoggerAppCore* app = nullptr;
  // Runs save-and-clear (the document's part); the view resets its notice flag.
  std::function<void()> saveAndClear;
  // The save-and-clear series, whose session each new or opened log ends.
  CSaveAndClear* series = nullptr;
};

class CDataView : public CListView {
  DECLARE_DYNCREATE(CDataView)

 public:
  static constexpr UINT kRowImagesBitmap = 133;
  static constexpr COLORREF kArrowColor = 0xFF8080;

  // Where a row's arrow runs: from (x0, y) on the start cell's edge to (xB,
  // yB) in the middle of the end cell; `left` when it points left.
  struct ArrowGeometry {
    int x0 = 0, y = 0, xB = 0, yB = 0;
    bool left = false;
  };
  static ArrowGeometry ArrowBetween(const RECT& start, const RECT& end);
  // The tooltip's left edge: right of the cursor when it fits before the
  // monitor's right edge, else left of the cursor.
  static int TooltipLeft(int cursorX, int tipWidth, int monitorRight);

  CDataView();
  ~CDataView() override;

  // The context every view made from now on uses.
  static void SetContext(const DataViewContext& context);
  // The process-wide view, set at its initial update (null before).
  static CDataView* GetView() { return s_view; }

  const DataViewContext& GetContext() const { return m_context; }
  CLogListModel& Model() { return *m_model; }
  CLogListCommands& Commands() { return *m_commands; }
  CCriterion& FindCriterion() { return m_find; }

  // The focused row and its event index; false without one.
  bool GetFocusedEvent(int& row, long long& eventIndex);
  std::vector<int> GetSelectedRows();
  // The Find dialog (its direction down or up) and what it asks for.
  void ShowFindDialog(bool down);
  // F3 and Shift+F3: the next or previous match from the focused row.
  void FindFromFocus(bool down);
  // Selects every listed row whose event matches, and only those; nothing
  // for an empty criterion.
  void SelectAllMatching(const CCriterion& criterion);
  // Opens a source file at a line in the editor: the remote computer's when
  // the settings say so, else the editor window on this computer.
  void OpenInEditor(const std::string& path, WORD line);
  // Writes an export text to a file; false (and the user told) when the
  // file cannot be created.
  bool WriteExport(const std::string& path, const std::string& text);

  // Rebuilds the rows (full) or redraws them (light). From another thread it
  // is sent to the view's thread; the result tells whether it ran.
  LRESULT Refresh(bool full);
  // Value names show raw while Ctrl and Shift are held: when that starts or
  // ends, the rows on the screen are drawn again (the keys' own messages call it).
  void FollowRawKeys();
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
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The tooltip text for a point of the client area: the event's comment over
  // column 0, its details elsewhere; empty off the rows. A text makes the
  // cell the tooltip's rectangle.
  std::string TooltipTextAt(CPoint client);
  const CRect& GetTooltipRect() const { return m_tipRect; }
  // The context menu's first popup at a point of the screen.
  void ShowContextMenu(CPoint screen);
  // The font the row is drawn with (bold and italic from its highlight).
  CFont& RowFont(bool bold, bool italic) { return m_fonts[(bold ? 1 : 0) + (italic ? 2 : 0)]; }
  CSortHeaderCtrl& SortHeader() { return m_header; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCacheHint(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnFindItem(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg LRESULT OnViewUpdate(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnViewColumns(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSaveAndClear(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
  // Commands (Part of the Edit, View and Trace menus and the context menu).
  afx_msg void OnToggleBookmark();
  afx_msg void OnNextBookmark();
  afx_msg void OnPreviousBookmark();
  afx_msg void OnEditComment();
  afx_msg void OnClearBookmarks();
  afx_msg void OnClearComments();
  afx_msg void OnDeleteEvents();
  afx_msg void OnExportAll();
  afx_msg void OnExportSelected();
  afx_msg void OnCopy();
  afx_msg void OnFind() { ShowFindDialog(true); }
  afx_msg void OnFindUp() { ShowFindDialog(false); }
  afx_msg void OnFindNext();
  afx_msg void OnFindPrevious();
  afx_msg void OnSetTimeAnchor();
  afx_msg void OnOpenInEditor();
  afx_msg void OnEditorNext();
  afx_msg void OnEditorPrevious();
  afx_msg void OnInvertSelection();
  afx_msg void OnAttachToPort();
  afx_msg void OnRefresh() { Refresh(true); }
  afx_msg void OnLogToDebug();
  afx_msg void OnAutoScroll();
  afx_msg void OnClearScreen();
  afx_msg void OnShowAllItems();
  afx_msg void OnShowDate() { ToggleDisplayFlag(kShowDate); }
  afx_msg void OnShowTime() { ToggleDisplayFlag(kShowTime); }
  afx_msg void OnShowTimeDiff() { ToggleDisplayFlag(kShowTimeDiff); }
  afx_msg void OnLevel(UINT id);
  afx_msg void OnSelectAllLevels();
  afx_msg void OnClearAllLevels();
  afx_msg void OnUpdateExportAll(CCmdUI* pCmdUI);
  afx_msg void OnUpdateExportSelected(CCmdUI* pCmdUI);
  afx_msg void OnUpdateLogToDebug(CCmdUI* pCmdUI);
  afx_msg void OnUpdateAutoScroll(CCmdUI* pCmdUI);
  afx_msg void OnUpdateShowDate(CCmdUI* pCmdUI);
  afx_msg void OnUpdateShowTime(CCmdUI* pCmdUI);
  afx_msg void OnUpdateShowTimeDiff(CCmdUI* pCmdUI);
  afx_msg void OnUpdateLevel(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void InsertStandardColumns();
  void SetAddInColumns(const VARIANT* names, const VARIANT* widths);
  void AppendNotice();
  void RedrawRange(const RowRange& range);
  void FocusRowAndOpenEditor(int step);
  void MakeFonts();
  void DrawArrow(HDC hdc, int row, const RowCacheEntry& entry);
  bool OnTooltipNeedText(NMHDR* hdr);
  bool OnTooltipShow(NMHDR* hdr);

  static DataViewContext s_context;
  static CDataView* s_view;
  DataViewContext m_context;
  std::unique_ptr<CLogListModel> m_model;
  std::unique_ptr<CLogListCommands> m_commands;
  CCriterion m_find{"Find"};
  CImageList m_images;
  CSortHeaderCtrl m_header;
  CFont m_fonts[4];  // normal, bold, italic, bold italic
  CToolTipCtrl m_tip;
  std::string m_tipText;
  CRect m_tipRect;
  DWORD m_threadId = 0;
  bool m_rawValues = false;  // the rows were drawn with Ctrl and Shift held
};

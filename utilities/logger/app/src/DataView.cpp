/*
 * Shows the event store as a virtual list: the control knows only the number of rows and asks for
 * text, image and colours as it paints, and m_model supplies them. Changes arrive as window
 * messages, which keeps the list work on the window's own thread: an update with 0 adds new rows,
 * 1 rebuilds the rows and 2 only redraws them. SetContext has to run before a view is made,
 * because the constructor copies the context and builds model and commands on it. Column layout
 * and display flags come from the profile when the view is made and go back when its window is
 * destroyed.
 */
#include "logger/DataView.h"

#include <win/assert.h>
#include <win/locale.h>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "logger/EventStore.h"
#include "logger/LoggerIds.h"
#include "logger/LoggerProfile.h"
#include "logger/SaveAndClear.h"
#include "logger/TraceFormat.h"
#include "logger/ViewSchemes.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr const char* kGeneral = "General";

struct ColumnSpec {
  const char* heading;
  int format;
  const char* sample;  // measured for the initial width (none: 500 pixels)
};

// The order matters beyond the headings: other methods test columns by number, 0 for "#" and 2 for
// "Time".
const ColumnSpec kColumns[CLogListModel::kStandardColumns] = {
    {"#", LVCFMT_RIGHT, "XXXXXXXXX"},
    {"Level", LVCFMT_CENTER, "XXXXXXX"},
    {"Time", LVCFMT_CENTER, nullptr},
    {"Port", LVCFMT_LEFT, "XXXXXXXXXXXXX"},
    {"File Name", LVCFMT_LEFT, "XXXXXXXXXXXXX"},
    {"Line", LVCFMT_RIGHT, "XXXXXXX"},
    {"Information", LVCFMT_LEFT, nullptr},
};

// The elements of a one-dimensional array a VARIANT holds.
struct LockedArray {
  SAFEARRAY* sa = nullptr;
  void* data = nullptr;
  ULONG count = 0;
  // Accepts a one-dimensional array held directly or by reference. The member sa is set only after
  // the data has been locked, so ok() and the destructor's unlock both depend on a lock that
  // succeeded.
  explicit LockedArray(const VARIANT* v) {
    if (!v || !(v->vt & VT_ARRAY)) return;
    SAFEARRAY* a = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    if (!a || a->cDims != 1 || FAILED(SafeArrayAccessData(a, &data))) return;
    sa = a;
    count = a->rgsabound[0].cElements;
  }
  ~LockedArray() {
    if (sa) SafeArrayUnaccessData(sa);
  }
  bool ok() const { return sa != nullptr; }
};

}  // namespace

// MFC creates views through the runtime class without arguments, so the context waits here. Each
// view copies it, and a later SetContext reaches only views made after it.
DataViewContext CDataView::s_context;
CDataView* CDataView::s_view = nullptr;

IMPLEMENT_DYNCREATE(CDataView, CListView)

BEGIN_MESSAGE_MAP(CDataView, CListView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetDispInfo)
  ON_NOTIFY_REFLECT(LVN_ODCACHEHINT, OnCacheHint)
  ON_NOTIFY_REFLECT(LVN_ODFINDITEM, OnFindItem)
  ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
  ON_WM_MOUSEMOVE()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_LOGGER_VIEW_UPDATE, OnViewUpdate)
  ON_MESSAGE(WM_LOGGER_VIEW_COLUMNS, OnViewColumns)
  ON_MESSAGE(WM_LOGGER_SAVE_AND_CLEAR, OnSaveAndClear)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
  ON_COMMAND(ID_EDIT_TOGGLE_BOOKMARK, OnToggleBookmark)
  ON_COMMAND(ID_EDIT_NEXT_BOOKMARK, OnNextBookmark)
  ON_COMMAND(ID_EDIT_PREVIOUS_BOOKMARK, OnPreviousBookmark)
  ON_COMMAND(ID_EDIT_EDIT_COMMENT, OnEditComment)
  ON_COMMAND(ID_EDIT_CLEAR_BOOKMARKS, OnClearBookmarks)
  ON_COMMAND(ID_EDIT_CLEAR_COMMENTS, OnClearComments)
  ON_COMMAND(ID_EDIT_DELETE_EVENTS, OnDeleteEvents)
  ON_COMMAND(ID_FILE_EXPORT_ALL, OnExportAll)
  ON_COMMAND(ID_FILE_EXPORT_SELECTED, OnExportSelected)
  ON_COMMAND(ID_EDIT_COPY, OnCopy)
  ON_COMMAND(ID_EDIT_FIND, OnFind)
  ON_COMMAND(ID_EDIT_FIND_UP, OnFindUp)
  ON_COMMAND(ID_EDIT_FIND_NEXT, OnFindNext)
  ON_COMMAND(ID_EDIT_FIND_PREVIOUS, OnFindPrevious)
  ON_COMMAND(ID_VIEW_SET_TIME_ANCHOR, OnSetTimeAnchor)
  ON_COMMAND(ID_EDIT_OPEN_IN_EDITOR, OnOpenInEditor)
  ON_COMMAND(ID_EDIT_EDITOR_NEXT, OnEditorNext)
  ON_COMMAND(ID_EDIT_EDITOR_PREVIOUS, OnEditorPrevious)
  ON_COMMAND(ID_EDIT_INVERT_SELECTION, OnInvertSelection)
  ON_COMMAND(ID_EDIT_ATTACH_TO_PORT, OnAttachToPort)
  ON_COMMAND(ID_VIEW_REFRESH, OnRefresh)
  ON_COMMAND(ID_TRACE_LOG_TO_DEBUG, OnLogToDebug)
  ON_COMMAND(ID_VIEW_AUTO_SCROLL, OnAutoScroll)
  ON_COMMAND(ID_VIEW_CLEAR_SCREEN, OnClearScreen)
  ON_COMMAND(ID_VIEW_SHOW_ALL_ITEMS, OnShowAllItems)
  ON_COMMAND(ID_VIEW_SHOW_DATE, OnShowDate)
  ON_COMMAND(ID_VIEW_SHOW_TIME, OnShowTime)
  ON_COMMAND(ID_VIEW_SHOW_TIME_DIFF, OnShowTimeDiff)
  ON_COMMAND_RANGE(ID_VIEW_LEVEL_FIRST, ID_VIEW_LEVEL_LAST, OnLevel)
  ON_COMMAND(ID_VIEW_SELECT_ALL_LEVELS, OnSelectAllLevels)
  ON_COMMAND(ID_VIEW_CLEAR_ALL_LEVELS, OnClearAllLevels)
  ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_ALL, OnUpdateExportAll)
  ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_SELECTED, OnUpdateExportSelected)
  ON_UPDATE_COMMAND_UI(ID_TRACE_LOG_TO_DEBUG, OnUpdateLogToDebug)
  ON_UPDATE_COMMAND_UI(ID_VIEW_AUTO_SCROLL, OnUpdateAutoScroll)
  ON_UPDATE_COMMAND_UI(ID_VIEW_SHOW_DATE, OnUpdateShowDate)
  ON_UPDATE_COMMAND_UI(ID_VIEW_SHOW_TIME, OnUpdateShowTime)
  ON_UPDATE_COMMAND_UI(ID_VIEW_SHOW_TIME_DIFF, OnUpdateShowTimeDiff)
  ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_LEVEL_FIRST, ID_VIEW_LEVEL_LAST, OnUpdateLevel)
END_MESSAGE_MAP()

void CDataView::SetContext(const DataViewContext& context) { s_context = context; }

CDataView::CDataView() : m_context(s_context) {
  NV_ASSERT(m_context.store && m_context.schemes && m_context.profile, "the view's context is set before views");
  m_model = std::make_unique<CLogListModel>(*m_context.store, *m_context.schemes);
  // The commands work on the model, so the model has to be made first.
  m_commands = std::make_unique<CLogListCommands>(*m_model, *m_context.store, *m_context.schemes);
  m_find.LoadProfile(*m_context.profile, nullptr, nullptr);
  CLoggerProfile& p = *m_context.profile;
  DWORD flags = 0;
  if (p.GetProfileIntEx(kGeneral, "ShowDate", 0, nullptr)) flags |= kShowDate;
  if (p.GetProfileIntEx(kGeneral, "ShowTime", 1, nullptr)) flags |= kShowTime;
  if (p.GetProfileIntEx(kGeneral, "ShowTimeDiff", 1, nullptr)) flags |= kShowTimeDiff;
  m_model->m_displayFlags = flags;
}

CDataView::~CDataView() {
  // Another view may have put itself here in the meantime; its pointer must stay.
  if (s_view == this) s_view = nullptr;
}

BOOL CDataView::PreCreateWindow(CREATESTRUCT& cs) {
  // LVS_OWNERDATA makes the list virtual. It has to be set before creation, because a list control
  // cannot switch to or from this style later.
  cs.style |= LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT | LVS_NOSORTHEADER;
  return CListView::PreCreateWindow(cs);
}

int CDataView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListView::OnCreate(lpCreateStruct) == -1) return -1;
  // Refresh compares the calling thread with this one to see whether it may touch the list
  // directly.
  m_threadId = GetCurrentThreadId();
  InsertStandardColumns();
  CListCtrl& list = GetListCtrl();
  if (m_images.Create(kRowImagesBitmap, 16, 1, RGB(255, 255, 255))) list.SetImageList(&m_images, LVSIL_SMALL);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES |
                        LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
  MakeFonts();
  if (CHeaderCtrl* header = list.GetHeaderCtrl()) m_header.SubclassWindow(header->GetSafeHwnd());
  if (m_tip.Create(this, TTS_NOPREFIX)) {
    // With a callback text the tip asks each time it is about to show, and OnNotify takes that
    // request to OnTooltipNeedText.
    m_tip.AddTool(this, LPSTR_TEXTCALLBACK);
    // The largest value a signed 16-bit delay holds, about 33 seconds.
    m_tip.SetDelayTime(TTDT_AUTOPOP, 32767);
    m_tip.SetDelayTime(TTDT_INITIAL, 200);
    m_tip.SetDelayTime(TTDT_RESHOW, 200);
    m_tip.Activate(TRUE);
  }
  // Needs the columns in place, since it sets widths and order on existing ones.
  LoadColumnLayout();
  // Another scheme made current (a key, a menu, the settings, a peer): the rows
  // follow it at once, rebuilt when the View Filter or Critical changed.
  m_context.schemes->m_onSchemeChanged = [this](bool rebuild) { Refresh(rebuild); };
  // The starting state for FollowRawKeys, which redraws only on a change from it.
  m_rawValues = IsTraceRawKeyHeld();
  return 0;
}

void CDataView::MakeFonts() {
  HFONT base = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
  if (!base) base = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONT lf{};
  ::GetObject(base, sizeof lf, &lf);
  // Bit 0 of the index stands for bold and bit 1 for italic, so 0 is plain, 1 bold, 2 italic and 3
  // both.
  for (int i = 0; i < 4; ++i) {
    LOGFONT variant = lf;
    variant.lfWeight = (i & 1) ? FW_BOLD : FW_NORMAL;
    variant.lfItalic = (i & 2) ? TRUE : FALSE;
    m_fonts[i].CreateFontIndirect(&variant);
  }
}

void CDataView::InsertStandardColumns() {
  CListCtrl& list = GetListCtrl();
  // A first column cannot be right-aligned: a stand-in takes its place and goes.
  list.InsertColumn(0, "Dummy", LVCFMT_LEFT, 10);
  for (int i = 0; i < CLogListModel::kStandardColumns; ++i) {
    const ColumnSpec& c = kColumns[i];
    int width = 500;
    if (c.sample) {
      width = list.GetStringWidth(c.sample);
    } else if (i == 2) {
      // The present date and time in the locale's own format, with a few more characters, gives
      // the width, as no fixed sample would fit every locale.
      width = list.GetStringWidth((nv::FormatTime("%c", std::time(nullptr)) + "XX.XXX").c_str());
    }
    list.InsertColumn(i + 1, c.heading, c.format, width);
  }
  list.DeleteColumn(0);
  m_model->m_columnCount = CLogListModel::kStandardColumns;
}

void CDataView::OnDestroy() {
  // The callback holds this view's pointer and must not outlive it.
  m_context.schemes->m_onSchemeChanged = nullptr;
  // Widths and order are read from the control, so this has to happen while the window still
  // exists.
  SaveColumnLayout();
  m_find.SaveProfile(*m_context.profile, nullptr, nullptr);
  CListView::OnDestroy();
}

void CDataView::LoadColumnLayout() {
  CLoggerProfile& p = *m_context.profile;
  CListCtrl& list = GetListCtrl();
  std::vector<int> widths = CLogListModel::ParseNumberList(p.GetProfileStringEx(kGeneral, "ColumnWidths", "", nullptr));
  // The stored list may be shorter or longer than the present columns. Surplus numbers are ignored
  // and columns without a number keep their width: two stored widths change only the first two
  // columns.
  for (size_t i = 0; i < widths.size() && static_cast<int>(i) < m_model->m_columnCount; ++i)
    list.SetColumnWidth(static_cast<int>(i), widths[i]);
  std::vector<int> order = CLogListModel::ParseNumberList(p.GetProfileStringEx(kGeneral, "ColumnOrder", "", nullptr));
  CHeaderCtrl* header = list.GetHeaderCtrl();
  int items = header ? header->GetItemCount() : 0;
  if (!order.empty() && items > 0) {
    std::vector<int> now(static_cast<size_t>(items));
    for (int i = 0; i < items; ++i) now[static_cast<size_t>(i)] = i;
    if (list.GetColumnOrderArray(now.data(), items)) {
      // The stored order is laid over the current one, so the array keeps the one entry per header
      // item that SetColumnOrderArray needs. A stored 1, 0 over 0, 1, 2, 3 gives 1, 0, 2, 3.
      for (size_t i = 0; i < order.size() && i < now.size(); ++i) now[i] = order[i];
      list.SetColumnOrderArray(items, now.data());
    }
  }
  Invalidate();
}

void CDataView::SaveColumnLayout() {
  CLoggerProfile& p = *m_context.profile;
  CListCtrl& list = GetListCtrl();
  std::vector<int> widths;
  for (int i = 0; i < m_model->m_columnCount; ++i) widths.push_back(list.GetColumnWidth(i));
  p.WriteProfileStringEx(kGeneral, "ColumnWidths", CLogListModel::FormatNumberList(widths).c_str(), nullptr);
  CHeaderCtrl* header = list.GetHeaderCtrl();
  int items = header ? header->GetItemCount() : 0;
  std::vector<int> order(static_cast<size_t>(std::max(items, 0)));
  if (items > 0 && list.GetColumnOrderArray(order.data(), items))
    p.WriteProfileStringEx(kGeneral, "ColumnOrder", CLogListModel::FormatNumberList(order).c_str(), nullptr);
  // Written under the same keys the constructor reads.
  const DWORD flags = m_model->m_displayFlags;
  p.WriteProfileIntEx(kGeneral, "ShowDate", (flags & kShowDate) ? 1 : 0, nullptr);
  p.WriteProfileIntEx(kGeneral, "ShowTime", (flags & kShowTime) ? 1 : 0, nullptr);
  p.WriteProfileIntEx(kGeneral, "ShowTimeDiff", (flags & kShowTimeDiff) ? 1 : 0, nullptr);
}

void CDataView::OnInitialUpdate() {
  s_view = this;
  if (m_context.series) m_context.series->EndSession();
  CListView::OnInitialUpdate();
  // The list has no rows until this first full refresh sets their number.
  Refresh(true);
}

// A full refresh rebuilds the rows from the store; otherwise only the cached rows are dropped and
// the list is redrawn. A call from another thread becomes a sent message, which OnViewUpdate
// brings back here on the view's thread. The caller waits for it and so must not hold a lock the
// refresh needs.
LRESULT CDataView::Refresh(bool full) {
  if (GetCurrentThreadId() != m_threadId) return SendMessage(WM_LOGGER_VIEW_UPDATE, full ? 1 : 2, 0);
  CListCtrl& list = GetListCtrl();
  if (!full) {
    size_t rows = m_model->RowCount();
    // RedrawItems takes the last row inclusively, so an empty list would give it -1.
    if (rows) {
      m_model->ClearCache();
      list.RedrawItems(0, static_cast<int>(rows) - 1);
    }
    return 1;
  }
  BeginWaitCursor();
  // The rows are read from the store as it is now: a notice of rows that came
  // before (even one no view was there to take) has nothing left to add.
  m_context.store->m_refreshPending = false;
  // The focus is remembered as an event and not as a row, because the rebuild can move the event
  // to another row. FullRefresh reports the row it has now; a negative one leaves the selection
  // alone.
  long long focused = -1;
  int focusRow = list.GetNextItem(-1, LVNI_FOCUSED);
  if (focusRow >= 0) focused = m_model->EventOfRow(static_cast<size_t>(focusRow));
  CLogListModel::RefreshResult r = m_model->FullRefresh(focused);
  list.SetItemCountEx(static_cast<int>(r.rows), LVSICF_NOSCROLL);
  // An equal count does not mean equal rows: they can stand for other events now, so they are
  // redrawn explicitly.
  if (r.sameCount && r.rows) list.RedrawItems(0, static_cast<int>(r.rows) - 1);
  if (r.focusRow >= 0) SelectRow(static_cast<int>(r.focusRow));
  EndWaitCursor();
  return 1;
}

void CDataView::SelectRow(int row) {
  if (row < 0) return;
  CListCtrl& list = GetListCtrl();
  // Item -1 addresses all rows, which clears the old selection and focus before the one row gets
  // both.
  list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.EnsureVisible(row, FALSE);
}

std::string CDataView::GetStatusText() {
  char text[64];
  // Rows on the list first, then events in the store: 100 events of which 40 are listed read
  // "Logs: 40 / 100".
  std::snprintf(text, sizeof text, "Logs: %d / %d", static_cast<int>(m_model->RowCount()),
                static_cast<int>(m_context.store->GetEventCount()));
  return text;
}

void CDataView::ToggleDisplayFlag(DWORD flag) {
  m_model->m_displayFlags ^= flag;
  // A redraw is enough, as the flags change what the rows show and not which rows there are.
  Refresh(false);
}

void CDataView::AppendNotice() {
  // The flag is cleared before the rows are counted: an event that arrives
  // after the count then posts a notice of its own. Cleared after the count,
  // the events of that moment would post nothing and stay off the list until
  // some later event came.
  m_context.store->m_refreshPending = false;
  CListCtrl& list = GetListCtrl();
  int rows = static_cast<int>(m_model->RowCount());
  // Rows already on the list are not invalidated and the list does not scroll by itself, so
  // frequent notices do not repaint everything. Only auto scroll, below, moves to the newest row.
  list.SetItemCountEx(rows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  if (m_model->m_autoScroll && rows > 0) list.EnsureVisible(rows - 1, FALSE);
}

LRESULT CDataView::OnViewUpdate(WPARAM wParam, LPARAM) {
  if (wParam == 0) {
    AppendNotice();
    return 0;
  }
  return Refresh(wParam == 1);
}

LRESULT CDataView::OnSaveAndClear(WPARAM, LPARAM) {
  if (m_context.saveAndClear) m_context.saveAndClear();
  // Stays set while the callback runs and is cleared afterwards, also when there is no callback.
  m_context.store->m_autoSavePending = false;
  return 0;
}

// The message carries bare pointers, so its sender has to keep both VARIANTs alive until it is
// handled, as SendMessage does by waiting.
LRESULT CDataView::OnViewColumns(WPARAM wParam, LPARAM lParam) {
  SetAddInColumns(reinterpret_cast<const VARIANT*>(wParam), reinterpret_cast<const VARIANT*>(lParam));
  return 0;
}

// Brings the columns after the standard ones in line with the names: a column with the same
// heading stays, one with another heading is replaced, missing ones are inserted and surplus ones
// deleted. Unless both arrays can be locked, nothing changes.
void CDataView::SetAddInColumns(const VARIANT* names, const VARIANT* widths) {
  LockedArray n(names);
  if (!n.ok()) return;
  LockedArray w(widths);
  if (!w.ok()) return;
  CListCtrl& list = GetListCtrl();
  CHeaderCtrl* header = list.GetHeaderCtrl();
  const int count = static_cast<int>(n.count);
  for (int i = 0; i < count; ++i) {
    const int column = CLogListModel::kStandardColumns + i;
    std::string heading = nv::com::ToUtf8(static_cast<BSTR*>(n.data)[i]);
    // A widths array shorter than the names leaves the remaining columns at 100 pixels.
    int width = static_cast<ULONG>(i) < w.count ? static_cast<const LONG*>(w.data)[i] : 100;
    bool exists = header && column < header->GetItemCount();
    if (exists) {
      char text[256] = "";
      LVCOLUMN col{};
      col.mask = LVCF_TEXT;
      col.pszText = text;
      col.cchTextMax = sizeof text;
      list.GetColumn(column, &col);
      if (heading == text) continue;
      list.DeleteColumn(column);
    }
    list.InsertColumn(column, heading.c_str(), LVCFMT_LEFT, width);
  }
  // The same index is deleted each time because the columns behind it move up. With 7 standard
  // columns, 2 names and 11 columns present, column 9 is deleted twice.
  while (header && header->GetItemCount() > CLogListModel::kStandardColumns + count)
    list.DeleteColumn(CLogListModel::kStandardColumns + count);
  if (m_model->SetAddInColumnCount(count)) Refresh(false);
  // New columns came in with the widths passed along; stored widths and order take precedence
  // where the profile has them.
  LoadColumnLayout();
}

// Answers the control's request for one cell, filling only the parts its mask asks for. A row the
// model cannot build gets empty text and no image in the first column.
void CDataView::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  LVITEM& item = info->item;
  *pResult = 0;
  if (item.iItem < 0) return;
  RowCacheEntry entry;
  const bool built = m_model->BuildRow(static_cast<size_t>(item.iItem), entry, false, false);
  if (item.mask & LVIF_IMAGE) {
    if (item.iSubItem == 0) {
      item.iImage = built ? entry.image : -1;
    } else if (item.iSubItem == 2 && (m_model->m_displayFlags & kShowTimeDiff)) {
      long long e = m_model->EventOfRow(static_cast<size_t>(item.iItem));
      item.iImage = e >= 0 && e == m_model->GetAnchorIndex() ? CLogListModel::kImageAnchor : CLogListModel::kImageBlank;
    } else {
      item.iImage = -1;
    }
  }
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    // The conditional yields a temporary string, whose life the reference extends to the end of
    // the block.
    const std::string& text = built && item.iSubItem >= 0 && static_cast<size_t>(item.iSubItem) < entry.texts.size()
                                  ? entry.texts[static_cast<size_t>(item.iSubItem)]
                                  : std::string();
    // One place is kept for the terminator: a buffer of 260 takes at most 259 characters of text.
    size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::copy_n(text.data(), n, item.pszText);
    item.pszText[n] = '\0';
  }
}

void CDataView::OnCacheHint(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* hint = reinterpret_cast<NMLVCACHEHINT*>(pNMHDR);
  // The control names the range of rows it is about to ask for, so the model can prepare them
  // together.
  m_model->CacheHint(hint->iFrom, hint->iTo);
  *pResult = 0;
}

// A virtual list holds no texts to search, so the control asks here, for instance when the user
// types the start of a row. An answer of -1 means not found, and it is also the answer to searches
// that are not by text.
void CDataView::OnFindItem(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* find = reinterpret_cast<NMLVFINDITEM*>(pNMHDR);
  *pResult = -1;
  if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz) return;
  *pResult = m_model->FindItem(find->iStart, find->lvfi.psz);
}

void CDataView::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  *pResult = 0;
  // Only changes of state alone, such as selection and focus, reach the model. The item can be -1,
  // which means that all rows changed.
  if (change->iSubItem == 0 && change->uChanged == LVIF_STATE)
    m_model->OnItemStateChanged(change->iItem, GetListCtrl().GetItemCount());
}

// The arrow runs from the edge of cell a that faces b to the middle of b. With a from 100 to 200
// and b from 20 to 80, xB is 50, left of the middle 150, so it starts at 100; with b from 300 to
// 400 it starts at 200 and ends at 350. Screen positions decide, so dragged columns are followed.
CDataView::ArrowGeometry CDataView::ArrowBetween(const RECT& a, const RECT& b) {
  ArrowGeometry g;
  g.y = (a.top + a.bottom) / 2;
  g.yB = (b.top + b.bottom) / 2;
  g.xB = (b.left + b.right) / 2;
  g.left = g.xB < (a.left + a.right) / 2;
  g.x0 = g.left ? a.left : a.right;
  return g;
}

void CDataView::DrawArrow(HDC hdc, int row, const RowCacheEntry& entry) {
  // No arrow without both ends, or when they are the same column.
  if (entry.arrowStart < 0 || entry.arrowEnd < 0 || entry.arrowStart == entry.arrowEnd) return;
  CRect a, b;
  CListCtrl& list = GetListCtrl();
  if (!list.GetSubItemRect(row, entry.arrowStart, LVIR_BOUNDS, a) ||
      !list.GetSubItemRect(row, entry.arrowEnd, LVIR_BOUNDS, b))
    return;
  const ArrowGeometry g = ArrowBetween(a, b);
  HPEN pen = ::CreatePen(PS_SOLID, 2, kArrowColor);
  HGDIOBJ oldPen = ::SelectObject(hdc, pen);
  HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
  ::Ellipse(hdc, g.x0 - 3, g.y - 3, g.x0 + 3, g.y + 3);
  ::MoveToEx(hdc, g.x0, g.y, nullptr);
  ::LineTo(hdc, g.xB, g.yB);
  // The head's two strokes open back towards the start, so their offsets are positive when the
  // arrow points left. With xB at 50 they run from 52 to 61, one slanting down and one up.
  const int near = g.left ? 2 : -2, far = g.left ? 11 : -11;
  ::MoveToEx(hdc, g.xB + near, g.yB, nullptr);
  ::LineTo(hdc, g.xB + far, g.yB + 3);
  ::MoveToEx(hdc, g.xB + near, g.yB - 1, nullptr);
  ::LineTo(hdc, g.xB + far, g.yB - 4);
  ::SelectObject(hdc, oldBrush);
  ::SelectObject(hdc, oldPen);
  ::DeleteObject(pen);
}

// Each stage has to ask for the next: the list's prepaint requests a notice per row, and the row's
// prepaint sets colours and font and requests the postpaint. The arrow waits for that last stage,
// because the cells would otherwise be painted over it.
void CDataView::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  const DWORD stage = cd->nmcd.dwDrawStage;
  if (stage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
  } else if (stage == CDDS_ITEMPREPAINT) {
    RowCacheEntry entry;
    CFont* font = &RowFont(false, false);
    if (m_model->BuildRow(cd->nmcd.dwItemSpec, entry, false, false) && entry.hasColors) {
      cd->clrText = entry.textColor;
      cd->clrTextBk = entry.backColor;
      font = &RowFont(entry.bold, entry.italic);
    }
    ::SelectObject(cd->nmcd.hdc, font->GetSafeHandle());
    *pResult = CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
  } else if (stage == CDDS_ITEMPOSTPAINT) {
    // Nothing is kept between the stages, so the row is built again.
    RowCacheEntry entry;
    if (m_model->BuildRow(cd->nmcd.dwItemSpec, entry, false, false))
      DrawArrow(cd->nmcd.hdc, static_cast<int>(cd->nmcd.dwItemSpec), entry);
  } else if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
    *pResult = CDRF_NEWFONT;
  }
}

BOOL CDataView::PreTranslateMessage(MSG* pMsg) {
  // The tip has no other way to see the mouse messages of this window, so they are relayed before
  // dispatch.
  if (m_tip.GetSafeHwnd()) m_tip.RelayEvent(pMsg);
  // F10 can arrive as a system key, hence both messages. Returning TRUE below keeps the key from
  // activating the menu bar as well.
  const bool shiftF10 = (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && pMsg->wParam == VK_F10 &&
                        (::GetKeyState(VK_SHIFT) & 0x8000);
  if (shiftF10 || pMsg->message == WM_CONTEXTMENU) {
    ShowContextMenu(CPoint(-1, -1));
    return TRUE;
  }
  return CListView::PreTranslateMessage(pMsg);
}

void CDataView::OnContextMenu(CWnd*, CPoint point) { ShowContextMenu(point); }

void CDataView::ShowContextMenu(CPoint screen) {
  // From the keyboard (no point: -1, -1): at the list's top left.
  if (screen.x == -1 && screen.y == -1) {
    screen = CPoint(5, 5);
    ClientToScreen(&screen);
  }
  CMenu menu;
  if (!menu.LoadMenu(IDR_LOGGER_CONTEXT)) return;
  // A menu resource loads as a bar; what can be tracked is its first popup.
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  // The top-level window becomes the owner, so commands and the menu's own messages go to the
  // frame, which routes commands on.
  CWnd* owner = GetTopLevelParent();
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner ? owner : this);
}

// Gives the event's comment over the first column and its details over the others. The cell's
// rectangle is left in m_tipRect, or an empty one when there is no text, and OnMouseMove uses it
// to notice that the mouse has left the cell.
std::string CDataView::TooltipTextAt(CPoint client) {
  m_tipRect.SetRectEmpty();
  LVHITTESTINFO hit{};
  hit.pt = client;
  CListCtrl& list = GetListCtrl();
  if (list.SubItemHitTest(&hit) < 0 || hit.iItem < 0) return std::string();
  long long index = m_model->EventOfRow(static_cast<size_t>(hit.iItem));
  if (index < 0) return std::string();
  std::string text;
  {
    // The index is checked and the text copied under the event lock, since the store can change
    // after the rows were built. The calls to the control come after the lock is released.
    std::lock_guard<std::recursive_mutex> events(m_context.store->EventLock());
    if (static_cast<size_t>(index) >= m_context.store->Events().size()) return std::string();
    const CLogEvent& e = m_context.store->Events()[static_cast<size_t>(index)];
    text = hit.iSubItem == 0 ? e.m_comment.GetText() : e.GetDetails();
  }
  if (!text.empty()) {
    list.GetSubItemRect(hit.iItem, hit.iSubItem, LVIR_BOUNDS, m_tipRect);
    // For column 0 LVIR_BOUNDS covers the whole row, so the right edge is set from the column's
    // width.
    m_tipRect.right = m_tipRect.left + list.GetColumnWidth(hit.iSubItem);
  }
  return text;
}

// Right of the cursor if the tip fits on the monitor, otherwise left of it. With a tip 300 wide
// and the monitor ending at 1920, a cursor at 100 gives 101 and a cursor at 1800 gives 1500.
int CDataView::TooltipLeft(int cursorX, int tipWidth, int monitorRight) {
  return tipWidth + 1 + cursorX < monitorRight ? cursorX + 1 : cursorX - tipWidth;
}

bool CDataView::OnTooltipNeedText(NMHDR* hdr) {
  auto* info = reinterpret_cast<NMTTDISPINFO*>(hdr);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CPoint client = cursor;
  ScreenToClient(&client);
  // Kept in a member because the tip reads the text through the pointer after this method has
  // returned.
  m_tipText = TooltipTextAt(client);
  info->lpszText = m_tipText.data();
  if (!m_tipText.empty()) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR monitor = ::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    // Nearly the width of the monitor's work area. Setting a maximum width also lets the tip show
    // text with line breaks on several lines.
    int width = monitor && ::GetMonitorInfo(monitor, &mi) ? mi.rcWork.right - mi.rcWork.left - 20 : 32767;
    m_tip.SetMaxTipWidth(width);
  }
  return true;
}

bool CDataView::OnTooltipShow(NMHDR*) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect tip;
  m_tip.GetWindowRect(&tip);
  // A tip that does not cover the cursor stays where the control put it.
  if (!tip.PtInRect(cursor)) return false;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  HMONITOR monitor = ::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
  int right = monitor && ::GetMonitorInfo(monitor, &mi) ? mi.rcMonitor.right : ::GetSystemMetrics(SM_CXSCREEN);
  m_tip.SetWindowPos(nullptr, TooltipLeft(cursor.x, tip.Width(), right), tip.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // True makes OnNotify answer TTN_SHOW with TRUE, which tells the tip to keep the position set
  // here.
  return true;
}

void CDataView::OnMouseMove(UINT nFlags, CPoint point) {
  // The whole view is one tool to the tip control, so moving to another cell would not bring a new
  // text by itself. Switching the tip off and on makes it start again and ask for the new cell.
  if (m_tip.GetSafeHwnd() && !m_tipRect.PtInRect(point)) {
    m_tip.Pop();
    m_tip.Activate(FALSE);
    m_tip.Activate(TRUE);
    m_tipRect.SetRectEmpty();
  }
  CListView::OnMouseMove(nFlags, point);
}

void CDataView::FollowRawKeys() {
  // Value names show raw while Ctrl and Shift are held: the rows on the screen
  // are drawn again when that starts or ends.
  const bool raw = IsTraceRawKeyHeld();
  // Key repeat brings many calls; only a real change redraws the rows.
  if (raw == m_rawValues) return;
  m_rawValues = raw;
  Refresh(false);
}

void CDataView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  FollowRawKeys();
  CListView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CDataView::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  FollowRawKeys();
  CListView::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CDataView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  m_model->OnVScroll(static_cast<int>(nSBCode));
  CListView::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CDataView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // The header can notify with ANSI or Unicode codes, so both are accepted.
  if (hdr && (hdr->code == HDN_ITEMCLICKA || hdr->code == HDN_ITEMCLICKW)) {
    m_model->ClickColumn(reinterpret_cast<NMHEADER*>(lParam)->iItem);
    if (m_header.GetSafeHwnd()) m_header.SetSortImage(m_model->m_sortColumn, m_model->m_ascending);
    // Sorting changes which event each row stands for, so a plain redraw would not do.
    Refresh(true);
    *pResult = 0;
    return TRUE;
  }
  if (hdr && m_tip.GetSafeHwnd() && hdr->hwndFrom == m_tip.GetSafeHwnd()) {
    if (hdr->code == TTN_NEEDTEXTA && OnTooltipNeedText(hdr)) {
      *pResult = 0;
      return TRUE;
    }
    if (hdr->code == TTN_SHOW && OnTooltipShow(hdr)) {
      *pResult = TRUE;
      return TRUE;
    }
  }
  // Arrows run between column positions, so moving a column affects whole rows. There is no return
  // here: the notice still goes on to the base class.
  if (hdr && hdr->code == HDN_ENDDRAG) {
    m_model->ClearCache();
    Invalidate();
  }
  return CListView::OnNotify(wParam, lParam, pResult);
}

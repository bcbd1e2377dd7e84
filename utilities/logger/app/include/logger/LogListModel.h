// The rows of the Logger's list, apart from the window: which events are
// listed and in what order, what each cell says, the prepared rows of the
// visible range, type-ahead, the automatic-scroll rules, the column layout
// texts and the level buttons. The list view (an owner-data list control)
// asks it for everything it shows.
//
// Everything here runs on the user-interface thread; the store's event lock
// and shown-list lock are taken in that order where both are needed.
#pragma once

#include <win/types.h>

#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

class CEventStore;
class CLogEvent;
class CViewSchemeList;

// One prepared row.
struct RowCacheEntry {
  int image = -1;
  std::vector<std::string> texts;
  bool hasColors = false;
  COLORREF textColor = 0;
  COLORREF backColor = 0xFFFFFF;
  bool bold = false;
  bool italic = false;
  int arrowStart = -1;
  int arrowEnd = -1;
};

// The display flags' bits.
enum : DWORD { kShowDate = 0x1, kShowTime = 0x2, kShowTimeDiff = 0x4 };

class CLogListModel {
 public:
  static constexpr int kStandardColumns = 7;
  static constexpr int kInfoColumn = 6;
  // Images of the list's image list.
  static constexpr int kImageAnchor = 5;
  static constexpr int kImageBlank = 6;

  CLogListModel(CEventStore& store, CViewSchemeList& schemes) : m_store(store), m_schemes(schemes) {}

  // ----------------------------------------------------------------- cells
  // Fills an entry for a row (byEvent false) or an event index (byEvent true);
  // false when it is past the shown rows or the store. A row lookup without
  // bypass is served from the prepared rows when it is there.
  bool BuildRow(size_t index, RowCacheEntry& entry, bool bypassCache, bool byEvent);
  // The cell's text by event index; empty for an index past the store or a
  // column outside the entry.
  std::string GetCellText(size_t eventIndex, int column);
  // The row image from the event's flags.
  static int ImageOfFlags(WORD flags);
  // The Time cell: date and time by the display flags, then the time since the
  // anchor when relative times are on.
  std::string TimeText(const CLogEvent& event);
  // "+h:mm:ss.mmm" (or "-") of a difference in milliseconds; hours unbounded.
  static std::string RelativeTimeText(long long milliseconds);

  DWORD m_displayFlags = kShowTime | kShowTimeDiff;

  // --------------------------------------------------------- time anchor
  // The origin of relative times: an event's time, or none (index -1).
  void SetTimeAnchor(size_t eventIndex);
  void ClearTimeAnchor() { m_anchorIndex = -1; }
  long long GetAnchorIndex() const { return m_anchorIndex; }

  // ------------------------------------------------------------- columns
  int m_columnCount = kStandardColumns;
  // The column count for a new set of add-in columns; true when it changed.
  bool SetAddInColumnCount(int count);
  // "ColumnWidths" and "ColumnOrder": decimal numbers separated by ",".
  static std::string FormatNumberList(const std::vector<int>& values);
  static std::vector<int> ParseNumberList(const std::string& text);

  // ------------------------------------------------------------- sorting
  int m_sortColumn = -1;
  bool m_ascending = true;
  // -1, 0 or 1 for two event indices by the sort column and direction.
  int CompareRows(size_t a, size_t b);
  // A click on a column heading: the same column flips the direction,
  // another becomes the sort column, ascending.
  void ClickColumn(int column);
  // Puts the event indices in the sort order. Text columns build each row's
  // text once, not once per comparison.
  void SortRows(std::vector<DWORD>& rows);

  // --------------------------------------------------------- full refresh
  struct RefreshResult {
    size_t rows = 0;
    bool sameCount = false;  // the rows are redrawn rather than counted anew
    long long focusRow = -1;  // where the focused event is now, -1 when gone
  };
  // Lists the events the View Filter passes (marking the critical ones) in
  // the sort order, and finds the focused event (an event index, -1 none)
  // among the new rows. Empties the prepared rows and the bookmark set, which
  // gets the rows of bookmarked events.
  RefreshResult FullRefresh(long long focusedEvent);
  // The event index a row shows, -1 when the row is past the shown rows.
  long long EventOfRow(size_t row);
  size_t RowCount();
  std::vector<size_t> m_bookmarkRows;

  // ------------------------------------------------------- prepared rows
  // The list's hint for the rows it is about to draw.
  void CacheHint(int from, int to);
  void ClearCache();
  bool IsCached(int row) const { return m_cache.count(row) != 0; }

  // ----------------------------------------------------------- type-ahead
  // The first row from start (wrapping) whose event the text finds: one digit
  // its level, a longer text that begins with a digit nothing, any other text
  // the start of its stored text without regard to case. -1 for none.
  int FindItem(int start, const std::string& text);

  // ---------------------------------------------------- automatic scroll
  bool m_autoScroll = true;
  // The state of a whole item changed (LVN_ITEMCHANGED).
  void OnItemStateChanged(int row, int rowCount) { m_autoScroll = row >= rowCount - 1; }
  // A vertical scroll (WM_VSCROLL code).
  void OnVScroll(int code);

  // -------------------------------------------------------- level buttons
  // A level command (level 1 to 10); ctrl sets that level's flag alone.
  // Writes the View Filter's level rule; true when a full refresh is due.
  bool OnLevelCommand(int level, bool ctrl);
  void SetAllLevels(bool on);

 private:
  bool FillEntry(const CLogEvent& event, size_t eventIndex, RowCacheEntry& entry);

  CEventStore& m_store;
  CViewSchemeList& m_schemes;
  long long m_anchorIndex = -1;
  LONG m_anchorTime = 0;
  WORD m_anchorMilliseconds = 0;
  std::unordered_map<int, RowCacheEntry> m_cache;
  int m_cacheFrom = -1;
  int m_cacheTo = -1;
};

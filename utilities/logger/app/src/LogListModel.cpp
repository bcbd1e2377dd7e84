/*
 * Turns the events of the store into the rows and cell texts of the list. FullRefresh filters the
 * events into a vector of event indices, sorts it and swaps it in as the store's shown list, so a
 * row is a position in that list and not an event index. BuildRow follows a row to its event and
 * has FillEntry make the texts, while CacheHint prepares a range of rows ahead. The cache is keyed
 * by row and must be cleared when rows, columns or event flags change. Where both locks are
 * needed, the event lock is taken before the shown lock.
 */
#include "logger/LogListModel.h"

#include <win/locale.h>
#include <win/controls.h>
#include <win/user.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "logger/EventStore.h"
#include "logger/LogEvent.h"
#include "logger/ViewSchemes.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string Unsigned(unsigned long long v) { return std::to_string(v); }

std::string Lower(std::string s) {
  // The detour through unsigned char is needed because tolower is undefined for negative values,
  // which characters above 127 can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// The part of the display text that column `column` shows: column 6 the text
// before the first TAB, each further one the next part, the last column all
// that is left.
std::string InfoPart(const std::string& text, int column, int columnCount) {
  // With "a\tb\tc" and 8 columns, column 6 shows "a" and column 7, the last, "b\tc". With 7
  // columns, column 6 shows it all. A text with too few TABs leaves the further columns empty.
  size_t start = 0;
  for (int c = CLogListModel::kInfoColumn; c < column; ++c) {
    size_t tab = text.find('\t', start);
    if (tab == std::string::npos) return std::string();
    start = tab + 1;
  }
  if (column == columnCount - 1) return text.substr(start);
  size_t tab = text.find('\t', start);
  return text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Only bits 0, 2 and 3 count: flags 0x07 are masked to 0x05 and give image 3. Combinations not
// listed, such as 0x08 alone, give -1.
int CLogListModel::ImageOfFlags(WORD flags) {
  switch (flags & 0x0D) {
    case 0x01: return 0;
    case 0x04: return 1;
    case 0x05: return 3;
    case 0x0C: return 2;
    case 0x0D: return 4;
    default: return -1;
  }
}

// The sign is split off first and the rest treated as unsigned, so even the smallest value can be
// negated. -3723004 becomes "-1:02:03.004". Hours are not carried into days.
std::string CLogListModel::RelativeTimeText(long long ms) {
  // Sixty-four bits: a Logger left running for weeks goes past the 24.8 days
  // that fit in 32-bit milliseconds.
  unsigned long long d = ms < 0 ? 0ULL - static_cast<unsigned long long>(ms) : static_cast<unsigned long long>(ms);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%llu:%02llu:%02llu.%03llu", ms < 0 ? '-' : '+', d / 3600000ULL,
                d / 60000ULL % 60ULL, d / 1000ULL % 60ULL, d % 1000ULL);
  return buf;
}

// Copies the time, so the anchor stays usable without its event. An index out of range leaves the
// old anchor. Rows in the cache keep their old time texts until ClearCache.
void CLogListModel::SetTimeAnchor(size_t eventIndex) {
  Guard events(m_store.EventLock());
  if (eventIndex >= m_store.Events().size()) return;
  const CLogEvent& e = m_store.Events()[eventIndex];
  m_anchorIndex = static_cast<long long>(eventIndex);
  m_anchorTime = e.m_time;
  m_anchorMilliseconds = e.m_milliseconds;
}

std::string CLogListModel::TimeText(const CLogEvent& event) {
  std::string text;
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03u", static_cast<unsigned>(event.m_milliseconds % 1000));
  const time_t t = static_cast<time_t>(event.m_time);
  // Milliseconds follow the time of day only; a date alone goes without them.
  const bool date = (m_displayFlags & kShowDate) != 0, time = (m_displayFlags & kShowTime) != 0;
  if (date && time)
    text = nv::FormatTime("%c", t) + ms;
  else if (date)
    text = nv::FormatTime("%x", t);
  else if (time)
    text = nv::FormatTime("%X", t) + ms;
  if (m_displayFlags & kShowTimeDiff) {
    // Without a chosen anchor the differences count from the first event in the store.
    if (m_anchorIndex < 0) SetTimeAnchor(0);
    // Anchor 100 s 900 ms and event 102 s 100 ms give 2000 + 100 - 900 = 1200, shown as
    // "+0:00:01.200". Signed 64-bit values let an earlier event come out negative.
    long long d = (static_cast<long long>(event.m_time) - m_anchorTime) * 1000LL +
                  static_cast<long long>(event.m_milliseconds) - m_anchorMilliseconds;
    if (!text.empty()) text += "   ";
    text += RelativeTimeText(d);
  }
  return text;
}

bool CLogListModel::FillEntry(const CLogEvent& e, size_t, RowCacheEntry& entry) {
  entry = RowCacheEntry{};
  entry.texts.resize(static_cast<size_t>(std::max(m_columnCount, kStandardColumns)));
  entry.image = ImageOfFlags(e.m_flags);
  entry.texts[0] = Unsigned(e.m_sequence);
  entry.texts[1] = Unsigned(e.m_level);
  entry.texts[2] = TimeText(e);
  entry.texts[3] = e.GetPortName();
  entry.texts[4] = e.GetFileName(false);
  int line = e.GetLine();
  entry.texts[5] = line ? Unsigned(static_cast<unsigned>(line)) : std::string();
  const std::string info = e.GetDisplayText();
  const int columns = static_cast<int>(entry.texts.size());
  for (int c = kInfoColumn; c < columns; ++c) entry.texts[static_cast<size_t>(c)] = InfoPart(info, c, columns);
  int from = -1, to = -1;
  // The arrow's ends are counted in info parts, so 1 to 3 becomes columns 7 to 9. An arrow onto
  // its own column is not kept.
  if (e.GetArrow(from, to) && from >= 0 && to >= 0 && from != to) {
    entry.arrowStart = kInfoColumn + from;
    entry.arrowEnd = kInfoColumn + to;
  }
  if (const CHighlight* h = m_schemes.m_current.FindHighlight(e)) {
    entry.hasColors = true;
    entry.textColor = h->m_fore;
    entry.backColor = h->m_back;
    entry.bold = h->m_bold != 0;
    entry.italic = h->m_italics != 0;
  }
  return true;
}

// The index is a row, or an event index if byEvent is set; the cache is then passed over, being
// keyed by row. A miss is built but not stored: filling the cache is left to CacheHint. False
// means there is no such event.
bool CLogListModel::BuildRow(size_t index, RowCacheEntry& entry, bool bypassCache, bool byEvent) {
  size_t eventIndex = index;
  if (!byEvent) {
    long long e = EventOfRow(index);
    if (e < 0) return false;
    eventIndex = static_cast<size_t>(e);
  }
  Guard events(m_store.EventLock());
  if (eventIndex >= m_store.Events().size()) return false;
  if (!byEvent && !bypassCache) {
    auto it = m_cache.find(static_cast<int>(index));
    if (it != m_cache.end()) {
      entry = it->second;
      return true;
    }
  }
  return FillEntry(m_store.Events()[eventIndex], eventIndex, entry);
}

// Takes an event index, not a row, and builds the whole entry for one cell.
std::string CLogListModel::GetCellText(size_t eventIndex, int column) {
  RowCacheEntry entry;
  if (column < 0 || !BuildRow(eventIndex, entry, true, true) || static_cast<size_t>(column) >= entry.texts.size())
    return std::string();
  return entry.texts[static_cast<size_t>(column)];
}

// A negative count is taken as none. True tells the caller that the columns changed; cached
// entries still have the old number of texts and must go.
bool CLogListModel::SetAddInColumnCount(int count) {
  int columns = kStandardColumns + std::max(count, 0);
  if (columns == m_columnCount) return false;
  m_columnCount = columns;
  ClearCache();
  return true;
}

std::string CLogListModel::FormatNumberList(const std::vector<int>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text;
}

// "10,20,x,30" gives 10 and 20, and "10,,20" gives only 10. A comma at the very end does no harm.
std::vector<int> CLogListModel::ParseNumberList(const std::string& text) {
  std::vector<int> values;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(',', i);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(i, end - i);
    char* stop = nullptr;
    long v = std::strtol(item.c_str(), &stop, 10);
    if (item.empty() || *stop != '\0') break;  // the list ends at the first item that is no number
    values.push_back(static_cast<int>(v));
    i = end + 1;
  }
  return values;
}

namespace {

// Sort columns compared as numbers: 0 sequence, 1 level, 2 time in whole
// seconds, 5 line.
bool NumericColumn(int column) { return column == 0 || column == 1 || column == 2 || column == 5; }

// The event's value in a numeric sort column, as an unsigned number.
DWORD NumericKey(const CLogEvent& e, int column) {
  switch (column) {
    case 0: return e.m_sequence;
    case 1: return e.m_level;
    case 2: return static_cast<DWORD>(e.m_time);
    default: return e.m_line;
  }
}

// Subtracted in 64 bits: as DWORDs, 1 - 2 would wrap to 4294967295 and look positive.
int CompareNumeric(const CLogEvent& a, const CLogEvent& b, int column) {
  return Sign(static_cast<long long>(NumericKey(a, column)) - NumericKey(b, column));
}

}  // namespace

// Both arguments are event indices. Text columns are compared without regard to case; in a numeric
// column an event that is gone counts as equal.
int CLogListModel::CompareRows(size_t a, size_t b) {
  int r;
  if (NumericColumn(m_sortColumn)) {
    Guard events(m_store.EventLock());
    if (a >= m_store.Events().size() || b >= m_store.Events().size()) return 0;
    r = CompareNumeric(m_store.Events()[a], m_store.Events()[b], m_sortColumn);
  } else {
    r = Sign(Lower(GetCellText(a, m_sortColumn)).compare(Lower(GetCellText(b, m_sortColumn))));
  }
  return m_ascending ? r : -r;
}

// Only notes the new order; the rows are sorted at the next FullRefresh.
void CLogListModel::ClickColumn(int column) {
  if (column == m_sortColumn) {
    m_ascending = !m_ascending;
  } else {
    m_sortColumn = column;
    m_ascending = true;
  }
}

// Reorders event indices in place. They must all be valid, since the numeric branch reads the
// events unchecked; FullRefresh ensures this by holding the event lock from collecting the rows
// onwards.
void CLogListModel::SortRows(std::vector<DWORD>& rows) {
  const int column = m_sortColumn;
  const bool ascending = m_ascending;
  Guard events(m_store.EventLock());
  const CEventArray& all = m_store.Events();
  if (NumericColumn(column)) {
    // The keys are read out once: the sort then touches a compact array
    // instead of the events spread over the store.
    std::vector<std::pair<DWORD, DWORD>> keyed;
    keyed.reserve(rows.size());
    for (DWORD i : rows) keyed.emplace_back(NumericKey(all[i], column), i);
    std::sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
      // Descending swaps the operands instead of negating the result: with a negation, equal keys
      // would each come before the other, which std::sort does not allow.
      return ascending ? a.first < b.first : b.first < a.first;
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
    return;
  }
  struct Keyed {
    std::string key;
    DWORD index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  // Making a key formats a whole row, so it is done once for each event and not in every
  // comparison.
  for (DWORD i : rows) keyed.push_back({Lower(GetCellText(i, column)), i});
  std::sort(keyed.begin(), keyed.end(),
            [&](const Keyed& a, const Keyed& b) { return ascending ? a.key < b.key : b.key < a.key; });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].index;
}

// The wide signed type has room for every DWORD index beside -1. The lock is gone on return, so
// callers test the index again under the event lock.
long long CLogListModel::EventOfRow(size_t row) {
  Guard shown(m_store.ShownLock());
  return row < m_store.Shown().size() ? static_cast<long long>(m_store.Shown()[row]) : -1;
}

size_t CLogListModel::RowCount() {
  Guard shown(m_store.ShownLock());
  return m_store.Shown().size();
}

// Finds the row where focusedEvent ends up after filtering and sorting; a negative value asks for
// none, and a filtered-out event leaves focusRow unset.
CLogListModel::RefreshResult CLogListModel::FullRefresh(long long focusedEvent) {
  ClearCache();
  RefreshResult result;
  Guard events(m_store.EventLock());
  Guard shown(m_store.ShownLock());
  CEventArray& all = m_store.Events();
  // The next first event then becomes the anchor, not a time from the emptied log.
  if (all.empty()) m_anchorIndex = -1;
  m_bookmarkRows.clear();
  CViewScheme& scheme = m_schemes.m_current;
  std::vector<DWORD> rows;
  rows.reserve(all.size());
  const bool filterAll = scheme.m_viewFilter.IsEmpty();
  for (size_t i = 0; i < all.size(); ++i) {
    CLogEvent& e = all[i];
    if (filterAll || scheme.m_viewFilter.Matches(e)) rows.push_back(static_cast<DWORD>(i));
    // Renewed for hidden events too, and cleared as well as set, so a changed criterion takes back
    // its old marks.
    if (scheme.m_critical.Matches(e))
      e.m_flags |= LEF_CRITICAL;
    else
      e.m_flags &= static_cast<WORD>(~LEF_CRITICAL);
  }
  // The rows were collected in store order, which serves as column 0 ascending without a sort.
  if (m_sortColumn > 0 || (m_sortColumn == 0 && !m_ascending)) SortRows(rows);
  // Must follow the sort, when row numbers are final. Counting upwards leaves m_bookmarkRows
  // sorted, as the binary searches in the list commands need.
  for (size_t r = 0; r < rows.size(); ++r) {
    if (all[rows[r]].m_flags & LEF_BOOKMARK) m_bookmarkRows.push_back(r);
    if (result.focusRow < 0 && focusedEvent >= 0 && rows[r] == static_cast<DWORD>(focusedEvent))
      result.focusRow = static_cast<long long>(r);
  }
  result.rows = rows.size();
  // Compared before the swap, after which the shown list is the new one.
  result.sameCount = rows.size() == m_store.Shown().size();
  m_store.Shown().swap(rows);
  return result;
}

void CLogListModel::ClearCache() {
  m_cache.clear();
  // Without this reset the next CacheHint would take the emptied range for filled and return at
  // once.
  m_cacheFrom = m_cacheTo = -1;
}

// Both ends are included. With 10 to 40 cached, a hint for 15 to 30 does nothing, while 30 to 50
// drops everything and builds all 21 rows anew.
void CLogListModel::CacheHint(int from, int to) {
  if (m_cacheFrom >= 0 && from >= m_cacheFrom && to <= m_cacheTo) return;
  m_cache.clear();
  m_cacheFrom = from;
  m_cacheTo = to;
  for (int row = from; row <= to; ++row) {
    RowCacheEntry entry;
    if (row >= 0 && BuildRow(static_cast<size_t>(row), entry, true, false)) m_cache.emplace(row, std::move(entry));
  }
}

// Starts with the start row itself and wraps: 5 rows from 3 are tried as 3, 4, 0, 1, 2. A single
// digit looks for that level, other text for a beginning of the event text in any case. Empty text
// matches the first row tried.
int CLogListModel::FindItem(int start, const std::string& text) {
  const int rows = static_cast<int>(RowCount());
  if (rows == 0) return -1;
  if (start < 0 || start >= rows) start = 0;
  const bool digit = !text.empty() && IsDigit(text[0]);
  if (digit && text.size() > 1) return -1;  // no level has two digits
  const std::string prefix = Lower(text);
  Guard events(m_store.EventLock());
  for (int n = 0; n < rows; ++n) {
    int row = (start + n) % rows;
    long long index = EventOfRow(static_cast<size_t>(row));
    if (index < 0 || static_cast<size_t>(index) >= m_store.Events().size()) continue;
    const CLogEvent& e = m_store.Events()[static_cast<size_t>(index)];
    if (digit ? e.m_level == text[0] - '0' : Lower(e.m_text.GetText()).compare(0, prefix.size(), prefix) == 0)
      return row;
  }
  return -1;
}

// Any scroll code other than SB_BOTTOM switches following the newest events off.
void CLogListModel::OnVScroll(int code) { m_autoScroll = code == SB_BOTTOM; }

// A plain command flips one level; with ctrl that level alone stays on. The result says whether
// the list must be refreshed, which is so only if a switched level is marked present in the store.
// With levels 1 to 3 on, ctrl and 2 needs it only if 1 or 3 is present.
bool CLogListModel::OnLevelCommand(int level, bool ctrl) {
  if (level < 1 || level > CViewSchemeList::kLevels) return false;
  bool present[CViewSchemeList::kLevels];
  {
    Guard events(m_store.EventLock());
    std::copy(std::begin(m_store.m_levelPresent), std::end(m_store.m_levelPresent), present);
  }
  bool* flags = m_schemes.m_traceFlags;
  const int i = level - 1;
  bool refresh = false;
  if (!ctrl) {
    flags[i] = !flags[i];
    refresh = present[i];
  } else {
    for (int l = 0; l < CViewSchemeList::kLevels; ++l) {
      bool want = l == i;
      if (flags[l] != want && present[l]) refresh = true;
      flags[l] = want;
    }
  }
  // Done even when no refresh is needed, so that the filter and the flags agree for events still
  // to come.
  m_schemes.ViewFilterLevelsFromTraceFlags();
  return refresh;
}

void CLogListModel::SetAllLevels(bool on) {
  for (bool& f : m_schemes.m_traceFlags) f = on;
  m_schemes.ViewFilterLevelsFromTraceFlags();
}

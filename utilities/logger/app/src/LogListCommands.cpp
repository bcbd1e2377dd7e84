/*
 * Carries out the commands of the log list on its rows: bookmarks, comments, deletion, export,
 * search and the filter behind a cleared screen. A row is turned into an event index through the
 * model, and the index is tested against the store once the event lock is held, before the event
 * is touched. A bookmark lives in two places, as a flag in the event and as a row number in the
 * model's m_bookmarkRows, which must stay sorted and free of duplicates. Changes to what a row
 * shows end with the model's ClearCache, or the list would go on drawing old entries.
 */
#include "logger/LogListCommands.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "logger/Criterion.h"
#include "logger/EventStore.h"
#include "logger/LogListModel.h"
#include "logger/ViewSchemes.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// An empty string counts as blank too, since the search then finds no character at all.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

// A negative row is stopped here because the cast to size_t would make a huge index of it. A row
// past the end also gives -1, from the model.
long long CLogListCommands::EventOf(int row) { return row < 0 ? -1 : m_model.EventOfRow(static_cast<size_t>(row)); }

// Clearing stops short at an event with a comment: EditComment is returned with nothing changed,
// so the comment is not lost by a mere toggle.
CLogListCommands::Toggle CLogListCommands::ToggleBookmark(int row) {
  long long index = EventOf(row);
  if (index < 0) return Toggle::Nothing;
  Guard events(m_store.EventLock());
  // The index was looked up before this lock was taken, and the store may have shrunk in between.
  if (static_cast<size_t>(index) >= m_store.Events().size()) return Toggle::Nothing;
  CLogEvent& e = m_store.Events()[static_cast<size_t>(index)];
  std::vector<size_t>& set = m_model.m_bookmarkRows;
  // One search serves as the membership test and as the insert position. With {2, 7} and row 5 it
  // points at 7, and inserting there gives {2, 5, 7}.
  auto at = std::lower_bound(set.begin(), set.end(), static_cast<size_t>(row));
  if (!(e.m_flags & LEF_BOOKMARK)) {
    e.m_flags |= LEF_BOOKMARK;
    if (at == set.end() || *at != static_cast<size_t>(row)) set.insert(at, static_cast<size_t>(row));
    m_model.ClearCache();
    return Toggle::Set;
  }
  if (e.m_flags & LEF_COMMENT) return Toggle::EditComment;
  e.m_flags &= static_cast<WORD>(~LEF_BOOKMARK);
  if (at != set.end() && *at == static_cast<size_t>(row)) set.erase(at);
  m_model.ClearCache();
  return Toggle::Cleared;
}

// Wraps round: with bookmarks at 3 and 8, focus 3 gives 8 and focus 8 gives 3. Without a focus,
// -1, the first bookmark is the answer.
int CLogListCommands::NextBookmark(int focusedRow) const {
  const std::vector<size_t>& set = m_model.m_bookmarkRows;
  if (set.empty()) return -1;
  for (size_t r : set)
    if (static_cast<long long>(r) > focusedRow) return static_cast<int>(r);
  return static_cast<int>(set.front());
}

// The mirror of NextBookmark: with 3 and 8, focus 8 gives 3 and focus 3 wraps to 8. A negative
// focus fails the test for each row and so gives the last bookmark.
int CLogListCommands::PreviousBookmark(int focusedRow) const {
  const std::vector<size_t>& set = m_model.m_bookmarkRows;
  if (set.empty()) return -1;
  for (auto it = set.rbegin(); it != set.rend(); ++it)
    if (focusedRow >= 0 && static_cast<long long>(*it) < focusedRow) return static_cast<int>(*it);
  return static_cast<int>(set.back());
}

// Goes through the whole store, so events hidden by the filter lose their bookmark as well.
// Commented events keep theirs. The range covers only rows that left the bookmark set, and is
// empty if just hidden events changed.
RowRange CLogListCommands::ClearAllBookmarks() {
  Guard events(m_store.EventLock());
  bool any = false;
  for (CLogEvent& e : m_store.Events()) {
    if ((e.m_flags & LEF_BOOKMARK) && !(e.m_flags & LEF_COMMENT)) {
      e.m_flags &= static_cast<WORD>(~LEF_BOOKMARK);
      any = true;
    }
  }
  return any ? PruneBookmarkSet() : RowRange{};
}

RowRange CLogListCommands::ClearAllComments() {
  Guard events(m_store.EventLock());
  bool any = false;
  for (CLogEvent& e : m_store.Events()) {
    if ((e.m_flags & LEF_BOOKMARK) && (e.m_flags & LEF_COMMENT)) {
      // A comment implies a bookmark, so both flags go together.
      e.m_flags &= static_cast<WORD>(~(LEF_BOOKMARK | LEF_COMMENT));
      e.m_comment.Release();
      any = true;
    }
  }
  return any ? PruneBookmarkSet() : RowRange{};
}

// Rows whose event carries neither flag any more leave the bookmark set.
RowRange CLogListCommands::PruneBookmarkSet() {
  // The callers hold the event lock over this call, as the flags must not change between their
  // loop and this one.
  RowRange changed;
  std::vector<size_t>& set = m_model.m_bookmarkRows;
  std::vector<size_t> kept;
  for (size_t r : set) {
    // A row that no longer leads to an event is dropped like one without flags.
    long long index = m_model.EventOfRow(r);
    bool still = index >= 0 && static_cast<size_t>(index) < m_store.Events().size() &&
                 (m_store.Events()[static_cast<size_t>(index)].m_flags & (LEF_BOOKMARK | LEF_COMMENT));
    if (still) {
      kept.push_back(r);
    } else {
      changed.Add(static_cast<int>(r));
    }
  }
  set.swap(kept);
  m_model.ClearCache();
  return changed;
}

// True says that the row has an event, not that the event carries a comment.
bool CLogListCommands::GetComment(int row, std::string& text) {
  long long index = EventOf(row);
  if (index < 0) return false;
  Guard events(m_store.EventLock());
  if (static_cast<size_t>(index) >= m_store.Events().size()) return false;
  text = m_store.Events()[static_cast<size_t>(index)].m_comment.GetText();
  return true;
}

// Text sets comment and bookmark together. Blank text, such as two spaces, removes both, even if
// the bookmark was there before the comment.
bool CLogListCommands::SetComment(int row, const std::string& text) {
  long long index = EventOf(row);
  if (index < 0) return false;
  Guard events(m_store.EventLock());
  if (static_cast<size_t>(index) >= m_store.Events().size()) return false;
  CLogEvent& e = m_store.Events()[static_cast<size_t>(index)];
  std::vector<size_t>& set = m_model.m_bookmarkRows;
  auto at = std::lower_bound(set.begin(), set.end(), static_cast<size_t>(row));
  const bool inSet = at != set.end() && *at == static_cast<size_t>(row);
  if (!Blank(text)) {
    e.m_comment.Assign(text);
    e.m_flags |= LEF_BOOKMARK | LEF_COMMENT;
    if (!inSet) set.insert(at, static_cast<size_t>(row));
  } else {
    e.m_comment.Release();
    e.m_flags &= static_cast<WORD>(~(LEF_BOOKMARK | LEF_COMMENT));
    if (inSet) set.erase(at);
  }
  m_model.ClearCache();
  return true;
}

// Works on event indices, not rows: events 4, 5, 6, 9 become the runs (4, 3) and (9, 1). Run 9 is
// erased first; the other way round, event 9 would have moved to index 6. The bookmark rows and
// the cache are not adjusted here and need a FullRefresh afterwards.
size_t CLogListCommands::DeleteRows(const std::vector<int>& rows) {
  // Runs of consecutive event indices, in row order.
  std::vector<std::pair<size_t, size_t>> runs;  // first index, count
  for (int row : rows) {
    long long index = EventOf(row);
    if (index < 0) break;
    size_t i = static_cast<size_t>(index);
    if (!runs.empty() && runs.back().first + runs.back().second == i)
      ++runs.back().second;
    else
      runs.emplace_back(i, 1);
  }
  // Highest first, so that the lower indices stay valid.
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  size_t removed = 0;
  Guard events(m_store.EventLock());
  CEventArray& all = m_store.Events();
  for (const auto& [first, count] : runs) {
    // A run that reaches past the end is left out whole and not counted. The count is at least 1,
    // so the subtraction cannot wrap.
    if (first + count - 1 >= all.size()) continue;
    all.Erase(first, count);
    removed += count;
  }
  return removed;
}

// The index is an event index or a row, as byEvent says. Info parts that were split at TABs are
// joined with TABs again. If no entry can be built the result is empty, without even a line end.
std::string CLogListCommands::LineOf(bool byEvent, size_t index) {
  RowCacheEntry entry;
  if (!m_model.BuildRow(index, entry, true, byEvent)) return std::string();
  std::string line;
  for (size_t c = 0; c < entry.texts.size(); ++c) {
    if (c) line += '\t';
    line += entry.texts[c];
  }
  return line + "\r\n";
}

std::string CLogListCommands::ExportAll() {
  std::string out;
  // Held over the whole loop so that the indices stay put. BuildRow locks again underneath, which
  // works because the mutex is recursive.
  Guard events(m_store.EventLock());
  for (size_t i = 0; i < m_store.Events().size(); ++i) out += LineOf(true, i);
  return out;
}

std::string CLogListCommands::ExportRows(const std::vector<int>& rows) {
  std::string out;
  for (int row : rows)
    if (row >= 0) out += LineOf(false, static_cast<size_t>(row));
  return out;
}

// Takes the display text alone, where ExportRows writes all columns.
std::string CLogListCommands::CopyText(const std::vector<int>& rows) {
  std::string out;
  Guard events(m_store.EventLock());
  for (int row : rows) {
    long long index = EventOf(row);
    if (index < 0 || static_cast<size_t>(index) >= m_store.Events().size()) continue;
    out += m_store.Events()[static_cast<size_t>(index)].GetDisplayText() + "\r\n";
  }
  return out;
}

// The start row itself is not tested and the search does not wrap. Going down from -1 begins at
// row 0; going up from the row count begins at the last row.
int CLogListCommands::FindNext(const CCriterion& criterion, bool down, int start) {
  // An empty criterion finds nothing here, though as a view filter it lets every event through.
  if (criterion.IsEmpty()) return -1;
  const int rows = static_cast<int>(m_model.RowCount());
  const int step = down ? 1 : -1;
  Guard events(m_store.EventLock());
  for (int row = start + step; row >= 0 && row < rows; row += step) {
    long long index = EventOf(row);
    if (index < 0 || static_cast<size_t>(index) >= m_store.Events().size()) continue;
    if (criterion.Matches(m_store.Events()[static_cast<size_t>(index)])) return row;
  }
  return -1;
}

std::vector<int> CLogListCommands::MatchingRows(const CCriterion& criterion) {
  std::vector<int> out;
  if (criterion.IsEmpty()) return out;
  // Events first, then the shown list, as FullRefresh does. Taking them in the opposite order
  // could deadlock against it.
  Guard events(m_store.EventLock());
  Guard shown(m_store.ShownLock());
  const std::vector<DWORD>& rows = m_store.Shown();
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r] < m_store.Events().size() && criterion.Matches(m_store.Events()[rows[r]]))
      out.push_back(static_cast<int>(r));
  return out;
}

// MatchingRows has let go of its locks when it returns, so each row is looked up and tested again.
// The range also takes in matching rows that were bookmarked before.
RowRange CLogListCommands::MarkAll(const CCriterion& criterion) {
  RowRange changed;
  std::vector<int> rows = MatchingRows(criterion);
  Guard events(m_store.EventLock());
  std::vector<size_t>& set = m_model.m_bookmarkRows;
  for (int row : rows) {
    long long index = EventOf(row);
    if (index < 0 || static_cast<size_t>(index) >= m_store.Events().size()) continue;
    m_store.Events()[static_cast<size_t>(index)].m_flags |= LEF_BOOKMARK;
    auto at = std::lower_bound(set.begin(), set.end(), static_cast<size_t>(row));
    if (at == set.end() || *at != static_cast<size_t>(row)) set.insert(at, static_cast<size_t>(row));
    changed.Add(row);
  }
  if (!changed.empty()) m_model.ClearCache();
  return changed;
}

bool CLogListCommands::EditorTarget(int row, std::string& path, WORD& line) {
  long long index = EventOf(row);
  if (index < 0) return false;
  Guard events(m_store.EventLock());
  if (static_cast<size_t>(index) >= m_store.Events().size()) return false;
  const CLogEvent& e = m_store.Events()[static_cast<size_t>(index)];
  path = e.GetFileName(true);
  line = static_cast<WORD>(e.GetLine());
  return !path.empty();
}

std::vector<BYTE> CLogListCommands::EditorSyncRecord(const std::string& path, WORD line) {
  std::vector<BYTE> record(path.size() + 6, 0);
  const DWORD value = line;
  for (int i = 0; i < 4; ++i) record[1 + static_cast<size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
  std::copy(path.begin(), path.end(), record.begin() + 5);
  return record;
}

RowRange CLogListCommands::AttachToPort(const std::vector<int>& rows, CAddInPortBase* port) {
  RowRange changed;
  Guard events(m_store.EventLock());
  for (int row : rows) {
    long long index = EventOf(row);
    if (index < 0 || static_cast<size_t>(index) >= m_store.Events().size()) continue;
    CLogEvent& e = m_store.Events()[static_cast<size_t>(index)];
    // Must be compared before the assignment below, which makes the two equal.
    bool moved = e.m_port.get() != port;
    e.m_port = port;
    // With neither a file index nor a trace id, both strings are kept. The same holds for a string
    // whose LEF_FILE_TEXT or LEF_TEXT flag is set.
    if (e.m_fileIndex || e.m_traceId) {
      // What came through the old port's tables is derived again through the new one.
      if (!(e.m_flags & LEF_FILE_TEXT) && !e.m_fileName.IsEmpty()) {
        e.m_fileName.Release();
        moved = true;
      }
      if (!(e.m_flags & LEF_TEXT) && !e.m_text.IsEmpty()) {
        e.m_text.Release();
        moved = true;
      }
    }
    if (moved) changed.Add(row);
  }
  if (!changed.empty()) m_model.ClearCache();
  return changed;
}

// Removes no event: with 120 as the next sequence number, the view filter gets the rule "120-".
// The shown rows change only at the next FullRefresh.
void CLogListCommands::ClearScreen() {
  DWORD next;
  {
    Guard events(m_store.EventLock());
    next = m_store.m_nextSequence;
  }
  char rule[32];
  std::snprintf(rule, sizeof rule, "%lu-", static_cast<unsigned long>(next));
  m_schemes.m_current.m_viewFilter.SetRules(rule, nullptr, nullptr);
}

void CLogListCommands::ShowAllItems() { m_schemes.m_current.m_viewFilter.SetRules("", "", ""); }

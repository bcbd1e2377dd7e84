// The list's commands apart from the window: bookmarks and comments, deleting
// events, export and clipboard texts, finding, the editor link's record and
// target, attaching events to another port, Clear Screen and Show All Items.
// The view runs the dialogs and the redrawing; these say what changes.
//
// Rows are the list's rows (the store's shown indices); every change to the
// events is made under the event lock, taken before the shown-list lock.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

class CAddInPortBase;
class CCriterion;
class CEventStore;
class CLogListModel;
class CViewSchemeList;

// The rows a command changed, first to last; empty when none.
struct RowRange {
  int first = -1;
  int last = -1;
  bool empty() const { return first < 0; }
  void Add(int row) {
    if (first < 0 || row < first) first = row;
    if (row > last) last = row;
  }
};

class CLogListCommands {
 public:
  CLogListCommands(CLogListModel& model, CEventStore& store, CViewSchemeList& schemes)
      : m_model(model), m_store(store), m_schemes(schemes) {}

  // ------------------------------------------------------------- bookmarks
  enum class Toggle { Nothing, Set, Cleared, EditComment };
  // On the focused row: sets or clears the bookmark; a commented event goes
  // to the comment editor instead.
  Toggle ToggleBookmark(int row);
  // The row Next and Previous Bookmark select, -1 for none.
  int NextBookmark(int focusedRow) const;
  int PreviousBookmark(int focusedRow) const;
  // Bookmarks without a comment go; commented events keep theirs.
  RowRange ClearAllBookmarks();
  // Every comment goes, with its bookmark.
  RowRange ClearAllComments();

  // -------------------------------------------------------------- comments
  // The comment of the row's event ("" for none); false past the rows.
  bool GetComment(int row, std::string& text);
  // A text that is blank once trimmed removes the comment and its bookmark;
  // any other text is kept as it stands and bookmarks the event.
  bool SetComment(int row, const std::string& text);

  // ---------------------------------------------------------------- delete
  // Removes the selected rows' events (rows in row order), the runs of
  // consecutive event indices from the highest down. The number removed.
  size_t DeleteRows(const std::vector<int>& rows);

  // ------------------------------------------------ export and clipboard
  // One line per row: its cells in column order joined by TAB, then CR LF.
  std::string ExportAll();
  std::string ExportRows(const std::vector<int>& rows);
  // The rows' display texts, each followed by CR LF.
  std::string CopyText(const std::vector<int>& rows);

  // ------------------------------------------------------------------ find
  // The first row after start (before it, going up) whose event matches;
  // -1 for none or an empty criterion.
  int FindNext(const CCriterion& criterion, bool down, int start);
  // Bookmarks every listed row whose event matches.
  RowRange MarkAll(const CCriterion& criterion);
  std::vector<int> MatchingRows(const CCriterion& criterion);

  // ---------------------------------------------------------------- editor
  // The focused row's source path and line (low 16 bits); false without one.
  bool EditorTarget(int row, std::string& path, WORD& line);
  // What a remote editor receives: 0, the line (32 bits), the path, 0.
  static std::vector<BYTE> EditorSyncRecord(const std::string& path, WORD line);

  // ---------------------------------------------------------------- ports
  // The rows' events move to the port; texts and file names that came
  // through the old port are derived again through the new one.
  RowRange AttachToPort(const std::vector<int>& rows, CAddInPortBase* port);

  // ------------------------------------------------------ filter commands
  // Only events that arrive from now on are listed; nothing is deleted.
  void ClearScreen();
  void ShowAllItems();

 private:
  long long EventOf(int row);
  RowRange PruneBookmarkSet();  // under the event lock
  std::string LineOf(bool byEvent, size_t index);

  CLogListModel& m_model;
  CEventStore& m_store;
  CViewSchemeList& m_schemes;
};

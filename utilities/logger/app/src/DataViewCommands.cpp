// The list's commands in the view: they run the dialogs, ask the list
// commands what changes and redraw what did.
#include <win/atom.h>
#include <win/clipboard.h>
#include <win/commdlg.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "logger/AddInPort.h"
#include "logger/AsyncGlobalComm.h"
#include "logger/DataView.h"
#include "logger/EventStore.h"
#include "logger/ListDialogs.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger/ViewSchemes.h"

// Both outputs are written even when the result is false: with no focused row, row and eventIndex
// are both -1. ShowFindDialog relies on this when it uses row without checking the result.
bool CDataView::GetFocusedEvent(int& row, long long& eventIndex) {
  row = GetListCtrl().GetNextItem(-1, LVNI_FOCUSED);
  eventIndex = row < 0 ? -1 : m_model->EventOfRow(static_cast<size_t>(row));
  return eventIndex >= 0;
}

std::vector<int> CDataView::GetSelectedRows() {
  std::vector<int> rows;
  CListCtrl& list = GetListCtrl();
  // Each search starts after the row found last, so the rows come out in ascending order without
  // duplicates.
  for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED))
    rows.push_back(row);
  return rows;
}

void CDataView::RedrawRange(const RowRange& range) {
  // The list commands return an empty range when no row needs painting. RedrawItems includes its
  // last row, so a range from 3 to 5 repaints three rows.
  if (!range.empty()) GetListCtrl().RedrawItems(range.first, range.last);
}

// ------------------------------------------------------------- bookmarks
void CDataView::OnToggleBookmark() {
  int row;
  long long index;
  if (!GetFocusedEvent(row, index)) return;
  // The list commands decide what the toggle means for this row. For EditComment the dialog
  // handler takes over and does its own redraw, so that case has none here.
  switch (m_commands->ToggleBookmark(row)) {
    case CLogListCommands::Toggle::EditComment:
      OnEditComment();
      break;
    case CLogListCommands::Toggle::Set:
    case CLogListCommands::Toggle::Cleared:
      GetListCtrl().RedrawItems(row, row);
      break;
    default:
      break;
  }
}

void CDataView::OnNextBookmark() {
  // With no focused row, -1 is passed as the starting point. A negative result means no bookmark
  // was found, and the selection then stays as it is.
  int row = m_commands->NextBookmark(GetListCtrl().GetNextItem(-1, LVNI_FOCUSED));
  if (row >= 0) SelectRow(row);
}

void CDataView::OnPreviousBookmark() {
  int row = m_commands->PreviousBookmark(GetListCtrl().GetNextItem(-1, LVNI_FOCUSED));
  if (row >= 0) SelectRow(row);
}

void CDataView::OnEditComment() {
  int row;
  long long index;
  std::string text;
  // GetComment both fills the text and decides whether the dialog opens at all, so a row it
  // refuses ends the command here.
  if (!GetFocusedEvent(row, index) || !m_commands->GetComment(row, text)) return;
  CSetCommentDlg dlg(this);
  dlg.m_text = text.c_str();
  if (dlg.DoModal() != IDOK) return;
  if (m_commands->SetComment(row, std::string(dlg.m_text))) GetListCtrl().RedrawItems(row, row);
}

void CDataView::OnClearBookmarks() {
  BeginWaitCursor();
  // The command returns the rows it affected, so the repaint can be limited to that range instead
  // of the whole list.
  RedrawRange(m_commands->ClearAllBookmarks());
  EndWaitCursor();
}

void CDataView::OnClearComments() {
  if (AfxMessageBox("Are you sure you want to remove all comments?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  BeginWaitCursor();
  RedrawRange(m_commands->ClearAllComments());
  EndWaitCursor();
}

// ---------------------------------------------------------------- delete
void CDataView::OnDeleteEvents() {
  // Nothing selected, nothing to ask about.
  if (GetSelectedRows().empty()) return;
  if (AfxMessageBox("Click OK to continue delete the selected events", MB_OKCANCEL) != IDOK) return;
  // Read after the answer: while the question was up, an automatic save and
  // clear may have taken events away and moved the rows.
  const std::vector<int> rows = GetSelectedRows();
  // The selection may have become empty by now, hence the second check. A changed row count shifts
  // the rows below it, so the view is refreshed as a whole, but not when nothing was deleted.
  if (!rows.empty() && m_commands->DeleteRows(rows) > 0) Refresh(true);
}

// ------------------------------------------------------------ export, copy
bool CDataView::WriteExport(const std::string& path, const std::string& text) {
  // Binary mode keeps the line ends exactly as the export text has them; text mode would turn each
  // \n into \r\n. An existing file is emptied on opening.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    AfxMessageBox(("Failed creating the file" + path).c_str(), MB_ICONWARNING);
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return true;
}

namespace {

// The export file the user names; empty when the dialog was cancelled.
std::string AskExportFile(HWND owner) {
  // The buffer works both ways: its content is shown as the starting file name, and the dialog
  // writes the chosen path over it.
  char file[MAX_PATH] = "*.txt";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The filter is a list of description and pattern pairs, each string closed by a null. The list
  // must end in two nulls; the second is the one the compiler adds to the literal.
  ofn.lpstrFilter = "Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Export Log";
  // Added when the user types a name without an extension, so "events" becomes "events.txt".
  ofn.lpstrDefExt = "txt";
  // The overwrite prompt matters because WriteExport replaces an existing file without asking.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  return GetSaveFileName(&ofn) ? std::string(file) : std::string();
}

}  // namespace

void CDataView::OnExportAll() {
  std::string path = AskExportFile(GetSafeHwnd());
  if (path.empty()) return;
  BeginWaitCursor();
  WriteExport(path, m_commands->ExportAll());
  EndWaitCursor();
}

void CDataView::OnExportSelected() {
  std::string path = AskExportFile(GetSafeHwnd());
  if (path.empty()) return;
  BeginWaitCursor();
  // The selection is read after the file dialog closes, so the export holds the rows selected at
  // that moment. OnUpdateExportSelected keeps the command disabled while no row is selected.
  WriteExport(path, m_commands->ExportRows(GetSelectedRows()));
  EndWaitCursor();
}

void CDataView::OnCopy() {
  // Nothing selected: what the clipboard holds stays there.
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  if (!::OpenClipboard(GetSafeHwnd())) return;
  std::string text = m_commands->CopyText(rows);
  ::EmptyClipboard();
  // CF_TEXT needs a closing null, so 10 characters take 11 bytes. The clipboard also requires a
  // movable block, which must be locked to get a pointer for the copy.
  if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    if (void* p = ::GlobalLock(block)) {
      std::memcpy(p, text.c_str(), text.size() + 1);
      ::GlobalUnlock(block);
      // On success the system owns the block and it must not be freed here; on failure it is still
      // ours and would leak.
      if (!::SetClipboardData(CF_TEXT, block)) ::GlobalFree(block);
    } else {
      ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
}

// ------------------------------------------------------------------ find
void CDataView::ShowFindDialog(bool down) {
  CFindDlg dlg(this);
  std::string seq, lvl, txt;
  // The dialog opens with the criteria of the last search, which m_find keeps between calls.
  m_find.GetRules(seq, lvl, txt);
  dlg.m_seq = seq.c_str();
  dlg.m_lvl = lvl.c_str();
  dlg.m_txt = txt.c_str();
  // The values follow the order of the radio buttons: 0 is up, 1 is down.
  dlg.m_direction = down ? 1 : 0;
  if (dlg.DoModal() != IDOK) return;
  // Stored before the action runs, so that OnFindNext and OnFindPrevious can repeat the search
  // without the dialog.
  m_find.SetRules(dlg.m_seq, dlg.m_lvl, dlg.m_txt);
  if (m_find.IsEmpty()) return;
  BeginWaitCursor();
  switch (dlg.m_action) {
    case CFindDlg::kFindNext: {
      int row;
      long long index;
      // The result is ignored on purpose: without a focused row, row is -1 and the search starts
      // from there.
      GetFocusedEvent(row, index);
      // A search by log number alone starts at the top, row 0 included.
      bool byNumber = dlg.m_lvl.IsEmpty() && dlg.m_txt.IsEmpty();
      // A search by number goes down whatever direction was chosen. Passing -1 puts the start
      // before row 0; passing 0 would mean starting from row 0 itself.
      int found = byNumber ? m_commands->FindNext(m_find, true, -1)
                           : m_commands->FindNext(m_find, dlg.m_direction == 1, row);
      if (found >= 0) SelectRow(found);
      break;
    }
    case CFindDlg::kMarkAll:
      RedrawRange(m_commands->MarkAll(m_find));
      break;
    default:
      SelectAllMatching(m_find);
      break;
  }
  EndWaitCursor();
}

void CDataView::SelectAllMatching(const CCriterion& criterion) {
  // Without this check, an empty criterion would still clear the user's selection below.
  if (criterion.IsEmpty()) return;
  CListCtrl& list = GetListCtrl();
  // Index -1 addresses all rows at once, so the old selection is gone before the matches are
  // selected.
  list.SetItemState(-1, 0, LVIS_SELECTED);
  for (int row : m_commands->MatchingRows(criterion)) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

void CDataView::OnFindNext() {
  // With no criteria yet there is nothing to repeat, so the dialog opens with the matching
  // direction preset.
  if (m_find.IsEmpty()) return ShowFindDialog(true);
  FindFromFocus(true);
}

void CDataView::OnFindPrevious() {
  if (m_find.IsEmpty()) return ShowFindDialog(false);
  FindFromFocus(false);
}

void CDataView::FindFromFocus(bool down) {
  // A long log takes a while to search.
  BeginWaitCursor();
  // The search continues from the focused row, also for a log number alone, where the dialog's own
  // search starts at the top.
  int found = m_commands->FindNext(m_find, down, GetListCtrl().GetNextItem(-1, LVNI_FOCUSED));
  if (found >= 0) SelectRow(found);
  EndWaitCursor();
}

// ----------------------------------------------------------- anchor, editor
void CDataView::OnSetTimeAnchor() {
  int row;
  long long index;
  if (!GetFocusedEvent(row, index)) return;
  // The model takes an event index here, not a row number. The cast is valid because
  // GetFocusedEvent returned true, which rules out a negative index.
  m_model->SetTimeAnchor(static_cast<size_t>(index));
  Refresh(false);
}

void CDataView::OpenInEditor(const std::string& path, WORD line) {
  if (path.empty()) return;
  CLoggerAppCore* app = m_context.app;
  // The setting picks one route: a record sent to the other computer, or a message to an editor
  // window on this one. If the remote route fails, the local editor is not tried.
  if (app && app->m_settings.useRemoteEditor) {
    const std::string computer = app->m_settings.remoteComputerName;
    if (computer.empty()) return;
    CAsyncGlobalComm channel;
    if (channel.Open(LOGGER_EDITOR_GROUP, "", 1)) {
      std::vector<BYTE> record = CLogListCommands::EditorSyncRecord(path, line);
      channel.SendData(record.data(), static_cast<DWORD>(record.size()), computer);
      channel.Close();
    }
    return;
  }
  HWND editor = ::FindWindow(LOGGER_EDITOR_WINDOW_CLASS, nullptr);
  if (!editor) return;
  // A pointer to the path would mean nothing in another process, so the path travels as a global
  // atom, which is just a number. SendMessage returns after the editor has handled the message, so
  // the atom can be deleted right after it. Atom names are limited to 255 characters; a longer
  // path yields 0 and ends the command.
  ATOM atom = ::GlobalAddAtom(path.c_str());
  if (!atom) return;
  ::SendMessage(editor, WM_USER + 1, line, atom);
  ::GlobalDeleteAtom(atom);
}

void CDataView::OnOpenInEditor() {
  int row;
  long long index;
  std::string path;
  WORD line = 0;
  if (!GetFocusedEvent(row, index) || !m_commands->EditorTarget(row, path, line)) return;
  OpenInEditor(path, line);
}

void CDataView::OnDoubleClick(NMHDR*, LRESULT* pResult) {
  OnOpenInEditor();
  *pResult = 0;
}

void CDataView::FocusRowAndOpenEditor(int step) {
  int row = GetListCtrl().GetNextItem(-1, LVNI_FOCUSED);
  if (row < 0) return;
  int next = row + step;
  // At either end of the list the focus stays and the current row is opened again: with 5 rows and
  // row 4 focused, a step of 1 gives 5, which is out of range. OnOpenInEditor reads the focus
  // anew, so SelectRow has to come first.
  if (next >= 0 && next < GetListCtrl().GetItemCount()) SelectRow(next);
  OnOpenInEditor();
}

void CDataView::OnEditorNext() { FocusRowAndOpenEditor(1); }
void CDataView::OnEditorPrevious() { FocusRowAndOpenEditor(-1); }

// ---------------------------------------------------------- selection, ports
void CDataView::OnInvertSelection() {
  CListCtrl& list = GetListCtrl();
  const int rows = list.GetItemCount();
  for (int row = 0; row < rows; ++row) {
    UINT state = list.GetItemState(row, LVIS_SELECTED);
    // The mask limits the change to the selection bit, so the focus stays where it is.
    list.SetItemState(row, state & LVIS_SELECTED ? 0 : LVIS_SELECTED, LVIS_SELECTED);
  }
}

void CDataView::OnAttachToPort() {
  std::vector<int> rows = GetSelectedRows();
  if (rows.empty() || !m_context.app) return;
  std::vector<CPortRef> ports = m_context.app->GetPorts();
  std::vector<std::string> names;
  // Names and ports are kept in the same order, so the index from the dialog picks the port from
  // this local list.
  for (const CPortRef& p : ports) names.push_back(p->GetDisplayText(false));
  CSelectPortDlg dlg(names, this);
  // The index is negative when OK was pressed with nothing selected in the list.
  if (dlg.DoModal() != IDOK || dlg.m_index < 0 || dlg.m_index >= static_cast<int>(ports.size())) return;
  BeginWaitCursor();
  RedrawRange(m_commands->AttachToPort(rows, ports[static_cast<size_t>(dlg.m_index)].get()));
  EndWaitCursor();
}

// ------------------------------------------------------- switches and levels
void CDataView::OnLogToDebug() { m_context.store->m_logToDebugOutput = !m_context.store->m_logToDebugOutput.load(); }

void CDataView::OnAutoScroll() { m_model->m_autoScroll = !m_model->m_autoScroll; }

void CDataView::OnClearScreen() {
  m_commands->ClearScreen();
  Refresh(true);
}

void CDataView::OnShowAllItems() {
  m_commands->ShowAllItems();
  Refresh(true);
}

void CDataView::OnLevel(UINT id) {
  // The high bit of the key state tells that the key is down; the low bit is only the toggle
  // state.
  const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // The level commands have consecutive ids and are passed on counted from 1: the third one gives
  // 3, while OnUpdateLevel reads its flag at index 2. The list is refreshed only if the model
  // returns true.
  if (m_model->OnLevelCommand(static_cast<int>(id - ID_VIEW_LEVEL_FIRST) + 1, ctrl)) Refresh(true);
}

void CDataView::OnSelectAllLevels() {
  m_model->SetAllLevels(true);
  Refresh(true);
}

void CDataView::OnClearAllLevels() {
  m_model->SetAllLevels(false);
  Refresh(true);
}

// This counts the events in the store, not the rows the list shows.
void CDataView::OnUpdateExportAll(CCmdUI* pCmdUI) { pCmdUI->Enable(m_context.store->GetEventCount() > 0); }

void CDataView::OnUpdateExportSelected(CCmdUI* pCmdUI) {
  // Finding one selected row is enough, so the whole selection is not collected each time the
  // command is updated.
  pCmdUI->Enable(GetListCtrl().GetNextItem(-1, LVNI_SELECTED) >= 0);
}

void CDataView::OnUpdateLogToDebug(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_context.store->m_logToDebugOutput ? 1 : 0); }

void CDataView::OnUpdateAutoScroll(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_model->m_autoScroll ? 1 : 0); }

void CDataView::OnUpdateShowDate(CCmdUI* pCmdUI) { pCmdUI->SetCheck((m_model->m_displayFlags & kShowDate) ? 1 : 0); }

void CDataView::OnUpdateShowTime(CCmdUI* pCmdUI) { pCmdUI->SetCheck((m_model->m_displayFlags & kShowTime) ? 1 : 0); }

void CDataView::OnUpdateShowTimeDiff(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck((m_model->m_displayFlags & kShowTimeDiff) ? 1 : 0);
}

void CDataView::OnUpdateLevel(CCmdUI* pCmdUI) {
  const int level = static_cast<int>(pCmdUI->m_nID - ID_VIEW_LEVEL_FIRST);
  pCmdUI->SetCheck(m_context.schemes->m_traceFlags[level] ? 1 : 0);
}

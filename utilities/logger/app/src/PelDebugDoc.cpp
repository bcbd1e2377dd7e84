/*
 * Connects the document commands for opening, saving and Log To File to a core object that does
 * the reading and writing, and shows its failures to the user. While Log To File is on, Save and
 * Save As are refused, because events are being appended to the document's file. The context must
 * be set before a document is created, since the constructor copies it and asserts its pointers.
 */
#include "logger/PelDebugDoc.h"

#include <win/assert.h>

#include "logger/LgrFile.h"

PelDebugDocContext CPelDebugDoc::s_context;

IMPLEMENT_DYNCREATE(CPelDebugDoc, CDocument)

BEGIN_MESSAGE_MAP(CPelDebugDoc, CDocument)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
  ON_COMMAND(ID_TRACE_LOG_TO_FILE, OnLogToFile)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSave)
  ON_UPDATE_COMMAND_UI(ID_TRACE_LOG_TO_FILE, OnUpdateLogToFile)
END_MESSAGE_MAP()

void CPelDebugDoc::SetContext(const PelDebugDocContext& context) { s_context = context; }

CPelDebugDoc::CPelDebugDoc() : m_context(s_context) {
  NV_ASSERT(m_context.core && m_context.logToFile, "the document's context is set before documents");
}

BOOL CPelDebugDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

void CPelDebugDoc::DeleteContents() { m_context.core->DeleteContents(); }

std::string CPelDebugDoc::OpenFailureText(const std::string& path, const std::string& problem) {
  return "Failed to open document.\n\n" + path + "\n" + problem;
}

std::string CPelDebugDoc::SaveFailureText(const std::string& path, const std::string& problem) {
  return "Failed to save document.\n\n" + path + "\n" + problem;
}

BOOL CPelDebugDoc::OnOpenDocument(LPCSTR lpszPathName) {
  m_formatVersion = kFormatVersion;
  LgrReadReport report;
  // A null path skips the load and is reported with an empty name, as there is no problem text
  // yet.
  if (!lpszPathName || !m_context.core->Load(lpszPathName, &report)) {
    // The file and what is wrong with it; the log that was open stays.
    AfxMessageBox(OpenFailureText(lpszPathName ? lpszPathName : "", report.problem).c_str(), MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  // Taken, but not all of it: say what was read.
  if (!report.note.empty()) AfxMessageBox((std::string(lpszPathName) + "\n" + report.note).c_str(), MB_ICONINFORMATION);
  return TRUE;
}

BOOL CPelDebugDoc::OnSaveDocument(LPCSTR lpszPathName) {
  m_formatVersion = kFormatVersion;
  std::string why;
  // A negative result from Save means failure; zero events written still counts as a save.
  if (!lpszPathName || m_context.core->Save(lpszPathName, m_saveCount, &why) < 0) {
    AfxMessageBox(SaveFailureText(lpszPathName ? lpszPathName : "", why).c_str(), MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

bool CPelDebugDoc::SavePrefixCopy(const std::string& path, DWORD count) {
  // A count of 0 becomes -1, the value m_saveCount returns to below. Without that return, a later
  // OnSaveDocument would be held to this copy's count.
  m_saveCount = count == 0 ? -1 : static_cast<long>(count);
  long written = m_context.core->Save(path, m_saveCount);
  m_saveCount = -1;
  return written >= 0;
}

bool CPelDebugDoc::IsLogToFileOn() const { return m_context.logToFile->IsOn(); }

void CPelDebugDoc::OnFileSave() {
  if (IsLogToFileOn()) {
    ::MessageBeep(0xFFFFFFFF);
    return;
  }
  DoFileSave();
}

void CPelDebugDoc::OnFileSaveAs() {
  if (IsLogToFileOn()) {
    ::MessageBeep(0xFFFFFFFF);
    return;
  }
  DoSave(nullptr);
}

void CPelDebugDoc::OnLogToFile() {
  if (IsLogToFileOn()) {
    m_context.core->LogToFileOff();
    return;
  }
  // The file must hold the log first: the events that follow are appended to it.
  if (!DoFileSave()) return;
  // The path is read after the save, because saving a document without a name asks for one and
  // sets it.
  m_context.logToFile->Open(std::string(GetPathName()));
}

void CPelDebugDoc::OnUpdateFileSave(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsLogToFileOn()); }

void CPelDebugDoc::OnUpdateLogToFile(CCmdUI* pCmdUI) { pCmdUI->SetCheck(IsLogToFileOn() ? 1 : 0); }

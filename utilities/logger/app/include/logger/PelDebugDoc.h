// CPelDebugDoc: the Logger's one document. It holds no data of its own: it
// saves the event store as a .lgr file, loads such files back, clears the
// store for a new session, and appends every new event to the saved file
// while Log To File is on.
#pragma once

#include <mfc.h>

#include <string>

class CLogDocumentCore;
class CLogToFile;

// The command of the Trace menu.
constexpr UINT ID_TRACE_LOG_TO_FILE = 32796;

// What the document works on, given before the template makes it.
struct PelDebugDocContext {
  CLogDocumentCore* core = nullptr;
  CLogToFile* logToFile = nullptr;
};

class CPelDebugDoc : public CDocument {
  DECLARE_DYNCREATE(CPelDebugDoc)

 public:
  static constexpr int kFormatVersion = 5;

  CPelDebugDoc();

  static void SetContext(const PelDebugDocContext& context);

  BOOL OnNewDocument() override;
  // Reads the file whole; only a file a reader accepts replaces the log that
  // is open, so a damaged file loses nothing. A file refused is named with
  // what is wrong with it; one taken only in part says what was read.
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCSTR lpszPathName) override;
  void DeleteContents() override;

  // Saves the first count events (0: all) under path; the document keeps its
  // own name. For save-and-clear.
  bool SavePrefixCopy(const std::string& path, DWORD count);
  bool IsLogToFileOn() const;
  // The messages of a failed open or save: the framework's words, the file and
  // what went wrong.
  static std::string OpenFailureText(const std::string& path, const std::string& problem);
  static std::string SaveFailureText(const std::string& path, const std::string& problem);

  int m_formatVersion = kFormatVersion;
  long m_saveCount = -1;  // how many events a save writes, -1 all

  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  afx_msg void OnLogToFile();
  afx_msg void OnUpdateFileSave(CCmdUI* pCmdUI);
  afx_msg void OnUpdateLogToFile(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  static PelDebugDocContext s_context;
  PelDebugDocContext m_context;
};

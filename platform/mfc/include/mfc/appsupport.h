// What the application reads at start: its command line and its list of
// recently used files.
#pragma once

#include <mfc/cmdtarget.h>

class CWinApp;

// The recent files' menu items; the first item's text is the placeholder
// shown while the list is empty.
#define ID_FILE_MRU_FILE1 0xE110
#define ID_FILE_MRU_FIRST 0xE110
#define ID_FILE_MRU_LAST 0xE11F
#define AFX_ABBREV_FILENAME_LEN 30

// The command line of a program: a file to open, and the flags a shell or
// an automation client starts it with.
class NVAPI CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo() = default;
  ~CCommandLineInfo() override = default;

  // One argument: bFlag when it was given as "-x" or "/x" (without the
  // leading character), bLast for the final argument.
  virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 }
      m_nShellCommand = FileNew;
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 protected:
  void ParseParamFlag(const char* pszParam);
  void ParseParamNotFlag(const char* pszParam);
  void ParseLast(BOOL bLast);
};

// Feeds argv[1..] to rCmdInfo. A "-x" argument is a flag; so is "/x" when it
// has no other '/', since a path of this system starts with '/' too.
NVAPI void AFXAPI AfxParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, const char* const* argv);

// The most recently used files, newest first, kept in a profile section as
// entries made from a format ("File%d", from 1).
class NVAPI CRecentFileList {
 public:
  CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                  int nMaxDispLen = AFX_ABBREV_FILENAME_LEN);
  virtual ~CRecentFileList();

  int GetSize() const { return m_nSize; }
  CString& operator[](int nIndex) { return m_arrNames[nIndex]; }
  // Puts the file first (once: an older entry for it goes).
  virtual void Add(LPCSTR lpszPathName);
  virtual void Remove(int nIndex);
  // The menu text of an entry: without lpszCurDir when the file is in it,
  // shortened to the display length ("/...\tail") but never below the file
  // name when bAtLeastName. FALSE for an empty entry.
  virtual BOOL GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                              BOOL bAtLeastName = TRUE) const;
  // Rewrites the menu from the entry of pCmdUI's item on: one item per file
  // ("&1 name"), or the placeholder item, disabled, when the list is empty.
  virtual void UpdateMenu(CCmdUI* pCmdUI);
  virtual void ReadList();
  virtual void WriteList();

  int m_nSize;
  CString* m_arrNames;
  CString m_strSectionName;
  CString m_strEntryFormat;
  UINT m_nStart;
  int m_nMaxDisplayLength;
  CString m_strOriginal;
};

// The shortest form of a path that fits nMaxLength characters: the root,
// "...", and as many trailing components as fit; just the file name when
// even that is too long and bAtLeastName.
NVAPI CString AFXAPI AfxAbbreviateName(LPCSTR lpszCanon, int nMaxLength, BOOL bAtLeastName);

// Command line parsing, the recent file list and the application's binary
// profile entries and registry trees.
#include <mfc/app.h>
#include <mfc/appsupport.h>
#include <mfc/menu.h>
#include <win/file.h>
#include <win/registry.h>

#include <strings.h>

#include <cstring>
#include <vector>

// ========================================================= CCommandLineInfo
void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  // AfxParseCommandLine comes here once per argument, so a command line without arguments never
  // reaches ParseLast and the members keep their starting values.
  if (bFlag) ParseParamFlag(pszParam);
  else ParseParamNotFlag(pszParam);
  ParseLast(bLast);
}

// The leading '-' or '/' is already stripped. Names are compared whole and without regard to case,
// an unknown one is ignored, and when several switches set the command the last one wins.
void CCommandLineInfo::ParseParamFlag(const char* p) {
  if (strcasecmp(p, "pt") == 0) {
    m_nShellCommand = FilePrintTo;
  } else if (strcasecmp(p, "p") == 0) {
    m_nShellCommand = FilePrint;
  } else if (strcasecmp(p, "Register") == 0 || strcasecmp(p, "Regserver") == 0) {
    m_nShellCommand = AppRegister;
  } else if (strcasecmp(p, "Unregister") == 0 || strcasecmp(p, "Unregserver") == 0) {
    m_nShellCommand = AppUnregister;
  } else if (strcasecmp(p, "dde") == 0) {
    m_nShellCommand = FileDDE;
  } else if (strcasecmp(p, "Embedding") == 0) {
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (strcasecmp(p, "Automation") == 0) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  }
}

// Plain names are told apart by position alone. The printer, driver and port slots fill only once
// FilePrintTo is set, so the switch must come before them, as in "/pt a.txt printer driver port".
// Without it, a second name is dropped.
void CCommandLineInfo::ParseParamNotFlag(const char* p) {
  if (m_strFileName.IsEmpty()) m_strFileName = p;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) m_strPrinterName = p;
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) m_strDriverName = p;
  else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) m_strPortName = p;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
  if (!bLast) return;
  // A name without a command switch means open; a command already chosen by a switch, such as
  // FilePrint, keeps priority over the name.
  if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
  m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void AFXAPI AfxParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* p = argv[i];
    // A leading '/' may start either a switch or an absolute path, so a second slash decides:
    // "/pt" is a switch, "/home/a.txt" is a file name, and "/" alone is a file name too.
    bool flag = p[0] == '-' || (p[0] == '/' && p[1] && !strchr(p + 1, '/'));
    info.ParseParam(flag ? p + 1 : p, flag, i == argc - 1);
  }
}

// ========================================================== CRecentFileList
CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nSize(nSize > 0 ? nSize : 1),
      m_arrNames(new CString[nSize > 0 ? nSize : 1]),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart),
      m_nMaxDisplayLength(nMaxDispLen) {}

// The constructor allocates at least one slot whatever size it is given, which is why
// m_arrNames[0] can be used without a check elsewhere.
CRecentFileList::~CRecentFileList() { delete[] m_arrNames; }

void CRecentFileList::Add(LPCSTR lpszPathName) {
  if (!lpszPathName || !*lpszPathName) return;
  char full[4096];
  CString path = ::GetFullPathName(lpszPathName, sizeof full, full, nullptr) ? full : lpszPathName;
  // With slots A B C D, adding C stops at i = 2 and gives C A B D. Adding a new E stops at i = 3
  // and gives E A B C, so D is lost. The comparison is by exact characters, so two spellings of
  // one path take two slots.
  int i = 0;
  while (i < m_nSize - 1 && m_arrNames[i] != path) ++i;
  // i is the old place of the path, or the last slot (which falls off).
  for (; i > 0; --i) m_arrNames[i] = m_arrNames[i - 1];
  m_arrNames[0] = path;
}

// Closing the gap matters because UpdateMenu and WriteList both stop at the first empty slot.
void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= m_nSize) return;
  for (int i = nIndex; i < m_nSize - 1; ++i) m_arrNames[i] = m_arrNames[i + 1];
  m_arrNames[m_nSize - 1].Empty();
}

// Shortens from the middle, keeping the root and as many trailing folders as fit. For
// "/home/ann/docs/report.txt" (25 characters) and a limit of 20, the budget after "/" and "..." is
// 16, "/docs/report.txt" fills it exactly, and the result is "/.../docs/report.txt".
CString AFXAPI AfxAbbreviateName(LPCSTR lpszCanon, int nMaxLength, BOOL bAtLeastName) {
  CString path = lpszCanon;
  int len = path.GetLength();
  if (len <= nMaxLength) return path;
  const char* s = lpszCanon;
  auto isSep = [](char c) { return c == '/' || c == '\\'; };
  // The file name: after the last separator.
  int nameStart = len;
  while (nameStart > 0 && !isSep(s[nameStart - 1])) --nameStart;
  CString name = path.Mid(nameStart);
  // No room for anything but the name, or no folder to cut: the caller chooses between the bare
  // name, which may exceed the limit, and an empty string.
  if (name.GetLength() >= nMaxLength || nameStart == 0) return bAtLeastName ? name : CString();
  // The root: "/" or "X:\" (and a drive's letter and colon).
  int rootEnd = 0;
  if (isSep(s[0])) rootEnd = 1;
  else if (len > 2 && s[1] == ':' && isSep(s[2])) rootEnd = 3;
  CString root = path.Left(rootEnd);
  // Trailing components, longest that fits after root + "...".
  int budget = nMaxLength - root.GetLength() - 3;
  int tail = nameStart - 1;  // the separator before the name
  if (len - tail > budget) return bAtLeastName ? name : CString();
  // Walks leftwards, so each separator that still fits replaces a nearer one. Stopping above
  // rootEnd keeps the root from appearing twice in the result.
  for (int i = tail - 1; i > rootEnd; --i) {
    if (isSep(s[i]) && len - i <= budget) tail = i;
    if (len - i > budget) break;
  }
  return root + "..." + path.Mid(tail);
}

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const {
  // FALSE for an empty slot doubles as the end-of-list signal for UpdateMenu.
  if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[nIndex].IsEmpty()) return FALSE;
  const CString& full = m_arrNames[nIndex];
  // In the current folder (and not below it): the bare name.
  if (lpszCurDir && nCurDir > 0 && full.GetLength() > nCurDir &&
      strncmp(full, lpszCurDir, static_cast<size_t>(nCurDir)) == 0) {
    CString rest = full.Mid(nCurDir);
    if (rest[0] == '/' || rest[0] == '\\') rest = rest.Mid(1);
    if (rest.FindOneOf("/\\") < 0) {
      strName = rest;
      return TRUE;
    }
  }
  strName = m_nMaxDisplayLength > 0 ? AfxAbbreviateName(full, m_nMaxDisplayLength, bAtLeastName) : full;
  return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
  CMenu* menu = pCmdUI->m_pMenu;
  if (!menu) return;
  // The placeholder's text has to be saved before the first deletion below. Later the same command
  // ID may carry a recent file, whose text must not be taken for the original.
  if (m_strOriginal.IsEmpty()) menu->GetMenuString(pCmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
  // Out with the items of the last update, then in with the current ones.
  for (int i = 0; i < m_nSize; ++i) menu->DeleteMenu(pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
  if (m_arrNames[0].IsEmpty()) {
    // The placeholder goes back under the base command ID, so the next update can again find and
    // delete it by command.
    menu->InsertMenu(pCmdUI->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, pCmdUI->m_nID,
                     m_strOriginal.IsEmpty() ? "Recent File" : static_cast<LPCSTR>(m_strOriginal));
    // Deleting and inserting changed the number of items, so the bound held in pCmdUI has to be
    // refreshed.
    pCmdUI->m_nIndexMax = menu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
    return;
  }
  char cwd[4096] = {};
  ::GetCurrentDirectory(sizeof cwd, cwd);
  int nCwd = static_cast<int>(strlen(cwd));
  UINT index = pCmdUI->m_nIndex;
  for (int i = 0; i < m_nSize; ++i) {
    CString name;
    if (!GetDisplayName(name, i, cwd, nCwd)) break;
    // A '&' in a file name is text, not a mnemonic.
    name.Replace("&", "&&");
    CString text;
    text.Format("&%d %s", i + 1, static_cast<LPCSTR>(name));
    // Slot i gets command ID m_nID + i, so the ID identifies the slot, and the deletion loop above
    // covers exactly this range on the next update.
    menu->InsertMenu(index++, MF_BYPOSITION | MF_STRING, pCmdUI->m_nID + static_cast<UINT>(i), text);
  }
  pCmdUI->m_nIndexMax = menu->GetMenuItemCount();
  pCmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < m_nSize; ++i) {
    CString entry;
    // Entries are numbered from 1: with the "File%d" format of LoadStdProfileSettings, slot 0 is
    // File1. A missing entry gives an empty slot.
    entry.Format(m_strEntryFormat, i + 1);
    m_arrNames[i] = app->GetProfileString(m_strSectionName, entry, "");
  }
}

void CRecentFileList::WriteList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // The section is written whole: entries of a longer old list go.
  app->WriteProfileString(m_strSectionName, nullptr, nullptr);
  for (int i = 0; i < m_nSize && !m_arrNames[i].IsEmpty(); ++i) {
    CString entry;
    entry.Format(m_strEntryFormat, i + 1);
    app->WriteProfileString(m_strSectionName, entry, m_arrNames[i]);
  }
}

// ====================================================== CWinApp additions
BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, LPBYTE* ppData, UINT* pBytes) {
  if (!ppData || !pBytes) return FALSE;
  *ppData = nullptr;
  *pBytes = 0;
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  DWORD type = 0, size = 0;
  // The first query fetches only type and size, so that a value of another type is turned down
  // before anything is allocated.
  LONG rc = ::RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS && type == REG_BINARY) {
    // The caller frees the bytes with delete[].
    *ppData = new BYTE[size ? size : 1];
    // Here size goes in as the buffer's capacity and comes out as the bytes read. If the value
    // grew since the first query, the call fails and the buffer is released below.
    rc = ::RegQueryValueEx(key, entry, nullptr, &type, *ppData, &size);
    if (rc == ERROR_SUCCESS) {
      *pBytes = size;
    } else {
      delete[] *ppData;
      *ppData = nullptr;
    }
  }
  ::RegCloseKey(key);
  // An empty value still got a one-byte buffer, so it returns TRUE with a count of 0, distinct
  // from a missing value.
  return *ppData != nullptr;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, LPBYTE pData, UINT nBytes) {
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  // The type has to be REG_BINARY, since GetProfileBinary refuses others.
  LONG rc = ::RegSetValueEx(key, entry, 0, REG_BINARY, pData, nBytes);
  ::RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// If the tree delete fails, the key alone is tried, and the caller sees the result of that second
// attempt.
LONG CWinApp::DelRegTree(HKEY hParentKey, const CString& strKeyName) {
  return ::RegDeleteTree(hParentKey, strKeyName) == ERROR_SUCCESS ? ERROR_SUCCESS
                                                                   : ::RegDeleteKey(hParentKey, strKeyName);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  // Zero leaves an existing list and the preview page count as they are.
  if (nMaxMRU == 0) return;
  // Allows repeated calls. The old list is dropped without being written, so unsaved additions are
  // lost unless SaveStdProfileSettings ran first.
  delete m_pRecentFileList;
  m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
  m_pRecentFileList->ReadList();
  m_nNumPreviewPages = GetProfileInt("Settings", "PreviewPages", 0);
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
  if (m_pRecentFileList) m_pRecentFileList->Add(lpszPathName);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, const char* const* argv) {
  AfxParseCommandLine(rCmdInfo, argc, argv);
}

void CWinApp::DoWaitCursor(int nCode) { AfxWaitCursor(nCode); }

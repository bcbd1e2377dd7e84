// The framework's access to the shell namespace: the folder browser with a
// preselected folder, and item id lists (allocated through the shell's
// allocator) that can be measured, joined, copied, cut to their parent and
// parsed from a path. One per process, reached through g_pShellManager.
#pragma once

#include <mfc.h>
#include <win/shellfolder.h>

class CKitShellManager : public CObject {
 public:
  CKitShellManager();
  ~CKitShellManager() override;
  CKitShellManager(const CKitShellManager&) = delete;
  CKitShellManager& operator=(const CKitShellManager&) = delete;

  // TRUE with strFolder (and *piFolderImage) set when the user chose a
  // folder of the file system; strFolder stays as it was otherwise.
  BOOL BrowseForFolder(CString& strFolder, CWnd* pWndParent = nullptr, LPCTSTR lpszInitialFolder = nullptr,
                       LPCTSTR lpszTitle = nullptr, UINT ulFlags = BIF_RETURNONLYFSDIRS, int* piFolderImage = nullptr);

  LPITEMIDLIST GetNextIdItem(LPCITEMIDLIST pidl);
  LPITEMIDLIST AllocIdList(UINT cbSize);
  UINT GetIdCount(LPCITEMIDLIST pidl);
  UINT GetIdListSize(LPCITEMIDLIST pidl);
  LPITEMIDLIST ConcatIdLists(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
  LPITEMIDLIST CopyIdList(LPCITEMIDLIST pidl);
  void FreeIdList(LPITEMIDLIST pidl);
  HRESULT IdListFromPath(LPCTSTR lpszPath, LPITEMIDLIST& pidl);
  // -1 for an empty list; the desktop and 0 for one item; else a new list
  // of all but the last item and their count.
  int GetParentIdList(LPCITEMIDLIST pidl, LPITEMIDLIST& pidlParent);

 protected:
  static int CALLBACK BrowseInitCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

  LPMALLOC m_pMalloc = nullptr;
  LPCTSTR m_lpszInitialFolder = nullptr;
};

// The process's shell manager, or null while there is none.
extern CKitShellManager* g_pShellManager;

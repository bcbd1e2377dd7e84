// The shell manager: folder browsing and item id lists.
#include "kitshellmanager.h"

#include <win/assert.h>

#include <cstring>

// Wraps the shell's folder dialog and its item id lists, which are runs of length-prefixed items
// ended by a zero length. The constructor registers the single instance in the global pointer and
// fetches the shell's allocator, which the alloc, copy and free methods share. The counting,
// sizing, joining and parent methods all walk a list through ItemBytes. Lists handed out belong to
// the caller, who gives them back through FreeIdList.
CKitShellManager* g_pShellManager = nullptr;

namespace {

// The byte count that starts an item (it counts itself); 0 ends a list.
USHORT ItemBytes(LPCITEMIDLIST pidl) {
  // Items follow each other with no padding, so after an item of 21 bytes the next count sits at
  // an odd address; memcpy reads it without needing alignment.
  USHORT cb = 0;
  std::memcpy(&cb, pidl, sizeof cb);
  return cb;
}

}  // namespace

CKitShellManager::CKitShellManager() {
  NV_ASSERT(g_pShellManager == nullptr, "one shell manager per process");
  g_pShellManager = this;
  // Without the allocator the object still works for walking lists, but AllocIdList and CopyIdList
  // return null and FreeIdList does nothing.
  if (FAILED(::SHGetMalloc(&m_pMalloc))) m_pMalloc = nullptr;
}

CKitShellManager::~CKitShellManager() {
  if (g_pShellManager == this) g_pShellManager = nullptr;
  if (m_pMalloc != nullptr) m_pMalloc->Release();
}

int CALLBACK CKitShellManager::BrowseInitCallback(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
  auto* self = reinterpret_cast<CKitShellManager*>(lpData);
  // The selection can be set only once the dialog exists, which BFFM_INITIALIZED announces; TRUE
  // says that the value is a path and not an id list.
  if (uMsg == BFFM_INITIALIZED && self != nullptr && self->m_lpszInitialFolder != nullptr)
    ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(self->m_lpszInitialFolder));
  return 0;
}

BOOL CKitShellManager::BrowseForFolder(CString& strFolder, CWnd* pWndParent, LPCTSTR lpszInitialFolder,
                                       LPCTSTR lpszTitle, UINT ulFlags, int* piFolderImage) {
  char displayName[MAX_PATH] = {};
  BROWSEINFO bi{};
  bi.hwndOwner = pWndParent != nullptr ? pWndParent->GetSafeHwnd() : nullptr;
  bi.pidlRoot = nullptr;
  bi.pszDisplayName = displayName;
  bi.lpszTitle = lpszTitle != nullptr ? lpszTitle : "";
  bi.ulFlags = ulFlags;
  bi.lpfn = BrowseInitCallback;
  bi.lParam = reinterpret_cast<LPARAM>(this);
  bi.iImage = -1;

  // The callback reads this pointer while the dialog runs, so it is set before the call and
  // cleared after it; the caller's string is not copied.
  m_lpszInitialFolder = lpszInitialFolder;
  BOOL chosen = FALSE;
  LPITEMIDLIST pidl = ::SHBrowseForFolder(&bi);
  if (pidl != nullptr) {
    char path[MAX_PATH] = {};
    // Fails for items that are no file system folder; the result is then FALSE with strFolder
    // untouched, as after a cancel, but the list must still be freed.
    if (::SHGetPathFromIDList(pidl, path)) {
      strFolder = path;
      if (piFolderImage != nullptr) *piFolderImage = bi.iImage;
      chosen = TRUE;
    }
    FreeIdList(pidl);
  }
  m_lpszInitialFolder = nullptr;
  return chosen;
}

LPITEMIDLIST CKitShellManager::GetNextIdItem(LPCITEMIDLIST pidl) {
  if (pidl == nullptr) return nullptr;
  // At the terminator the count is 0 and the same address comes back, so loops must test ItemBytes
  // before stepping or they never end.
  return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(reinterpret_cast<const BYTE*>(pidl) + ItemBytes(pidl)));
}

LPITEMIDLIST CKitShellManager::AllocIdList(UINT cbSize) {
  NV_ASSERT(m_pMalloc != nullptr, "the shell's allocator");
  if (m_pMalloc == nullptr) return nullptr;
  void* block = m_pMalloc->Alloc(cbSize);
  // Zeroed memory ends a list by itself: GetParentIdList copies only the items and relies on the
  // two spare bytes being 0.
  if (block != nullptr) std::memset(block, 0, cbSize);
  return static_cast<LPITEMIDLIST>(block);
}

UINT CKitShellManager::GetIdCount(LPCITEMIDLIST pidl) {
  if (pidl == nullptr) return 0;
  UINT count = 0;
  for (; ItemBytes(pidl) != 0; pidl = GetNextIdItem(pidl)) ++count;
  return count;
}

UINT CKitShellManager::GetIdListSize(LPCITEMIDLIST pidl) {
  if (pidl == nullptr) return 0;
  // Starts with the two bytes of the terminator: items of 20 and 12 bytes give 2 + 20 + 12 = 34.
  UINT size = sizeof(USHORT);
  for (; ItemBytes(pidl) != 0; pidl = GetNextIdItem(pidl)) size += ItemBytes(pidl);
  return size;
}

LPITEMIDLIST CKitShellManager::ConcatIdLists(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) {
  // The first list goes in without its terminator, which would otherwise end the joined list
  // early. Lists of 22 and 12 bytes give 20 + 12 = 32.
  const UINT first = pidl1 != nullptr ? GetIdListSize(pidl1) - sizeof(USHORT) : 0;
  const UINT second = GetIdListSize(pidl2);
  LPITEMIDLIST joined = AllocIdList(first + second);
  if (joined == nullptr) return nullptr;
  auto* bytes = reinterpret_cast<BYTE*>(joined);
  if (first != 0) std::memcpy(bytes, pidl1, first);
  if (second != 0) std::memcpy(bytes + first, pidl2, second);
  return joined;
}

LPITEMIDLIST CKitShellManager::CopyIdList(LPCITEMIDLIST pidl) {
  NV_ASSERT(m_pMalloc != nullptr, "the shell's allocator");
  if (pidl == nullptr || m_pMalloc == nullptr) return nullptr;
  const UINT size = GetIdListSize(pidl);
  void* copy = m_pMalloc->Alloc(size);
  if (copy != nullptr) std::memcpy(copy, pidl, size);
  return static_cast<LPITEMIDLIST>(copy);
}

void CKitShellManager::FreeIdList(LPITEMIDLIST pidl) {
  NV_ASSERT(m_pMalloc != nullptr, "the shell's allocator");
  if (pidl != nullptr && m_pMalloc != nullptr) m_pMalloc->Free(pidl);
}

HRESULT CKitShellManager::IdListFromPath(LPCTSTR lpszPath, LPITEMIDLIST& pidl) {
  NV_ASSERT(lpszPath != nullptr, "a path to parse");
  if (lpszPath == nullptr) return E_INVALIDARG;
  IShellFolder* desktop = nullptr;
  HRESULT hr = ::SHGetDesktopFolder(&desktop);
  if (FAILED(hr)) return hr;
  WCHAR wide[MAX_PATH] = {};
  ::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, lpszPath, -1, wide, MAX_PATH);
  // Keeps the buffer terminated whatever the conversion left in it, because ParseDisplayName reads
  // up to the zero.
  wide[MAX_PATH - 1] = 0;
  hr = desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &pidl, nullptr);
  desktop->Release();
  return hr;
}

// Returns the number of items in the parent, or -1 for a null or empty list, when pidlParent is
// left alone. A single item has the desktop as its parent, giving 0.
int CKitShellManager::GetParentIdList(LPCITEMIDLIST pidl, LPITEMIDLIST& pidlParent) {
  const int count = static_cast<int>(GetIdCount(pidl));
  if (count == 0) return -1;
  if (count == 1) {
    ::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &pidlParent);
    return 0;
  }
  UINT size = 0;
  LPCITEMIDLIST item = pidl;
  // Adds up all items but the last: with items of 20 and 12 bytes, size is 20, the parent takes 22
  // bytes and the result is 1.
  for (int i = 0; i < count - 1; ++i, item = GetNextIdItem(item)) size += ItemBytes(item);
  pidlParent = AllocIdList(size + sizeof(USHORT));
  if (pidlParent != nullptr) std::memcpy(pidlParent, pidl, size);
  return count - 1;
}

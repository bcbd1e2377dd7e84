/*
 * Lets the user pick a folder in the shell's dialog, which calls back into the object to preselect
 * the starting folder.
 */
#include "logger/FolderBrowser.h"

CFolderBrowser::CFolderBrowser() { SHGetMalloc(&m_malloc); }

CFolderBrowser::~CFolderBrowser() {
  if (m_malloc) m_malloc->Release();
}

int CALLBACK CFolderBrowser::Callback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  auto* self = reinterpret_cast<CFolderBrowser*>(data);
  // The selection can be set once the dialog has a window, which this message reports. TRUE says
  // that the folder is given as a path, not as an item list.
  if (msg == BFFM_INITIALIZED && self && self->m_initial)
    ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(self->m_initial));
  return 0;
}

bool CFolderBrowser::PickFolder(std::string& path, HWND owner, const char* initialFolder, const char* title,
                                UINT flags, int* image) {
  char name[MAX_PATH] = "";
  BROWSEINFO bi{};
  bi.hwndOwner = owner;
  bi.pidlRoot = nullptr;
  bi.pszDisplayName = name;
  bi.lpszTitle = title ? title : "";
  bi.ulFlags = flags;
  bi.lpfn = &Callback;
  bi.lParam = reinterpret_cast<LPARAM>(this);
  bi.iImage = -1;
  m_initial = initialFolder;
  bool picked = false;
  if (PIDLIST_ABSOLUTE list = SHBrowseForFolder(&bi)) {
    char chosen[MAX_PATH] = "";
    if (SHGetPathFromIDList(list, chosen)) {
      path = chosen;
      if (image) *image = bi.iImage;
      picked = true;
    }
    // The shell allocates the item list and the caller must free it, even when it yields no path.
    if (m_malloc)
      m_malloc->Free(list);
    else
      ILFree(list);
  }
  m_initial = nullptr;
  return picked;
}

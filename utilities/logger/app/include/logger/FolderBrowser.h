// CFolderBrowser: the system's folder-browse dialog, starting at a folder.
#pragma once

#include <mfc.h>
#include <win/shellfolder.h>

#include <string>

class CFolderBrowser {
 public:
  CFolderBrowser();
  ~CFolderBrowser();
  CFolderBrowser(const CFolderBrowser&) = delete;
  CFolderBrowser& operator=(const CFolderBrowser&) = delete;

  // True when the user picked a folder that has a file-system path, which
  // goes to path (and its image index to image, when given); path is left
  // alone otherwise.
  bool PickFolder(std::string& path, HWND owner, const char* initialFolder, const char* title, UINT flags,
                  int* image = nullptr);

 private:
  static int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

  const char* m_initial = nullptr;
  IMalloc* m_malloc = nullptr;
};

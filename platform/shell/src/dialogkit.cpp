// Shared parts of the common dialogs.
#include "dialogkit.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <win/kernel.h>

#include "shell_control.h"

namespace nv::shell {

namespace {

// Kept per thread, so a dialog run on one thread does not disturb the error another thread reads
// through CommDlgExtendedError. File dialogs reset it to 0 before checking their arguments, which
// keeps an earlier failure from showing through.
thread_local DWORD t_extendedError = 0;

// DS_SETFONT obliges the template to carry a point size and a typeface after the title; the
// constructor writes both, and dropping either side alone would make the reader misplace the first
// item.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

}  // namespace

// The words must follow the DLGTEMPLATE layout exactly: header, menu, class, title, font. Items go
// after these, so Add can simply append.
DialogTemplate::DialogTemplate(const std::string& title, short cx, short cy) {
  Header(kDialogStyle, 0, 0, 0, cx, cy);
  words_.push_back(0);  // no menu
  words_.push_back(0);  // the dialog class
  Text(title);
  words_.push_back(8);
  Text("MS Sans Serif");
}

void DialogTemplate::Header(DWORD style, DWORD ex, short x, short y, short cx, short cy) {
  words_.push_back(LOWORD(style));
  words_.push_back(HIWORD(style));
  words_.push_back(LOWORD(ex));
  words_.push_back(HIWORD(ex));
  // Two style DWORDs come first, so this count sits at index 4, the word Item increments.
  words_.push_back(0);  // item count, counted as items come
  words_.push_back(static_cast<WORD>(x));
  words_.push_back(static_cast<WORD>(y));
  words_.push_back(static_cast<WORD>(cx));
  words_.push_back(static_cast<WORD>(cy));
}

// The measuring call gets length -1, so n includes the terminator and the copied words end in zero
// by themselves: "Ab" gives n = 3 and three words.
void DialogTemplate::Text(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::u16string w(n > 0 ? static_cast<size_t>(n) : 1, u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
  for (char16_t c : w) words_.push_back(static_cast<WORD>(c));
  if (n <= 0) words_.push_back(0);
}

void DialogTemplate::Item(DWORD style, short x, short y, short cx, short cy, int id) {
  // With the title "Open" the fixed part takes 9 + 2 + 5 + 1 + 14 = 31 words, so one padding word
  // puts the first item at index 32.
  if (words_.size() % 2) words_.push_back(0);  // items start on a DWORD boundary
  style |= WS_CHILD | WS_VISIBLE;
  words_.push_back(LOWORD(style));
  words_.push_back(HIWORD(style));
  words_.push_back(0);
  words_.push_back(0);
  words_.push_back(static_cast<WORD>(x));
  words_.push_back(static_cast<WORD>(y));
  words_.push_back(static_cast<WORD>(cx));
  words_.push_back(static_cast<WORD>(cy));
  words_.push_back(static_cast<WORD>(id));
  ++words_[4];
}

void DialogTemplate::Add(WORD ordinal, const std::string& text, int id, DWORD style, short x, short y, short cx,
                         short cy) {
  Item(style, x, y, cx, cy, id);
  // 0xFFFF announces a class ordinal in the next word; the other overload writes the class name as
  // text in this place.
  words_.push_back(0xFFFF);
  words_.push_back(ordinal);
  Text(text);
  words_.push_back(0);  // no creation data
}

void DialogTemplate::Add(const char* className, const std::string& text, int id, DWORD style, short x, short y,
                         short cx, short cy) {
  Item(style, x, y, cx, cy, id);
  Text(className);
  Text(text);
  words_.push_back(0);
}

bool HaveAnswerer() {
  const NvShellHooks* hooks = NvShellHooksSlot.load(std::memory_order_acquire);
  return hooks && hooks->answersDialogs();
}

// Loads the slot again instead of relying on an earlier HaveAnswerer, so hooks removed in between
// give false, not a null call.
bool Ask(const nv::test::CommonDialogRequest& request, nv::test::CommonDialogAnswer* answer) {
  const NvShellHooks* hooks = NvShellHooksSlot.load(std::memory_order_acquire);
  return hooks && hooks->answerDialog(request, answer);
}

void SetExtendedError(DWORD error) { t_extendedError = error; }

std::string Utf8(LPCWSTR s) {
  if (!s) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  // n counts the terminator: 0 is a failed conversion and 1 an empty text, and both come back
  // empty.
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// A missing control reads as empty text. The final resize cuts at the first zero, in case the
// control returned less than its announced length.
std::string ItemText(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = h ? GetWindowTextLength(h) : 0;
  std::string s(static_cast<size_t>(n) + 1, '\0');
  if (n > 0) GetWindowText(h, s.data(), n + 1);
  s.resize(strlen(s.c_str()));
  return s;
}

std::string Absolute(const std::string& path, const std::string& base) {
  return nv::LexicalAbsolute(nv::MapPath(path), base);
}

// Both "/a" and a name without any slash give "/"; "/a/b" gives "/a".
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  if (path == "/") return "/";
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for whatever exists and is not a folder, devices and pipes included.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void ListFolder(const std::string& folder, bool files, const std::vector<std::string>& patterns,
                std::vector<std::string>* folders, std::vector<std::string>* matches) {
  // Cleared before the folder is opened, so one that cannot be read leaves empty lists and no
  // stale names.
  folders->clear();
  if (matches) matches->clear();
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // This also drops "." and ".."; the file dialog adds its own entry for the parent.
    if (name.empty() || name[0] == '.') continue;
    std::string full = folder == "/" ? "/" + name : folder + "/" + name;
    if (IsFolder(full)) {
      folders->push_back(name);
    } else if (files && matches) {
      for (const std::string& pat : patterns) {
        // "*.*" is every file, with or without a dot.
        const char* p = pat == "*.*" ? "*" : pat.c_str();
        if (fnmatch(p, name.c_str(), FNM_CASEFOLD) == 0) {
          matches->push_back(name);
          // One match is enough; going on would list a file twice when two patterns fit it.
          break;
        }
      }
    }
  }
  closedir(d);
  auto byName = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
  std::sort(folders->begin(), folders->end(), byName);
  if (matches) std::sort(matches->begin(), matches->end(), byName);
}

}  // namespace nv::shell

extern "C" DWORD WINAPI CommDlgExtendedError() { return nv::shell::t_extendedError; }

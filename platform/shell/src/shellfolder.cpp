// Item id lists as path holders, the shell's allocator, the desktop folder,
// and the folder browser: a dialog listing the sub-folders of one folder,
// entered with a double click.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <com/runtime.h>
#include <win/kernel.h>
#include <win/shellfolder.h>

#include "dialogkit.h"
#include "shell_internal.h"

namespace nv::shell {

namespace {

constexpr size_t kMaxList = 64 * 1024;  // a longer list is damaged

// The components of an absolute path as a list, from the task allocator.
LPITEMIDLIST MakeList(const std::string& absolute) {
  // Empty components are dropped, so "/usr//lib/" gives the same list as "/usr/lib", and "/" gives
  // a list with no items.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < absolute.size()) {
    size_t j = absolute.find('/', i);
    if (j == std::string::npos) j = absolute.size();
    if (j > i) parts.push_back(absolute.substr(i, j - i));
    i = j + 1;
  }
  // Two bytes for the zero length that ends the list. "/usr/lib" takes 12 bytes: two items of 2 +
  // 3 and the terminator.
  size_t size = 2;
  for (const std::string& p : parts) {
    // The 16-bit length of an item counts its own two bytes, so a name may have at most 65533
    // bytes.
    if (p.size() > 0xFFFF - 2) return nullptr;
    size += 2 + p.size();
  }
  if (size > kMaxList) return nullptr;
  auto* out = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (!out) return nullptr;
  BYTE* w = out;
  for (const std::string& p : parts) {
    USHORT cb = static_cast<USHORT>(2 + p.size());
    // Copied by memcpy because an item after a name of odd length starts at an odd address.
    memcpy(w, &cb, 2);
    memcpy(w + 2, p.data(), p.size());
    w += cb;
  }
  w[0] = w[1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(out);
}

// The path a list names; false for a damaged list (an empty item, a name
// holding '/' or a NUL, or more than kMaxList bytes).
bool PathOfList(LPCITEMIDLIST pidl, std::string* path) {
  // A null list counts as damaged here, while a list with no items is the root "/".
  if (!pidl) return false;
  const BYTE* r = reinterpret_cast<const BYTE*>(pidl);
  std::string out;
  size_t total = 0;
  for (;;) {
    USHORT cb;
    memcpy(&cb, r, 2);
    if (cb == 0) break;
    // The total is checked before the item's bytes are read, which bounds the walk through a list
    // lacking its terminator.
    if (cb <= 2 || (total += cb) > kMaxList) return false;
    std::string part(reinterpret_cast<const char*>(r + 2), cb - 2u);
    // Such names would change the shape of the path when joined: an item "a/b" would look like two
    // levels, and ".." would lead back up.
    if (part.find('/') != std::string::npos || part.find('\0') != std::string::npos || part == "." || part == "..")
      return false;
    // Built in a local string, so the caller's path is written only when the whole list is good.
    out += "/" + part;
    r += cb;
  }
  *path = out.empty() ? "/" : out;
  return true;
}

// The shell's allocator is the task allocator.
class ShellMalloc final : public IMalloc {
 public:
  // Hands out the object without counting, as it is static and its AddRef and Release do nothing.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMalloc) {
      *ppv = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The fixed counts, 2 here and 1 from Release, tell callers that the object is still alive; no
  // Release destroys it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // one object for the process
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP_(void*) Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
  STDMETHODIMP_(void*) Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
  STDMETHODIMP_(void) Free(void* pv) override { CoTaskMemFree(pv); }
  // The usable size may be larger than the size asked for. For null the answer is -1, as IMalloc
  // defines it.
  STDMETHODIMP_(SIZE_T) GetSize(void* pv) override { return pv ? malloc_usable_size(pv) : static_cast<SIZE_T>(-1); }
  // In IMalloc's terms -1 means "cannot tell" and 0 "not allocated here"; the allocator keeps no
  // record to look a pointer up in.
  STDMETHODIMP_(int) DidAlloc(void* pv) override { return pv ? -1 : 0; }
  STDMETHODIMP_(void) HeapMinimize() override {}
};

ShellMalloc g_malloc;

// The root of the namespace. Item lists given to it are read as full paths from "/", not as names
// relative to some folder. Methods without support set their result to null and return E_NOTIMPL.
class DesktopFolder final : public IShellFolder {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellFolder) {
      *ppv = static_cast<IShellFolder*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Turns a path into a list owned by the caller. A relative name is taken from the current
  // directory, or from "/" if that cannot be read. The path must exist, unlike with
  // ILCreateFromPath.
  STDMETHODIMP ParseDisplayName(HWND, IBindCtx*, LPWSTR name, ULONG* eaten, PIDLIST_RELATIVE* ppidl,
                                ULONG* attributes) override {
    if (!ppidl) return E_POINTER;
    *ppidl = nullptr;
    if (!name) return E_INVALIDARG;
    char cwd[4096];
    std::string path = Absolute(Utf8(name), getcwd(cwd, sizeof cwd) ? cwd : "/");
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *ppidl = MakeList(path);
    // A path too long for a list ends here too, since MakeList returns null for both that and a
    // failed allocation.
    if (!*ppidl) return E_OUTOFMEMORY;
    // The name is parsed as a whole or not at all, so on success all of it counts as eaten.
    if (eaten) *eaten = static_cast<ULONG>(std::char_traits<char16_t>::length(name));
    // In and out: the caller passes the attributes it asks about, and those that do not apply are
    // cleared.
    if (attributes) {
      ULONG have = SFGAO_FILESYSTEM | (S_ISDIR(st.st_mode) ? SFGAO_FOLDER : 0);
      *attributes &= have;
    }
    return S_OK;
  }
  STDMETHODIMP EnumObjects(HWND, DWORD, IEnumIDList** pp) override { return NotImpl(pp); }
  STDMETHODIMP BindToObject(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** pp) override { return NotImpl(pp); }
  STDMETHODIMP BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** pp) override { return NotImpl(pp); }
  // Orders by comparing the path bytes, so case matters and the order does not depend on the
  // locale.
  STDMETHODIMP CompareIDs(LPARAM, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) override {
    std::string pa, pb;
    if (!PathOfList(a, &pa) || !PathOfList(b, &pb)) return E_INVALIDARG;
    int c = pa.compare(pb);
    // The order goes in the low 16 bits, which callers read as a signed short. -1 becomes 0xFFFF,
    // making the HRESULT 0x0000FFFF: still a success code, where a plain -1 would look like a
    // failure.
    return static_cast<HRESULT>(static_cast<USHORT>(c < 0 ? -1 : c > 0 ? 1 : 0));
  }
  STDMETHODIMP CreateViewObject(HWND, REFIID, void** pp) override { return NotImpl(pp); }
  STDMETHODIMP GetAttributesOf(UINT cidl, PCUITEMID_CHILD_ARRAY* apidl, SFGAOF* inOut) override {
    if (!inOut || (cidl && !apidl)) return E_INVALIDARG;
    // Starts with both attributes and drops what an item lacks, so the result holds for all items
    // together: one plain file among ten folders clears SFGAO_FOLDER. With no items both remain.
    SFGAOF have = SFGAO_FILESYSTEM | SFGAO_FOLDER;
    for (UINT i = 0; i < cidl; ++i) {
      std::string p;
      if (!PathOfList(apidl[i], &p)) return E_INVALIDARG;
      if (!IsFolder(p)) have &= ~static_cast<SFGAOF>(SFGAO_FOLDER);
    }
    *inOut &= have;
    return S_OK;
  }
  STDMETHODIMP GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY*, REFIID, UINT*, void** pp) override {
    return NotImpl(pp);
  }
  STDMETHODIMP GetDisplayNameOf(PCUITEMID_CHILD pidl, DWORD flags, STRRET* name) override {
    std::string p;
    if (!name || !PathOfList(pidl, &p)) return E_INVALIDARG;
    // For parsing the full path is given, which ParseDisplayName can read back; otherwise just the
    // last component.
    std::string shown = (flags & SHGDN_FORPARSING) ? p : NameOf(p);
    // Length -1 makes the count include the closing NUL. If the conversion fails, n is 0 and the
    // result is an empty string in a buffer of one character.
    int n = MultiByteToWideChar(CP_UTF8, 0, shown.c_str(), -1, nullptr, 0);
    auto* w = static_cast<LPWSTR>(CoTaskMemAlloc(static_cast<size_t>(n > 0 ? n : 1) * sizeof(WCHAR)));
    if (!w) return E_OUTOFMEMORY;
    w[0] = 0;
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, shown.c_str(), -1, w, n);
    name->uType = STRRET_WSTR;
    // The string comes from the task allocator and now belongs to the caller, who frees it.
    name->pOleStr = w;
    return S_OK;
  }
  STDMETHODIMP SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, DWORD, PITEMID_CHILD* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  // Clears the output pointer, so that a caller ignoring the result does not use a stale one.
  template <class T>
  static HRESULT NotImpl(T** pp) {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
};

DesktopFolder g_desktop;

// ---------------------------------------------------------------- the browser

enum : int { kTitle = 100, kStatus = 101, kPath = 102, kList = 103 };

// State of one run of the browser, on the stack of SHBrowseForFolder while the modal dialog is
// open. The folder and the selection are absolute paths, and navigation keeps to the root and what
// lies below it.
struct Browser {
  BROWSEINFO* info;
  std::string root;
  std::string folder;     // the folder whose sub-folders are listed
  std::string selection;  // what OK gives
  std::vector<std::string> entries;  // the list's entries; "" is the way up
  bool initialized = false;          // the callback has heard BFFM_INITIALIZED
  // Set before each EndDialog, which only marks the dialog for closing and returns; AskTheScript
  // reads it to see whether the answer closed the browser.
  bool ended = false;
};

// Null until WM_INITDIALOG has stored the pointer.
Browser* Of(HWND dlg) { return reinterpret_cast<Browser*>(GetWindowLongPtr(dlg, DWLP_USER)); }

// Compares whole components: under root "/home/u" the path "/home/u/x" passes, but "/home/u2" does
// not, as the character after the prefix is '2' and not '/'. The root "/" ends in the separator
// itself and needs the early return.
bool Within(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

void Notify(HWND dlg, Browser& b, UINT message, LPARAM lParam) {
  if (b.info->lpfn) b.info->lpfn(dlg, message, lParam, b.info->lParam);
}

// The list belongs to the browser and is freed as soon as the callback returns, so a callback that
// wants to keep it must copy it.
void NotifySelection(HWND dlg, Browser& b) {
  LPITEMIDLIST pidl = MakeList(b.selection);
  Notify(dlg, b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
  CoTaskMemFree(pidl);
}

void Select(HWND dlg, Browser& b, const std::string& path) {
  bool changed = path != b.selection;
  b.selection = path;
  SetDlgItemText(dlg, kPath, path.c_str());
  // Silent while the dialog is being set up and when the path is unchanged. The latter also ends
  // the recursion when a callback answers BFFM_SELCHANGED by selecting the same folder again.
  if (changed && b.initialized) NotifySelection(dlg, b);
}

// Lists `folder`; `pick` is the entry to select (a sub-folder's name), if any.
void Show(HWND dlg, Browser& b, const std::string& folder, const std::string& pick) {
  b.folder = folder;
  std::vector<std::string> folders;
  ListFolder(folder, false, {}, &folders, nullptr);
  b.entries.clear();
  // The root gets no way up, which keeps the user from leaving it.
  if (folder != b.root) b.entries.push_back("");
  b.entries.insert(b.entries.end(), folders.begin(), folders.end());
  HWND list = GetDlgItem(dlg, kList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // Stays -1 when there is nothing to pick or the name is not listed. LB_SETCURSEL then clears the
  // selection, and the folder itself becomes what OK gives.
  int chosen = -1;
  for (size_t i = 0; i < b.entries.size(); ++i) {
    const std::string& e = b.entries[i];
    // The list box does not sort, so its index is also the index into b.entries; the handlers of
    // clicks rely on that.
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.empty() ? ".." : e.c_str()));
    if (!pick.empty() && e == pick) chosen = static_cast<int>(i);
  }
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  // With folder "/usr" and pick "lib" the selection is "/usr/lib". The root is joined without a
  // second slash.
  Select(dlg, b, chosen >= 0 ? (folder == "/" ? "/" + pick : folder + "/" + pick) : folder);
}

// Shows the folder holding `path` with `path` selected.
void Reveal(HWND dlg, Browser& b, const std::string& path) {
  // A path that is no folder or lies outside the root is ignored, and the view stays as it is.
  if (!IsFolder(path) || !Within(path, b.root)) return;
  // The root has no parent within reach, so its own contents are shown instead.
  if (path == b.root) Show(dlg, b, path, "");
  else Show(dlg, b, ParentOf(path), NameOf(path));
}

// Opens the entry at the index. The index may be LB_ERR (-1) when a double click hits no entry,
// which the range check catches.
void Enter(HWND dlg, Browser& b, int index) {
  if (index < 0 || static_cast<size_t>(index) >= b.entries.size()) return;
  const std::string& e = b.entries[static_cast<size_t>(index)];
  if (e.empty()) {
    // Cannot climb above the root, because Show adds the way up only below it.
    std::string up = ParentOf(b.folder);
    Show(dlg, b, up, "");
  } else {
    // The joined path is a new string, which matters as Show clears b.entries and with it the text
    // that e refers to.
    Show(dlg, b, b.folder == "/" ? "/" + e : b.folder + "/" + e, "");
  }
}

// OK: the selection, or with an edit box what was typed there.
void Finish(HWND dlg, Browser& b) {
  // Without an edit box the selection was already set by Select and needs no check.
  if (b.info->ulFlags & BIF_EDITBOX) {
    std::string typed = ItemText(dlg, kPath);
    // A relative name counts from the folder being listed, not from the process's current
    // directory.
    std::string path = Absolute(typed, b.folder);
    if (!IsFolder(path) || !Within(path, b.root)) {
      if ((b.info->ulFlags & BIF_VALIDATE) && b.info->lpfn) {
        // The callback keeps the browser open by answering non-zero.
        if (b.info->lpfn(dlg, BFFM_VALIDATEFAILED, reinterpret_cast<LPARAM>(typed.c_str()), b.info->lParam)) return;
        // The callback answered zero, so the browser closes as cancelled and gives no folder.
        b.selection.clear();
        b.ended = true;
        EndDialog(dlg, IDCANCEL);
        return;
      }
      // With no validating callback the browser beeps and stays open for another try.
      MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
    b.selection = path;
  }
  b.ended = true;
  EndDialog(dlg, IDOK);
}

void AskTheScript(HWND dlg, Browser& b) {
  nv::test::CommonDialogRequest r;
  r.kind = nv::test::CommonDialogRequest::kFolder;
  r.dialog = dlg;
  r.owner = b.info->hwndOwner;
  r.title = b.info->lpszTitle ? b.info->lpszTitle : "";
  r.folder = b.selection;
  r.flags = b.info->ulFlags;
  nv::test::CommonDialogAnswer a;
  if (!Ask(r, &a)) return;
  if (!a.ok) {
    b.ended = true;
    EndDialog(dlg, IDCANCEL);
    return;
  }
  if (!a.text.empty()) {
    // The answer goes where Finish will look for it: the edit box if there is one, else the
    // selection, which Reveal sets.
    if (b.info->ulFlags & BIF_EDITBOX) SetDlgItemText(dlg, kPath, a.text.c_str());
    else Reveal(dlg, b, Absolute(a.text, b.folder));
  }
  Finish(dlg, b);
  // Finish refused the answer and the browser is still open, so the script gets another turn.
  if (!b.ended) PostMessage(dlg, kAskAnswerer, 0, 0);
}

INT_PTR CALLBACK BrowserProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* b = reinterpret_cast<Browser*>(lp);
    SetWindowLongPtr(dlg, DWLP_USER, lp);
    SetDlgItemText(dlg, kTitle, b->info->lpszTitle ? b->info->lpszTitle : "");
    // Done before initialized is set, so that this first selection does not reach the callback
    // ahead of BFFM_INITIALIZED.
    Reveal(dlg, *b, b->folder);
    // The callback hears that the browser is up first, then the selection
    // (unless it chose one itself meanwhile).
    b->initialized = true;
    // Remembered because the callback may send BFFM_SETSELECTION while it handles the next
    // message. Select has then already reported the new selection, and a second report is left
    // out.
    std::string before = b->selection;
    Notify(dlg, *b, BFFM_INITIALIZED, 0);
    if (b->selection == before) NotifySelection(dlg, *b);
    if (HaveAnswerer()) PostMessage(dlg, kAskAnswerer, 0, 0);
    return TRUE;
  }
  Browser* b = Of(dlg);
  if (!b) return FALSE;
  switch (msg) {
    case kAskAnswerer:
      AskTheScript(dlg, *b);
      return TRUE;
    case BFFM_SETSELECTION:
    case BFFM_SETEXPANDED: {
      std::string path;
      // A non-zero wParam says that lParam is a path string; zero says that it is an item list. A
      // null or damaged value is ignored.
      if (wp) {
        if (!lp) return TRUE;
        path = Absolute(reinterpret_cast<LPCSTR>(lp), b->folder);
      } else if (!PathOfList(reinterpret_cast<LPCITEMIDLIST>(lp), &path)) {
        return TRUE;
      }
      // Expanding lists the folder's own sub-folders, while selecting shows it as an entry in its
      // parent. For "/usr/lib" the first lists "/usr/lib" and the second lists "/usr" with "lib"
      // chosen.
      if (msg == BFFM_SETEXPANDED && IsFolder(path) && Within(path, b->root)) Show(dlg, *b, path, "");
      else Reveal(dlg, *b, path);
      return TRUE;
    }
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(dlg, IDOK), lp != 0);
      return TRUE;
    case BFFM_SETOKTEXT:
      // This text arrives as UTF-16 even in the narrow interface, while the status text below is a
      // narrow string.
      if (lp) SetDlgItemText(dlg, IDOK, Utf8(reinterpret_cast<LPCWSTR>(lp)).c_str());
      return TRUE;
    case BFFM_SETSTATUSTEXT:
      SetDlgItemText(dlg, kStatus, lp ? reinterpret_cast<LPCSTR>(lp) : "");
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kList: {
          int i = static_cast<int>(SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0));
          if (HIWORD(wp) == LBN_DBLCLK) {
            Enter(dlg, *b, i);
          } else if (HIWORD(wp) == LBN_SELCHANGE && i >= 0 && static_cast<size_t>(i) < b->entries.size()) {
            const std::string& e = b->entries[static_cast<size_t>(i)];
            // A single click on the way up leaves the selection as it was; a double click is what
            // follows it.
            if (!e.empty()) Select(dlg, *b, b->folder == "/" ? "/" + e : b->folder + "/" + e);
          }
          return TRUE;
        }
        case IDOK:
          Finish(dlg, *b);
          return TRUE;
        case IDCANCEL:
          b->ended = true;
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// A HOME that is unset or not absolute gives "/", so the result does not depend on the current
// directory.
std::string HomeFolder() {
  const char* h = getenv("HOME");
  return h && h[0] == '/' ? Absolute(h, "/") : "/";
}

}  // namespace

}  // namespace nv::shell

using namespace nv::shell;

extern "C" {

// The object is static, so the caller may call Release on it or not.
HRESULT WINAPI SHGetMalloc(IMalloc** ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  *ppMalloc = &g_malloc;
  return S_OK;
}

HRESULT WINAPI SHGetDesktopFolder(IShellFolder** ppshf) {
  if (!ppshf) return E_INVALIDARG;
  *ppshf = &g_desktop;
  return S_OK;
}

HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl) {
  if (!ppidl) return E_INVALIDARG;
  *ppidl = nullptr;
  std::string path = "/";
  // The flag bits are masked off before the comparison, as callers may combine them with the
  // folder's number. The desktop is the root here, and its list is the bare terminator.
  if ((csidl & ~CSIDL_FLAG_MASK) != CSIDL_DESKTOP) {
    char buf[MAX_PATH];
    HRESULT hr = SHGetFolderPath(hwnd, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
    if (FAILED(hr)) return hr;
    // S_FALSE is a success code that means the folder does not exist, so FAILED alone would let it
    // through.
    if (hr != S_OK) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    path = buf;
  }
  *ppidl = MakeList(path);
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

BOOL WINAPI SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
  if (!pszPath) return FALSE;
  // Emptied first, so that the buffer is a valid string on failure as well.
  pszPath[0] = '\0';
  std::string path;
  // The buffer is taken to hold MAX_PATH (260) bytes, so a path of 259 bytes and its NUL just
  // fits.
  if (!PathOfList(pidl, &path) || path.size() >= MAX_PATH) return FALSE;
  memcpy(pszPath, path.c_str(), path.size() + 1);
  return TRUE;
}

// Does not look at the file system, so a path that does not exist gets a list too. The caller
// frees it with ILFree.
PIDLIST_ABSOLUTE WINAPI ILCreateFromPath(LPCSTR pszPath) {
  if (!pszPath) return nullptr;
  char cwd[4096];
  return MakeList(Absolute(pszPath, getcwd(cwd, sizeof cwd) ? cwd : "/"));
}

// The size in bytes with the two of the terminator: 12 for "/usr/lib", 2 for the root, 0 for null.
// The walk stops at kMaxList.
UINT WINAPI ILGetSize(PCUIDLIST_RELATIVE pidl) {
  if (!pidl) return 0;
  const BYTE* r = reinterpret_cast<const BYTE*>(pidl);
  size_t total = 0;
  for (;;) {
    USHORT cb;
    memcpy(&cb, r + total, 2);
    if (cb == 0 || total + cb > kMaxList) break;
    total += cb;
  }
  return static_cast<UINT>(total + 2);
}

// Lists come from the task allocator, so freeing them here or through the allocator of SHGetMalloc
// is the same.
void WINAPI ILFree(PIDLIST_RELATIVE pidl) { CoTaskMemFree(pidl); }

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolder(LPBROWSEINFO lpbi) {
  if (!lpbi) return nullptr;
  Browser b;
  b.info = lpbi;
  b.root = "/";
  // A root that is damaged or not an existing folder ends the call before a dialog appears.
  if (lpbi->pidlRoot && (!PathOfList(lpbi->pidlRoot, &b.root) || !IsFolder(b.root))) return nullptr;
  std::string home = HomeFolder();
  // Starts in the home folder if the root contains it, else at the root itself.
  b.folder = IsFolder(home) && Within(home, b.root) ? home : b.root;

  const bool edit = (lpbi->ulFlags & BIF_EDITBOX) != 0;
  DialogTemplate t("Browse for Folder", 220, 214);
  t.Add(kStatic, "", kTitle, SS_LEFT | SS_NOPREFIX, 7, 7, 206, 18);
  t.Add(kStatic, "", kStatus, SS_LEFT | SS_NOPREFIX, 7, 26, 206, 8);
  // Without BIF_EDITBOX the field just shows the selection, and being read-only it cannot differ
  // from what OK gives.
  t.Add(kEdit, "", kPath, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | (edit ? 0 : ES_READONLY), 7, 37, 206, 12);
  t.Add(kListBox, "", kList, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 53, 206, 136);
  t.Add(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 194, 50, 14);
  t.Add(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 163, 194, 50, 14);
  INT_PTR r = DialogBoxIndirectParam(nullptr, t.Get(), lpbi->hwndOwner, BrowserProc, reinterpret_cast<LPARAM>(&b));
  if (r != IDOK || b.selection.empty()) return nullptr;
  if (lpbi->pszDisplayName) {
    std::string name = NameOf(b.selection);
    // Leaves room for the NUL in a buffer of MAX_PATH bytes and moves the cut back to the start of
    // a UTF-8 character. If bytes 258 and 259 of a 260-byte name form one character, n goes from
    // 259 to 258 and that character is dropped whole.
    size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    memcpy(lpbi->pszDisplayName, name.data(), n);
    lpbi->pszDisplayName[n] = '\0';
  }
  lpbi->iImage = 0;
  // A new list for the caller to free, or null if it cannot be made.
  return MakeList(b.selection);
}

}  // extern "C"

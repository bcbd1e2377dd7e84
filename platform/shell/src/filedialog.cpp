// The file open and save dialogs: the folder shown, its sub-folders and the
// files of the chosen type, a name box and a type list. A name typed with
// wild cards filters the list; a folder's name enters it. A dialog opens
// with the focus in the name box, and in the folder of the last file chosen
// when the caller names no folder.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <win/kernel.h>

#include "dialogkit.h"

namespace nv::shell {

namespace {

enum : int { kLookIn = 1091, kFolderText = 1092, kFiles = 1120, kNameLabel = 1090, kName = 1152, kTypeLabel = 1089,
             kTypes = 1136 };

constexpr size_t kMaxFilterBytes = 32 * 1024;
constexpr size_t kMaxFilters = 256;

struct Filter {
  std::string description;
  std::vector<std::string> patterns;
};

struct Entry {
  std::string name;
  bool folder;
};

struct FileDialog {
  OPENFILENAME* ofn;
  bool save;
  std::string title;
  std::vector<Filter> filters;
  int filter = 0;                  // 0-based
  std::vector<std::string> typed;  // wild cards typed in the name box, until the type changes
  std::string folder;
  std::vector<Entry> entries;
  std::string result;
  bool ended = false;
};

// The folder of the file last chosen in a file dialog of this program (kept
// past the end of static objects, for a dialog that a late exit path opens).
struct LastFolderStore {
  std::mutex m;
  std::string folder;
};

LastFolderStore& Last() {
  static LastFolderStore* last = new LastFolderStore;
  return *last;
}

std::string LastFolder() {
  std::lock_guard<std::mutex> lock(Last().m);
  return Last().folder;
}

void SetLastFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(Last().m);
  Last().folder = folder;
}

FileDialog* Of(HWND dlg) { return reinterpret_cast<FileDialog*>(GetWindowLongPtr(dlg, DWLP_USER)); }

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> SplitPatterns(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find(';', i);
    if (j == std::string::npos) j = s.size();
    std::string p = Trim(s.substr(i, j - i));
    if (!p.empty()) out.push_back(p);
    i = j + 1;
  }
  return out;
}

// "description\0patterns\0...\0": read pair by pair up to the empty text; a
// list without its end stops at kMaxFilterBytes.
std::vector<Filter> ParseFilters(LPCSTR text) {
  std::vector<Filter> out;
  if (!text) return out;
  size_t used = 0;
  while (out.size() < kMaxFilters) {
    size_t dl = strnlen(text + used, kMaxFilterBytes - used);
    if (dl == 0 || used + dl >= kMaxFilterBytes) break;
    std::string desc(text + used, dl);
    used += dl + 1;
    size_t pl = strnlen(text + used, kMaxFilterBytes - used);
    if (used + pl >= kMaxFilterBytes) break;
    std::string pat(text + used, pl);
    used += pl + 1;
    out.push_back({desc, SplitPatterns(pat)});
  }
  return out;
}

std::vector<std::string> Patterns(const FileDialog& f) {
  if (!f.typed.empty()) return f.typed;
  if (f.filter >= 0 && static_cast<size_t>(f.filter) < f.filters.size()) return f.filters[f.filter].patterns;
  return {"*"};
}

void Fill(HWND dlg, FileDialog& f) {
  std::vector<std::string> folders, files;
  ListFolder(f.folder, true, Patterns(f), &folders, &files);
  f.entries.clear();
  HWND list = GetDlgItem(dlg, kFiles);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  if (f.folder != "/") {
    f.entries.push_back({"..", true});
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
  }
  for (const std::string& d : folders) {
    f.entries.push_back({d, true});
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("[" + d + "]").c_str()));
  }
  for (const std::string& n : files) {
    f.entries.push_back({n, false});
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  }
  SetDlgItemText(dlg, kFolderText, f.folder.c_str());
}

void Enter(HWND dlg, FileDialog& f, const std::string& folder) {
  f.folder = folder;
  Fill(dlg, f);
}

int Warn(HWND dlg, FileDialog& f, const std::string& text, UINT type) {
  return MessageBox(dlg, text.c_str(), f.title.c_str(), type);
}

// OK: takes what the name box says, or explains why not and stays.
void Accept(HWND dlg, FileDialog& f) {
  const DWORD flags = f.ofn->Flags;
  std::string text = Trim(ItemText(dlg, kName));
  if (text.empty()) {
    int i = static_cast<int>(SendDlgItemMessage(dlg, kFiles, LB_GETCURSEL, 0, 0));
    if (i >= 0 && static_cast<size_t>(i) < f.entries.size() && f.entries[i].folder)
      Enter(dlg, f, Absolute(f.entries[i].name, f.folder));
    return;
  }
  if (text.find_first_of("*?") != std::string::npos) {
    f.typed = SplitPatterns(text);
    Fill(dlg, f);
    return;
  }
  std::string path = Absolute(text, f.folder);
  if (IsFolder(path)) {
    Enter(dlg, f, path);
    SetDlgItemText(dlg, kName, "");
    return;
  }
  // A name without an extension gets the default one: always when saving,
  // when opening only if the name as typed is not there.
  const std::string defExt = f.ofn->lpstrDefExt ? f.ofn->lpstrDefExt : "";
  size_t dot = NameOf(path).rfind('.');
  if (!defExt.empty() && (dot == std::string::npos || dot == 0) && (f.save || !IsFile(path)))
    path += "." + defExt;

  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(ParentOf(path))) {
    Warn(dlg, f, path + "\nThe folder does not exist.\nCheck the name and try again.", MB_OK | MB_ICONWARNING);
    return;
  }
  if (!f.save && !IsFile(path)) {
    if (flags & OFN_FILEMUSTEXIST) {
      Warn(dlg, f, path + "\nThe file was not found.\nCheck the file name and try again.", MB_OK | MB_ICONWARNING);
      return;
    }
    if ((flags & OFN_CREATEPROMPT) &&
        Warn(dlg, f, path + "\nThe file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
      return;
  }
  if (f.save && (flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
      Warn(dlg, f, NameOf(path) + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  f.result = path;
  f.ended = true;
  EndDialog(dlg, IDOK);
}

void AskTheScript(HWND dlg, FileDialog& f) {
  nv::test::CommonDialogRequest r;
  r.kind = f.save ? nv::test::CommonDialogRequest::kSave : nv::test::CommonDialogRequest::kOpen;
  r.dialog = dlg;
  r.owner = f.ofn->hwndOwner;
  r.title = f.title;
  r.folder = f.folder;
  r.file = ItemText(dlg, kName);
  for (const Filter& x : f.filters) r.filters.push_back(x.description);
  r.filterIndex = f.filter + 1;
  r.flags = f.ofn->Flags;
  nv::test::CommonDialogAnswer a;
  if (!Ask(r, &a)) return;
  if (!a.ok) {
    f.ended = true;
    EndDialog(dlg, IDCANCEL);
    return;
  }
  if (a.filterIndex > 0 && static_cast<size_t>(a.filterIndex) <= f.filters.size()) {
    f.filter = a.filterIndex - 1;
    f.typed.clear();
    SendDlgItemMessage(dlg, kTypes, CB_SETCURSEL, static_cast<WPARAM>(f.filter), 0);
    Fill(dlg, f);
  }
  SetDlgItemText(dlg, kName, a.text.c_str());
  Accept(dlg, f);
  if (!f.ended) PostMessage(dlg, kAskAnswerer, 0, 0);
}

INT_PTR CALLBACK FileProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* f = reinterpret_cast<FileDialog*>(lp);
    SetWindowLongPtr(dlg, DWLP_USER, lp);
    for (const Filter& x : f->filters)
      SendDlgItemMessage(dlg, kTypes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(x.description.c_str()));
    SendDlgItemMessage(dlg, kTypes, CB_SETCURSEL, static_cast<WPARAM>(f->filter), 0);
    Fill(dlg, *f);
    if (HaveAnswerer()) PostMessage(dlg, kAskAnswerer, 0, 0);
    return TRUE;
  }
  FileDialog* f = Of(dlg);
  if (!f) return FALSE;
  switch (msg) {
    case kAskAnswerer:
      AskTheScript(dlg, *f);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kFiles: {
          int i = static_cast<int>(SendDlgItemMessage(dlg, kFiles, LB_GETCURSEL, 0, 0));
          if (i < 0 || static_cast<size_t>(i) >= f->entries.size()) return TRUE;
          const Entry e = f->entries[static_cast<size_t>(i)];
          if (HIWORD(wp) == LBN_SELCHANGE && !e.folder) {
            SetDlgItemText(dlg, kName, e.name.c_str());
          } else if (HIWORD(wp) == LBN_DBLCLK) {
            if (e.folder) {
              Enter(dlg, *f, Absolute(e.name, f->folder));
            } else {
              SetDlgItemText(dlg, kName, e.name.c_str());
              Accept(dlg, *f);
            }
          }
          return TRUE;
        }
        case kTypes:
          if (HIWORD(wp) == CBN_SELCHANGE) {
            int i = static_cast<int>(SendDlgItemMessage(dlg, kTypes, CB_GETCURSEL, 0, 0));
            if (i >= 0) f->filter = i;
            f->typed.clear();
            Fill(dlg, *f);
          }
          return TRUE;
        case IDOK:
          Accept(dlg, *f);
          return TRUE;
        case IDCANCEL:
          f->ended = true;
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Copies as much of `s` as fits in n bytes with its terminator, whole characters only.
void CopyBounded(LPSTR out, DWORD n, const std::string& s) {
  if (!out || n == 0) return;
  size_t len = std::min<size_t>(s.size(), n - 1);
  while (len > 0 && len < s.size() && (static_cast<unsigned char>(s[len]) & 0xC0) == 0x80) --len;
  memcpy(out, s.data(), len);
  out[len] = '\0';
}

BOOL Run(LPOPENFILENAME ofn, bool save) {
  SetExtendedError(0);
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  FileDialog f;
  f.ofn = ofn;
  f.save = save;
  f.title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
  f.filters = ParseFilters(ofn->lpstrFilter);
  if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= f.filters.size()) f.filter = static_cast<int>(ofn->nFilterIndex) - 1;

  char cwd[4096];
  std::string base = getcwd(cwd, sizeof cwd) ? cwd : "/";
  f.folder = base;
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    std::string dir = Absolute(ofn->lpstrInitialDir, base);
    if (IsFolder(dir)) f.folder = dir;
  } else if (std::string last = LastFolder(); !last.empty() && IsFolder(last)) {
    // Without a folder from the caller the user is where they were last.
    f.folder = last;
  }
  // The initial name may carry a folder of its own.
  std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  std::string name = initial;
  if (initial.find_first_of("/\\:") != std::string::npos) {
    std::string path = Absolute(initial, f.folder);
    if (IsFolder(path)) {
      f.folder = path;
      name.clear();
    } else {
      if (IsFolder(ParentOf(path))) f.folder = ParentOf(path);
      name = NameOf(path);
    }
  }

  // The name box is the first tab stop, so it takes the focus (its text
  // selected): a path typed as the dialog opens goes there, replacing the
  // initial name. The file list comes last in the tab order.
  DialogTemplate t(f.title, 280, 182);
  t.Add(kStatic, "File &name:", kNameLabel, SS_LEFT, 7, 142, 50, 8);
  t.Add(kEdit, name, kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 140, 160, 12);
  t.Add(kStatic, "Files of &type:", kTypeLabel, SS_LEFT, 7, 160, 50, 8);
  t.Add(kComboBox, "", kTypes, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 158, 160, 80);
  t.Add(kButton, save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 226, 139, 47, 14);
  t.Add(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 226, 157, 47, 14);
  t.Add(kStatic, "Look in:", kLookIn, SS_LEFT, 7, 9, 44, 8);
  t.Add(kStatic, "", kFolderText, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 52, 9, 221, 8);
  t.Add(kListBox, "", kFiles, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 22, 266,
        110);
  INT_PTR r = DialogBoxIndirectParam(nullptr, t.Get(), ofn->hwndOwner, FileProc, reinterpret_cast<LPARAM>(&f));
  if (r == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (r != IDOK) return FALSE;

  const std::string& path = f.result;
  if (path.size() + 1 > ofn->nMaxFile) {
    // The size needed goes in the first two bytes, as the caller expects.
    SetExtendedError(FNERR_BUFFERTOOSMALL);
    if (ofn->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      memcpy(ofn->lpstrFile, &need, 2);
    }
    return FALSE;
  }
  memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  SetLastFolder(ParentOf(path));
  size_t slash = path.rfind('/');
  ofn->nFileOffset = static_cast<WORD>(slash + 1);
  std::string title = path.substr(slash + 1);
  size_t dot = title.rfind('.');
  if (dot == std::string::npos) ofn->nFileExtension = static_cast<WORD>(path.size());
  else if (dot + 1 == title.size()) ofn->nFileExtension = 0;
  else ofn->nFileExtension = static_cast<WORD>(slash + 1 + dot + 1);
  CopyBounded(ofn->lpstrFileTitle, ofn->nMaxFileTitle, title);
  if (!f.filters.empty()) ofn->nFilterIndex = static_cast<DWORD>(f.filter + 1);
  ofn->Flags &= ~static_cast<DWORD>(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    std::string ext = dot == std::string::npos ? "" : title.substr(dot + 1);
    if (strcasecmp(ext.c_str(), ofn->lpstrDefExt) != 0) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  return TRUE;
}

}  // namespace

}  // namespace nv::shell

extern "C" {

BOOL WINAPI GetOpenFileName(LPOPENFILENAME lpofn) { return nv::shell::Run(lpofn, false); }
BOOL WINAPI GetSaveFileName(LPOPENFILENAME lpofn) { return nv::shell::Run(lpofn, true); }

}  // extern "C"

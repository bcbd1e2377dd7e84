// What the common dialogs share: dialog templates built in memory, the
// scripted answerer of tests, the extended error, text conversion and paths.
#pragma once
#include <win/commdlg.h>
#include <win/controls.h>
#include <win/dialog.h>
#include <win/shellprobe.h>

#include <string>
#include <vector>

namespace nv::shell {

// A dialog posts this to itself once it is up, to ask the answerer.
constexpr UINT kAskAnswerer = WM_USER + 200;

// Control classes by their template ordinals.
constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083, kComboBox = 0x0085;

// A DLGTEMPLATE in dialog units, with the dialog font.
class DialogTemplate {
 public:
  DialogTemplate(const std::string& title, short cx, short cy);
  void Add(WORD ordinal, const std::string& text, int id, DWORD style, short x, short y, short cx, short cy);
  // A control of a registered class named by text.
  void Add(const char* className, const std::string& text, int id, DWORD style, short x, short y, short cx, short cy);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Header(DWORD style, DWORD ex, short x, short y, short cx, short cy);
  void Text(const std::string& s);
  void Item(DWORD style, short x, short y, short cx, short cy, int id);
  std::vector<WORD> words_;
};

// Asks the test answerer, if one is set. False: no answer (the dialog waits for the user).
bool Ask(const nv::test::CommonDialogRequest& request, nv::test::CommonDialogAnswer* answer);
bool HaveAnswerer();

void SetExtendedError(DWORD error);

std::string Utf8(LPCWSTR s);
std::string ItemText(HWND dlg, int id);
// An absolute, lexically normal form of a path typed or given (mapped the
// platform's way, relative to `base`).
std::string Absolute(const std::string& path, const std::string& base);
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// The folders (and with files, the files matching one of `patterns`) in a
// folder, sorted without case; hidden names are left out.
void ListFolder(const std::string& folder, bool files, const std::vector<std::string>& patterns,
                std::vector<std::string>* folders, std::vector<std::string>* matches);

}  // namespace nv::shell

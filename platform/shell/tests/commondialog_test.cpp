// Item id lists, the desktop folder, and the folder browser, file and colour
// dialogs driven by scripted answers (and, for the colour dialog, by its
// controls).
#include <sys/stat.h>

#include <com/runtime.h>
#include <win/commdlg.h>
#include <win/controls.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/shellfolder.h>

#include <cstring>
#include <fstream>

#include "shell_test_support.h"

// These tests build item id lists and open the shell and common dialogs against a small folder
// tree made afresh for each test. Most dialogs are answered by a queue of scripted answers, which
// also records what each dialog showed when it asked. Where a test must look at the controls, it
// installs an answerer function that runs while the dialog is up and must be removed afterwards,
// as it captures locals of the test. Results come back through the caller's records and buffers,
// which are then compared with paths in the tree.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

using nv::test::CommonDialogAnswer;
using nv::test::CommonDialogRequest;
using nv::test::ScriptedCommonDialogs;

#define EXPECT_FAILED_HR(x) EXPECT_TRUE(FAILED(x))

std::string NameOfPath(const std::string& p) { return p.substr(p.rfind('/') + 1); }

std::string PathOf(LPCITEMIDLIST pidl) {
  char buf[MAX_PATH];
  return SHGetPathFromIDList(pidl, buf) ? buf : "<none>";
}

// Builds the answer of a user who presses OK. A default CommonDialogAnswer, by contrast, is used
// throughout as a cancel.
CommonDialogAnswer Ok(const std::string& text = "", int filterIndex = 0) {
  CommonDialogAnswer a;
  a.ok = true;
  a.text = text;
  a.filterIndex = filterIndex;
  return a;
}

// Holds the folder tree and the owner window shared by the dialog tests. The tree has a nested
// folder, a hidden one, and files whose extensions differ in kind and in case, so that listings
// can show what is filtered out and how names are ordered.
class CommonDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = nv::test::Sandbox::FreshDir("dialogs");
    for (const char* d : {"/sub", "/sub/deeper", "/other", "/.hidden"}) mkdir((dir_ + d).c_str(), 0755);
    for (const char* f : {"/a.lgr", "/b.txt", "/Z.LGR"}) std::ofstream(dir_ + f) << "x";
    owner_ = RecordingWindow(WS_POPUP | WS_VISIBLE);
  }
  void TearDown() override { DestroyWindow(owner_); }
  std::string dir_;
  HWND owner_ = nullptr;
};

// ---------------------------------------------------------------- item id lists
TEST_F(CommonDialogs, ListsHoldPathsAndDamagedListsAreRefused) {
  LPITEMIDLIST p = ILCreateFromPath("/a/b c/d");
  ASSERT_TRUE(p);
  // Each item is a two-byte count followed by the name without a terminator, and a two-byte zero
  // ends the list. So 2 is for the end, 3 for "a", 5 for "b c" and 3 for "d", 13 bytes in all.
  EXPECT_EQ(ILGetSize(p), 2u + 3u + 5u + 3u);
  EXPECT_EQ(PathOf(p), "/a/b c/d");
  ILFree(p);
  p = ILCreateFromPath("C:\\x\\..\\y");  // mapped as every path is
  ASSERT_TRUE(p);
  EXPECT_EQ(NameOfPath(PathOf(p)), "y");
  ILFree(p);

  LPITEMIDLIST desktop = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
  // The desktop is the list with no items, just the two-byte end mark, and its path is the root of
  // the file system.
  EXPECT_EQ(ILGetSize(desktop), 2u);
  EXPECT_EQ(PathOf(desktop), "/");
  ILFree(desktop);
  setenv("HOME", dir_.c_str(), 1);
  // The pointer starts as a non-null dummy so that the check below proves the failing call cleared
  // it. The call fails here because HOME now points at a tree without such a folder.
  LPITEMIDLIST missing = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_FAILED_HR(SHGetSpecialFolderLocation(nullptr, CSIDL_LOCAL_APPDATA, &missing));
  EXPECT_EQ(missing, nullptr);
  LPITEMIDLIST profile = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PROFILE, &profile), S_OK);
  EXPECT_EQ(PathOf(profile), dir_);
  ILFree(profile);

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // An item's count includes its own two bytes. A count of 2 therefore leaves no name and a count
  // of 1 is too small to cover even itself, while the remaining cases have sound counts but names
  // that could not be a single path step.
  const Case damaged[] = {
      {"an empty item", {2, 0, 0, 0}},
      {"a count of one", {1, 0, 0, 0}},
      {"a name with a slash", {5, 0, 'a', '/', 'b', 0, 0}},
      {"a name with a nul", {5, 0, 'a', 0, 'b', 0, 0}},
      {"a parent step", {4, 0, '.', '.', 0, 0}},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.what);
    // The buffer starts with text in it, so an empty string afterwards shows that a refused list
    // clears the output and does not leave the old contents.
    char buf[MAX_PATH] = "untouched";
    EXPECT_FALSE(SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(c.bytes.data()), buf));
    EXPECT_EQ(buf[0], '\0');
  }
  // At 301 characters the path exceeds MAX_PATH. Building the list still works, since items carry
  // their own lengths; the failure comes only when the path has to fit a caller's buffer.
  std::string longPath = "/" + std::string(300, 'n');
  LPITEMIDLIST tooLong = ILCreateFromPath(longPath.c_str());
  ASSERT_TRUE(tooLong);
  char buf[MAX_PATH];
  EXPECT_FALSE(SHGetPathFromIDList(tooLong, buf));
  ILFree(tooLong);
  EXPECT_FALSE(SHGetPathFromIDList(nullptr, buf));
}

TEST_F(CommonDialogs, TheDesktopFolderParsesNamesAndComparesLists) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  IMalloc* malloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
  // This widens byte by byte, which is correct only while the sandbox path is plain ASCII.
  std::u16string name(dir_.begin(), dir_.end());
  name += u"/sub";
  LPITEMIDLIST pidl = nullptr;
  // The attributes go in as the set being asked about and come out reduced to those reported, so
  // the later check expects the third flag to be gone.
  ULONG eaten = 0, attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, name.data(), &eaten, &pidl, &attributes), S_OK);
  EXPECT_EQ(PathOf(pidl), dir_ + "/sub");
  EXPECT_EQ(eaten, name.size());
  EXPECT_EQ(attributes, static_cast<ULONG>(SFGAO_FOLDER | SFGAO_FILESYSTEM));

  STRRET shown{};
  ASSERT_EQ(desktop->GetDisplayNameOf(pidl, SHGDN_INFOLDER, &shown), S_OK);
  ASSERT_EQ(shown.uType, static_cast<UINT>(STRRET_WSTR));
  EXPECT_EQ(std::u16string(shown.pOleStr), u"sub");
  CoTaskMemFree(shown.pOleStr);

  LPITEMIDLIST other = ILCreateFromPath((dir_ + "/other").c_str());
  // The order is carried in the low 16 bits of the HRESULT as a signed value. Without the cast to
  // short, the -1 of the reversed comparison would read as 65535. "sub" sorts after "other", hence
  // 1 here.
  EXPECT_EQ(static_cast<short>(HRESULT_CODE(desktop->CompareIDs(0, pidl, other))), 1);
  EXPECT_EQ(static_cast<short>(HRESULT_CODE(desktop->CompareIDs(0, other, pidl))), -1);
  EXPECT_EQ(HRESULT_CODE(desktop->CompareIDs(0, pidl, pidl)), 0);
  malloc->Free(other);
  malloc->Free(pidl);

  std::u16string gone = name + u"/nothing-here";
  // Again a dummy pointer, to show that parsing a name that does not exist resets the output to
  // null.
  pidl = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_FAILED_HR(desktop->ParseDisplayName(nullptr, nullptr, gone.data(), nullptr, &pidl, nullptr));
  EXPECT_EQ(pidl, nullptr);
  desktop->Release();
  malloc->Release();
}

// ---------------------------------------------------------------- folder browser
struct Callbacks {
  std::string initial;  // selected at BFFM_INITIALIZED
  std::vector<UINT> seen;
  std::vector<std::string> selections;
  std::string rejected;
  // Returned to the browser when a typed folder is rejected: nonzero keeps the dialog open for
  // another try, zero lets it close with no choice.
  int keepOpen = 0;
};

// Receives the browser's notifications, with data being the lParam of the BROWSEINFO, here a
// Callbacks record that must outlive the call. It logs each message, preselects a folder on
// initialization if one is set, and notes each selection as a path. Only a failed validation
// returns something other than a fixed zero.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lp, LPARAM data) {
  auto* c = reinterpret_cast<Callbacks*>(data);
  c->seen.push_back(msg);
  if (msg == BFFM_INITIALIZED && !c->initial.empty())
    SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(c->initial.c_str()));
  if (msg == BFFM_SELCHANGED) c->selections.push_back(PathOf(reinterpret_cast<LPCITEMIDLIST>(lp)));
  if (msg == BFFM_VALIDATEFAILED) {
    c->rejected = reinterpret_cast<const char*>(lp);
    return c->keepOpen;
  }
  return 0;
}

TEST_F(CommonDialogs, TheBrowserStartsAtTheFolderItIsGivenAndReturnsTheChoice) {
  Callbacks cb;
  cb.initial = dir_ + "/sub";
  char display[MAX_PATH] = "";
  BROWSEINFO bi{};
  bi.hwndOwner = owner_;
  bi.pszDisplayName = display;
  bi.lpszTitle = "Pick the folder of the series";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&cb);
  // Set to -1 so that the zero expected afterwards must have been written by the browser.
  bi.iImage = -1;
  // The answer names no folder, so pressing OK must return whatever the callback preselected.
  ScriptedCommonDialogs script({Ok()});
  LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
  ASSERT_TRUE(pidl);
  EXPECT_EQ(PathOf(pidl), dir_ + "/sub");
  EXPECT_STREQ(display, "sub");
  EXPECT_EQ(bi.iImage, 0);
  CoTaskMemFree(pidl);
  std::vector<CommonDialogRequest> requests = script.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const CommonDialogRequest& r = requests[0];
  EXPECT_EQ(r.kind, CommonDialogRequest::kFolder);
  EXPECT_EQ(r.folder, dir_ + "/sub");  // preselected by the callback
  EXPECT_EQ(r.title, "Pick the folder of the series");
  EXPECT_EQ(r.owner, owner_);
  EXPECT_EQ(cb.seen.front(), static_cast<UINT>(BFFM_INITIALIZED));
  ASSERT_FALSE(cb.selections.empty());
  EXPECT_EQ(cb.selections.back(), dir_ + "/sub");
  EXPECT_TRUE(IsWindowEnabled(owner_));  // given back after the modal loop
}

TEST_F(CommonDialogs, TheBrowserOpensAtHomeAndCanBeCancelledOrSteered) {
  setenv("HOME", (dir_ + "/other").c_str(), 1);
  BROWSEINFO bi{};
  bi.hwndOwner = owner_;
  {
    ScriptedCommonDialogs script({CommonDialogAnswer{}});
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].folder, dir_ + "/other");
  }
  {
    // The list of the shown folder: the way up first, then the sub-folders,
    // without hidden ones.
    std::vector<std::string> listed;
    // The list box is read from inside the answerer because its window exists only while the
    // dialog is up. The function then answers with a nested folder, which need not be among the
    // entries shown.
    nv::test::SetCommonDialogAnswerer([&](const CommonDialogRequest& r, CommonDialogAnswer* a) {
      HWND list = GetDlgItem(r.dialog, 103);
      int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char text[256] = "";
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        listed.push_back(text);
      }
      *a = Ok(dir_ + "/sub/deeper");
      return true;
    });
    LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
    // The installed function refers to locals of this block, so it is removed before they go out
    // of scope and before the next dialog opens.
    nv::test::SetCommonDialogAnswerer(nullptr);
    ASSERT_TRUE(pidl);
    EXPECT_EQ(PathOf(pidl), dir_ + "/sub/deeper");
    CoTaskMemFree(pidl);
    // The dialog starts at the home folder "other", yet the entries are those of the folder that
    // contains it, so "other" appears beside its sibling "sub". The nested "deeper" is not listed
    // at this level.
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "other", "sub"}));
  }
  {
    // Nothing above the root can be chosen.
    LPITEMIDLIST root = ILCreateFromPath((dir_ + "/sub").c_str());
    bi.pidlRoot = root;
    // The answer asks for the parent of the root that was set. The browser is expected to return
    // the root itself, not to fail.
    ScriptedCommonDialogs script({Ok(dir_)});
    LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
    ASSERT_TRUE(pidl);
    EXPECT_EQ(PathOf(pidl), dir_ + "/sub");
    CoTaskMemFree(pidl);
    CoTaskMemFree(root);
  }
}

TEST_F(CommonDialogs, ATypedFolderThatIsNotThereIsValidatedByTheCaller) {
  Callbacks cb;
  cb.keepOpen = 1;
  BROWSEINFO bi{};
  bi.hwndOwner = owner_;
  bi.ulFlags = BIF_EDITBOX | BIF_VALIDATE;
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&cb);
  // Kept open by the callback, asked again; then a folder that is there.
  ScriptedCommonDialogs script({Ok(dir_ + "/nowhere"), Ok(dir_ + "/other")});
  LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
  ASSERT_TRUE(pidl);
  EXPECT_EQ(PathOf(pidl), dir_ + "/other");
  CoTaskMemFree(pidl);
  EXPECT_EQ(cb.rejected, dir_ + "/nowhere");
  EXPECT_EQ(script.Requests().size(), 2u);

  // A callback that lets it close: nothing is chosen.
  cb.keepOpen = 0;
  // The callback gets the rejected text exactly as typed: a relative name is not turned into a
  // full path first.
  ScriptedCommonDialogs again({Ok("relative/nowhere")});
  EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
  EXPECT_EQ(cb.rejected, "relative/nowhere");
}

// ---------------------------------------------------------------- file dialogs
class FileDialogs : public CommonDialogs {
 protected:
  // Fills a record for the file dialogs whose buffers are members of the fixture, so results are
  // read from file_ and title_. It empties file_, which means a test that wants an initial name
  // has to copy it in after this call. The filter is a run of description and pattern pairs ending
  // in two nuls: the written one and the one the literal adds.
  OPENFILENAME Ofn(DWORD flags) {
    OPENFILENAME o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner_;
    o.lpstrFilter = "Logs (*.lgr)\0*.lgr\0Text and logs\0*.txt; *.lgr\0All files (*.*)\0*.*\0";
    o.nFilterIndex = 1;
    file_[0] = '\0';
    o.lpstrFile = file_;
    o.nMaxFile = sizeof file_;
    o.lpstrFileTitle = title_;
    o.nMaxFileTitle = sizeof title_;
    o.lpstrInitialDir = dir_.c_str();
    o.lpstrDefExt = "lgr";
    o.Flags = flags;
    return o;
  }
  char file_[MAX_PATH];
  char title_[64];
};

TEST_F(FileDialogs, OpenListsTheTypeAndAddsTheDefaultExtension) {
  std::vector<std::string> listed;
  // Copies the file list out of the live dialog and checks the request before answering with a
  // bare "a", which has to gain the default extension to match an existing file.
  nv::test::SetCommonDialogAnswerer([&](const CommonDialogRequest& r, CommonDialogAnswer* a) {
    HWND list = GetDlgItem(r.dialog, 1120);
    int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[256] = "";
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
    }
    EXPECT_EQ(r.kind, CommonDialogRequest::kOpen);
    EXPECT_EQ(r.title, "Open");
    EXPECT_EQ(r.filters, (std::vector<std::string>{"Logs (*.lgr)", "Text and logs", "All files (*.*)"}));
    *a = Ok("a");
    return true;
  });
  OPENFILENAME o = Ofn(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  BOOL ok = GetOpenFileName(&o);
  nv::test::SetCommonDialogAnswerer(nullptr);
  ASSERT_TRUE(ok);
  // Folders first, then the files of the type, case ignored.
  EXPECT_EQ(listed, (std::vector<std::string>{"[..]", "[other]", "[sub]", "a.lgr", "Z.LGR"}));
  std::string want = dir_ + "/a.lgr";
  EXPECT_EQ(std::string(file_), want);
  EXPECT_STREQ(title_, "a.lgr");
  // Both offsets are indexes into the full path. The name starts after the folder and its slash,
  // and the extension starts at the first letter of the three in "lgr", past the dot.
  EXPECT_EQ(o.nFileOffset, dir_.size() + 1);
  EXPECT_EQ(o.nFileExtension, want.size() - 3);
  EXPECT_EQ(o.nFilterIndex, 1u);
  EXPECT_EQ(o.Flags & OFN_EXTENSIONDIFFERENT, 0u);
}

TEST_F(FileDialogs, AFileThatMustExistIsAskedForAgain) {
  // One IDOK is queued for the message that reports the missing file; the count checked below
  // shows that it was the only box.
  nv::test::ScriptedMessageBoxes boxes({IDOK});
  // Missing: a message and a second chance; then another type and a file of it.
  ScriptedCommonDialogs script({Ok("missing"), Ok("b.txt", 2)});
  OPENFILENAME o = Ofn(OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileName(&o));
  EXPECT_EQ(std::string(file_), dir_ + "/b.txt");
  EXPECT_EQ(o.nFilterIndex, 2u);
  // The default extension is "lgr" and the chosen file ends in "txt", so the flag must be set on
  // return. The switch to filter 2 does not change what the default is.
  EXPECT_NE(o.Flags & OFN_EXTENSIONDIFFERENT, 0u);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find(dir_ + "/missing.lgr\nThe file was not found."), std::string::npos);
  ASSERT_EQ(script.Requests().size(), 2u);
  // The message names the file with the added extension, but the second dialog offers the name as
  // the user typed it, without one.
  EXPECT_EQ(script.Requests()[1].file, "missing");
}

TEST_F(FileDialogs, TypingAFolderEntersItAndWildCardsFilter) {
  std::vector<std::string> folders;
  std::vector<std::string> listed;
  // Each answer leads to a different outcome: a folder name moves the dialog there, a pattern
  // changes the listing, and only the third, a plain name, ends the dialog.
  std::vector<CommonDialogAnswer> answers{Ok("sub"), Ok("*.txt"), Ok("new")};
  size_t next = 0;
  nv::test::SetCommonDialogAnswerer([&](const CommonDialogRequest& r, CommonDialogAnswer* a) {
    folders.push_back(r.folder);
    // When two answers have been used up, the pattern is in force. The list read now should hold
    // the text file of "sub", while its folders stay visible whatever the pattern.
    if (next == 2) {
      listed.clear();
      HWND list = GetDlgItem(r.dialog, 1120);
      int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char text[256] = "";
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        listed.push_back(text);
      }
    }
    *a = next < answers.size() ? answers[next++] : CommonDialogAnswer{};
    return true;
  });
  std::ofstream(dir_ + "/sub/notes.txt") << "x";
  OPENFILENAME o = Ofn(0);
  BOOL ok = GetOpenFileName(&o);
  nv::test::SetCommonDialogAnswerer(nullptr);
  ASSERT_TRUE(ok);
  // The first entry is the starting folder, the second the one entered. The third repeats the
  // second because applying a pattern does not move the dialog.
  EXPECT_EQ(folders, (std::vector<std::string>{dir_, dir_ + "/sub", dir_ + "/sub"}));
  EXPECT_EQ(listed, (std::vector<std::string>{"[..]", "[deeper]", "notes.txt"}));
  // Not there, but nothing asked it to be.
  EXPECT_EQ(std::string(file_), dir_ + "/sub/new.lgr");
}

TEST_F(FileDialogs, SaveAsksBeforeReplacingAndKeepsTheTypedExtension) {
  {
    // Answering No returns the user to the dialog and does not end it. As the script is then
    // exhausted, the dialog is cancelled, which gives FALSE with an extended error of zero, as for
    // any cancel.
    nv::test::ScriptedMessageBoxes boxes({IDNO});
    ScriptedCommonDialogs script({Ok("a")});  // then the script runs out: cancel
    OPENFILENAME o = Ofn(OFN_OVERWRITEPROMPT);
    EXPECT_FALSE(GetSaveFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "a.lgr already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(script.Requests()[0].kind, CommonDialogRequest::kSave);
    EXPECT_EQ(script.Requests()[0].title, "Save As");
  }
  {
    nv::test::ScriptedMessageBoxes boxes({IDYES});
    ScriptedCommonDialogs script({Ok("a")});
    OPENFILENAME o = Ofn(OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(GetSaveFileName(&o));
    EXPECT_EQ(std::string(file_), dir_ + "/a.lgr");
  }
  {
    // No message box is scripted here because the file does not exist, so there is nothing to
    // replace. The typed extension stays and is reported as differing from the default.
    ScriptedCommonDialogs script({Ok("report.txt")});
    OPENFILENAME o = Ofn(OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(GetSaveFileName(&o));
    EXPECT_EQ(std::string(file_), dir_ + "/report.txt");
    EXPECT_NE(o.Flags & OFN_EXTENSIONDIFFERENT, 0u);
  }
}

TEST_F(FileDialogs, TheInitialNameMayCarryItsFolder) {
  ScriptedCommonDialogs script({Ok("x.lgr")});
  OPENFILENAME o = Ofn(0);
  // The name is copied in after Ofn has cleared the buffer. Its folder part is relative to the
  // initial folder and uses a backslash; the dialog is expected to open in that folder and offer
  // only the bare name.
  strcpy(file_, "sub\\x.lgr");
  ASSERT_TRUE(GetOpenFileName(&o));
  ASSERT_EQ(script.Requests().size(), 1u);
  EXPECT_EQ(script.Requests()[0].folder, dir_ + "/sub");
  EXPECT_EQ(script.Requests()[0].file, "x.lgr");
  EXPECT_EQ(std::string(file_), dir_ + "/sub/x.lgr");
}

// A user types a path as soon as the dialog is up and presses Open: the
// name box has the focus, with the initial name selected so the typing
// replaces it.
TEST_F(FileDialogs, APathTypedAtOnceGoesToTheNameBox) {
  HWND focused = nullptr, nameBox = nullptr;
  // The script's function runs inside the modal loop once the dialog captioned "Open" is up, so it
  // can act as the user would. What it records is compared only after the dialog has returned.
  nv::test::DialogScript script(
      [&](HWND dlg) {
        focused = GetFocus();
        nameBox = GetDlgItem(dlg, 1152);
        nv::test::Type("sub/typed.lgr");
        // The typed characters have to be processed before OK is sent, or the dialog would read
        // the name box too early.
        nv::test::RunUntilIdle();
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
        // An ended dialog is hidden; one that is still up (the typing went
        // elsewhere) is cancelled, so that the test goes on.
        if (IsWindowVisible(dlg)) EndDialog(dlg, IDCANCEL);
      },
      nv::test::DialogMatch::Caption("Open"));
  OPENFILENAME o = Ofn(0);
  // An initial name is needed for the test to mean anything: if it were not selected, the typed
  // path would be joined to it and the final comparison would fail.
  strcpy(file_, "initial.lgr");
  ASSERT_TRUE(GetOpenFileName(&o));
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_EQ(focused, nameBox);
  EXPECT_EQ(std::string(file_), dir_ + "/sub/typed.lgr");
}

// Without a folder from the caller a dialog starts where the user last
// chose a file in this program; a folder the caller names still wins.
TEST_F(FileDialogs, ADialogWithoutAFolderStartsInTheLastOneUsed) {
  std::ofstream(dir_ + "/sub/deeper/chosen.lgr") << "x";
  {
    ScriptedCommonDialogs script({Ok("sub/deeper/chosen.lgr")});
    OPENFILENAME o = Ofn(OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileName(&o));
  }
  {
    // A save dialog starts where the open dialog before it ended, so the remembered folder is
    // shared between the two kinds.
    ScriptedCommonDialogs script({CommonDialogAnswer{}});  // looked at, then cancelled
    OPENFILENAME o = Ofn(0);
    o.lpstrInitialDir = nullptr;
    EXPECT_FALSE(GetSaveFileName(&o));
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].folder, dir_ + "/sub/deeper");
  }
  {
    ScriptedCommonDialogs script({Ok("a")});
    OPENFILENAME o = Ofn(OFN_FILEMUSTEXIST);  // the caller names dir_
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(script.Requests()[0].folder, dir_);
    EXPECT_EQ(std::string(file_), dir_ + "/a.lgr");
  }
  // The last successful choice was "a.lgr" in dir_, so that folder has replaced "sub/deeper" as
  // the remembered one, even though the caller had named it. The cancelled dialog in between left
  // the memory alone.
  ScriptedCommonDialogs script({CommonDialogAnswer{}});
  OPENFILENAME o = Ofn(0);
  o.lpstrInitialDir = nullptr;
  EXPECT_FALSE(GetOpenFileName(&o));
  EXPECT_EQ(script.Requests()[0].folder, dir_);
}

TEST_F(FileDialogs, BadRecordsAndShortBuffersFail) {
  OPENFILENAME o = Ofn(0);
  // A size smaller than the full record is refused before a dialog opens, and a null record
  // reports the same error.
  o.lStructSize = sizeof o - 4;
  EXPECT_FALSE(GetOpenFileName(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  EXPECT_FALSE(GetSaveFileName(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  o = Ofn(0);
  o.lpstrFile = nullptr;
  EXPECT_FALSE(GetOpenFileName(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));

  // The path does not fit: the size it needs is in the first two bytes.
  ScriptedCommonDialogs script({Ok("a.lgr")});
  o = Ofn(0);
  o.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileName(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  // Copied with memcpy because file_ is a char array, which need not be aligned for a WORD.
  memcpy(&need, file_, 2);
  // Beyond the folder, the path needs a slash, the five characters of "a.lgr" and the ending nul,
  // which makes 7.
  EXPECT_EQ(need, dir_.size() + 7);
}

// ---------------------------------------------------------------- colour
TEST_F(CommonDialogs, TheColourDialogStartsFromTheColourAndReturnsTheChoice) {
  COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner_;
  cc.rgbResult = RGB(255, 0, 0);
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
  CommonDialogAnswer pick;
  pick.ok = true;
  pick.color = RGB(1, 2, 3);
  {
    ScriptedCommonDialogs script({pick});
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
    ASSERT_EQ(script.Requests().size(), 1u);
    // The request carries the colour the dialog opened with, which is the caller's red and not the
    // colour picked.
    EXPECT_EQ(script.Requests()[0].color, RGB(255, 0, 0));
  }
  {
    ScriptedCommonDialogs script({CommonDialogAnswer{}});
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The record still holds the result of the first dialog, as a cancel must leave it untouched.
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
  }
  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

TEST_F(CommonDialogs, TheColourDialogsControlsSetTheColour) {
  COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = custom;
  // Acting as the user from inside the dialog: a basic colour, the custom
  // colours, the value boxes (clamped to 255), then OK.
  std::vector<std::string> values;
  nv::test::SetCommonDialogAnswerer([&](const CommonDialogRequest& r, CommonDialogAnswer*) {
    HWND grid = GetDlgItem(r.dialog, 720);
    RECT g;
    GetClientRect(grid, &g);
    int cw = (g.right - g.left) / 8, ch = (g.bottom - g.top) / 6;
    // The grid is treated as 8 columns by 6 rows. Half a cell across and one and a half cells down
    // is the middle of the first cell in the second row, which is expected to be pure red.
    SendMessage(grid, WM_LBUTTONDOWN, 0, MAKELPARAM(cw / 2, ch + ch / 2));  // row 2, column 1
    char text[16];
    for (int id : {706, 707, 708}) {
      GetDlgItemText(r.dialog, id, text, sizeof text);
      values.push_back(text);
    }
    // The colour is stored while it is still red, before the green box is changed, so the custom
    // entry and the final result differ.
    SendMessage(r.dialog, WM_COMMAND, 712, 0);  // add to the custom colours
    // 300 is above the range of a colour component and is clamped to 255. With red at 255 and blue
    // at 0, the result is RGB(255, 255, 0).
    SetDlgItemText(r.dialog, 707, "300");
    SendMessage(r.dialog, WM_COMMAND, IDOK, 0);
    // False means that no scripted answer is given; the result comes from the OK command just sent
    // to the dialog.
    return false;
  });
  BOOL ok = ChooseColor(&cc);
  nv::test::SetCommonDialogAnswerer(nullptr);
  ASSERT_TRUE(ok);
  EXPECT_EQ(values, (std::vector<std::string>{"255", "0", "0"}));
  EXPECT_EQ(custom[0], RGB(255, 0, 0));
  EXPECT_EQ(cc.rgbResult, RGB(255, 255, 0));
}

}  // namespace

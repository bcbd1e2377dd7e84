// Library files built as bytes: both formats, the archive round trip, damaged
// files, and labels shared by two libraries.
#include <gtest/gtest.h>
#include <unistd.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "script/ScriptLibrary.h"

namespace {

using namespace dravelx;
namespace fs = std::filesystem;

class LibraryFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir = tmp.path(); }

  std::string Write(const std::string& name, const std::string& bytes) {
    fs::path p = dir / name;
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p.string();
  }
  static std::string Str(const std::string& s) {  // the archive's short text form
    return std::string(1, static_cast<char>(s.size())) + s;
  }
  static std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
  }
  static std::string Script(const std::string& label) {
    std::string s;
    return CLibraryItemMap::Find(label, &s, nullptr) ? s : "<none>";
  }

  nv::test::TempDir tmp{"script-lib"};
  fs::path dir;
};

TEST_F(LibraryFiles, OldFormatTagsEscapesAndModuleLine) {
  std::string path = Write("lib.txt",
                           "@@@7\r\n"
                           "Reset[Label=rst][Chain=CHAIN]:$01~$02\r\n"
                           "Tilde[Label=tl]: \"a~~b\" \r\n"
                           "NoScript[Label=ns]\r\n"
                           "Plain:$05\r\n");
  CDravelerDoc lib;
  ASSERT_TRUE(lib.OnOpenDocument(path.c_str()));
  EXPECT_FALSE(lib.m_bArchive);
  EXPECT_EQ(lib.m_strModuleId, std::string(kOldLibraryModuleGuid) + "MOD7");
  ASSERT_EQ(lib.GetCount(), 4u);
  CLibraryItem* r = lib.GetItem(0);
  EXPECT_EQ(r->m_strTitle, "Reset");
  EXPECT_EQ(r->m_strLabel, "rst");
  EXPECT_EQ(r->m_strChain, "CHAIN");
  EXPECT_EQ(r->m_strScript, "$01\r\n$02");
  EXPECT_EQ(lib.GetItem(1)->m_strScript, "\"a~b\"");
  EXPECT_EQ(lib.GetItem(2)->m_strScript, "");
  EXPECT_EQ(lib.GetItem(3)->m_strLabel, "");  // cannot be called
  EXPECT_EQ(Script("RST"), "$01\r\n$02");
  lib.DeleteContents();
  EXPECT_EQ(Script("rst"), "<none>");
}

TEST_F(LibraryFiles, NegativeModuleLineIsSkipped) {
  CDravelerDoc lib;
  ASSERT_TRUE(lib.OnOpenDocument(Write("m.cmr", "@@@-1\nA[Label=a]:$01\n").c_str()));
  EXPECT_EQ(lib.m_strModuleId, "");
  EXPECT_EQ(lib.GetCount(), 1u);
}

TEST_F(LibraryFiles, ArchiveBytesReadAndRoundTrip) {
  // The 300-character script needs the long length form.
  std::string bytes = U32(2) + Str("First") + Str("$01 %1") + Str("Second") + std::string("\xFF", 1) +
          std::string("\x2C\x01", 2) + std::string(300, 'x');
  bytes += U32(1) + U32(2) + U32(1) + U32(0) + U32(0) + U32(1);
  bytes += Str("one") + Str("") + Str("two") + Str("COM3");
  bytes += Str("MODID");
  CDravelerDoc lib;
  ASSERT_TRUE(lib.OnOpenDocument(Write("lib.dlb", bytes).c_str()));
  ASSERT_EQ(lib.GetCount(), 2u);
  EXPECT_EQ(lib.GetItem(1)->m_strScript, std::string(300, 'x'));
  EXPECT_EQ(lib.GetItem(0)->m_nValueB, 2);
  EXPECT_EQ(lib.GetItem(1)->m_strChain, "COM3");
  EXPECT_EQ(lib.m_strModuleId, "MODID");
  EXPECT_EQ(Script("two"), std::string(300, 'x'));

  std::string copy = (dir / "copy.DAT").string();
  ASSERT_TRUE(lib.OnSaveDocument(copy.c_str()));
  std::ifstream in(copy, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, bytes);
}

TEST_F(LibraryFiles, ArchiveTextsWithNulSaveWhole) {
  // A NUL may sit in any text of an archive; saving must keep the bytes after
  // it, or the saved file opens to other items than the one it came from.
  const std::string nul("\0", 1);
  struct Case {
    const char* field;
    std::string title, script, label, chain, module;
  };
  const Case cases[] = {
      {"title", "Su" + nul + "m", "$01", "sum", "", ""},
      {"script", "Sum", "Set(r," + nul + " %1) Return(r)", "sum", "", ""},
      {"label", "Sum", "$01", "s" + nul + "um", "", ""},
      {"chain", "Sum", "$01", "sum", "COM" + nul + "3", ""},
      {"module id", "Sum", "$01", "sum", "", "MOD" + nul + "ID"},
      {"leading and trailing", "Sum", nul + "$01" + nul, "sum", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string bytes = U32(1) + Str(c.title) + Str(c.script) + U32(0) + U32(0) + U32(1) + Str(c.label) +
                              Str(c.chain) + Str(c.module);
    CDravelerDoc lib;
    ASSERT_TRUE(lib.OnOpenDocument(Write("nul.dlb", bytes).c_str()));
    ASSERT_EQ(lib.GetCount(), 1u);
    EXPECT_EQ(lib.GetItem(0)->m_strScript, c.script);

    const std::string copy = (dir / "nul-copy.dlb").string();
    ASSERT_TRUE(lib.OnSaveDocument(copy.c_str()));
    std::ifstream in(copy, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, bytes);

    CDravelerDoc again;
    ASSERT_TRUE(again.OnOpenDocument(copy.c_str()));
    ASSERT_EQ(again.GetCount(), 1u);
    const CLibraryItem* x = again.GetItem(0);
    EXPECT_EQ(x->m_strTitle, c.title);
    EXPECT_EQ(x->m_strScript, c.script);
    EXPECT_EQ(x->m_strLabel, c.label);
    EXPECT_EQ(x->m_strChain, c.chain);
    EXPECT_EQ(again.m_strModuleId, c.module);
  }
}

TEST_F(LibraryFiles, TruncatedArchiveFailsAndRegistersNothing) {
  std::string whole = U32(1) + Str("T") + Str("$01") + U32(0) + U32(0) + U32(1) + Str("trunc") + Str("") + Str("");
  for (size_t cut : {whole.size() - 1, whole.size() - 3, size_t(6), size_t(2)}) {
    CDravelerDoc lib;
    EXPECT_FALSE(lib.OnOpenDocument(Write("t.lib", whole.substr(0, cut)).c_str())) << cut;
    EXPECT_EQ(lib.GetCount(), 0u);
    EXPECT_EQ(Script("trunc"), "<none>") << cut;
  }
  // A count the file cannot back fails at the end of the data.
  CDravelerDoc lib;
  EXPECT_FALSE(lib.OnOpenDocument(Write("huge.lib", U32(0xFFFFFFFF) + Str("a") + Str("b")).c_str()));

  CScriptLibrarySet set;
  EXPECT_EQ(set.LoadLibrary(Write("t2.lib", whole.substr(0, whole.size() - 1))), 0);
  EXPECT_EQ(set.GetCount(), 0u);
  EXPECT_EQ(set.LoadLibrary(Write("ok.lib", whole)), 1);
  // The same path in other letters is taken as loaded: nothing new comes in.
  EXPECT_EQ(set.LoadLibrary(Write("OK.LIB", "not read at all")), 1);
  EXPECT_EQ(set.GetCount(), 1u);
  EXPECT_EQ(set.LoadLibrary((dir / "missing.lib").string()), 0);
  // A path written with backslashes names the same files.
  std::string windowsPath = Write("win.txt", "W[Label=winitem]:$07\n");
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  EXPECT_EQ(set.LoadLibrary(windowsPath), 1);
  EXPECT_EQ(Script("winitem"), "$07");
  set.ClearLibraries();
  EXPECT_EQ(Script("trunc"), "<none>");
}

TEST_F(LibraryFiles, SharedLabelFirstLoadedWinsAndSurvivesTheOther) {
  CScriptLibrarySet set;
  ASSERT_EQ(set.LoadLibrary(Write("a.txt", "A[Label=init]:$0A\nOnlyA[Label=onlya]:$01\n")), 1);
  ASSERT_EQ(set.LoadLibrary(Write("b.txt", "B[Label=INIT]:$0B\n")), 1);
  EXPECT_EQ(Script("init"), "$0A");
  // Deleting an item leaves the same-named item of the other library callable.
  set.Get(0).RemoveItem(0);
  EXPECT_EQ(Script("Init"), "$0B");
  // Re-registering an item under a new label removes only its own entry.
  CLibraryItem* b = set.Get(1).GetItem(0);
  b->m_strLabel = "renamed";
  CLibraryItemMap::Register(b);
  EXPECT_EQ(Script("init"), "<none>");
  EXPECT_EQ(Script("renamed"), "$0B");
  EXPECT_EQ(Script("onlya"), "$01");
  set.ClearLibraries();
  EXPECT_EQ(Script("renamed"), "<none>");
}

TEST_F(LibraryFiles, FormatByExtensionAndNoSavingOldFormat) {
  struct Case {
    const char* name;
    BOOL archive;
  } cases[] = {{"a.txt", FALSE}, {"a.cmr", FALSE}, {"a.TXT", TRUE}, {"a.lib", TRUE},
               {"dir.txt/a", TRUE}, {"dir.txt\\a", TRUE}, {"noext", TRUE}};
  for (const Case& c : cases) EXPECT_EQ(CDravelerDoc::IsArchiveFormat(c.name), c.archive) << c.name;

  // Saving under an old-format name says so, fails and leaves no file; the
  // document keeps its items.
  CDravelerDoc lib;
  ASSERT_TRUE(lib.OnOpenDocument(Write("keep.txt", "K[Label=keep]:$01\n").c_str()));
  nv::test::ScriptedMessageBoxes boxes;
  EXPECT_FALSE(lib.OnSaveDocument((dir / "out.txt").string().c_str()));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Save as old format is not allowed, yet");
  EXPECT_EQ(boxes.Boxes()[0].type & 0xF, UINT(MB_OK));
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
  EXPECT_EQ(lib.GetCount(), 1u);
  EXPECT_EQ(Script("keep"), "$01");
}

// The library is a document of the class library: made by its run-time
// class, opened without taking the file's name, and a file that fails to
// load answers with its result alone, never a box over the host.
TEST_F(LibraryFiles, ALibraryIsADocumentOfTheClassLibrary) {
  CRuntimeClass* rc = RUNTIME_CLASS(CDravelerDoc);
  EXPECT_STREQ(rc->m_lpszClassName, "CDravelerDoc");
  std::unique_ptr<CObject> made(rc->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDocument)));

  auto& doc = static_cast<CDravelerDoc&>(*made);
  const std::string good = U32(1) + Str("T") + Str("$01") + U32(0) + U32(0) + U32(1) + Str("docitem") + Str("") +
                           Str("");
  nv::test::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(doc.OnOpenDocument(Write("doc.lib", good).c_str()));
  EXPECT_TRUE(doc.GetPathName().IsEmpty());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(doc.m_bArchive);
  EXPECT_EQ(Script("docitem"), "$01");

  // Reopening from a damaged file empties the document.
  EXPECT_FALSE(doc.OnOpenDocument(Write("bad.lib", good.substr(0, good.size() - 2)).c_str()));
  EXPECT_EQ(doc.GetCount(), 0u);
  EXPECT_EQ(Script("docitem"), "<none>");
  EXPECT_EQ(boxes.Count(), 0u);

  // Deleting the document takes its items out of the map.
  ASSERT_TRUE(doc.OnOpenDocument(Write("doc.lib", good).c_str()));
  made.reset();
  EXPECT_EQ(Script("docitem"), "<none>");
}

}  // namespace

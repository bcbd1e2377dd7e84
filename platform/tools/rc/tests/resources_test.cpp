// The compiled test script (test.rc, linked into this program) read back
// through the platform's resource functions: every kind, byte for byte where
// the layout is fixed; strings, versions, pictures; and a shared object's
// resources found by its own handle only.
#include <gtest/gtest.h>
#include <mfc/cstring.h>
#include <sys/stat.h>
#include <win/gdisurface.h>
#include <win/gditest.h>
#include <win/styles.h>
#include <win32.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "test_ids.h"

namespace {

// Checks that what the resource compiler wrote can be found and read through the platform's
// functions. Res fetches a resource as plain bytes, empty when it is not found; tests compare them
// with a Bytes built field by field, or walk them with a Reader where the layout is long. Strings,
// version blocks and pictures go through their own loading functions. The last tests use a plugin,
// first as an unloaded file and then as a loaded module whose resources come and go with its
// handle.
std::vector<BYTE> Res(HMODULE h, LPCSTR name, LPCSTR type) {
  HRSRC r = FindResource(h, name, type);
  if (!r) return {};
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(h, r)));
  return std::vector<BYTE>(p, p + SizeofResource(h, r));
}

std::vector<BYTE> FileBytes(const std::string& name) {
  std::ifstream in(std::string(NVRC_TEST_DIR) + "/" + name, std::ios::binary);
  // The stream buffer iterators take the raw bytes; formatted reading would skip white space.
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf8(const std::u16string& s) {
  // One UTF-16 unit needs at most three bytes of UTF-8, and a surrogate pair four for its two
  // units, so three per unit are enough.
  std::string out(s.size() * 3 + 1, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(),
                              static_cast<int>(out.size()), nullptr, nullptr);
  // Cuts the buffer back to the bytes really written.
  out.resize(static_cast<size_t>(n));
  return out;
}

// Expected bytes, written out field by field.
struct Bytes {
  std::vector<BYTE> b;
  // Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12. Returning the
  // object lets a whole record be written as one chain.
  Bytes& w(WORD v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
    return *this;
  }
  // Low word first, so 0x80C800C0 becomes C0 00 C8 80.
  Bytes& d(DWORD v) { return w(static_cast<WORD>(v)).w(static_cast<WORD>(v >> 16)); }
  // Writes the closing zero too: u"OK" takes six bytes.
  Bytes& s(const char16_t* t) {
    for (; *t; ++t) w(*t);
    return w(0);
  }
  // Pads with zeros to a multiple of four, counted from the start of the resource: 5 bytes become
  // 8.
  Bytes& align() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

// Walks a template the way the dialog and menu code will.
struct Reader {
  // A reference, so the vector must outlive the reader.
  const std::vector<BYTE>& d;
  size_t pos = 0;
  WORD w() {
    // Reports the failure and gives 0 without moving, so a damaged template cannot cause a read
    // outside the vector. The 0 also ends the loop in str.
    if (pos + 2 > d.size()) {
      ADD_FAILURE() << "read past the end at " << pos;
      return 0;
    }
    WORD v = static_cast<WORD>(d[pos] | (d[pos + 1] << 8));
    pos += 2;
    return v;
  }
  DWORD dw() {
    DWORD lo = w();
    return lo | (static_cast<DWORD>(w()) << 16);
  }
  std::string str() {
    std::u16string s;
    // Collects UTF-16 units up to the closing zero, which is read but not kept.
    for (WORD c = w(); c != 0 && pos <= d.size(); c = w()) s += static_cast<char16_t>(c);
    return Utf8(s);
  }
  // sz_Or_Ord: "" none, "#n" an ordinal, else the text.
  std::string szOrOrd() {
    WORD first = w();
    if (first == 0) return "";
    if (first == 0xFFFF) return "#" + std::to_string(w());
    // The word was already the first character of a text, so it is given back before str reads it.
    pos -= 2;
    return str();
  }
  // Rounds up to the next multiple of four: 5 becomes 8, and 8 stays.
  void align() { pos = (pos + 3) & ~size_t(3); }
};

// The image tests need this real handle: LoadImage takes a null instance for the system's own
// pictures, while the Find functions accept null for the program.
HMODULE Program() { return GetModuleHandle(nullptr); }

TEST(ResourceTables, DialogTemplateHasTheStandardLayout) {
  std::vector<BYTE> d = Res(nullptr, MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG);
  ASSERT_FALSE(d.empty());
  Bytes e;
  // In order: style, extended style, number of controls, x, y, width, height, then a zero word
  // each for no menu and no class, the title, and the font's size and name.
  e.d(0x80C800C0).d(0).w(2).w(10).w(20).w(100).w(50).w(0).w(0).s(u"Small").w(8).s(u"MS Sans Serif");
  // Each control starts on a multiple of four. The word 0xFFFF says that a class number follows
  // instead of a name, and the last zero means no creation data.
  e.align().d(0x50010001).d(0).w(5).w(30).w(40).w(14).w(IDOK).w(0xFFFF).w(0x80).s(u"OK").w(0);
  // The first 0xFFFF is the control's id, -1 in 16 bits; the second announces the class number.
  e.align().d(0x50020000).d(0).w(5).w(5).w(30).w(8).w(0xFFFF).w(0xFFFF).w(0x82).s(u"&Name:").w(0);
  EXPECT_EQ(d, e.b);
  // The same bytes seen through the platform's structure, so the declaration in the header is
  // checked as well.
  auto* t = reinterpret_cast<const DLGTEMPLATE*>(d.data());
  EXPECT_EQ(t->cdit, 2);
  EXPECT_EQ(t->cy, 50);
}

// Reads the extended template in file order; each call moves the reader on, so no line here can be
// left out or moved.
TEST(ResourceTables, DialogExCarriesEveryControl) {
  std::vector<BYTE> d = Res(Program(), MAKEINTRESOURCE(IDD_ALL), RT_DIALOG);
  ASSERT_FALSE(d.empty());
  Reader r{d};
  // Version 1 and the word 0xFFFF tell an extended template from the older kind, which begins with
  // its style.
  EXPECT_EQ(r.w(), 1);
  EXPECT_EQ(r.w(), 0xFFFF);
  EXPECT_EQ(r.dw(), 77u);          // help id
  EXPECT_EQ(r.dw(), 0x00010000u);  // WS_EX_CONTROLPARENT
  EXPECT_EQ(r.dw(), 0x40000448u);  // the STYLE as written: no WS_CAPTION added
  // Kept until the table below can be compared with it.
  WORD count = r.w();
  EXPECT_EQ(r.w(), 0);
  EXPECT_EQ(r.w(), 0);
  EXPECT_EQ(r.w(), 250);
  EXPECT_EQ(r.w(), 162);
  // The menu is given by number and the window class by name, so both forms of the field are
  // covered.
  EXPECT_EQ(r.szOrOrd(), "#110");
  EXPECT_EQ(r.szOrOrd(), "NvDialogClass");
  EXPECT_EQ(r.str(), "Every \"control\"");
  EXPECT_EQ(r.w(), 8);
  EXPECT_EQ(r.w(), 400);
  EXPECT_EQ(r.w(), 0x0101);  // italic 1, charset 1
  EXPECT_EQ(r.str(), "MS Shell Dlg");

  struct Item {
    const char* cls;
    const char* text;
    DWORD id;
    // Signed, because a control may lie left of or above the dialog's origin, as the centred text
    // at -5, -6 does.
    short x, y, cx, cy;
    DWORD style, exStyle, help;
  };
  // The rows stand in the template's order. Unlike the older template, this one holds ids in 32
  // bits, so an id of -1 is 0xFFFFFFFF. Where the text column shows a number, as for IDC_APPICON,
  // the control names a picture by its resource number.
  const Item items[] = {
      {"#130", "left", 0xFFFFFFFF, 1, 2, 3, 4, 0x50020000, 0, 0},
      {"#130", "right", 0xFFFFFFFF, 5, 6, 7, 8, 0x50020102, 0, 0},
      {"#130", "centre", 0xFFFFFFFF, -5, -6, 7, 8, 0x50000001, 0, 0},
      {"#128", "Push", IDCANCEL, 10, 10, 50, 14, 0x58010000, 0, 0},
      {"#128", "Default", IDOK, 10, 30, 50, 14, 0x50010001, 0, 0},
      {"#128", "Check", IDC_CHECK, 10, 50, 50, 10, 0x50010002, 0, 0},
      {"#128", "Auto check", IDC_AUTOCHECK, 10, 60, 50, 10, 0x50010003, 0, 0},
      {"#128", "Radio", IDC_RADIO, 10, 70, 50, 10, 0x50030004, 0, 0},
      {"#128", "Auto radio", IDC_AUTORADIO, 10, 80, 50, 10, 0x50010009, 0, 0},
      {"#128", "Group", 0xFFFFFFFF, 5, 45, 60, 50, 0x50000007, 0, 0},
      {"#129", "", IDC_NAME, 70, 10, 80, 12, 0x50810080, 0, 0},
      {"#133", "", IDC_COMBO, 70, 30, 80, 60, 0x50210003, 0x200, 9},
      // The script's combo type replaces the keyword's CBS_SIMPLE.
      {"#133", "", IDC_DROPDOWN, 70, 95, 80, 60, 0x50210002, 0, 0},
      {"#131", "", IDC_LIST, 70, 50, 80, 40, 0x50A00003, 0, 0},
      {"#132", "", IDC_SCROLL, 160, 10, 10, 80, 0x50000001, 0, 0},
      {"#130", "#130", IDC_APPICON, 180, 10, 20, 20, 0x50000003, 0, 0},
      {"#130", "NAMEDICON", 0xFFFFFFFF, 180, 40, 0, 0, 0x50000003, 0, 0},
      {"SysListView32", "", IDC_REPORT, 10, 100, 100, 50, 0x50810001, 0, 0},
      {"#128", "Owner", IDC_OWNER, 120, 100, 40, 14, 0x5001000B, 0x20000, 55},
      {"#130", "#120", 0xFFFFFFFF, 170, 100, 0, 0, 0x4000000E, 0, 0},
      // The About box's version text: multi-line, read-only, wants Return.
      {"#129", "", IDC_VERSION, 7, 7, 212, 40, 0x50001884, 0, 0},
  };
  // Stops here on a mismatch, as the loop would otherwise read bytes that are no controls.
  ASSERT_EQ(count, std::size(items));
  for (const Item& it : items) {
    SCOPED_TRACE(it.text[0] ? it.text : it.cls);
    // Padding stands before a control and not after it, which is why the last one ends exactly at
    // the end of the data.
    r.align();
    // Help id, extended style and style come in this order, the reverse of the older template for
    // the two styles.
    EXPECT_EQ(r.dw(), it.help);
    EXPECT_EQ(r.dw(), it.exStyle);
    EXPECT_EQ(r.dw(), it.style);
    EXPECT_EQ(static_cast<short>(r.w()), it.x);
    EXPECT_EQ(static_cast<short>(r.w()), it.y);
    EXPECT_EQ(static_cast<short>(r.w()), it.cx);
    EXPECT_EQ(static_cast<short>(r.w()), it.cy);
    EXPECT_EQ(r.dw(), it.id);
    EXPECT_EQ(r.szOrOrd(), it.cls);
    EXPECT_EQ(r.szOrOrd(), it.text);
    EXPECT_EQ(r.w(), 0);  // no creation data
  }
  // Nothing may be left over: a field of the wrong size would show here even if its value happened
  // to fit.
  EXPECT_EQ(r.pos, d.size());
}

TEST(ResourceTables, MenuTemplatesHaveTheStandardLayout) {
  Bytes menu;
  menu.w(0).w(0);
  // A popup has flags and text but no id; its items follow at once.
  menu.w(0x10).s(u"&File");
  menu.w(0).w(ID_FILE_OPEN).s(u"&Open...\tCtrl+O");
  menu.w(0x800).w(0).s(u"");             // separator
  menu.w(0x81).w(ID_APP_EXIT).s(u"E&xit");  // GRAYED, last of its level
  menu.w(0x4090).s(u"&Help");               // POPUP, HELP, last
  // The literal is split because \x08F would be read as one longer hexadecimal number. This item
  // is the last of the Help popup, whose own entry was the last of the bar, so the menu ends here.
  menu.w(0x8A).w(ID_APP_ABOUT).s(u"&About\x08" u"F1");
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(IDR_MAIN), RT_MENU), menu.b);

  Bytes ex;
  // Version 1, then the distance of 4 to the first item, which skips the help id written behind
  // it.
  ex.w(1).w(4).d(0);
  // An item holds type, state, id, a word of flags and its text. The flag 0x01 marks a popup, and
  // only then does a help id, here 99, follow the padded text.
  ex.align().d(0).d(0).d(200).w(0x01).s(u"&View").align().d(99);
  ex.align().d(0).d(0x8).d(ID_VIEW_TOOLBAR).w(0).s(u"&Toolbar").align();
  ex.align().d(0x800).d(0).d(0).w(0).s(u"").align();
  // 0x80 marks the last item of a level: this one closes the popup, and the one below closes the
  // bar.
  ex.align().d(0x200).d(0).d(301).w(0x80).s(u"Radio").align();
  // The final padding belongs to the resource: the item takes 12 + 2 + 12 = 26 bytes, and two
  // zeros make it 28.
  ex.align().d(0).d(0x3).d(302).w(0x80).s(u"&Quit").align();
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(IDR_EX), RT_MENU), ex.b);
}

TEST(ResourceTables, AcceleratorsAreSixByteRecords) {
  std::vector<BYTE> d = Res(nullptr, MAKEINTRESOURCE(IDR_ACCEL), RT_ACCELERATOR);
  struct Rec {
    // Written as a full word below, which makes three words, or six bytes, for each record.
    BYTE flags;
    WORD key, cmd;
  };
  const Rec expected[] = {
      {0x00, 3, ID_EDIT_COPY},                 // "^C": the control character
      {0x00, 'a', ID_EDIT_COPY + 1},           // a character as written
      {0x09, 'N', ID_FILE_NEW},                // VIRTKEY, CONTROL: the letter's key
      {0x0F, 0x70, ID_HELP_INDEX},             // VK_F1 with SHIFT, CONTROL, NOINVERT
      {0x10, 'x', ID_APP_EXIT},                // ASCII with ALT
      {0x00, 65, ID_APP_ABOUT},                // a number is a character
  };
  Bytes e;
  for (const Rec& r : expected) e.w(r.flags).w(r.key).w(r.cmd);
  EXPECT_EQ(d, e.b);
  ASSERT_EQ(d.size(), 6 * std::size(expected));
  auto* accel = reinterpret_cast<const ACCEL*>(d.data());
  // Row 3 is read through ACCEL too, to show that the structure has the same six-byte step as the
  // data.
  EXPECT_EQ(accel[3].key, 0x70);
  EXPECT_EQ(accel[3].cmd, ID_HELP_INDEX);
}

TEST(ResourceTables, ToolbarAndDataResources) {
  Bytes tb;
  // Version, button width and height, number of entries, then one command each. The 0 among them
  // is a separator and counts as an entry.
  tb.w(1).w(16).w(15).w(4).w(ID_FILE_NEW).w(ID_FILE_OPEN).w(0).w(ID_APP_ABOUT);
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(IDR_TOOLBAR), RT_TOOLBAR), tb.b);

  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(IDR_REG), "REGISTRY"), FileBytes("data/sample.rgs"));
  // Type names are found without regard to case.
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(IDR_REG), "registry"), FileBytes("data/sample.rgs"));
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(1), "TYPELIB"), FileBytes("data/sample.tlb"));
  // The type may be a number of the script's own as well as a name.
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(IDR_DATA), MAKEINTRESOURCE(1000)), FileBytes("data/sample.rgs"));
  EXPECT_EQ(Res(nullptr, "lower", "Script"), std::vector<BYTE>{'x'});

  // From the static library's own script: the program holds two tables.
  std::vector<BYTE> fromLib = Res(nullptr, "STATICRES", RT_RCDATA);
  EXPECT_EQ(std::string(fromLib.begin(), fromLib.end()), "from the library");

  // Narrow text as bytes, numbers as WORDs (DWORDs with L), wide text as UTF-16.
  std::vector<BYTE> raw{'a', 'b', 0, 0x42, 0x41, 4, 3, 2, 1, 'W', 0, 0x3A, 0x26, 0xFF, 0xFF};
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(300), RT_RCDATA), raw);
}

TEST(ResourceTables, LookupByNameNumberAndLanguage) {
  // A name written as # and digits means the number, so both calls must find the same entry.
  EXPECT_EQ(FindResource(nullptr, "#101", RT_DIALOG), FindResource(nullptr, MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG));
  EXPECT_NE(FindResource(nullptr, "nameddlg", RT_DIALOG), nullptr);
  // The type can be written that way too: 5 is the number of RT_DIALOG.
  EXPECT_NE(FindResource(nullptr, "NAMEDDLG", "#5"), nullptr);

  // Without a language: US English before other languages.
  EXPECT_EQ(Res(nullptr, MAKEINTRESOURCE(IDR_LANG), RT_RCDATA), (std::vector<BYTE>{'e', 'n'}));
  // German, asked for by name, although the search without a language prefers English.
  HRSRC de = FindResourceEx(nullptr, RT_RCDATA, MAKEINTRESOURCE(IDR_LANG), MAKELANGID(0x07, 0x01));
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(memcmp(LockResource(LoadResource(nullptr, de)), "de", 2), 0);

  struct Miss {
    LPCSTR type, name;
    WORD lang;
    DWORD error;
  };
  // The error tells how far the search came: an unknown type is reported before the name is looked
  // at, and a missing language only when type and name exist. "#12x" is no number and counts as a
  // bad parameter.
  const Miss misses[] = {
      {RT_RCDATA, MAKEINTRESOURCE(IDR_LANG), MAKELANGID(0x0c, 0x01), ERROR_RESOURCE_LANG_NOT_FOUND},
      {RT_DIALOG, MAKEINTRESOURCE(999), 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_HTML, MAKEINTRESOURCE(IDD_SMALL), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"NOSUCHTYPE", "X", 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {RT_DIALOG, "#12x", 0, ERROR_INVALID_PARAMETER},
  };
  for (const Miss& m : misses) {
    // Cleared so that an error left by the row before cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(FindResourceEx(nullptr, m.type, m.name, m.lang), nullptr);
    EXPECT_EQ(GetLastError(), m.error);
  }

  // A handle that is no resource of any table.
  int notAResource = 0;
  HRSRC bogus = reinterpret_cast<HRSRC>(&notAResource);
  EXPECT_EQ(LoadResource(nullptr, bogus), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, bogus), 0u);
}

TEST(ResourceTables, EnumResourceNamesListsEachNameOnce) {
  std::vector<std::string> names;
  // A lambda without captures turns into the plain function pointer the call needs; the vector
  // travels through the LONG_PTR.
  auto collect = [](HMODULE, LPCSTR, LPSTR name, LONG_PTR p) -> BOOL {
    auto* v = reinterpret_cast<std::vector<std::string>*>(p);
    // A number arrives in the place of a pointer and must not be read as text, so it is told apart
    // first.
    v->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name);
    return TRUE;
  };
  EXPECT_TRUE(EnumResourceNames(nullptr, RT_DIALOG, collect, reinterpret_cast<LONG_PTR>(&names)));
  // Compared without sorting: numbers come in rising order and names after them.
  EXPECT_EQ(names, (std::vector<std::string>{"#101", "#102", "NAMEDDLG"}));

  names.clear();
  EXPECT_TRUE(EnumResourceNames(nullptr, RT_RCDATA, collect, reinterpret_cast<LONG_PTR>(&names)));
  // Two languages of #115 count once; STATICRES comes from the static library's table.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"#115", "#300", "STATICRES"}));

  // A callback that returns FALSE ends the listing, and the caller sees that as a failure with an
  // error code of its own.
  auto stop = [](HMODULE, LPCSTR, LPSTR, LONG_PTR) -> BOOL { return FALSE; };
  EXPECT_FALSE(EnumResourceNames(nullptr, RT_DIALOG, stop, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
}

// Strings are stored in blocks of sixteen ids, so 15 is the last of the first block and 16 opens
// the second. The cases lie on both sides of that border and at the far end.
TEST(StringResources, LoadStringFindsIdsInEveryBlock) {
  struct Case {
    UINT id;
    const char* text;
  };
  const Case cases[] = {
      {IDS_FIRST, "First"},
      {IDS_TAB, "Tab\there, quote \"q\", backslash \\"},
      {3, "Three from the included script"},
      {IDS_LAST_OF_BLOCK, "Fifteen"},
      {IDS_NEXT_BLOCK, "Sixteen joined"},
      {IDS_UNICODE, "Grüße € 𝄞"},
      {IDS_TOP, "top"},
  };
  for (const Case& c : cases) {
    char buf[256];
    // The result counts bytes of UTF-8 without the closing zero, as strlen does, and not
    // characters.
    EXPECT_EQ(LoadString(nullptr, c.id, buf, sizeof buf), static_cast<int>(strlen(c.text))) << c.id;
    EXPECT_STREQ(buf, c.text);
  }
  std::string whole;
  // Fills a std::string, so the caller needs no buffer size; the length shows that nothing was
  // cut.
  ASSERT_TRUE(NvLoadString(Program(), IDS_LONG, whole));
  EXPECT_EQ(whole.size(), 100u);

  CString s;
  EXPECT_TRUE(s.LoadString(IDS_FIRST));
  EXPECT_STREQ(static_cast<LPCSTR>(s), "First");
  // A missing id is reported by the return value.
  EXPECT_FALSE(s.LoadString(4));
}

TEST(StringResources, MissingIdsAndShortBuffers) {
  // 4 lies in a block that exists; 5000 and 70000 in none.
  for (UINT id : {4u, 14u, 5000u, 70000u}) {
    // Filled beforehand to show that a miss empties the buffer and does not leave old text in it.
    char buf[16] = "junk";
    SetLastError(0);
    EXPECT_EQ(LoadString(nullptr, id, buf, sizeof buf), 0) << id;
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << id;
  }
  // Cut short on a character boundary: "Grü" is 4 bytes, "Grüß" 6.
  char small[6];
  // Five bytes leave four for text, just enough for G, r and the two bytes of ü.
  EXPECT_EQ(LoadString(nullptr, IDS_UNICODE, small, 5), 4);
  EXPECT_STREQ(small, "Grü");
  // Three bytes of room would split the ü, so the text ends after two.
  EXPECT_EQ(LoadString(nullptr, IDS_UNICODE, small, 4), 2);
  EXPECT_STREQ(small, "Gr");
  // One byte holds only the closing zero.
  EXPECT_EQ(LoadString(nullptr, IDS_FIRST, small, 1), 0);
  EXPECT_EQ(LoadString(nullptr, IDS_FIRST, nullptr, 10), 0);
}

std::string ProgramPath() {
  char path[4096];
  GetModuleFileName(nullptr, path, sizeof path);
  return path;
}

// Asks for the size first and then fetches the block into a buffer of its own. An empty result
// means that the file has none.
std::vector<BYTE> VersionBlock(const std::string& file) {
  // Starts as 1 so that the check below proves the call sets it to 0.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSize(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return {};
  std::vector<BYTE> block(size + 1);
  EXPECT_TRUE(GetFileVersionInfo(file.c_str(), 0, size, block.data()));
  return block;
}

std::string QueryText(const std::vector<BYTE>& block, const char* path, UINT* len = nullptr) {
  LPVOID p = nullptr;
  UINT n = 0;
  if (!VerQueryValue(block.data(), path, &p, &n)) return "<none>";
  if (len) *len = n;
  // The pointer leads into block; the returned string is a copy and may outlive it.
  return static_cast<const char*>(p);
}

TEST(VersionInfo, ProgramBlockAnswersTheUsualPaths) {
  std::vector<BYTE> block = VersionBlock(ProgramPath());
  ASSERT_FALSE(block.empty());

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The path "\\" means the root, whose value is the fixed part.
  ASSERT_TRUE(VerQueryValue(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwStrucVersion, 0x00010000u);
  // Two numbers share a DWORD, the first in the high half: version 2, 0, 1, 5 gives 0x00020000
  // here and 0x00010005 below.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010005u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  // The last two parts are 0 and 299, so the high half is empty.
  EXPECT_EQ(fixed->dwProductVersionLS, 299u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileOS, 4u);
  EXPECT_EQ(fixed->dwFileType, 1u);

  // Two translations; the reader takes the last one.
  WORD* trans = nullptr;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&trans), &len));
  // Two pairs of language and code page, each a WORD: 2 * 2 * 2 bytes.
  ASSERT_EQ(len, 8u);
  EXPECT_EQ(trans[0], 0x409);
  EXPECT_EQ(trans[1], 1200);
  char sub[64];
  // The second pair starts at index 2. The table's name is both numbers as four hexadecimal digits
  // each: 1200 is 04b0.
  snprintf(sub, sizeof sub, "\\StringFileInfo\\%04x%04x\\", trans[2], trans[3]);
  EXPECT_STREQ(sub, "\\StringFileInfo\\040704b0\\");
  EXPECT_EQ(QueryText(block, (std::string(sub) + "ProductVersion").c_str()), "2, 0, 1, 5 (de)");

  struct Case {
    const char* path;
    const char* text;
    UINT len;
  };
  // Lengths are bytes with the closing zero: ten characters give 11, and the two-byte ü and ß
  // bring "Grüße test" to 13. An empty value has length 1, a missing one leaves n at 0. The second
  // row shows that case does not matter in a path.
  const Case cases[] = {
      {"\\StringFileInfo\\040904b0\\ProductVersion", "2, 0, 1, 5", 11},
      {"\\stringfileinfo\\040904B0\\PRODUCTVERSION", "2, 0, 1, 5", 11},
      {"\\StringFileInfo\\040904b0\\CompanyName", "Norvale Test Works", 19},
      {"\\StringFileInfo\\040904b0\\FileDescription", "Grüße test", 13},
      {"\\StringFileInfo\\040904b0\\OLESelfRegister", "", 1},
      {"\\StringFileInfo\\040904b0\\LegalTrademarks", "<none>", 0},
      {"\\StringFileInfo\\00000000\\ProductVersion", "<none>", 0},
  };
  for (const Case& c : cases) {
    UINT n = 0;
    EXPECT_EQ(QueryText(block, c.path, &n), c.text) << c.path;
    EXPECT_EQ(n, c.len) << c.path;
  }
  LPVOID p = nullptr;
  // A node that only holds others is found, but has no value of its own.
  EXPECT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo", &p, &len));
  EXPECT_EQ(len, 0u);
}

TEST(VersionInfo, FilesWithoutABlockAndShortBuffers) {
  struct Case {
    std::string file;
    DWORD error;
  };
  char platformLib[4096];
  // Asks for the path of a library that is already loaded, so the test does not depend on where it
  // was built.
  ASSERT_GT(GetModuleFileName(GetModuleHandle("libnvplatform.so"), platformLib, sizeof platformLib), 0u);
  // The three rows fail at different stages: no file, a file that is no module, and a module
  // without the resource.
  const Case cases[] = {
      {std::string(NVRC_TEST_DIR) + "/data/no-such-file", ERROR_FILE_NOT_FOUND},
      {std::string(NVRC_TEST_DIR) + "/data/sample.rgs", ERROR_RESOURCE_TYPE_NOT_FOUND},  // not a module
      {platformLib, ERROR_RESOURCE_TYPE_NOT_FOUND},  // a module without a version block
  };
  for (const Case& c : cases) {
    DWORD handle = 0;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSize(c.file.c_str(), &handle), 0u) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
  }
  DWORD size = GetFileVersionInfoSize(ProgramPath().c_str(), nullptr);
  ASSERT_GT(size, 0u);
  // The pattern would show any byte written by the call that must fail.
  std::vector<BYTE> buf(size, 0xEE);
  // One byte too few is enough to be refused.
  EXPECT_FALSE(GetFileVersionInfo(ProgramPath().c_str(), 0, size - 1, buf.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buf[0], 0xEE);  // nothing half-written
}

// 32-bit top-down pixels of a bitmap.
std::vector<DWORD> Pixels(HBITMAP hbm, int* w, int* h) {
  BITMAP bm{};
  GetObject(hbm, sizeof bm, &bm);
  *w = bm.bmWidth;
  *h = bm.bmHeight;
  // Asking for 32 bits makes every pixel one DWORD, so rows need no padding and the vector can be
  // width times height.
  BITMAPINFO bmi = NvGdiDib32Info(bm.bmWidth, bm.bmHeight);
  std::vector<DWORD> px(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  // GetDIBits needs a device context even though nothing is drawn.
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, hbm, 0, static_cast<UINT>(bm.bmHeight), px.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  return px;
}

TEST(ResourceImages, BitmapsLoadLikeTheirFiles) {
  struct Case {
    int id;
    const char* file;
    int w, h;
    // Counted from 0 and from the top left. The two rows for IDB_PAL differ only in y, so a
    // picture stored upside down would fail.
    int x, y;
    DWORD rgb;  // 0x00RRGGBB of that pixel
  };
  const Case cases[] = {
      {IDB_BITS, "data/bits.bmp", 5, 3, 4, 2, 0xAAA550},  // 24-bit, padded rows
      {IDB_PAL, "data/pal8_gap.bmp", 4, 2, 2, 0, 0x0000FF},  // gap between colour table and bits
      {IDB_PAL, "data/pal8_gap.bmp", 4, 2, 2, 1, 0x00FF00},
      {IDB_LOGO, "data/logo.png", 3, 2, 1, 1, 0xC86432},  // PNG stored as a 32-bit DIB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HBITMAP res = static_cast<HBITMAP>(
        LoadImage(Program(), MAKEINTRESOURCE(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    std::string path = std::string(NVRC_TEST_DIR) + "/" + c.file;
    // The file is loaded in the same way, so the two pixel arrays can be compared as they are.
    HBITMAP file =
        static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(res, nullptr);
    ASSERT_NE(file, nullptr);
    int w, h, fw, fh;
    std::vector<DWORD> a = Pixels(res, &w, &h), b = Pixels(file, &fw, &fh);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(a, b);
    // For the first row the index is 2 * 5 + 4 = 14, the last of 15 pixels. The mask drops the top
    // byte, which is no colour.
    EXPECT_EQ(a[static_cast<size_t>(c.y * w + c.x)] & 0xFFFFFF, c.rgb);
    DeleteObject(res);
    DeleteObject(file);
  }
  // Asks for twice the stored 5 x 3.
  HBITMAP scaled = static_cast<HBITMAP>(LoadImage(Program(), MAKEINTRESOURCE(IDB_BITS), IMAGE_BITMAP, 10, 6, 0));
  BITMAP bm{};
  GetObject(scaled, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 10);
  EXPECT_EQ(bm.bmHeight, 6);
  DeleteObject(scaled);
}

// Each picture is loaded in its stored size, except the second row, where LR_DEFAULTSIZE makes the
// same icon 32 x 32. The last two columns are the hot spot, which only the pointer has away from
// the corner.
TEST(ResourceImages, IconsAndCursors) {
  struct Case {
    int id;
    UINT type;
    UINT flags;
    int w, h;
    BOOL fIcon;
    DWORD hx, hy;
  };
  const Case cases[] = {
      {IDI_APP, IMAGE_ICON, 0, 16, 16, TRUE, 0, 0},
      {IDI_APP, IMAGE_ICON, LR_DEFAULTSIZE, 32, 32, TRUE, 0, 0},
      {IDI_LOGO, IMAGE_ICON, 0, 3, 2, TRUE, 0, 0},
      {IDC_POINTER, IMAGE_CURSOR, 0, 16, 16, FALSE, 3, 5},
      {IDC_LOGOCUR, IMAGE_CURSOR, 0, 3, 2, FALSE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HICON icon = static_cast<HICON>(LoadImage(Program(), MAKEINTRESOURCE(c.id), c.type, 0, 0, c.flags));
    ASSERT_NE(icon, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon, &ii));
    BITMAP bm{};
    // An icon without colours has only its mask, so the size is taken from that.
    GetObject(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, c.w);
    EXPECT_EQ(bm.bmHeight, c.h);
    EXPECT_EQ(ii.fIcon, c.fIcon);
    EXPECT_EQ(ii.xHotspot, c.hx);
    EXPECT_EQ(ii.yHotspot, c.hy);
    // GetIconInfo hands out bitmaps that belong to the caller; destroying the icon does not free
    // them.
    DeleteObject(ii.hbmMask);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    DestroyIcon(icon);
  }
  // A picture of another kind, a missing one, and the system's own (NULL instance).
  SetLastError(0);
  // The id exists, but as a bitmap: for the search that is a missing name among the icons.
  EXPECT_EQ(LoadImage(Program(), MAKEINTRESOURCE(IDB_BITS), IMAGE_ICON, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(LoadImage(Program(), MAKEINTRESOURCE(999), IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(IDB_BITS), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

// Shared loads of the same size give the same handle; another size or a load without LR_SHARED
// gives a new one. Only the unshared icon is destroyed here, since shared ones are not the
// caller's to free.
TEST(ResourceImages, SharedImagesAreLoadedOnce) {
  HANDLE a = LoadImage(Program(), MAKEINTRESOURCE(IDI_APP), IMAGE_ICON, 0, 0, LR_SHARED);
  HANDLE b = LoadImage(Program(), MAKEINTRESOURCE(IDI_APP), IMAGE_ICON, 0, 0, LR_SHARED);
  HANDLE big = LoadImage(Program(), MAKEINTRESOURCE(IDI_APP), IMAGE_ICON, 32, 32, LR_SHARED);
  HANDLE own = LoadImage(Program(), MAKEINTRESOURCE(IDI_APP), IMAGE_ICON, 0, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, big);
  EXPECT_NE(a, own);
  DestroyIcon(static_cast<HICON>(own));
}

// Copies the plugin to a path that no module was loaded from. Both streams close when the function
// returns, so the copy is complete for the caller, who must remove the file and its directory.
std::string CopyOfPlugin() {
  char tmpl[] = "/tmp/nvrc-test-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string copy = dir + "/copy-of-plugin.so";
  std::ifstream in(NVRC_PLUGIN, std::ios::binary);
  std::ofstream out(copy, std::ios::binary);
  out << in.rdbuf();
  return copy;
}

TEST(ModuleResources, VersionOfAnUnloadedSharedObject) {
  std::string copy = CopyOfPlugin();
  // The test means nothing if the copy is already loaded, so this is checked first.
  ASSERT_EQ(GetModuleHandle(copy.c_str()), nullptr);
  std::vector<BYTE> block = VersionBlock(copy);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904b0\\ProductVersion"), "1, 0, 0, 299");
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904b0\\OriginalFilename"), "Plugin.OCX");
  EXPECT_EQ(GetModuleHandle(copy.c_str()), nullptr);  // read, not loaded
  unlink(copy.c_str());
  // The directory can only be removed once it is empty, hence after the file.
  rmdir(copy.substr(0, copy.rfind('/')).c_str());
}

TEST(ModuleResources, SharedObjectResourcesBelongToItsHandle) {
  // Warm up the drawing module so that the object count below only sees ours.
  DeleteObject(LoadImage(Program(), MAKEINTRESOURCE(IDB_BITS), IMAGE_BITMAP, 0, 0, 0));
  // The base for the counts below, taken before the plugin can add a picture.
  DWORD objects = NvGdiObjectCount();

  HMODULE plugin = LoadLibrary(NVRC_PLUGIN);
  ASSERT_NE(plugin, nullptr);
  EXPECT_NE(FindResource(plugin, MAKEINTRESOURCE(200), RT_DIALOG), nullptr);
  // Neither side sees the other's dialogs: the plugin's 200 is unknown to the program, and the
  // program's own is unknown to the plugin.
  EXPECT_EQ(FindResource(Program(), MAKEINTRESOURCE(200), RT_DIALOG), nullptr);
  EXPECT_EQ(FindResource(plugin, MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG), nullptr);

  // The property page: a child dialog of 250 x 62 with one static text at 7, 25.
  std::vector<BYTE> page = Res(plugin, MAKEINTRESOURCE(200), RT_DIALOG);
  // Makes sure that the header is complete before the bytes are read as a structure.
  ASSERT_GE(page.size(), sizeof(DLGTEMPLATE));
  auto* t = reinterpret_cast<const DLGTEMPLATE*>(page.data());
  EXPECT_EQ(t->style, 0x40000040u);  // WS_CHILD | DS_SETFONT
  EXPECT_EQ(t->cx, 250);
  EXPECT_EQ(t->cy, 62);
  EXPECT_EQ(t->cdit, 1);

  char buf[64];
  EXPECT_GT(LoadString(plugin, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Plugin Control");
  EXPECT_GT(LoadString(plugin, 200, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "General");
  // Both modules have a string with id 1; the handle alone decides which one is returned.
  EXPECT_GT(LoadString(nullptr, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "First");
  EXPECT_EQ(Res(plugin, MAKEINTRESOURCE(1), "TYPELIB"), FileBytes("data/sample.tlb"));

  // The loaded module's version block comes from its table.
  std::vector<BYTE> block = VersionBlock(NVRC_PLUGIN);
  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904b0\\FileDescription"), "Plugin ActiveX Control Module");

  // A shared picture lives as long as its module.
  HANDLE shared = LoadImage(plugin, MAKEINTRESOURCE(1), IMAGE_BITMAP, 0, 0, LR_SHARED);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadImage(plugin, MAKEINTRESOURCE(1), IMAGE_BITMAP, 0, 0, LR_SHARED), shared);
  // Two shared loads add one object, not two.
  EXPECT_EQ(NvGdiObjectCount(), objects + 1);
  // The test never deletes the shared picture; unloading the module has to do it, and the next
  // count proves that.
  EXPECT_TRUE(FreeLibrary(plugin));
  EXPECT_EQ(NvGdiObjectCount(), objects);

  // Loaded again, it registers again.
  plugin = LoadLibrary(NVRC_PLUGIN);
  ASSERT_NE(plugin, nullptr);
  EXPECT_NE(FindResource(plugin, MAKEINTRESOURCE(200), RT_DIALOG), nullptr);
  FreeLibrary(plugin);
}

}  // namespace

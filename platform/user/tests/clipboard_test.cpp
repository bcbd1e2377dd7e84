// The clipboard: opening, text in its three forms, registered formats,
// delayed rendering, owners, bitmaps, and sharing with another process.
#include <sys/wait.h>
#include <unistd.h>
#include <win/gdisurface.h>

#include <cstring>
#include <functional>
#include <string>

#include "user_test_support.h"

// Runs the clipboard through its whole life: open, empty, set, read and close, from this thread,
// from other threads and from a helper process. Put does the writing half in one go and Read
// copies text out of a handle, so most tests put something in as one format and look at what comes
// out as another. Window handlers set through Recorder play the owner that renders late. The
// clipboard is state shared by all tests here, so they close what they open on the test's thread,
// and the test that installs an external clipboard takes it out again.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

// Copies the bytes into a new moveable block, the kind SetClipboardData takes. A successful set
// hands the block to the clipboard; after a failed one it still belongs to the caller.
HGLOBAL Block(const void* data, size_t n) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(g), data, n);
  GlobalUnlock(g);
  return g;
}

// The + 1 includes the terminator, which the text formats need to mark their end.
HGLOBAL Text(const char* s) { return Block(s, strlen(s) + 1); }

std::string Read(HANDLE h) {
  // A marker instead of an empty string, so a missing format cannot pass for empty text.
  if (!h) return "<null>";
  const char* p = static_cast<const char*>(GlobalLock(h));
  // The length is capped at the block's size, so a block without a terminator is not read past its
  // end.
  std::string s(p, strnlen(p, GlobalSize(h)));
  GlobalUnlock(h);
  return s;
}

bool Put(HWND owner, UINT format, HANDLE data) {
  if (!OpenClipboard(owner)) return false;
  // EmptyClipboard comes first because it makes the opening window the owner and clears the old
  // contents. The clipboard is closed even when the set fails. A null handle would make this
  // return false, as the set then returns null, so the delayed tests call the functions directly.
  bool ok = EmptyClipboard() && SetClipboardData(format, data);
  return CloseClipboard() && ok;
}

// Waits for a thread while serving what other threads send to this one.
void JoinServing(HANDLE t) {
  // A delayed format is rendered by a message sent to this thread, so a wait that did not serve
  // sends would leave both threads waiting for each other.
  EXPECT_EQ(nv::WaitServing(1, &t, 0, 20000, 0), WAIT_OBJECT_0);
  CloseHandle(t);
}

class Clipboard : public UserTest {};

TEST_F(Clipboard, TextComesInAllThreeForms) {
  HWND w = Top();
  DWORD before = GetClipboardSequenceNumber();
  ASSERT_TRUE(Put(w, CF_TEXT, Text("h\xC3\xA9llo \xF0\x9F\x98\x80")));  // héllo and an emoji
  EXPECT_GT(GetClipboardSequenceNumber(), before);
  EXPECT_EQ(GetClipboardOwner(), w);
  for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) EXPECT_TRUE(IsClipboardFormatAvailable(f)) << f;
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  // One CF_TEXT put counts as three formats, since the other two text forms are offered with it.
  // The enumeration below starts at 0, takes the last format to get the next, and ends with 0.
  EXPECT_EQ(CountClipboardFormats(), 3);
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), static_cast<UINT>(CF_OEMTEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_OEMTEXT), static_cast<UINT>(CF_UNICODETEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), 0u);
  HANDLE u = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(u);
  const auto* w16 = static_cast<const char16_t*>(GlobalLock(u));
  // The emoji is one code point but two UTF-16 units, so this also checks that surrogate pairs are
  // built.
  EXPECT_EQ(std::u16string(w16), std::u16string(u"h\u00e9llo \U0001F600"));
  GlobalUnlock(u);
  // The same block again while the contents stay.
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), u);
  EXPECT_EQ(Read(GetClipboardData(CF_OEMTEXT)), "h\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  CloseClipboard();
  // And back: UTF-16 in, UTF-8 out.
  const char16_t in[] = u"\u00fcber";
  ASSERT_TRUE(Put(w, CF_UNICODETEXT, Block(in, sizeof in)));
  ASSERT_TRUE(OpenClipboard(w));
  // The literal is split because b and e are hex digits: written in one piece, the escape after
  // \xC3 would run on into "be".
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)),
            "\xC3\xBC"
            "ber");
  CloseClipboard();
}

TEST_F(Clipboard, OpeningIsExclusiveAndRequiredForData) {
  HWND w = Top();
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  HGLOBAL orphan = Text("x");
  // Without an open clipboard the set fails and the block stays ours, hence the GlobalFree after
  // it.
  EXPECT_EQ(SetClipboardData(CF_TEXT, orphan), nullptr);
  GlobalFree(orphan);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_TRUE(OpenClipboard(w));  // the same thread again
  EXPECT_EQ(GetOpenClipboardWindow(), w);
  // Starts as TRUE so that the first run has to change it; the second run has to change it back.
  BOOL other = TRUE;
  auto body = [&]() -> DWORD {
    other = OpenClipboard(nullptr);
    return 0;
  };
  // Opening is exclusive per thread: this one may open again, another thread of the same process
  // may not until it has been closed.
  Join(Spawn(&body));
  EXPECT_FALSE(other);
  CloseClipboard();
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  Join(Spawn(&body));
  EXPECT_TRUE(other);
}

TEST_F(Clipboard, RegisteredFormatsCarryBytes) {
  HWND w = Top();
  UINT f = RegisterClipboardFormat("KitPlannerManagerClpFmt");
  ASSERT_GE(f, 0xC000u);
  // Names match without regard to case, and the first spelling is the one read back below, 23
  // characters long.
  EXPECT_EQ(RegisterClipboardFormat("kitplannermanagerclpfmt"), f);
  char name[64];
  EXPECT_EQ(GetClipboardFormatName(f, name, sizeof name), 23);
  EXPECT_STREQ(name, "KitPlannerManagerClpFmt");
  // A buffer of 4 holds three characters and the terminator, and the result counts the characters
  // alone.
  EXPECT_EQ(GetClipboardFormatName(f, name, 4), 3);
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
  // Zeros at the start and in the middle would cut the data short if it were treated as text; all
  // 6 bytes have to come back.
  const uint8_t bytes[] = {0, 1, 2, 0xFF, 0, 7};
  ASSERT_TRUE(Put(w, f, Block(bytes, sizeof bytes)));
  EXPECT_TRUE(IsClipboardFormatAvailable(f));
  ASSERT_TRUE(OpenClipboard(w));
  HANDLE h = GetClipboardData(f);
  ASSERT_TRUE(h);
  ASSERT_EQ(GlobalSize(h), sizeof bytes);
  EXPECT_EQ(memcmp(GlobalLock(h), bytes, sizeof bytes), 0);
  GlobalUnlock(h);
  UINT prio[] = {CF_TEXT, f};
  // CF_TEXT is listed first but is not on the clipboard, so the next entry wins.
  EXPECT_EQ(GetPriorityClipboardFormat(prio, 2), static_cast<int>(f));
  CloseClipboard();
}

TEST_F(Clipboard, DelayedFormatsAreRenderedByTheOwnerOnDemand) {
  HWND owner = Top();
  int renders = 0;
  Recorder::Get().handlers[owner] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_RENDERFORMAT && wp == CF_TEXT) {
      ++renders;
      // The owner answers without opening the clipboard.
      EXPECT_TRUE(SetClipboardData(CF_TEXT, Text("late")));
      return true;
    }
    return false;
  };
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  // Null data is a promise to render later. The call returns that null, so here null is the
  // expected result and no failure.
  ASSERT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // Another thread asks: the owner's thread renders while it waits.
  std::string got;
  auto body = [&]() -> DWORD {
    if (!OpenClipboard(nullptr)) return 1;
    // Asking for the UTF-16 form makes the owner render CF_TEXT, from which it is converted. The
    // second request finds that text already there, which is why renders stays at 1.
    got = Read(GetClipboardData(CF_UNICODETEXT) ? GetClipboardData(CF_TEXT) : nullptr);
    CloseClipboard();
    return 0;
  };
  JoinServing(Spawn(&body));
  EXPECT_EQ(got, "late");
  EXPECT_EQ(renders, 1);
}

TEST_F(Clipboard, OwnersHearAboutLosingTheClipboardAndAreAskedToRenderWhenGoing) {
  HWND a = Top(), b = Top();
  ASSERT_TRUE(Put(a, CF_TEXT, Text("a")));
  ASSERT_TRUE(Put(b, CF_TEXT, Text("b")));
  // The message comes from the EmptyClipboard inside the second Put, when ownership passes from a
  // to b.
  EXPECT_EQ(Recorder::Get().Count(a, WM_DESTROYCLIPBOARD), 1u);
  EXPECT_EQ(GetClipboardOwner(), b);
  // A window that goes while owing a delayed format renders everything first.
  Recorder::Get().handlers[b] = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_RENDERALLFORMATS) {
      // Unlike for WM_RENDERFORMAT, the owner has to open the clipboard itself here, as nobody is
      // holding it open on the owner's behalf.
      EXPECT_TRUE(OpenClipboard(h));
      SetClipboardData(CF_TEXT, Text("all"));
      CloseClipboard();
      return true;
    }
    return false;
  };
  ASSERT_TRUE(OpenClipboard(b));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);
  // A second promise that the handler does not keep. Once the window is gone nobody could render
  // it, so the format must disappear while the rendered text remains.
  SetClipboardData(RegisterClipboardFormat("NvNeverRendered"), nullptr);
  CloseClipboard();
  DestroyWindow(b);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat("NvNeverRendered")));
  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "all");
  CloseClipboard();
}

TEST_F(Clipboard, BitmapsTravelAsDibs) {
  HWND w = Top();
  uint32_t* bits = nullptr;
  HBITMAP bm = NvGdiCreateDib32(4, 3, &bits);
  ASSERT_TRUE(bm);
  // Pixel i holds 0x00102030 times i + 1, so each has its own value. Rows run from the top: (1, 0)
  // is index 1, twice the base, and (3, 2) is index 2 * 4 + 3 = 11, twelve times the base,
  // 0x00C18240 with carries.
  for (int i = 0; i < 12; ++i) bits[i] = 0x00102030u * static_cast<uint32_t>(i + 1);
  ASSERT_TRUE(Put(w, CF_BITMAP, bm));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(w));
  HBITMAP got = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_TRUE(got);
  BITMAP info{};
  GetObject(got, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 3);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, got);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x20, 0x40, 0x60));  // 0x00204060
  EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0xC1, 0x82, 0x40));  // 0x00C18240
  // The bitmap has to leave the DC before the DC goes. It still belongs to the clipboard, so it is
  // not deleted here.
  SelectObject(dc, old);
  DeleteDC(dc);
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_TRUE(dib);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(h->biWidth, 4);
  EXPECT_EQ(h->biBitCount, 32);
  GlobalUnlock(dib);
  CloseClipboard();
}

// The display's text reaches the suite; a query of formats, and a second
// paste of the same text, do not copy it (it may be large).
TEST_F(Clipboard, TextMeetsTheDisplaysClipboard) {
  struct Fake {
    std::string published;
    std::string foreign;
    int copies = 0;
  } fake;
  nv::ExternalClipboard ext;
  ext.ctx = &fake;
  ext.publish = [](void* ctx, const char* utf8) { static_cast<Fake*>(ctx)->published = utf8; };
  // A null out means the caller asks merely whether there is text, so copies counts real transfers
  // alone. The serial is a hash of the text: it stays the same until the text changes, and so
  // tells whether an earlier copy still holds.
  ext.foreign = [](void* ctx, std::string* out, unsigned long long* serial) {
    auto* f = static_cast<Fake*>(ctx);
    if (f->foreign.empty()) return nv::ForeignClipboard::kNone;
    if (out) {
      *out = f->foreign;
      ++f->copies;
    }
    if (serial) *serial = std::hash<std::string>()(f->foreign);
    return nv::ForeignClipboard::kText;
  };
  nv::SetExternalClipboard(ext);
  HWND w = Top();
  const char16_t wide[] = u"copied";
  ASSERT_TRUE(Put(w, CF_UNICODETEXT, Block(wide, sizeof wide)));
  EXPECT_EQ(fake.published, "copied");
  // Another program copies: the suite sees its text.
  fake.foreign = "from elsewhere";
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(CountClipboardFormats(), 3);
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(fake.copies, 0) << "a query of formats copied the text";
  HANDLE first = GetClipboardData(CF_TEXT);
  EXPECT_EQ(Read(first), "from elsewhere");
  // The same handle and a single copy show that the second paste was served from the first.
  EXPECT_EQ(GetClipboardData(CF_TEXT), first);
  EXPECT_EQ(fake.copies, 1);
  // Changed while the clipboard is still open: the new serial is enough to have the text fetched
  // again.
  fake.foreign = "changed";
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "changed");
  CloseClipboard();
  // With no foreign text the suite's own earlier contents show through again.
  fake.foreign.clear();
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "copied");
  CloseClipboard();
  // fake and the ctx pointing to it are locals, so the hooks must be gone before this test
  // returns.
  nv::SetExternalClipboard({});
}

std::string RunHelper(const std::vector<std::string>& args) {
  std::string cmd = NV_CLIP_HELPER;
  // The quotes keep an argument with spaces in one piece when the shell splits the command.
  for (auto& a : args) cmd += " '" + a + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "<popen>";
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  // A failing helper shows up in the compared text. That is why an empty string is proof enough
  // that "write" succeeded.
  if (rc != 0) out += "<rc " + std::to_string(rc) + ">";
  return out;
}

TEST_F(Clipboard, SharedWithAnotherProcess) {
  HWND w = Top();
  ASSERT_TRUE(Put(w, CF_TEXT, Text("from the test")));
  EXPECT_EQ(RunHelper({"read"}), "from the test");
  EXPECT_EQ(RunHelper({"write", "from the helper"}), "");
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "from the helper");
  CloseClipboard();
  // While the helper holds the clipboard open, nobody here can open it.
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(NV_CLIP_HELPER, NV_CLIP_HELPER, "hold", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves without running the exit handlers and buffers
    // copied from the test process.
    _exit(127);
  }
  // With the child's ends closed here, a helper that dies makes the reads below return 0 instead
  // of blocking.
  close(in[0]);
  close(out[1]);
  char line[32] = {};
  ASSERT_GT(read(out[0], line, 5), 0);
  EXPECT_STREQ(line, "held\n");
  EXPECT_FALSE(OpenClipboard(w));
  // The newline completes the helper's fgets, which lets it close the clipboard.
  ASSERT_EQ(write(in[1], "\n", 1), 1);
  memset(line, 0, sizeof line);
  // The helper prints "closed" after CloseClipboard, so once these 7 bytes are in, the
  // OpenClipboard at the end cannot race with it.
  ASSERT_GT(read(out[0], line, 7), 0);
  EXPECT_STREQ(line, "closed\n");
  int status = 0;
  waitpid(pid, &status, 0);
  close(in[1]);
  close(out[0]);
  EXPECT_TRUE(OpenClipboard(w));
  CloseClipboard();
}

}  // namespace

// The framework's registered messages: registered range, distinct numbers,
// and the same numbers in another process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <win/testsandbox.h>

#include <set>

#include "kitlocalres.h"
#include "kitstartup.h"

namespace {

// Checks the framework's registered window messages, its fixed font names and the resources it
// loads inside a CKitLocalResource scope. Message numbers sit in a table with the same index as
// their texts, and the system assigns them by text, so equal texts give equal numbers in any
// process. The resource tests load by number while a scope object lives and check that the
// module's resource handle is the same afterwards.
TEST(StartupTest, RegisteredMessagesAreDistinctAndInTheRegisteredRange) {
  std::set<UINT> seen;
  for (int i = 0; i < kKitMsgCount; ++i) {
    UINT n = KitRegisteredMessages()[i];
    EXPECT_GE(n, 0xC000u) << KitRegisteredMessageText(i);
    EXPECT_LE(n, 0xFFFFu) << KitRegisteredMessageText(i);
    EXPECT_EQ(n, RegisterWindowMessage(KitRegisteredMessageText(i)));
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kKitMsgCount));
  EXPECT_EQ(kKitMsgCount, 42);
  // The spelling is part of the message's identity: a corrected text would register as a different
  // message.
  EXPECT_STREQ(KitRegisteredMessageText(kKitMsg_DIRIRAREVI_RESETKEYBAORD), "DIRIRAREVI_RESETKEYBAORD");
  // The names read like variables, and message maps can take their address.
  const UINT* p = &KitMSG_CHECKEMPTYMINIFRAME;
  EXPECT_EQ(*p, RegisterWindowMessage("KitMSG_CHECKEMPTYMINIFRAME"));
}

TEST(StartupTest, AnotherProcessGetsTheSameNumbers) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Registers in its own order: the numbers must not depend on it.
    UINT a = RegisterWindowMessage("DIRIRAREVI__GETDOCUMENTCOLORS");
    UINT b = RegisterWindowMessage("DIRIRAREVI_RESETTOOLBAR");
    UINT both[2] = {a, b};
    ssize_t w = write(fds[1], both, sizeof both);
    // _exit ends the child without running the test program's own exit handlers, which it
    // inherited through fork.
    _exit(w == sizeof both ? 0 : 1);
  }
  // With the parent's write end closed, a child that dies early makes the read return end of file
  // instead of blocking forever.
  close(fds[1]);
  UINT got[2] = {};
  ASSERT_EQ(read(fds[0], got, sizeof got), static_cast<ssize_t>(sizeof got));
  close(fds[0]);
  int status = 0;
  // Collects the finished child so that it does not stay behind as a zombie.
  waitpid(child, &status, 0);
  EXPECT_EQ(got[0], DIRIRAREVI__GETDOCUMENTCOLORS);
  EXPECT_EQ(got[1], DIRIRAREVI_RESETTOOLBAR);
}

TEST(StartupTest, FixedFaceNames) {
  EXPECT_EQ(KitFaceTahoma(), CString("Tahoma"));
  EXPECT_EQ(KitFaceMSSansSerif(), CString("MS Sans Serif"));
  EXPECT_EQ(KitFaceArial(), CString("Arial"));
  EXPECT_EQ(KitFaceMarlett(), CString("Marlett"));
}

TEST(LocalResourceTest, FrameworkStringsResolveInsideTheScope) {
  HINSTANCE before = AfxGetResourceHandle();
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {{17039, "&Floating"}, {17042, "&Hide"}, {16033, "Auto Hide"}, {17017, "Toolbar Options"}};
  for (const auto& c : cases) {
    // Built anew for each string, so entering and leaving the scope is repeated as well.
    CKitLocalResource scope;
    CString s;
    EXPECT_TRUE(s.LoadString(c.id)) << c.id;
    EXPECT_EQ(s, CString(c.text));
  }
  EXPECT_EQ(AfxGetResourceHandle(), before);
}

TEST(LocalResourceTest, FrameworkCursorsAndIconLoadInsideTheScope) {
  CKitLocalResource scope;
  struct Case {
    UINT id;
    DWORD hotX, hotY;
  } cursors[] = {{30980, 7, 7}, {30981, 7, 7}, {16919, 5, 0}, {17047, 0, 0}, {17048, 0, 0}, {17066, 14, 7}};
  for (const auto& c : cursors) {
    HCURSOR cursor = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(c.id));
    ASSERT_NE(cursor, nullptr) << c.id;
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(cursor, &info)) << c.id;
    EXPECT_FALSE(info.fIcon) << c.id;
    EXPECT_EQ(info.xHotspot, c.hotX) << c.id;
    EXPECT_EQ(info.yHotspot, c.hotY) << c.id;
    // GetIconInfo creates these bitmaps for the caller, who must delete them. A monochrome cursor
    // has no colour bitmap, hence the null checks.
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
  }
  const int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
  HICON icon = static_cast<HICON>(
      ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(16931), IMAGE_ICON, cx, cy, LR_SHARED));
  // Loaded with LR_SHARED, so the system owns the icon and it is not destroyed here.
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
}

TEST(LocalResourceTest, ScopeLeavesTheResourceHandleAlsoWhenTheLoadThrows) {
  HINSTANCE before = AfxGetResourceHandle();
  try {
    CKitLocalResource outer;
    CKitLocalResource nested;
    // The handle is unchanged even inside two nested scopes, so framework strings must be found
    // without swapping it.
    EXPECT_EQ(AfxGetResourceHandle(), before);
    CString s;
    s.LoadString(17040);
    EXPECT_EQ(s, CString("&Docking"));
    // Unwinding destroys both scopes, the nested one first, before the handle is compared again.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(AfxGetResourceHandle(), before);
}

}  // namespace

// Windows: classes, creation and destruction order, creation data, longs and
// subclassing, properties, text, relations, handle values.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "user_test_support.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

// POSIX has programs declare environ themselves. The handle test passes it to posix_spawn so that
// the helper starts with this process's environment.
extern char** environ;

namespace {

// Adds nothing to UserTest; the separate name gives these tests a suite of their own.
class Windows : public UserTest {};

// Copies v in its order, leaving out each value found in drop; duplicates that are not dropped
// stay. The creation-failure test uses it to reduce a recording to the messages it compares.
std::vector<UINT> Without(std::vector<UINT> v, std::vector<UINT> drop) {
  std::vector<UINT> out;
  for (UINT m : v)
    if (std::find(drop.begin(), drop.end(), m) == drop.end()) out.push_back(m);
  return out;
}

}  // namespace

TEST_F(Windows, CreationSendsItsMessagesInOrderWithTheCreationData) {
  // Static, so the hook below can write to it without a capture. The same holds for seenCreate.
  static void* seenNc = nullptr;
  static void* seenCreate = nullptr;
  int data = 5;
  // The hook only looks: returning false leaves the message to its usual handling. Returning true
  // would make *r the answer, as the creation-failure test does.
  Recorder::Get().all = [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT*) {
    if (msg == WM_NCCREATE) seenNc = reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams;
    if (msg == WM_CREATE) seenCreate = reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams;
    return false;
  };
  HWND w = CreateWindowEx(0, RecorderClass(), "Title", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                          nullptr, &data);
  Keep(w);
  ASSERT_TRUE(w);
  EXPECT_EQ(seenNc, &data);
  EXPECT_EQ(seenCreate, &data);
  // The whole recording is compared, so an extra message fails the test just as a missing or
  // misplaced one does.
  std::vector<UINT> want{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(Recorder::Get().Messages(w), want);
  char text[32];
  // The returned length leaves out the terminator: 5 for "Title", although six bytes are written.
  EXPECT_EQ(GetWindowText(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
  // Overlapped windows get a caption and clip their siblings; WS_VISIBLE waits for ShowWindow.
  DWORD style = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
  // Neither this bit nor WS_EX_WINDOWEDGE below was passed in: WS_OVERLAPPEDWINDOW lacks the first
  // and the extended style was 0. Both must have been added during creation.
  EXPECT_TRUE(style & WS_CLIPSIBLINGS);
  EXPECT_FALSE(style & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_WINDOWEDGE);

  // A visible child tells its parent.
  Recorder::Get().Clear();
  HWND c = Child(w, 0, 0, 10, 10, 42);
  auto notes = Recorder::Get().Entries(WM_PARENTNOTIFY);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].hwnd, w);
  // The low word names the event and the high word carries the child's id; the child's handle
  // travels in lParam.
  EXPECT_EQ(notes[0].wp, static_cast<WPARAM>(MAKEWPARAM(WM_CREATE, 42)));
  EXPECT_EQ(reinterpret_cast<HWND>(notes[0].lp), c);
  EXPECT_EQ(GetDlgCtrlID(c), 42);
  EXPECT_EQ(GetDlgItem(w, 42), c);
}

TEST_F(Windows, CreationFailuresCleanUp) {
  // The two refusals leave different tails. A window refused at WM_NCCREATE never got WM_CREATE,
  // so it gets no WM_DESTROY either; one refused at WM_CREATE gets both closing messages.
  struct Case {
    const char* what;
    UINT refuse;
    std::vector<UINT> tail;  // last messages the window got
  } cases[] = {
      {"WM_NCCREATE answers FALSE", WM_NCCREATE, {WM_NCCREATE, WM_NCDESTROY}},
      {"WM_CREATE answers -1", WM_CREATE, {WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (auto& c : cases) {
    Recorder::Get().Reset();
    UINT refuse = c.refuse;
    // Captures the message number by value, so the stored hook does not depend on the loop's row.
    // Messages other than the refused one fall through to normal handling.
    Recorder::Get().all = [refuse](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
      if (msg != refuse) return false;
      *r = refuse == WM_CREATE ? -1 : FALSE;
      return true;
    };
    HWND w = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(w, nullptr) << c.what;
    // Sizing, showing and activation messages are dropped because they could fall between the ones
    // under test and break up the tail.
    auto seen = Without(Recorder::Get().Messages(), {WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_WINDOWPOSCHANGING,
                                                     WM_WINDOWPOSCHANGED, WM_SHOWWINDOW, WM_NCACTIVATE,
                                                     WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS});
    ASSERT_GE(seen.size(), c.tail.size()) << c.what;
    // The size check above must come first: with fewer messages than the tail has, this start
    // would lie before seen.begin(). For the WM_CREATE row it takes the last three messages.
    std::vector<UINT> tail(seen.end() - static_cast<long>(c.tail.size()), seen.end());
    EXPECT_EQ(tail, c.tail) << c.what;
    // Creation returned null, so the recording is the one place to learn the handle of the window
    // that briefly existed. Exactly one WM_NCDESTROY must name it, and the handle must be dead by
    // now.
    auto entries = Recorder::Get().Entries(WM_NCDESTROY);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(IsWindow(entries[0].hwnd));
  }
  // Cleared first, so the 1407 below has to come from this failed call and not from an earlier
  // one.
  SetLastError(0);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 1407u);  // ERROR_CANNOT_FIND_WND_CLASS
  // WS_CHILD without a parent is refused.
  EXPECT_EQ(MakeWindow(WS_CHILD, 0, 0, 1, 1, nullptr), nullptr);
}

TEST_F(Windows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = Top();
  HWND a = Child(top, 0, 0, 50, 50, 1);
  HWND a1 = Child(a, 0, 0, 10, 10, 11);
  HWND b = Child(top, 60, 0, 50, 50, 2);
  HWND b1 = Child(b, 0, 0, 10, 10, 21);
  // A popup given top as its parent argument is owned by top, not a child of it, yet it must go
  // when top goes.
  HWND owned = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, top);
  nv::test::RunUntilIdle();
  Recorder::Get().Clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<HWND> destroy, ncdestroy;
  for (auto& s : Recorder::Get().Entries(WM_DESTROY)) destroy.push_back(s.hwnd);
  for (auto& s : Recorder::Get().Entries(WM_NCDESTROY)) ncdestroy.push_back(s.hwnd);
  // The owned popup comes first in both lists. WM_DESTROY then walks the tree from the top down
  // (top, a, a1, b, b1) and WM_NCDESTROY from the leaves up (a1, a, b1, b, top). The lists are
  // compared separately, so how the two kinds interleave is not checked.
  std::vector<HWND> wantDestroy{owned, top, a, a1, b, b1};
  std::vector<HWND> wantNc{owned, a1, a, b1, b, top};
  EXPECT_EQ(destroy, wantDestroy);
  EXPECT_EQ(ncdestroy, wantNc);
  for (HWND h : {top, a, a1, b, b1, owned}) EXPECT_FALSE(IsWindow(h));
  // Stale handles stay stale: new windows never get them again.
  HWND again = MakeWindow(WS_POPUP, 0, 0, 1, 1);
  Keep(again);
  for (HWND h : {top, a, a1, b, b1, owned}) EXPECT_NE(again, h);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, SelfDeletingWindowObjectsAndReentrantDestroy) {
  // A window object that frees itself in WM_NCDESTROY and destroys itself again
  // from WM_DESTROY: the second destroy is a no-op, the object goes once.
  struct Obj {
    HWND hwnd = nullptr;
    int destroys = 0;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
      // Null until WM_NCCREATE stores the pointer. WM_GETMINMAXINFO can arrive before that, which
      // is why the branches below test self and why such messages go straight to DefWindowProc.
      auto* self = reinterpret_cast<Obj*>(GetWindowLongPtr(h, GWLP_USERDATA));
      if (m == WM_NCCREATE) {
        self = static_cast<Obj*>(reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams);
        self->hwnd = h;
        SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      }
      if (m == WM_DESTROY && self) {
        ++self->destroys;
        // Runs inside the outer DestroyWindow. It must report success without sending WM_DESTROY
        // again, or this procedure would call itself without end.
        EXPECT_TRUE(DestroyWindow(h));
      }
      if (m == WM_NCDESTROY && self) {
        // The slot is cleared before the delete, so a later message would find null and not a
        // dangling pointer. Nothing may touch self after the delete, hence the direct return.
        SetWindowLongPtr(h, GWLP_USERDATA, 0);
        delete self;
        return 0;
      }
      return DefWindowProc(h, m, wp, lp);
    }
  };
  WNDCLASS wc{};
  wc.lpfnWndProc = Obj::Proc;
  wc.lpszClassName = "NvSelfDeleting";
  ASSERT_TRUE(RegisterClass(&wc));
  // Ownership passes to the window, which deletes the object in WM_NCDESTROY. The test must not
  // delete o, nor read it once DestroyWindow has run.
  auto* o = new Obj;
  HWND h = CreateWindowEx(0, "NvSelfDeleting", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, o);
  ASSERT_TRUE(h);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  // A class with a live window cannot be unregistered, so success here also shows that the window
  // is really gone.
  EXPECT_TRUE(UnregisterClass("NvSelfDeleting", nullptr));
}

TEST_F(Windows, OnlyTheOwningThreadDestroys) {
  HWND w = Top();
  std::thread t([&] {
    EXPECT_FALSE(DestroyWindow(w));
    // The last error is kept per thread, so it has to be read on the thread whose call failed.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  });
  t.join();
  EXPECT_TRUE(IsWindow(w));
}

TEST_F(Windows, SubclassingChainsThroughCallWindowProc) {
  HWND w = Top();
  // A lambda converts to a WNDPROC only when it captures nothing, so what it shares with the test
  // is static. The clear below drops entries left from an earlier run in the same process.
  static WNDPROC original = nullptr;
  static std::vector<UINT> seen;
  seen.clear();
  WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    seen.push_back(m);
    // Adding 1 makes the chain visible in the answer: the handler below gives 10 for WM_USER, so a
    // send returns 11 while subclassed and 10 after the original is restored.
    if (m == WM_USER) return 1 + CallWindowProc(original, h, m, wp, lp);
    return CallWindowProc(original, h, m, wp, lp);
  };
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
  EXPECT_EQ(original, RecordingProc);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(sub));
  Recorder::Get().handlers[w] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER) return false;
    *r = 10;
    return true;
  };
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 11);
  PostMessage(w, WM_USER + 1, 0, 0);
  nv::test::RunUntilIdle();
  EXPECT_NE(std::find(seen.begin(), seen.end(), WM_USER + 1), seen.end());
  // The posted message passed through the subclass and then reached the original procedure exactly
  // once.
  EXPECT_EQ(Recorder::Get().Count(w, WM_USER + 1), 1u);
  // Restoring the original ends the subclass.
  SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 10);
}

TEST_F(Windows, LongsStylesAndExtraBytes) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = 12;
  wc.cbClsExtra = 8;
  wc.lpszClassName = "NvExtra";
  ATOM atom = RegisterClass(&wc);
  ASSERT_TRUE(atom);
  // The name is already taken, so the second registration fails and the first stays in force.
  EXPECT_FALSE(RegisterClass(&wc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND w = CreateWindowEx(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  char name[32];
  EXPECT_EQ(GetClassName(w, name, sizeof name), 7);
  EXPECT_STREQ(name, "NvExtra");
  struct Case {
    int index;
    bool ok;
  } cases[] = {{0, true}, {4, true}, {8, true}, {12, false}, {-100, false}};
  // The class asked for 12 extra bytes and a long takes four, so offset 8 is the last that fits
  // (bytes 8 to 11). Offset 12 starts past the end, and -100 is not a valid index.
  for (auto& c : cases) {
    SetLastError(0);
    SetWindowLong(w, c.index, 0x12345678);
    LONG v = GetWindowLong(w, c.index);
    if (c.ok) {
      EXPECT_EQ(v, 0x12345678) << c.index;
    } else {
      EXPECT_EQ(v, 0) << c.index;
      EXPECT_EQ(GetLastError(), 1413u) << c.index;  // ERROR_INVALID_INDEX
    }
  }
  // Pointers kept in four-byte slots, as the system's code does, do not overlap.
  EXPECT_EQ(SetWindowLongPtr(w, 0, 0x1122334455667788LL), 0x12345678);
  // The old value must still be the 0x12345678 from the loop, not the upper half of the pointer
  // just stored at 0. In flat memory that eight-byte store would have covered bytes 0 to 7.
  EXPECT_EQ(SetWindowLongPtr(w, 4, 0x0A0B0C0D0E0F0102LL), 0x12345678);
  EXPECT_EQ(GetWindowLongPtr(w, 0), 0x1122334455667788LL);
  EXPECT_EQ(GetWindowLongPtr(w, 4), 0x0A0B0C0D0E0F0102LL);
  // The pointer stored at 4 would reach over bytes 8 to 11 in flat memory; the slot at 8 must
  // still hold its own value.
  EXPECT_EQ(GetWindowLongPtr(w, 8), 0x12345678);
  SetWindowLongPtr(w, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 77);
  // The eight class extra bytes hold exactly one pointer-sized value, at offset 0.
  SetClassLongPtr(w, 0, 99);
  EXPECT_EQ(GetClassLongPtr(w, 0), 99u);
  EXPECT_EQ(GetClassLongPtr(w, GCL_CBWNDEXTRA), 12u);

  // Style changes are announced and read back as data.
  Recorder::Get().Clear();
  SetWindowLong(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER));
  std::vector<UINT> want{WM_STYLECHANGING, WM_STYLECHANGED};
  EXPECT_EQ(Recorder::Get().Messages(w), want);
  EXPECT_FALSE(UnregisterClass("NvExtra", nullptr));  // a window still uses it
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClass("NvExtra", nullptr));
}

TEST_F(Windows, PropertiesByNameAndAtom) {
  HWND w = Top();
  EXPECT_TRUE(SetProp(w, "Owner", reinterpret_cast<HANDLE>(1)));
  // An integer atom serves as the key in place of a string, and its entry stays apart from the
  // named one.
  EXPECT_TRUE(SetProp(w, MAKEINTATOM(0xC123), reinterpret_cast<HANDLE>(2)));
  EXPECT_TRUE(SetProp(w, "OWNER", reinterpret_cast<HANDLE>(3)));  // the same name
  EXPECT_EQ(GetProp(w, "owner"), reinterpret_cast<HANDLE>(3));
  EXPECT_EQ(GetProp(w, MAKEINTATOM(0xC123)), reinterpret_cast<HANDLE>(2));
  // EnumProps returns what the callback last returned, so TRUE here means the walk ran to its end.
  // It is not the number of properties.
  int count = EnumProps(w, [](HWND, LPCSTR, HANDLE) -> BOOL { return TRUE; });
  EXPECT_EQ(count, TRUE);
  // Gives back the stored handle, which is 3 because setting "OWNER" replaced the 1. A second
  // removal finds nothing and returns null.
  EXPECT_EQ(RemoveProp(w, "Owner"), reinterpret_cast<HANDLE>(3));
  EXPECT_EQ(GetProp(w, "Owner"), nullptr);
  EXPECT_EQ(RemoveProp(w, "Owner"), nullptr);
}

TEST_F(Windows, TextRoundTripsAndCutsOnCharacterBoundaries) {
  HWND w = Top();
  // The literal is split before the final e because e is a hex digit: unsplit, the escape would
  // read on as \x9Fe.
  const char* text = "Gr\xC3\xBC\xC3\x9F" "e";  // "Grüße": ü and ß are two bytes each
  ASSERT_TRUE(SetWindowText(w, text));
  // Lengths count bytes, not characters: 2 for "Gr", 2 for ü, 2 for ß and 1 for e make 7.
  EXPECT_EQ(GetWindowTextLength(w), 7);
  char buf[16];
  EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, text);
  // A buffer of 4 leaves three bytes beside the terminator, which is one too few for "Gr" and the
  // whole of ü.
  EXPECT_EQ(GetWindowText(w, buf, 4), 2);  // "Gr" + half of ü would not fit: stops before it
  EXPECT_STREQ(buf, "Gr");
  // Another thread reads it through the window's own procedure.
  std::atomic<bool> done{false};
  // Reading the text from another thread sends a message to the thread that owns the window.
  // Joining at once would deadlock, so the loop below keeps this thread answering until done is
  // set.
  std::thread t([&] {
    char b[16];
    EXPECT_EQ(GetWindowText(w, b, sizeof b), 7);
    done = true;
  });
  MSG m;
  DWORD start = GetTickCount();
  while (!done && GetTickCount() - start < 5000) {
    // Setting done posts no message, so the wait is kept to 20 ms to look at the flag again soon.
    // PeekMessage also delivers messages sent from other threads, which is what lets the reader
    // finish.
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0)
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  t.join();
  EXPECT_TRUE(done.load());
}

TEST_F(Windows, RelationsParentsOwnersAndZOrder) {
  HWND top = Top();
  HWND c1 = Child(top, 0, 0, 10, 10, 1);
  HWND c2 = Child(top, 20, 0, 10, 10, 2);
  HWND c3 = Child(top, 40, 0, 10, 10, 3);
  HWND grand = Child(c2, 0, 0, 5, 5, 4);
  HWND popup = MakeWindow(WS_POPUP, 0, 0, 10, 10, c2);  // owned by c2's top-level window
  HWND overlapped = MakeWindow(WS_OVERLAPPED, 0, 0, 10, 10, top);
  Keep(popup);
  Keep(overlapped);
  // Children are created at the bottom: creation order is z-order.
  EXPECT_EQ(GetWindow(top, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c3, GW_HWNDPREV), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDLAST), c3);
  EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetParent(grand), c2);
  EXPECT_EQ(GetParent(popup), top);  // a popup's parent is its owner
  // An owned overlapped window reports no parent, unlike the popup above; its owner shows only
  // through GW_OWNER.
  EXPECT_EQ(GetParent(overlapped), nullptr);
  EXPECT_EQ(GetWindow(overlapped, GW_OWNER), top);
  EXPECT_EQ(GetAncestor(grand, GA_ROOT), top);
  // GA_ROOTOWNER follows owners as well as parents, so it gets from the popup to top. IsChild
  // below follows parents alone and says no for the same pair.
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(top, grand));
  EXPECT_FALSE(IsChild(top, popup));
  std::vector<HWND> order;
  EnumChildWindows(
      top,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&order));
  // The walk goes depth first: grand comes right after its parent c2 and before c2's sibling c3.
  std::vector<HWND> want{c1, c2, grand, c3};
  EXPECT_EQ(order, want);
  // SetParent keeps the position numbers in the new parent's client area.
  RECT before;
  GetWindowRect(grand, &before);
  EXPECT_EQ(SetParent(grand, c3), c2);
  EXPECT_EQ(GetParent(grand), c3);
  RECT after;
  GetWindowRect(grand, &after);
  EXPECT_EQ(after.left - before.left, 20);  // c3 sits 20 pixels right of c2
  // grand has just become a child of c3, so putting c3 under it would close a loop.
  EXPECT_EQ(SetParent(c3, grand), nullptr);  // no cycles
  // Finding windows by class and title.
  SetWindowText(overlapped, "Find Me");
  // The title is matched without regard to case.
  EXPECT_EQ(FindWindow(RecorderClass(), "find me"), overlapped);
  // The search starts after c1, and a null class and title match any window, so the next sibling
  // is found.
  EXPECT_EQ(FindWindowEx(top, c1, nullptr, nullptr), c2);
}

TEST_F(Windows, EnableWindowReportsThePreviousState) {
  HWND w = Top();
  Recorder::Get().Clear();
  // The result tells whether the window was disabled before the call, so FALSE here is not a
  // failure.
  EXPECT_FALSE(EnableWindow(w, FALSE));  // was enabled
  EXPECT_FALSE(IsWindowEnabled(w));
  EXPECT_TRUE(EnableWindow(w, FALSE));   // was disabled: no message
  EXPECT_TRUE(EnableWindow(w, TRUE));
  EXPECT_TRUE(IsWindowEnabled(w));
  // Disabling gives WM_CANCELMODE and WM_ENABLE, the repeated disable gives nothing, and enabling
  // gives one more WM_ENABLE.
  std::vector<UINT> want{WM_CANCELMODE, WM_ENABLE, WM_ENABLE};
  EXPECT_EQ(Recorder::Get().Messages(w, {WM_CANCELMODE, WM_ENABLE}), want);
}

TEST_F(Windows, HandlesAreUniqueAcrossProcessesOfTheSession) {
  std::vector<HWND> mine;
  for (int i = 0; i < 5; ++i) {
    HWND h = MakeWindow(WS_POPUP, 0, 0, 1, 1);
    Keep(h);
    mine.push_back(h);
    EXPECT_LT(reinterpret_cast<uintptr_t>(h), 0x80000000u);  // survives a trip through an int
    // The cast back from int extends the sign. With bit 31 set, 0x80000000 would return as
    // 0xFFFFFFFF80000000, which is why the bound above matters.
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int>(reinterpret_cast<uintptr_t>(h)))), h);
  }
  // Another process of the session makes windows of its own.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The helper's standard output becomes the pipe's write end; it has no use for the read end,
  // which is closed in it.
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t pid;
  // posix_spawn takes non-const char pointers, so the arguments live in writable arrays and not in
  // string literals.
  char arg0[] = "nv_user_helper";
  char arg1[] = "handles";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(posix_spawn(&pid, NV_USER_HELPER, &fa, nullptr, argv, environ), 0);
  // The parent's copy of the write end must be closed before reading, or read would never report
  // end of file and the loop would hang.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // The helper is reaped only after its output has been read to the end; waiting first could block
  // both sides if the pipe filled up.
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<uintptr_t> theirs;
  // One hexadecimal handle per line: for "1a\n2b\n" the first pass takes 0x1a and moves pos to 3.
  // A last line without a newline is ignored.
  for (size_t pos = 0; pos < out.size();) {
    size_t nl = out.find('\n', pos);
    if (nl == std::string::npos) break;
    theirs.push_back(std::stoul(out.substr(pos, nl - pos), nullptr, 16));
    pos = nl + 1;
  }
  ASSERT_EQ(theirs.size(), 5u);
  for (uintptr_t t : theirs)
    for (HWND h : mine) EXPECT_NE(t, reinterpret_cast<uintptr_t>(h));
  posix_spawn_file_actions_destroy(&fa);
}

// DefWindowProc's own answers: the fixed ones, the control colours by type,
// the icons a window carries, the messages a child leaves to its parent, and
// what WM_PRINT asks of the window.
TEST_F(Windows, DefWindowProcAnswersEachMessageItsOwnWay) {
  HWND top = Top();
  HWND child = Child(top, 10, 10, 50, 50);

  struct Fixed {
    UINT msg;
    LRESULT want;
  } fixed[] = {{WM_QUERYOPEN, 1},   {WM_QUERYENDSESSION, 1}, {WM_NOTIFYFORMAT, 1 /* ANSI */},
               {WM_VKEYTOITEM, -1}, {WM_CHARTOITEM, -1},     {WM_GETDLGCODE, 0},
               {WM_DROPFILES, 0},   {WM_USER + 77, 0}};
  // The WM_USER + 77 row stands for messages DefWindowProc does not know, which get 0.
  for (const Fixed& f : fixed) EXPECT_EQ(DefWindowProc(top, f.msg, 0, 0), f.want) << std::hex << f.msg;

  // WM_CTLCOLOR* and the old WM_CTLCOLOR with its type (1 edit, 5 scroll bar) in HIWORD(lParam).
  HDC hdc = CreateCompatibleDC(nullptr);
  // brush is the system colour whose brush must be returned, back the one the DC's background must
  // be set to. They differ only in the scroll bar rows.
  struct Colour {
    UINT msg;
    LPARAM lp;
    int brush;
    int back;
  } colours[] = {
      {WM_CTLCOLORMSGBOX, 0, COLOR_3DFACE, COLOR_3DFACE},     {WM_CTLCOLOREDIT, 0, COLOR_WINDOW, COLOR_WINDOW},
      {WM_CTLCOLORLISTBOX, 0, COLOR_WINDOW, COLOR_WINDOW},    {WM_CTLCOLORBTN, 0, COLOR_3DFACE, COLOR_3DFACE},
      {WM_CTLCOLORDLG, 0, COLOR_3DFACE, COLOR_3DFACE},        {WM_CTLCOLORSCROLLBAR, 0, COLOR_SCROLLBAR, COLOR_3DHILIGHT},
      {WM_CTLCOLORSTATIC, 0, COLOR_3DFACE, COLOR_3DFACE},     {WM_CTLCOLOR, MAKELPARAM(0, 1), COLOR_WINDOW, COLOR_WINDOW},
      {WM_CTLCOLOR, MAKELPARAM(0, 5), COLOR_SCROLLBAR, COLOR_3DHILIGHT},
  };
  for (const Colour& c : colours) {
    // Set afresh for each row, so the background check cannot pass on what the row before left;
    // several neighbouring rows expect the same colour.
    SetBkColor(hdc, RGB(1, 2, 3));
    LRESULT r = DefWindowProc(top, c.msg, reinterpret_cast<WPARAM>(hdc), c.lp);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(r), GetSysColorBrush(c.brush)) << std::hex << c.msg << " " << c.lp;
    EXPECT_EQ(GetBkColor(hdc), GetSysColor(c.back)) << std::hex << c.msg << " " << c.lp;
  }
  DeleteDC(hdc);

  // Icons: each slot gives back what it held; the second small one falls back to the big one.
  HICON big = LoadIcon(nullptr, IDI_APPLICATION), small = LoadIcon(nullptr, IDI_HAND);
  // The two icons must differ, or the checks below could not tell which slot an answer came from.
  ASSERT_TRUE(big && small && big != small);
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  // ICON_SMALL itself does not fall back: it answers 0 while only the big icon is set.
  EXPECT_EQ(SendMessage(top, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(SendMessage(top, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(big));
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(SendMessage(top, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(small));
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(small)), reinterpret_cast<LRESULT>(big));
  EXPECT_EQ(SendMessage(top, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(small));

  // A child passes these up with their parameters and gives back the parent's answer
  // (a context menu names the child it came through); a top-level window answers 0.
  Recorder& rec = Recorder::Get();
  // The answer varies with the message, so a fixed reply could not pass: WM_MOUSEWHEEL (0x020A)
  // gives 40 + 10 = 50 and WM_HELP (0x0053) gives 43. Messages outside the list return false, so
  // their *r does not count.
  rec.handlers[top] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    *r = 40 + static_cast<LRESULT>(m & 0xF);
    return m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL || m == WM_APPCOMMAND || m == WM_HELP || m == WM_CONTEXTMENU;
  };
  for (UINT m : {WM_MOUSEWHEEL, WM_MOUSEHWHEEL, WM_APPCOMMAND, WM_HELP, WM_CONTEXTMENU}) {
    rec.Clear();
    // DefWindowProc is called directly, so the child's own procedure does not record the message;
    // the single entry expected is the parent's.
    EXPECT_EQ(DefWindowProc(child, m, 0x1234, 0x5678), 40 + static_cast<LRESULT>(m & 0xF)) << std::hex << m;
    auto seen = rec.Entries(m);
    ASSERT_EQ(seen.size(), 1u) << std::hex << m;
    EXPECT_EQ(seen[0].hwnd, top);
    EXPECT_EQ(seen[0].wp, m == WM_CONTEXTMENU ? reinterpret_cast<WPARAM>(child) : 0x1234u);
    EXPECT_EQ(seen[0].lp, 0x5678);
  }
  // Without the handler the top-level window gives its default answer, and the empty recording
  // shows that it passed the message on to no recorded window.
  rec.handlers.erase(top);
  rec.Clear();
  EXPECT_EQ(DefWindowProc(top, WM_MOUSEWHEEL, 0, 0), 0);
  EXPECT_TRUE(rec.Messages().empty());

  // WM_PRINT asks for the background and the client area as its flags say; a
  // hidden window asked to check its visibility prints nothing.
  HDC print = CreateCompatibleDC(nullptr);
  rec.Clear();
  DefWindowProc(child, WM_PRINT, reinterpret_cast<WPARAM>(print), PRF_ERASEBKGND | PRF_CLIENT);
  // The background has to come before the client area, or erasing would paint over what was
  // printed.
  EXPECT_EQ(rec.Messages(child), (std::vector<UINT>{WM_ERASEBKGND, WM_PRINTCLIENT}));
  ShowWindow(child, SW_HIDE);
  // Cleared after hiding, because ShowWindow sends the child messages of its own that would spoil
  // the empty check.
  rec.Clear();
  DefWindowProc(child, WM_PRINT, reinterpret_cast<WPARAM>(print), PRF_CHECKVISIBLE | PRF_ERASEBKGND | PRF_CLIENT);
  EXPECT_TRUE(rec.Messages(child).empty());
  DeleteDC(print);
}

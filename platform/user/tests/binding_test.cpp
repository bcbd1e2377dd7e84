// The window binding: objects attached before the first message and gone with
// the window, the subclass chain in and out of order, message maps of
// windows and a modal dialog driven by a script.
#include "user_test_support.h"

#include <win/binding.h>
#include <win/controls.h>
#include <win/dialog.h>
#include <win/dialogscript.h>
#include <win/windowimpl.h>

#include <algorithm>
#include <string>
#include <vector>

// Drives the binding between C++ objects and windows with real windows and checks what reached the
// objects. The Binding tests put Witness objects on plain windows, by a creation hook or by
// PushSubclass; a Witness notes a message and then passes it on with CallNextSubclass, so the
// notes show how far a message got and in what order. CCounter and CNameDialog test message maps
// one level up, where a handler's result comes back through SendMessage or DoModal. The dialog
// tests register a DialogScript before DoModal, because the script has to act while that call has
// not yet returned.
NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

const char* PlainClass() {
  // The static initializer registers the class on the first call and keeps the outcome, since
  // registering the same name twice would fail. The check below it runs on each call, so a failed
  // registration shows in whichever test needs the class.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "BindingPlain";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return "BindingPlain";
}

HWND MakePlain(DWORD style = WS_OVERLAPPEDWINDOW) {
  return CreateWindowEx(0, PlainClass(), "", style, 0, 0, 100, 80, nullptr, nullptr, GetModuleHandle(nullptr),
                        nullptr);
}

// An object that writes down what reaches it and whether the binding knew it then.
struct Witness {
  std::vector<UINT> messages;
  HWND told = nullptr;
  // Taken once, while messages is still empty: whether BoundObject already gave this object during
  // its first message.
  bool boundAtFirst = false;
  // This is the answer's stand on WM_NCCREATE: 0 makes Proc return 0 and so refuse the window,
  // anything else lets the message go on down the chain.
  LRESULT refuseNcCreate = 1;
  // Shared between several witnesses, so their names land in one list in the order the chain
  // called them. It is borrowed from the test and may be null.
  std::vector<std::string>* order = nullptr;
  std::string name;

  static LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp, void* object) {
    auto* self = static_cast<Witness*>(object);
    // This has to come before the push_back below, which ends the "first message" state for good.
    if (self->messages.empty()) self->boundAtFirst = nv::BoundObject(h) == self;
    self->messages.push_back(msg);
    // Limited to WM_USER, which the tests send themselves, so messages the system sends in between
    // cannot disturb the expected order.
    if (self->order && msg == WM_USER) self->order->push_back(self->name);
    if (msg == WM_NCCREATE && !self->refuseNcCreate) return 0;
    return nv::CallNextSubclass(h, msg, wp, lp);
  }
  static void Attached(void* object, HWND h) { static_cast<Witness*>(object)->told = h; }
  bool Saw(UINT msg) const { return std::find(messages.begin(), messages.end(), msg) != messages.end(); }
};

TEST(Binding, CreationHookAttachesBeforeTheFirstMessageAndDestroyForgets) {
  Witness w;
  nv::CreationHook hook;
  hook.object = &w;
  hook.bind = true;
  hook.proc = &Witness::Proc;
  hook.attached = &Witness::Attached;
  HWND h, other;
  {
    // The guard's scope spans both creations, so the second window is made while the guard is
    // alive but its hook is already spent.
    nv::ScopedCreationHook armed(hook);
    h = MakePlain();
    // The hook serves one window only.
    other = MakePlain();
    // False means nothing was left to disarm: the first window had used up the hook.
    EXPECT_FALSE(nv::DisarmCreationHook());
  }
  ASSERT_TRUE(h);
  EXPECT_EQ(nv::BoundObject(other), nullptr);
  EXPECT_EQ(w.told, h);
  ASSERT_FALSE(w.messages.empty());
  // An overlapped window asks its track sizes before anything else.
  EXPECT_EQ(w.messages.front(), static_cast<UINT>(WM_GETMINMAXINFO));
  EXPECT_TRUE(w.boundAtFirst);
  EXPECT_TRUE(w.Saw(WM_NCCREATE));
  EXPECT_TRUE(w.Saw(WM_CREATE));
  EXPECT_EQ(nv::BoundObject(h), &w);


  ASSERT_TRUE(DestroyWindow(h));
  // The object must stay attached through the whole teardown to hear WM_NCDESTROY, and the two
  // checks after it show that binding and chain entry are both gone once DestroyWindow returns.
  EXPECT_EQ(w.messages.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(nv::BoundObject(h), nullptr);
  EXPECT_FALSE(nv::HasSubclass(h, &Witness::Proc, &w));
  DestroyWindow(other);
}

TEST(Binding, RefusedCreationStillEndsTheObjectsWindow) {
  Witness w;
  // Proc now answers WM_NCCREATE with 0, so CreateWindowEx gives up and returns null. The object
  // still has to hear WM_NCDESTROY last, since that is its signal to let go of a window whose
  // handle the caller never got.
  w.refuseNcCreate = 0;
  nv::CreationHook hook;
  hook.object = &w;
  hook.bind = true;
  hook.proc = &Witness::Proc;
  nv::ScopedCreationHook armed(hook);
  EXPECT_EQ(MakePlain(), nullptr);
  EXPECT_TRUE(w.Saw(WM_NCCREATE));
  EXPECT_EQ(w.messages.back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST(Binding, SlotsAreSeparateAndRefuseASecondObject) {
  HWND h = MakePlain();
  int a = 0, b = 0, state = 0;
  // The default slot and kClassSlot hold their objects independently: a second object is refused
  // within one slot, while the other slot takes its own and keeps it when the first is unbound.
  // Unbinding returns the old object and frees the slot, which is why &b fits later.
  EXPECT_TRUE(nv::BindObject(h, &a));
  EXPECT_TRUE(nv::BindObject(h, &a));  // the same object again is no change
  EXPECT_FALSE(nv::BindObject(h, &b));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(nv::BindObject(h, &state, nv::kClassSlot));
  EXPECT_EQ(nv::BoundObject(h), &a);
  EXPECT_EQ(nv::BoundObject(h, nv::kClassSlot), &state);
  EXPECT_EQ(nv::UnbindObject(h), &a);
  EXPECT_EQ(nv::BoundObject(h), nullptr);
  EXPECT_EQ(nv::BoundObject(h, nv::kClassSlot), &state);
  EXPECT_TRUE(nv::BindObject(h, &b));
  DestroyWindow(h);
  EXPECT_EQ(nv::BoundObject(h), nullptr);
  EXPECT_EQ(nv::BoundObject(h, nv::kClassSlot), nullptr);
  // A destroyed handle and a null one are both refused, so an object cannot be tied to a window
  // that will never send it WM_NCDESTROY.
  EXPECT_FALSE(nv::BindObject(h, &a));
  EXPECT_FALSE(nv::BindObject(nullptr, &a));
}

// Outermost first; entries leave in any order; the last one out gives the
// window its own procedure back.
TEST(Binding, SubclassChainRunsOutsideInAndLeavesInAnyOrder) {
  HWND h = MakePlain();
  // Saved before the first push, to compare once the chain is empty again.
  const LONG_PTR own = GetWindowLongPtr(h, GWLP_WNDPROC);
  std::vector<std::string> order;
  Witness a, b, c;
  a.name = "a", b.name = "b", c.name = "c";
  a.order = b.order = c.order = &order;
  ASSERT_TRUE(nv::PushSubclass(h, &Witness::Proc, &a));
  ASSERT_TRUE(nv::PushSubclass(h, &Witness::Proc, &b));
  ASSERT_TRUE(nv::PushSubclass(h, &Witness::Proc, &c));
  // An entry is identified by procedure and object together: a, b and c share Witness::Proc and
  // were all accepted, but the pair with &b is already there.
  EXPECT_FALSE(nv::PushSubclass(h, &Witness::Proc, &b));  // already on

  struct Step {
    Witness* remove;
    std::vector<std::string> then;
  };
  // The steps build on each other. The first removes nothing and checks the full chain, newest
  // entry first; taking out b leaves c then a, taking out c leaves a, and taking out a leaves no
  // witness to write a name.
  const Step steps[] = {
      {nullptr, {"c", "b", "a"}},
      {&b, {"c", "a"}},  // from the middle
      {&c, {"a"}},       // the outermost
      {&a, {}},          // the last
  };
  for (const Step& s : steps) {
    if (s.remove) {
      EXPECT_TRUE(nv::RemoveSubclass(h, &Witness::Proc, s.remove));
    }
    order.clear();
    SendMessage(h, WM_USER, 0, 0);
    EXPECT_EQ(order, s.then);
  }
  EXPECT_FALSE(nv::RemoveSubclass(h, &Witness::Proc, &a));
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), own);
  DestroyWindow(h);
}

TEST(Binding, ChainEntriesChangedByAHandlerApplyFromTheNextMessage) {
  HWND h = MakePlain();
  // An outer entry that removes the inner one in the middle of a message, before passing that
  // message on.
  struct Remover {
    Witness* inner;
    int calls = 0;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, void* object) {
      auto* self = static_cast<Remover*>(object);
      if (msg == WM_USER) {
        self->calls++;
        nv::RemoveSubclass(hwnd, &Witness::Proc, self->inner);
      }
      return nv::CallNextSubclass(hwnd, msg, wp, lp);
    }
  };
  std::vector<std::string> order;
  Witness inner;
  inner.name = "inner";
  inner.order = &order;
  Remover outer{&inner};
  ASSERT_TRUE(nv::PushSubclass(h, &Witness::Proc, &inner));
  ASSERT_TRUE(nv::PushSubclass(h, &Remover::Proc, &outer));
  SendMessage(h, WM_USER, 0, 0);
  SendMessage(h, WM_USER, 0, 0);
  EXPECT_EQ(outer.calls, 2);
  // Two messages give one "inner": the first still reaches the entry removed during it, the second
  // does not. On the second call the removal finds nothing, and Remover ignores that result.
  EXPECT_EQ(order, std::vector<std::string>{"inner"});
  DestroyWindow(h);
}

// ------------------------------------------------------------- message maps
class CCounter : public CWindowImpl<CCounter> {
 public:
  DECLARE_WND_CLASS("BindingCounter")
  BEGIN_MSG_MAP(CCounter)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    COMMAND_ID_HANDLER(10, OnAdd)
    COMMAND_HANDLER(11, 5, OnAddOnFive)
    COMMAND_RANGE_HANDLER(20, 29, OnRange)
    MESSAGE_HANDLER(WM_USER, OnDeclined)
  END_MSG_MAP()

  LRESULT OnCreate(UINT, WPARAM, LPARAM lp, BOOL&) {
    // True only if the last argument of Create arrived unchanged in the CREATESTRUCT; the test
    // passes the object's own address there.
    created = reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams == this;
    return 0;
  }
  LRESULT OnAdd(WORD, WORD, HWND, BOOL&) { return ++count; }
  LRESULT OnAddOnFive(WORD, WORD, HWND, BOOL&) { return count += 5; }
  LRESULT OnRange(WORD, WORD id, HWND, BOOL&) { return lastInRange = id; }
  LRESULT OnDeclined(UINT, WPARAM, LPARAM, BOOL& handled) {
    // Clearing handled sends the message on as if unmapped, so the 99 returned below must not
    // reach the sender.
    handled = FALSE;
    return 99;
  }
  void OnFinalMessage(HWND) override { finals++; }

  bool created = false;
  int count = 0;
  int lastInRange = 0;
  int finals = 0;
};

TEST(WindowImpl, MessageMapRoutesCommandsAndLetsGoAtTheEnd) {
  CCounter w;
  HWND h = w.Create(nullptr, RECT{0, 0, 50, 50}, "counter", WS_POPUP, 0, nullptr, &w);
  ASSERT_TRUE(h);
  EXPECT_EQ(w.m_hWnd, h);
  EXPECT_TRUE(w.created);

  struct Case {
    WPARAM wp;
    LRESULT result;
    int count;
    int lastInRange;
  };
  // State carries over from row to row: two adds bring count to 2, code 5 on id 11 makes it 2 + 5
  // = 7, and the range rows leave it there. Unmapped commands return 0 and change nothing, so
  // lastInRange is still 25 after id 30.
  const Case cases[] = {
      {MAKEWPARAM(10, 0), 1, 1, 0},
      {MAKEWPARAM(10, 7), 2, 2, 0},   // any code
      {MAKEWPARAM(11, 4), 0, 2, 0},   // not the mapped code: unmapped
      {MAKEWPARAM(11, 5), 7, 7, 0},
      {MAKEWPARAM(25, 0), 25, 7, 25},
      {MAKEWPARAM(30, 0), 0, 7, 25},  // past the range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(h, WM_COMMAND, c.wp, 0), c.result) << LOWORD(c.wp) << "/" << HIWORD(c.wp);
    EXPECT_EQ(w.count, c.count);
    EXPECT_EQ(w.lastInRange, c.lastInRange);
  }
  // A handler that declines leaves the answer to the default procedure.
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);

  DestroyWindow(h);
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(w.finals, 1);
}

TEST(WindowImpl, SubclassingAnExistingWindowAndLettingGo) {
  HWND h = MakePlain(WS_POPUP);
  const LONG_PTR own = GetWindowLongPtr(h, GWLP_WNDPROC);
  CCounter first, second;
  // The object subclassed last is the outermost. With both attached, second handles command 10 and
  // first stays at 0; once second has let go, the same command reaches first. The window's own
  // procedure is back only after both are off.
  ASSERT_TRUE(first.SubclassWindow(h));
  EXPECT_FALSE(first.SubclassWindow(h));  // has a window already
  ASSERT_TRUE(second.SubclassWindow(h));
  // The outer object answers; the inner one never hears it.
  EXPECT_EQ(SendMessage(h, WM_COMMAND, 10, 0), 1);
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(first.count, 0);

  EXPECT_EQ(second.UnsubclassWindow(), h);
  EXPECT_EQ(second.m_hWnd, nullptr);
  EXPECT_EQ(SendMessage(h, WM_COMMAND, 10, 0), 1);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(second.UnsubclassWindow(), nullptr);
  EXPECT_EQ(first.UnsubclassWindow(), h);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), own);
  DestroyWindow(h);
}

TEST(WindowImpl, AnObjectThatGoesFirstLeavesTheWindowWorking) {
  HWND h = MakePlain(WS_POPUP);
  {
    // Destroyed at the end of the block while the window lives on. The command sent afterwards
    // must get the default answer 0 and must not reach the dead object.
    CCounter gone;
    ASSERT_TRUE(gone.SubclassWindow(h));
  }
  EXPECT_EQ(SendMessage(h, WM_COMMAND, 10, 0), 0);
  EXPECT_TRUE(DestroyWindow(h));
}

// ------------------------------------------------------------------ dialogs
constexpr int IDC_TEXT = 1001;
constexpr int IDC_APPLY = 1002;

class CNameDialog : public CDialogImpl<CNameDialog> {
 public:
  // The template number DoModal opens; the scripts below match on the same 300.
  enum { IDD = 300 };
  BEGIN_MSG_MAP(CNameDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_HANDLER(IDC_APPLY, BN_CLICKED, OnApply)
    COMMAND_ID_HANDLER(IDOK, OnOK)
  END_MSG_MAP()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM lp, BOOL&) {
    initParam = lp;
    // Set during WM_INITDIALOG, so a script already finds "first" in the field when it starts.
    SetDlgItemText(m_hWnd, IDC_TEXT, "first");
    return TRUE;
  }
  LRESULT OnApply(WORD, WORD, HWND, BOOL&) {
    applied.push_back(Text());
    return 0;
  }
  LRESULT OnOK(WORD, WORD, HWND, BOOL&) {
    // The text is read before EndDialog, while the dialog and its edit field are sure to exist.
    // The 7 becomes DoModal's result.
    applied.push_back(Text());
    EndDialog(7);
    return 0;
  }
  std::string Text() {
    char buf[64] = {};
    GetDlgItemText(m_hWnd, IDC_TEXT, buf, sizeof buf);
    return buf;
  }

  LPARAM initParam = 0;
  std::vector<std::string> applied;
};

// BM_CLICK makes the button send its parent WM_COMMAND with BN_CLICKED. As this is a send, the
// handler has finished when Click returns, and a script can change the text right after it.
void Click(HWND dlg, int id) { SendMessage(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

TEST(DialogImpl, ModalRunDrivenByAScript) {
  CNameDialog dlg;
  HWND seen = nullptr;
  nv::test::DialogScript script(
      [&](HWND h) {
        seen = h;
        EXPECT_EQ(dlg.m_hWnd, h);
        EXPECT_EQ(dlg.Text(), "first");
        Click(h, IDC_APPLY);
        SetDlgItemText(h, IDC_TEXT, "second");
        Click(h, IDOK);
      },
      nv::test::DialogMatch::Template(300));
  // The 42 travels as the lParam of WM_INITDIALOG into initParam. The script's two clicks record
  // "first" and then "second", and the OK click ends the loop with 7.
  EXPECT_EQ(dlg.DoModal(nullptr, 42), 7);
  EXPECT_EQ(script.Runs(), 1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(dlg.initParam, 42);
  EXPECT_EQ(dlg.applied, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(seen));
}

TEST(DialogImpl, ScriptsAnswerTheDialogsTheyMatch) {
  struct Case {
    nv::test::DialogMatch match;
    bool runs;
  };
  const Case cases[] = {
      {nv::test::DialogMatch::Template(300), true},
      {nv::test::DialogMatch::Template(301), false},
      {nv::test::DialogMatch::Caption("Binding Dialog"), true},
      {nv::test::DialogMatch::Caption("Another"), false},
  };
  for (const Case& c : cases) {
    // A catch-all registered first is asked last: it ends what the case does not take.
    nv::test::DialogScript fallback([](HWND h) { EndDialog(h, 3); });
    // Registered after the fallback and therefore asked first. The results tell the two apart: 5
    // when this script matched, 3 when the dialog fell through.
    nv::test::DialogScript script([](HWND h) { EndDialog(h, 5); }, c.match);
    CNameDialog dlg;
    INT_PTR r = dlg.DoModal(nullptr);
    EXPECT_EQ(script.Runs(), c.runs ? 1 : 0) << c.match.templateId << c.match.caption;
    EXPECT_EQ(fallback.Runs(), c.runs ? 0 : 1);
    EXPECT_EQ(r, c.runs ? 5 : 3);
  }
}

// A dialog opened by a script's own dialog goes to the next script, not back
// into the one that runs.
TEST(DialogImpl, ANestedDialogIsNotGivenToTheRunningScript) {
  int inner = 0;
  // Registered first, so it gets a dialog only when outer does not take it, here the nested one
  // while outer is still busy.
  nv::test::DialogScript fallback([&](HWND h) {
    inner++;
    EndDialog(h, 4);
  });
  INT_PTR nested = 0;
  nv::test::DialogScript outer([&](HWND h) {
    CNameDialog second;
    // This inner DoModal must end, with 4 from the fallback, before outer can go on and end the
    // first dialog with 6. Were the nested dialog given back to outer, it would open yet another
    // one.
    nested = second.DoModal(h);
    EndDialog(h, 6);
  });
  CNameDialog first;
  EXPECT_EQ(first.DoModal(nullptr), 6);
  EXPECT_EQ(nested, 4);
  EXPECT_EQ(outer.Runs(), 1);
  EXPECT_EQ(inner, 1);
}

}  // namespace

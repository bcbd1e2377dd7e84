// Both packet controls as a host meets them, in one process: the real chain
// builds stacks of an event-raising test transport, a test manager announces
// resets, and a recording sink sees every event by dispatch id.
#include "control_test_support.h"

#include <win/gdisurface.h>
#include <win/gditest.h>

#include <algorithm>


NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace control_test {
namespace {

// Each TEST_P body runs once per control. Ids that both controls share are written as PACKETCTL_
// constants, while those that may differ are read from kind, so a new test must not hard-code one
// control's ids.
class ControlTest : public ControlWorld, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override { SetUpWorld(GetParam()); }
};

// ---------------------------------------------------------------- Connect

TEST_P(ControlTest, ConnectCases) {
  struct Case {
    const char* what;
    bool chain;
    std::vector<std::string> refuse;
    std::string connect;  // written after a first, good connection to "first"
    bool connected;       // "connect" reads back and Write reaches a transport
    std::string info;     // "display": the chain's display text of connect
  };
  const Case cases[] = {
      {"accepted", true, {}, Dev("dev"), true, "display"},
      {"refused: reads back empty", true, {"dev"}, Dev("dev"), false, ""},
      {"empty: disconnected, Info empty", true, {}, "", false, ""},
      {"a text the chain cannot read", true, {}, "COM1", false, ""},
      {"no chain: Info keeps its value", false, {}, Dev("dev"), false, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.chain) NoChain();
    Control& x = Make();
    if (c.chain) {
      // Starting from a live connection lets the failing rows show that a refused, empty or
      // unreadable text also drops the transport that was there before.
      x.PutText(PACKETCTL_DISPID_CONNECT, Dev("first"));
      ASSERT_EQ(x.GetText(PACKETCTL_DISPID_CONNECT), Dev("first"));
    } else {
      // Without a chain no display text can be built, so a marker is written by hand to show that
      // a failed connect leaves Info alone here, while the failing rows with a chain expect it to
      // be emptied.
      x.PutText(PACKETCTL_DISPID_INFO, "kept");
    }
    // Set only after the first connection has been made, so that the refusal can hit nothing but
    // the connect under test.
    g_world.refuse = c.refuse;
    x.PutText(PACKETCTL_DISPID_CONNECT, c.connect);
    EXPECT_EQ(x.GetText(PACKETCTL_DISPID_CONNECT), c.connected ? c.connect : "");
    EXPECT_EQ(x.GetText(PACKETCTL_DISPID_INFO), c.info == "display" ? Display(c.connect) : c.info);
    // The old transport is gone whatever became of the new one.
    EXPECT_EQ(g_world.live.size(), c.connected ? 1u : 0u);
    // Write returns the number of bytes sent as text: 2 for this array when connected, 0 when
    // there is no transport to take it.
    EXPECT_EQ(x.Call(kind.write, {ByteArray({0x11, 0x22})}), c.connected ? "2" : "0");
    EXPECT_TRUE(x.sink.events.empty());  // a failed connection is told by reading back, not by an event
    // The control goes before g_world is cleared, so a row's transport, refusals and log do not
    // carry over into the next row. x must not be used after this.
    ctl.reset();
    g_world.Clear();
    // Puts the chain's class object back after a row that ran without it, so rows can be added or
    // reordered freely.
    if (!c.chain) {
      ASSERT_EQ(CoRegisterClassObject(CLSID_DravelChain, &chainFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                      &regChain),
                S_OK);
    }
  }
}

TEST_P(ControlTest, WithoutAChainEveryMemberFallsBack) {
  NoChain();
  Control& x = Make();
  // The fallbacks are plain results rather than errors: Browse hands back its argument,
  // ChangeSettings reports 0 and SetupDialog does nothing.
  EXPECT_EQ(x.Call(kind.browse, {Control::Text("asked")}), "\"asked\"");
  EXPECT_EQ(x.Call(kind.changeSettings, {Control::Text("9600")}), "0");
  EXPECT_EQ(x.Call(kind.setupDialog, {Control::Long(0)}), "void");
  EXPECT_EQ(x.lastHr, S_OK);
}

TEST_P(ControlTest, WithoutAManagerTheControlStaysConnectedAndHearsNoReset) {
  NoManager();
  Control& x = Make();
  x.PutText(PACKETCTL_DISPID_CONNECT, Dev("dev"));
  EXPECT_EQ(x.GetText(PACKETCTL_DISPID_CONNECT), Dev("dev"));
  ASSERT_TRUE(Top());
  // Received data comes from the transport and not from the manager, so it must still arrive as an
  // event.
  Top()->Receive({1});
  ASSERT_EQ(x.sink.events.size(), 1u);
  EXPECT_EQ(x.sink.events[0].id, PACKETCTL_EVENTID_ONDATA);
}

// ---------------------------------------------------------------- Browse

TEST_P(ControlTest, BrowseReturnsTheChosenChainOrExactlyItsArgument) {
  struct Case {
    HRESULT answer;
    std::string expected;
  };
  const std::string chosen = Dev("chosen");
  // Only S_OK takes the chain's text; S_FALSE and a failure both give the argument back. The bytes
  // C3 A9 are one accented letter in UTF-8, which would show a lossy conversion on the way in or
  // out.
  const Case cases[] = {{S_OK, chosen}, {S_FALSE, "given \xC3\xA9"}, {E_FAIL, "given \xC3\xA9"}};
  Control& x = Make();
  x.PutText(PACKETCTL_DISPID_CONNECT, Dev("dev"));
  for (const Case& c : cases) {
    CScriptedChain::s_setupResult = c.answer;
    // Set for the S_FALSE and E_FAIL rows as well, so a control that ignored the result code would
    // return this text and fail them.
    CScriptedChain::s_setupText = chosen;
    EXPECT_EQ(x.Call(kind.browse, {Control::Text("given \xC3\xA9")}), "\"" + c.expected + "\"");
    // The argument also has to reach the chain's setup as its default.
    EXPECT_EQ(CScriptedChain::s_setupDefault, "given \xC3\xA9");
    // The host assigns the text itself.
    EXPECT_EQ(x.GetText(PACKETCTL_DISPID_CONNECT), Dev("dev"));
  }
}

// ---------------------------------------------------------------- Write

TEST_P(ControlTest, WriteSendsOneDimensionalByteArraysOnly) {
  Control& x = Make();
  EXPECT_EQ(x.Call(kind.write, {ByteArray({1, 2, 3})}), "0");  // before any connection
  x.PutText(PACKETCTL_DISPID_CONNECT, Dev("dev"));
  EXPECT_EQ(x.Call(kind.write, {ByteArray({1, 2, 3})}), "3");
  EXPECT_EQ(x.Call(kind.write, {ByteArray({})}), "0");
  EXPECT_EQ(x.Call(kind.write, {Control::Text("bytes?")}), "0");
  EXPECT_EQ(x.Call(kind.write, {Control::Long(7)}), "0");
  VARIANT twoDims;
  VariantInit(&twoDims);
  // Two dimensions of two elements, both starting at index 0. The variant type is the same as for
  // a plain byte array, so only a check of the dimension count can turn it down.
  SAFEARRAYBOUND b[2] = {{2, 0}, {2, 0}};
  twoDims.vt = VT_ARRAY | VT_UI1;
  twoDims.parray = SafeArrayCreate(VT_UI1, 2, b);
  EXPECT_EQ(x.Call(kind.write, {twoDims}), "0");
  EXPECT_EQ(x.lastHr, S_OK);  // refused without an error to the host
  // A single entry shows that the refused calls, and the empty array too, never reached the
  // transport.
  EXPECT_EQ(g_world.log, std::vector<std::string>{"dev:write:01 02 03"});
}

// ---------------------------------------------------------------- the walk down the chain

TEST_P(ControlTest, ChangeSettingsAndSetupDialogStopAtTheFirstTransportThatAccepts) {
  struct Case {
    const char* what;
    std::vector<std::string> refuse;
    std::vector<std::pair<std::string, HRESULT>> setup;
    std::string changed;
    std::vector<std::string> log;
  };
  // The last device in the connect text is the top of the stack, so "high" is asked first. In the
  // second row it refuses the settings and has no setup answer, so both walks go on to "low".
  // S_FALSE from a setup dialog counts as accepted: in the first row "low" is not asked at all.
  const Case cases[] = {
      {"the top accepts", {}, {{"high", S_FALSE}}, "1", {"high:connect:s", "high:setup"}},
      {"the one below accepts",
       {"high:settings"},
       {{"low", S_OK}},
       "1",
       {"high:connect:s", "low:connect:s", "high:setup", "low:setup"}},
      {"nobody accepts",
       {"high:settings", "low:settings"},
       {},
       "0",
       {"high:connect:s", "low:connect:s", "high:setup", "low:setup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Control& x = Make();
    x.PutText(PACKETCTL_DISPID_CONNECT, Dev("low") + Dev("high"));
    ASSERT_EQ(g_world.live.size(), 2u);
    // Entries ending in ":settings" refuse a later settings change only. They are set after the
    // stack is built, which the live count of 2 has just confirmed.
    g_world.refuse = c.refuse;
    g_world.setupAnswers = c.setup;
    EXPECT_EQ(x.Call(kind.changeSettings, {Control::Text("s")}), c.changed);
    EXPECT_EQ(x.Call(kind.setupDialog, {Control::Long(0)}), "void");
    EXPECT_EQ(g_world.log, c.log);
    // Changed settings are not written back into the connect text.
    EXPECT_EQ(x.GetText(PACKETCTL_DISPID_CONNECT), Dev("low") + Dev("high"));
    ctl.reset();
    g_world.Clear();
  }
}

// ---------------------------------------------------------------- events of the binding

TEST_P(ControlTest, DataConnectTextsAndResetsBecomeEvents) {
  Control& x = Make();
  x.PutText(PACKETCTL_DISPID_CONNECT, Dev("dev"));
  ASSERT_TRUE(Top());
  // A zero byte and 0xFF show that data is passed by length and is not treated as text.
  Top()->Receive({0x00, 0xFF});
  Top()->ChangeText("COM9 \xC3\xA9");
  ASSERT_TRUE(g_manager);
  g_manager->ResetAll();
  // Listed in the order the three sources were triggered above, since events are compared by
  // position.
  std::vector<Event> expected = {{PACKETCTL_EVENTID_ONDATA, "[00 FF]"},
                                 {kind.onConnectChanged, "\"COM9 \xC3\xA9\""},
                                 {PACKETCTL_EVENTID_ONRESET, ""}};
  // Not an ASSERT, so when the count is wrong the loop still compares the events both lists have,
  // and its bound keeps it inside the shorter one.
  EXPECT_EQ(x.sink.events.size(), expected.size());
  for (size_t i = 0; i < expected.size() && i < x.sink.events.size(); ++i) {
    EXPECT_EQ(x.sink.events[i].id, expected[i].id);
    EXPECT_EQ(x.sink.events[i].args, expected[i].args);
  }
}

// ---------------------------------------------------------------- persistence and drawing

// Only the version stamp is saved: a loaded control is never connected, and
// what a connection was does not change what is saved.
TEST_P(ControlTest, PersistenceKeepsOnlyTheVersionStampAndALoadedControlHasNoConnection) {
  auto save = [](Control& c) {
    CComPtr<IPersistStreamInit> ps;
    EXPECT_EQ(c.disp->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&ps.p)), S_OK);
    CComPtr<IStream> s;
    // TRUE ties the memory to the stream, so it is freed when the last reference goes.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.p), S_OK);
    EXPECT_EQ(ps->Save(s, TRUE), S_OK);
    return s;
  };
  auto size = [](IStream* s) {
    STATSTG st = {};
    s->Stat(&st, STATFLAG_NONAME);
    return st.cbSize.QuadPart;
  };
  Control fresh(module, kind.clsid, kind.events);
  CComPtr<IStream> plain = save(fresh);
  Control& x = Make();
  x.PutText(PACKETCTL_DISPID_CONNECT, Dev("dev"));
  CComPtr<IStream> connected = save(x);
  // Compares sizes only: a saved connect text would make this stream longer than that of the
  // control that was never connected.
  EXPECT_EQ(size(connected), size(plain));

  Control loaded(module, kind.clsid, kind.events);
  CComPtr<IPersistStreamInit> ps;
  ASSERT_EQ(loaded.disp->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&ps.p)), S_OK);
  LARGE_INTEGER zero{};
  // Saving left the position at the end, and Load reads from the current position, so without the
  // rewind it would find no data.
  connected->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(ps->Load(connected), S_OK);
  EXPECT_EQ(loaded.GetText(PACKETCTL_DISPID_CONNECT), "");
  EXPECT_EQ(g_world.live.size(), 1u);  // only x's transport
}

TEST_P(ControlTest, OnADesignSurfaceTheControlDrawsAWhiteFillAndTheInscribedEllipse) {
  Control& x = Make();
  CComPtr<IViewObject> view;
  ASSERT_EQ(x.disp->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view.p)), S_OK);
  NvGdiRecorder rec;
  HDC dc = NvGdiCreateRecordingDC(60, 40, &rec);
  // Offset from the origin and smaller than the 60 by 40 surface, so a control that drew from 0,0
  // or filled the whole surface would record other coordinates.
  RECTL bounds = {5, 4, 45, 34};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  std::vector<std::string> lines = rec.lines();
  DeleteDC(dc);
  // The order counts: the fill has to come first or it would cover the ellipse.
  EXPECT_EQ(lines, (std::vector<std::string>{"FillRect(5,4,45,34) brush=solid:FFFFFF",
                                              "Ellipse(5,4,45,34) pen=solid:1:000000 brush=solid:FFFFFF"}));
}

// ---------------------------------------------------------------- the type tables

// Every member the type tables publish answers by its name and dispatch id,
// takes the argument types the tables give and returns the type they give:
// a host that reads the type information calls exactly these.
TEST_P(ControlTest, EveryPublishedMemberAnswersWithItsPublishedTypes) {
  Control& x = Make();
  CComPtr<ITypeInfo> ti;
  ASSERT_EQ(x.disp->GetTypeInfo(0, 0, &ti.p), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
  // Copied out because attr must not be read once it has been released.
  const WORD functions = attr->cFuncs;
  ti->ReleaseTypeAttr(attr);
  // Keeps the test from passing on an empty table, where the loop below would check nothing.
  EXPECT_GE(functions, 10);
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(ti->GetFuncDesc(i, &fd), S_OK);
    BSTR name = nullptr;
    UINT got = 0;
    ti->GetNames(fd->memid, &name, 1, &got);
    const std::string text = nv::com::ToUtf8(name);
    SCOPED_TRACE(text);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {name};
    EXPECT_EQ(x.disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, fd->memid);
    // Freed only now because names still pointed at it during the lookup; text holds its own copy
    // for the trace.
    SysFreeString(name);

    std::vector<VARIANT> args;
    for (SHORT p = 0; p < fd->cParams; ++p) {
      switch (fd->lprgelemdescParam[p].tdesc.vt) {
        case VT_BSTR: args.push_back(Control::Text("")); break;
        case VT_I2: args.push_back(Control::Short(0)); break;
        case VT_I4: args.push_back(Control::Long(0)); break;
        // Parameters of other types, such as a VARIANT, get an empty variant.
        default: {
          VARIANT v;
          VariantInit(&v);
          args.push_back(v);
        }
      }
    }
    const WORD flags = fd->invkind == INVOKE_PROPERTYGET   ? DISPATCH_PROPERTYGET
                       : fd->invkind == INVOKE_PROPERTYPUT ? DISPATCH_PROPERTYPUT
                                                           : DISPATCH_METHOD;
    VARIANT r = x.Invoke(fd->memid, flags, args);
    EXPECT_EQ(x.lastHr, S_OK);
    const VARTYPE result = fd->elemdescFunc.tdesc.vt;
    // A VARIANT result may hold any type and a property put has no result to check, so both are
    // skipped. A void member must leave the result empty.
    if (result != VT_VARIANT && flags != DISPATCH_PROPERTYPUT) {
      EXPECT_EQ(r.vt, result == VT_VOID ? static_cast<VARTYPE>(VT_EMPTY) : result);
    }
    VariantClear(&r);
    ti->ReleaseFuncDesc(fd);
  }
}

// The name generator makes test names end in the control's name instead of an index. It has to be
// unique and made of characters the test framework accepts.
INSTANTIATE_TEST_SUITE_P(BothControls, ControlTest, ::testing::Values(kQuibX, kDravelX),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace control_test

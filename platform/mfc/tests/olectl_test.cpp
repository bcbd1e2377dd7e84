// COleControl as a container sees it: dispatch by id and name with argument
// coercion, events to every connected sink (and none from a foreign thread),
// persistence that refuses damaged streams whole, ambient properties, verbs,
// in-place activation and the check of the maps against the type table.
#include <gtest/gtest.h>

#include <mfc.h>
#include <mfc/olectl.h>
#include <win/testsandbox.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Exercises COleControl through its COM interfaces with a small control, CTestCtl, whose
// properties, methods and events cover the common argument types. Made holds the reference that
// keeps a control alive, Sink stands for a container's event listener and Site for its client
// site; both live on the stack and merely count references, so a test can check that the control
// gave each one back. Calls enter through Invoke with arguments in reverse order, and Sink turns
// event arguments round again before recording them. A global count of live controls exposes
// leaks.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

// Traces are written only when asked for before the first one.
static const int kTraceOn = (setenv("NORVALE_TRACE", "1", 1), 0);

namespace {

NV_DEFINE_GUID(CLSID_TestCtl, "5B0E3C11-7A2D-4C6E-9F10-3D2A1B4C5E61");
NV_DEFINE_GUID(IID_DTestCtl, "5B0E3C12-7A2D-4C6E-9F10-3D2A1B4C5E61");
NV_DEFINE_GUID(IID_DTestCtlEvents, "5B0E3C13-7A2D-4C6E-9F10-3D2A1B4C5E61");
NV_DEFINE_GUID(CLSID_TestPage, "5B0E3C14-7A2D-4C6E-9F10-3D2A1B4C5E61");
NV_DEFINE_GUID(LIBID_TestCtl, "5B0E3C15-7A2D-4C6E-9F10-3D2A1B4C5E61");

// MFC keeps the major version in the high word and the minor one in the low word, so this is
// version 1.2.
constexpr DWORD kVersion = 0x00010002;
constexpr DISPID eventidDone = 1, eventidData = 2, eventidCount = 3;
// The dispatch map gives no ids, so these are the positions of its entries, counted from 1. Moving
// an entry in the map changes its id and must be matched here and in the type tables.
constexpr DISPID dispidCaption = 1, dispidLevel = 2, dispidAdd = 3, dispidEcho = 4, dispidPing = 5, dispidName = 6;

// Raised by the constructor and lowered by the destructor of CTestCtl. Tests compare it with exact
// values, so a control leaked by one test makes a later one fail.
int g_liveControls = 0;

// Converts UTF-8 to UTF-16 and allocates by explicit length, so a NUL inside the text does not cut
// it. The caller owns the result.
BSTR ToBstr(const CString& s) {
  std::u16string w = nv::com::Utf8ToUtf16(std::string_view(s.GetString(), static_cast<size_t>(s.GetLength())));
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

class CTestCtl : public COleControl {
 public:
  CTestCtl() {
    ++g_liveControls;
    // The first IID is the one for properties and methods, the second the one for events; the
    // class information test expects the second as default source.
    InitializeIIDs(&IID_DTestCtl, &IID_DTestCtlEvents);
    SetClassID(CLSID_TestCtl);
    // Fills the members with the defaults of DoPropExchange, replacing the initial zeros: level 3,
    // flag TRUE, count 100. In a constructor the virtual call stops at CTestCtl's own version, so
    // an override in a derived class is not used here.
    OnResetState();
  }
  ~CTestCtl() override { --g_liveControls; }

  CString m_caption;
  short m_level = 0;
  BOOL m_flag = FALSE;
  long m_count = 0;
  DWORD m_loadedVersion = 0;

  BSTR GetCaption() { return ToBstr(m_caption); }
  void SetCaption(LPCTSTR s) {
    m_caption = s;
    // Makes the control dirty; the dispatch test sees it through IsModified after putting the
    // caption.
    SetModifiedFlag();
  }
  short GetLevel() { return m_level; }
  void SetLevel(short n) { m_level = n; }
  BSTR GetName() { return ToBstr("fixed"); }
  long Add(short a, long b) { return a + b; }
  VARIANT Echo(const VARIANT& v) {
    VARIANT r;
    // VariantCopy first clears its destination, so the result must be a valid empty VARIANT
    // beforehand. The copy is deep: a byte array gets storage of its own.
    VariantInit(&r);
    VariantCopy(&r, &v);
    return r;
  }
  // Fires from inside a dispatch call, which lets a test check that the event arrives before the
  // call returns.
  void Ping() { FireDone("pong"); }

  // The parameter string tells FireEvent how to read the arguments behind it, so it has to agree
  // with the C++ types passed and with the entry in the event map.
  void FireDone(LPCTSTR s) { FireEvent(eventidDone, EVENT_PARAM(VTS_BSTR), s); }
  void FireData(short n, const VARIANT* v) { FireEvent(eventidData, EVENT_PARAM(VTS_I2 VTS_VARIANT), n, v); }
  void FireCount(long n) { FireEvent(eventidCount, EVENT_PARAM(VTS_I4), n); }

  // One routine serves loading, saving and resetting; the last argument of each PX call is the
  // default. The order counts: the version record comes first, which the damaged-stream offsets
  // rely on, and Caption precedes Level, which the wrong-type test needs.
  void DoPropExchange(CPropExchange* pPX) override {
    ExchangeVersionHere(pPX);
    PX_String(pPX, "Caption", m_caption, "Untitled");
    PX_Short(pPX, "Level", m_level, 3);
    PX_Bool(pPX, "Flag", m_flag, TRUE);
    PX_Long(pPX, "Count", m_count, 100);
  }
  // Kept apart so that a derived control can write the same version record in front of different
  // properties.
  void ExchangeVersionHere(CPropExchange* pPX) { pPX->ExchangeVersion(m_loadedVersion, kVersion, TRUE); }

  // Adds the windowless bit to the base flags when m_windowless is set. A test has to set the
  // member before it activates the control.
  DWORD GetControlFlags() override { return COleControl::GetControlFlags() | (m_windowless ? windowlessActivation : 0); }
  BOOL m_windowless = FALSE;

  int m_draws = 0;
  void OnDraw(CDC*, const CRect&, const CRect&) override { ++m_draws; }

  DECLARE_DISPATCH_MAP()
  DECLARE_EVENT_MAP()
  DECLARE_PROPPAGEIDS(CTestCtl)
  DECLARE_OLECTLTYPE(CTestCtl)
};

// Entries are numbered by position, matching the dispid constants. Name has SetNotSupported as its
// setter, so a put to it is answered with DISP_E_MEMBERNOTFOUND.
BEGIN_DISPATCH_MAP(CTestCtl, COleControl)
  DISP_PROPERTY_EX(CTestCtl, "Caption", GetCaption, SetCaption, VT_BSTR)
  DISP_PROPERTY_EX(CTestCtl, "Level", GetLevel, SetLevel, VT_I2)
  DISP_FUNCTION(CTestCtl, "Add", Add, VT_I4, VTS_I2 VTS_I4)
  DISP_FUNCTION(CTestCtl, "Echo", Echo, VT_VARIANT, VTS_VARIANT)
  DISP_FUNCTION(CTestCtl, "Ping", Ping, VT_EMPTY, VTS_NONE)
  DISP_PROPERTY_EX(CTestCtl, "Name", GetName, SetNotSupported, VT_BSTR)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CTestCtl, COleControl)
  EVENT_CUSTOM_ID("Done", eventidDone, FireDone, VTS_BSTR)
  EVENT_CUSTOM_ID("Data", eventidData, FireData, VTS_I2 VTS_VARIANT)
  EVENT_CUSTOM_ID("Count", eventidCount, FireCount, VTS_I4)
END_EVENT_MAP()

BEGIN_PROPPAGEIDS(CTestCtl, 1)
  PROPPAGEID(CLSID_TestPage)
END_PROPPAGEIDS(CTestCtl)

IMPLEMENT_OLECTLTYPE(CTestCtl, 0, 132241)

// ---------------------------------------------------------------- helpers

struct Bstr {
  BSTR b;
  explicit Bstr(const char* s) {
    std::u16string w = nv::com::Utf8ToUtf16(s);
    b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  }
  ~Bstr() { SysFreeString(b); }
};

// Owns one VARIANT: the destructor clears it, a copy duplicates strings and arrays, and a move
// empties the source. That way each BSTR or SAFEARRAY is freed exactly once, also when the values
// pass through a vector.
struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  static Var I2(short n) {
    Var r;
    r.v.vt = VT_I2;
    r.v.iVal = n;
    return r;
  }
  static Var I4(LONG n) {
    Var r;
    r.v.vt = VT_I4;
    r.v.lVal = n;
    return r;
  }
  static Var Str(const char* s) {
    Var r;
    r.v.vt = VT_BSTR;
    r.v.bstrVal = ToBstr(s);
    return r;
  }
  // Marking the source VT_EMPTY matters, since its destructor still runs and would otherwise free
  // the string or array now held here.
  Var(Var&& o) noexcept : v(o.v) { o.v.vt = VT_EMPTY; }
  // The new VARIANT holds garbage until VariantInit, and VariantCopy would try to clear whatever
  // it seemed to contain.
  Var(const Var& o) {
    VariantInit(&v);
    VariantCopy(&v, &o.v);
  }
};

// Builds a one-dimensional byte array with lower bound 0. Once parray is set, the returned Var
// owns the array and frees it through VariantClear.
Var Bytes(std::initializer_list<BYTE> bytes) {
  Var r;
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  void* p = nullptr;
  SafeArrayAccessData(sa, &p);
  std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(p));
  SafeArrayUnaccessData(sa);
  r.v.vt = VT_ARRAY | VT_UI1;
  r.v.parray = sa;
  return r;
}

// Gives an empty vector for anything but a byte array, so a wrong type fails the caller's
// comparison instead of being read as bytes.
std::vector<BYTE> ArrayBytes(const VARIANT& v) {
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return {};
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  void* p = nullptr;
  SafeArrayAccessData(v.parray, &p);
  // Both bounds are inclusive: four elements have bounds 0 and 3, and 3 - 0 + 1 gives 4. For an
  // empty array the upper bound is -1 and the length 0.
  std::vector<BYTE> out(static_cast<BYTE*>(p), static_cast<BYTE*>(p) + (hi - lo + 1));
  SafeArrayUnaccessData(v.parray);
  return out;
}

std::string Text(BSTR b) { return nv::com::ToUtf8(b); }

// Calls a member; args in natural order.
HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::vector<Var> args, VARIANT* result, UINT* argErr = nullptr) {
  // DISPPARAMS holds arguments last first: for Add(40, "2"), rgvarg[0] is "2" and rgvarg[1] is 40.
  // The entries are shallow copies; args still owns their strings and arrays and outlives the
  // Invoke.
  std::vector<VARIANT> rev;
  for (auto it = args.rbegin(); it != args.rend(); ++it) rev.push_back(it->v);
  // A property put must name its value argument DISPID_PROPERTYPUT, so the put case passes one
  // named argument and the others none.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS dp = {rev.empty() ? nullptr : rev.data(), (flags & DISPATCH_PROPERTYPUT) ? &put : nullptr,
                   static_cast<UINT>(rev.size()), (flags & DISPATCH_PROPERTYPUT) ? 1u : 0u};
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, result, nullptr, argErr);
}

// A control made the way a factory makes it: one reference, held by the test.
struct Made {
  // A new control starts without a counted reference. The one taken for disp is therefore the
  // first, and giving it back deletes the control unless something else still holds it; ctl itself
  // counts for nothing.
  CTestCtl* ctl = new CTestCtl;
  IDispatch* disp = nullptr;
  Made() { ctl->ExternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)); }
  ~Made() {
    if (disp) disp->Release();
  }
  template <class I>
  I* Q(REFIID iid) {
    // Stays null when the interface is refused. On success the caller gets a counted reference and
    // must release it, or the control outlives its Made.
    I* p = nullptr;
    ctl->ExternalQueryInterface(iid, reinterpret_cast<void**>(&p));
    return p;
  }
};

// An event sink recording what reached it and on which thread.
class Sink : public IDispatch {
 public:
  // One delivered call. Types lists the arguments in natural order, while text, number and bytes
  // each keep the last argument of their kind.
  struct Event {
    DISPID id;
    std::vector<VARTYPE> types;
    std::string text;
    LONG number = 0;
    std::vector<BYTE> bytes;
    DWORD thread;
  };
  std::vector<Event> events;
  // Starts at 1 for the test's own hold on a stack object. Release just counts and deletes
  // nothing, so 1 at the end means that every outside reference came back.
  ULONG refs = 1;
  IConnectionPoint* cp = nullptr;
  DWORD cookie = 0;
  bool unadviseInside = false;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    // The event interface is a dispinterface and shares the IDispatch vtable, so a connection
    // point asking for its own IID can be given the same pointer.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_DTestCtlEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(GetTypeInfoCount)(UINT* p) override {
    *p = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
    Event e{id, {}, {}, 0, {}, ::GetCurrentThreadId()};
    // Walks from the last element down to restore natural order: with two arguments it reads
    // rgvarg[1], then rgvarg[0]. The unsigned index is tested before it is lowered, so the loop
    // ends at 0 and runs zero times without arguments.
    for (UINT i = dp->cArgs; i-- > 0;) {
      const VARIANT& v = dp->rgvarg[i];
      e.types.push_back(v.vt);
      if (v.vt == VT_BSTR) e.text = Text(v.bstrVal);
      if (v.vt == VT_I2) e.number = v.iVal;
      if (v.vt == VT_I4) e.number = v.lVal;
      if (v.vt == (VT_ARRAY | VT_UI1)) e.bytes = ArrayBytes(v);
    }
    events.push_back(e);
    // Leaves while the control is still delivering this event. The event is already recorded, and
    // cp keeps its reference, so the connection point remains valid during and after the call.
    if (unadviseInside && cp) cp->Unadvise(cookie);
    return S_OK;
  }

  // Keeps the connection point and cookie for Disconnect; the container interface is needed just
  // for the lookup. A failed ASSERT returns from Connect alone, and the calling test goes on.
  void Connect(Made& m) {
    auto* cpc = m.Q<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ASSERT_TRUE(cpc);
    ASSERT_EQ(cpc->FindConnectionPoint(IID_DTestCtlEvents, &cp), S_OK);
    cpc->Release();
    ASSERT_EQ(cp->Advise(static_cast<IDispatch*>(this), &cookie), S_OK);
  }
  void Disconnect() {
    // After ASinkMayLeave's own cleanup or an earlier Disconnect cp is null, and the call does
    // nothing.
    if (cp) {
      cp->Unadvise(cookie);
      cp->Release();
      cp = nullptr;
    }
  }
};

// Empties the calling thread's queue and returns without waiting. Calls posted to the control
// thread run from here, so a test decides when they happen.
void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

// ---------------------------------------------------------------- dispatch

TEST(OleControlDispatch, NamesMapToPositionsAndExplicitIds) {
  Made m;
  struct Case {
    const char* name;
    DISPID id;
  } cases[] = {{"Caption", dispidCaption}, {"level", dispidLevel}, {"ADD", dispidAdd}, {"Echo", dispidEcho},
               {"Ping", dispidPing},       {"Name", dispidName}};
  for (const Case& c : cases) {
    // GetIDsOfNames takes an array of wide strings, and the address of the one BSTR serves as an
    // array of length 1. "level" and "ADD" differ in case from the map, so the lookup must ignore
    // case.
    Bstr name(c.name);
    DISPID id = 0;
    EXPECT_EQ(m.disp->GetIDsOfNames(IID_NULL, &name.b, 1, 0, &id), S_OK) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
  }
  Bstr unknown("Nope");
  // Starts at 0 so that the later comparison proves the failed lookup wrote DISPID_UNKNOWN.
  DISPID id = 0;
  EXPECT_EQ(m.disp->GetIDsOfNames(IID_NULL, &unknown.b, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(OleControlDispatch, PropertiesAndMethodsCoerceTheirArguments) {
  Made m;
  Var r;
  // The accented letter makes the round trip depend on a correct conversion from UTF-8 to UTF-16
  // and back.
  ASSERT_EQ(Call(m.disp, dispidCaption, DISPATCH_PROPERTYPUT, {Var::Str("héllo")}, nullptr), S_OK);
  EXPECT_TRUE(m.ctl->IsModified());
  ASSERT_EQ(Call(m.disp, dispidCaption, DISPATCH_PROPERTYGET, {}, &r.v), S_OK);
  ASSERT_EQ(r.v.vt, VT_BSTR);
  EXPECT_EQ(Text(r.v.bstrVal), "héllo");

  // An I4 and a numeric string arrive as the I2 the property declares.
  ASSERT_EQ(Call(m.disp, dispidLevel, DISPATCH_PROPERTYPUT, {Var::I4(7)}, nullptr), S_OK);
  EXPECT_EQ(m.ctl->m_level, 7);
  ASSERT_EQ(Call(m.disp, dispidLevel, DISPATCH_PROPERTYPUT, {Var::Str("12")}, nullptr), S_OK);
  EXPECT_EQ(m.ctl->m_level, 12);

  Var sum;
  // Add declares I2 and I4: 40 fits as it is, the string "2" is converted to a long, and the sum
  // returns as the declared VT_I4.
  ASSERT_EQ(Call(m.disp, dispidAdd, DISPATCH_METHOD, {Var::I2(40), Var::Str("2")}, &sum.v), S_OK);
  ASSERT_EQ(sum.v.vt, VT_I4);
  EXPECT_EQ(sum.v.lVal, 42);

  Var echoed;
  Var bytes = Bytes({1, 2, 3, 250});
  ASSERT_EQ(Call(m.disp, dispidEcho, DISPATCH_METHOD, {bytes}, &echoed.v), S_OK);
  EXPECT_EQ(ArrayBytes(echoed.v), (std::vector<BYTE>{1, 2, 3, 250}));

  // A by-reference argument is followed to its value.
  VARIANT inner = Var::I2(5).v;
  VARIANT ref;
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &inner;
  // Built by hand, since Call takes owning Var arguments and this VARIANT merely points at inner.
  // The handler must see the I2 behind the pointer.
  DISPPARAMS dp = {&ref, nullptr, 1, 0};
  Var echoedRef;
  ASSERT_EQ(m.disp->Invoke(dispidEcho, IID_NULL, 0, DISPATCH_METHOD, &dp, &echoedRef.v, nullptr, nullptr), S_OK);
  EXPECT_EQ(echoedRef.v.vt, VT_I2);
  EXPECT_EQ(echoedRef.v.iVal, 5);
}

TEST(OleControlDispatch, BadCallsFailWithoutReachingTheHandler) {
  Made m;
  // Differs from the default 3, so the check after the loop notices both a bad value getting
  // through and a reset.
  m.ctl->m_level = 9;
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<Var> args;
    HRESULT expected;
  };
  std::vector<Case> cases;
  cases.push_back({"unknown id", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND});
  cases.push_back({"too few", dispidAdd, DISPATCH_METHOD, {Var::I2(1)}, DISP_E_BADPARAMCOUNT});
  cases.push_back({"too many", dispidPing, DISPATCH_METHOD, {Var::I2(1)}, DISP_E_BADPARAMCOUNT});
  cases.push_back({"not a number", dispidLevel, DISPATCH_PROPERTYPUT, {Var::Str("abc")}, DISP_E_TYPEMISMATCH});
  cases.push_back({"read-only", dispidName, DISPATCH_PROPERTYPUT, {Var::Str("x")}, DISP_E_MEMBERNOTFOUND});
  // Add with one argument also has the wrong count, yet the expected error is the missing member:
  // whether the id accepts a put is settled before its arguments are counted.
  cases.push_back({"method as put", dispidAdd, DISPATCH_PROPERTYPUT, {Var::I2(1)}, DISP_E_MEMBERNOTFOUND});
  for (Case& c : cases) {
    Var r;
    EXPECT_EQ(Call(m.disp, c.id, c.flags, std::move(c.args), &r.v), c.expected) << c.what;
  }
  EXPECT_EQ(m.ctl->m_level, 9);

  // The argument at fault is named, counted the way DISPPARAMS holds them.
  UINT argErr = 99;
  Var r;
  EXPECT_EQ(Call(m.disp, dispidAdd, DISPATCH_METHOD, {Var::Str("x"), Var::I4(1)}, &r.v, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 1u);
}

// ---------------------------------------------------------------- events

TEST(OleControlEvents, EverySinkGetsTheArgumentsInOrderAndItsReferenceBack) {
  Made m;
  Sink a, b;
  a.Connect(m);
  b.Connect(m);
  EXPECT_EQ(m.ctl->GetEventSinkCount(), 2);
  // Taken while connected, so it includes what the connection holds. The same count after three
  // events shows that delivery kept no extra reference.
  ULONG refsA = a.refs;

  Var bytes = Bytes({9, 8, 7});
  m.ctl->FireData(-4, &bytes.v);
  m.ctl->FireDone("ünï");
  m.ctl->FireCount(123456);
  for (Sink* s : {&a, &b}) {
    ASSERT_EQ(s->events.size(), 3u);
    EXPECT_EQ(s->events[0].id, eventidData);
    // A VTS_VARIANT argument arrives with the type of its content, not wrapped as VT_VARIANT.
    EXPECT_EQ(s->events[0].types, (std::vector<VARTYPE>{VT_I2, VT_ARRAY | VT_UI1}));
    EXPECT_EQ(s->events[0].number, -4);
    EXPECT_EQ(s->events[0].bytes, (std::vector<BYTE>{9, 8, 7}));
    EXPECT_EQ(s->events[1].text, "ünï");
    EXPECT_EQ(s->events[2].number, 123456);
  }
  EXPECT_EQ(a.refs, refsA);
  // The caller's VARIANT stays the caller's.
  EXPECT_EQ(ArrayBytes(bytes.v), (std::vector<BYTE>{9, 8, 7}));

  // A method that fires: the event arrives before the call returns.
  Var r;
  ASSERT_EQ(Call(m.disp, dispidPing, DISPATCH_METHOD, {}, &r.v), S_OK);
  EXPECT_EQ(a.events.back().text, "pong");

  a.Disconnect();
  b.Disconnect();
  // Back to the initial count: the connection point released both sinks on Unadvise.
  EXPECT_EQ(a.refs, 1u);
  EXPECT_EQ(b.refs, 1u);
}

TEST(OleControlEvents, ASinkMayLeaveInsideItsHandlerAndFrozenEventsAreDropped) {
  Made m;
  Sink a, b;
  a.Connect(m);
  b.Connect(m);
  // Sink a sees event 1 and leaves in its handler. Sink b must still get event 1 in that same
  // delivery, and event 2 goes to b alone.
  a.unadviseInside = true;
  m.ctl->FireCount(1);
  m.ctl->FireCount(2);
  EXPECT_EQ(a.events.size(), 1u);
  EXPECT_EQ(b.events.size(), 2u);

  auto* ctl = m.Q<IOleControl>(IID_IOleControl);
  ctl->FreezeEvents(TRUE);
  // Dropped, not queued: b ends with events 1, 2 and 4, so three in all with 4 as the last.
  m.ctl->FireCount(3);
  ctl->FreezeEvents(FALSE);
  m.ctl->FireCount(4);
  ctl->Release();
  ASSERT_EQ(b.events.size(), 3u);
  EXPECT_EQ(b.events.back().number, 4);

  // This sink already unadvised itself in its handler, so the connection point is merely released
  // here. Disconnect would use the spent cookie a second time.
  a.cp->Release();
  a.cp = nullptr;
  b.Disconnect();
  EXPECT_EQ(a.refs, 1u);
}

TEST(OleControlEvents, AForeignThreadReachesNoSinkButCanPostToTheControlThread) {
  Made m;
  Sink s;
  s.Connect(m);
  const DWORD controlThread = ::GetCurrentThreadId();

  // The trace goes to stderr, and the capture has to start before the thread fires.
  testing::internal::CaptureStderr();
  // The posted lambda refers to m in the test's scope, not to anything on the thread's stack, so
  // it can still run after the thread has ended. Joining here also makes the sink's vector safe to
  // read below.
  std::thread([&] {
    m.ctl->FireCount(1);
    // Queued, not waited for: the thread ends before the host runs it.
    EXPECT_TRUE(m.ctl->PostToControlThread([&] { m.ctl->FireCount(2); }));
  }).join();
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(s.events.empty());
  EXPECT_NE(trace.find("foreign thread"), std::string::npos) << trace;

  // Runs the queued call on the thread that made the control. Event 1 was refused outright, so the
  // single entry must be number 2, recorded with this thread's id.
  Pump();
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].number, 2);
  EXPECT_EQ(s.events[0].thread, controlThread);
  s.Disconnect();
}

TEST(OleControlEvents, APostedCallKeepsTheControlAliveUntilItRan) {
  // Declared outside the block because the posted call writes to it after Made is gone.
  int ran = 0;
  {
    Made m;
    CTestCtl* ctl = m.ctl;
    std::thread([&ran, ctl] { ctl->PostToControlThread([&ran, ctl] { ran = ctl->m_level + 1; }); }).join();
  }  // the host let go of its reference
  // The queued call now holds the last reference. Pump runs it, giving the default level 3 plus 1,
  // and the control is deleted once the call is done.
  EXPECT_EQ(g_liveControls, 1);
  Pump();
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(g_liveControls, 0);
}

// ---------------------------------------------------------------- persistence

IStream* NewStream() {
  // TRUE makes the stream free its memory with the last Release, so bytes must be copied out
  // before that. EXPECT is used since ASSERT cannot stand in a function that returns a value.
  IStream* s = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  return s;
}

std::vector<BYTE> StreamBytes(IStream* s) {
  HGLOBAL h = nullptr;
  // The handle still belongs to the stream; it is locked for the copy and unlocked, not freed.
  GetHGlobalFromStream(s, &h);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::vector<BYTE> out(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

IStream* StreamOf(const std::vector<BYTE>& bytes) {
  IStream* s = NewStream();
  ULONG n = 0;
  s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end, where a load would find nothing to read.
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  return s;
}

std::vector<BYTE> SavedState(CTestCtl* ctl) {
  IStream* s = NewStream();
  EXPECT_EQ(ctl->SaveState(s), S_OK);
  // Copied before the Release, which frees the stream's memory.
  std::vector<BYTE> out = StreamBytes(s);
  s->Release();
  return out;
}

TEST(OleControlPersistence, StateAndVersionRoundTripThroughTheStream) {
  Made a;
  EXPECT_EQ(a.ctl->m_caption, "Untitled");  // defaults from DoPropExchange
  EXPECT_EQ(a.ctl->m_count, 100);
  // Each value differs from its default and tests something of its own: a non-ASCII letter, a
  // negative short, FALSE against TRUE, and a long beyond 16 bits.
  a.ctl->m_caption = "Gain ünit";
  a.ctl->m_level = -7;
  a.ctl->m_flag = FALSE;
  a.ctl->m_count = 70000;
  a.ctl->SetModifiedFlag();
  auto* ps = a.Q<IPersistStreamInit>(IID_IPersistStreamInit);
  EXPECT_EQ(ps->IsDirty(), S_OK);
  IStream* s = NewStream();
  // The TRUE asks for the dirty flag to be cleared, which the next IsDirty confirms.
  ASSERT_EQ(ps->Save(s, TRUE), S_OK);
  EXPECT_EQ(ps->IsDirty(), S_FALSE);
  ULARGE_INTEGER max{};
  ps->GetSizeMax(&max);
  // The size announced must be exactly what was written, not just an upper bound.
  EXPECT_EQ(max.QuadPart, StreamBytes(s).size());
  ps->Release();

  Made b;
  // Zeroed by hand so that finding kVersion later proves that Load read it from the stream.
  b.ctl->m_loadedVersion = 0;
  auto* pb = b.Q<IPersistStreamInit>(IID_IPersistStreamInit);
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(pb->Load(s), S_OK);
  EXPECT_EQ(b.ctl->m_caption, "Gain ünit");
  EXPECT_EQ(b.ctl->m_level, -7);
  EXPECT_EQ(b.ctl->m_flag, FALSE);
  EXPECT_EQ(b.ctl->m_count, 70000);
  EXPECT_EQ(b.ctl->m_loadedVersion, kVersion);

  // InitNew has to return a loaded and changed control to its defaults, not to the state it last
  // loaded.
  b.ctl->m_level = 50;
  ASSERT_EQ(pb->InitNew(), S_OK);
  EXPECT_EQ(b.ctl->m_level, 3);
  EXPECT_EQ(b.ctl->m_caption, "Untitled");
  pb->Release();
  s->Release();
}

TEST(OleControlPersistence, ADamagedOrShortStreamFailsAndLeavesTheDefaults) {
  Made good;
  // Caption and level differ from the defaults, so anything a failing load took over would show in
  // the checks below.
  good.ctl->m_caption = "saved";
  good.ctl->m_level = 11;
  const std::vector<BYTE> saved = SavedState(good.ctl);
  // The edits reach up to offset 18, where the type of the first record starts, so a shorter
  // stream would be written past its end.
  ASSERT_GT(saved.size(), 20u);

  // Edits a fresh copy of the saved bytes, so each case carries one kind of damage.
  auto with = [&](auto edit) {
    std::vector<BYTE> b = saved;
    edit(b);
    return b;
  };
  // Offsets into the first record: header(8), name length(2), "_Version"(8), vt(2).
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", {saved.begin(), saved.begin() + 6}},
      {"bad magic", with([](auto& b) { b[0] ^= 0xFF; })},
      {"payload cut short", {saved.begin(), saved.end() - 3}},
      {"length past the end", with([](auto& b) { b[4] += 1; })},
      {"huge length", with([](auto& b) { b[7] = 0x7F; })},
      {"unknown type", with([](auto& b) { b[18] = 0x40; })},
      {"name longer than the payload", with([](auto& b) { b[8] = 0xFF; })},
      {"version stored as a short", with([](auto& b) {
         // Same length overall: a VT_UI4 of 4 bytes becomes a VT_I2 of 2
         // plus a record that cannot parse; either way the whole load fails.
         b[18] = VT_I2;
       })},
  };
  for (const Case& c : cases) {
    // A new control for each case keeps one failed load from hiding the effect of the next. The
    // exact error code is left open; what matters is failure with all checked members still at
    // their defaults.
    Made m;
    IStream* s = StreamOf(c.bytes);
    auto* ps = m.Q<IPersistStreamInit>(IID_IPersistStreamInit);
    EXPECT_TRUE(FAILED(ps->Load(s))) << c.what;
    EXPECT_EQ(m.ctl->m_caption, "Untitled") << c.what;
    EXPECT_EQ(m.ctl->m_level, 3) << c.what;
    EXPECT_EQ(m.ctl->m_count, 100) << c.what;
    ps->Release();
    s->Release();
  }
}

TEST(OleControlPersistence, AValueOfTheWrongTypeRestoresWhatTheControlHad) {
  // A well-formed stream whose "Level" is a string: the exchange fails
  // after earlier properties were taken, and they are put back.
  class CStringLevel : public CTestCtl {
   public:
    void DoPropExchange(CPropExchange* pPX) override {
      ExchangeVersionHere(pPX);
      PX_String(pPX, "Caption", m_caption, "Untitled");
      // A local string stored under the name "Level", where CTestCtl expects a short. The record
      // itself is well formed, so the stream parses and the mismatch appears only in the exchange.
      CString level = "eleven";
      PX_String(pPX, "Level", level, "");
    }
  };
  auto* writer = new CStringLevel;
  writer->m_caption = "from the stream";
  // Made would create a plain CTestCtl, so the reference is taken by hand; the ExternalRelease
  // below gives it back and deletes the writer.
  writer->ExternalAddRef();
  std::vector<BYTE> bytes = SavedState(writer);
  writer->ExternalRelease();

  Made m;
  // Neither the default nor the stream's text, so the check tells a restored value apart from a
  // reset one and from one taken out of the stream.
  m.ctl->m_caption = "mine";
  IStream* s = StreamOf(bytes);
  EXPECT_EQ(m.ctl->LoadState(s), E_FAIL);
  EXPECT_EQ(m.ctl->m_caption, "mine");
  EXPECT_EQ(m.ctl->m_level, 3);
  s->Release();
}

// ---------------------------------------------------------------- the container side

// A client site answering ambient properties, showing property frames and
// hosting in place (windowless when asked).
class Site : public IOleClientSite, public IDispatch, public IOleControlSite, public IOleInPlaceSiteWindowless {
 public:
  HWND parent = nullptr;
  BOOL userMode = FALSE;
  // Decides both what QueryInterface offers and what CanWindowlessActivate answers. When false,
  // the windowless interfaces are refused and the control has to make a window.
  bool windowless = false;
  int framesShown = 0;
  int activations = 0, deactivations = 0;
  std::vector<RECT> invalidated;
  // Counts like Sink: 1 is the test's own hold, and Release deletes nothing.
  ULONG refs = 1;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    // Several bases derive from IUnknown, so one of them has to stand for the object each time;
    // COM compares identity by that pointer.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IDispatch) *ppv = static_cast<IDispatch*>(this);
    else if (riid == IID_IOleControlSite) *ppv = static_cast<IOleControlSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (windowless && (riid == IID_IOleInPlaceSiteEx || riid == IID_IOleInPlaceSiteWindowless))
      *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ++refs;
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  // IOleClientSite
  STDMETHOD(SaveObject)() override { return S_OK; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHOD(GetContainer)(IOleContainer**) override { return E_NOINTERFACE; }
  STDMETHOD(ShowObject)() override { return S_OK; }
  STDMETHOD(OnShowWindow)(BOOL) override { return S_OK; }
  STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }
  // IDispatch: the ambient properties
  STDMETHOD(GetTypeInfoCount)(UINT* p) override {
    *p = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Answers three ambient properties and reports the others as missing, which is how AmbientFont
  // comes to be null even with a site. The caller takes over the BSTR of the display name.
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
    switch (id) {
      case DISPID_AMBIENT_USERMODE: r->vt = VT_BOOL; r->boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
      case DISPID_AMBIENT_DISPLAYNAME: r->vt = VT_BSTR; r->bstrVal = ToBstr("Meter1"); return S_OK;
      case DISPID_AMBIENT_BACKCOLOR: r->vt = VT_I4; r->lVal = 0x00102030; return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  // IOleControlSite
  STDMETHOD(OnControlInfoChanged)() override { return S_OK; }
  STDMETHOD(LockInPlaceActive)(BOOL) override { return S_OK; }
  STDMETHOD(GetExtendedControl)(IDispatch**) override { return E_NOTIMPL; }
  STDMETHOD(TransformCoords)(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(TranslateAccelerator)(MSG*, DWORD) override { return S_FALSE; }
  STDMETHOD(OnFocus)(BOOL) override { return S_OK; }
  STDMETHOD(ShowPropertyFrame)() override {
    ++framesShown;
    return S_OK;
  }
  // IOleInPlaceSiteWindowless and its bases
  STDMETHOD(GetWindow)(HWND* p) override {
    *p = parent;
    return S_OK;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(CanInPlaceActivate)() override { return S_OK; }
  STDMETHOD(OnInPlaceActivate)() override {
    ++activations;
    return S_OK;
  }
  STDMETHOD(OnUIActivate)() override { return S_OK; }
  STDMETHOD(GetWindowContext)(IOleInPlaceFrame**, IOleInPlaceUIWindow**, LPRECT, LPRECT, LPOLEINPLACEFRAMEINFO) override {
    return E_NOTIMPL;
  }
  STDMETHOD(Scroll)(SIZE) override { return E_NOTIMPL; }
  STDMETHOD(OnUIDeactivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnInPlaceDeactivate)() override {
    ++deactivations;
    return S_OK;
  }
  STDMETHOD(DiscardUndoState)() override { return S_OK; }
  STDMETHOD(DeactivateAndUndo)() override { return S_OK; }
  STDMETHOD(OnPosRectChange)(LPCRECT) override { return S_OK; }
  // Shares its counter with OnInPlaceActivate, as the two deactivation calls share theirs. A test
  // can count activations without caring which form the control used.
  STDMETHOD(OnInPlaceActivateEx)(BOOL*, DWORD) override {
    ++activations;
    return S_OK;
  }
  STDMETHOD(OnInPlaceDeactivateEx)(BOOL) override {
    ++deactivations;
    return S_OK;
  }
  STDMETHOD(RequestUIActivate)() override { return S_OK; }
  STDMETHOD(CanWindowlessActivate)() override { return windowless ? S_OK : S_FALSE; }
  STDMETHOD(GetCapture)() override { return S_FALSE; }
  STDMETHOD(SetCapture)(BOOL) override { return S_OK; }
  STDMETHOD(GetFocus)() override { return S_FALSE; }
  STDMETHOD(SetFocus)(BOOL) override { return S_OK; }
  STDMETHOD(GetDC)(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
  STDMETHOD(ReleaseDC)(HDC) override { return E_NOTIMPL; }
  STDMETHOD(InvalidateRect)(LPCRECT p, BOOL) override {
    // Stored by value, since the pointer is good just for the duration of the call.
    invalidated.push_back(*p);
    return S_OK;
  }
  STDMETHOD(InvalidateRgn)(HRGN, BOOL) override { return S_OK; }
  STDMETHOD(ScrollRect)(INT, INT, LPCRECT, LPCRECT) override { return S_OK; }
  STDMETHOD(AdjustRect)(LPRECT) override { return S_OK; }
  STDMETHOD(OnDefWindowMessage)(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
};

TEST(OleControlContainer, AmbientPropertiesComeFromTheSiteElseDefaults) {
  Made m;
  // Without a site each ambient property falls back to a default: user mode TRUE, an empty name
  // and no font.
  EXPECT_TRUE(m.ctl->AmbientUserMode());  // no site: running
  EXPECT_EQ(m.ctl->AmbientDisplayName(), "");
  EXPECT_EQ(m.ctl->AmbientFont(), nullptr);

  Site site;
  auto* obj = m.Q<IOleObject>(IID_IOleObject);
  ASSERT_EQ(obj->SetClientSite(&site), S_OK);
  EXPECT_EQ(m.ctl->GetClientSite(), static_cast<IOleClientSite*>(&site));
  EXPECT_FALSE(m.ctl->AmbientUserMode());
  EXPECT_EQ(m.ctl->AmbientDisplayName(), "Meter1");
  // The high byte of 0x00102030 is zero, which marks a plain RGB value, so translation leaves it
  // unchanged.
  EXPECT_EQ(m.ctl->TranslateColor(m.ctl->AmbientBackColor()), 0x00102030u);
  EXPECT_EQ(m.ctl->AmbientFont(), nullptr);  // the site has none
  // The site is declared after m and so is destroyed first. Detaching it here keeps the control
  // from holding a pointer to a dead object, and the count of 1 below confirms the release.
  obj->SetClientSite(nullptr);
  obj->Release();
  EXPECT_EQ(site.refs, 1u);
}

TEST(OleControlContainer, ClassFactsVerbsAndPages) {
  Made m;
  Site site;
  auto* obj = m.Q<IOleObject>(IID_IOleObject);
  DWORD misc = 0;
  ASSERT_EQ(obj->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
  // The flags listed next add up to it: 131072 + 1024 + 128 + 16 + 1 = 132241, the number given to
  // IMPLEMENT_OLECTLTYPE.
  EXPECT_EQ(misc, 132241u);
  EXPECT_EQ(misc, static_cast<DWORD>(OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INVISIBLEATRUNTIME | OLEMISC_INSIDEOUT |
                                     OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE));
  CLSID clsid = GUID_NULL;
  obj->GetUserClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_TestCtl);

  auto* pages = m.Q<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
  CAUUID ca{};
  ASSERT_EQ(pages->GetPages(&ca), S_OK);
  ASSERT_EQ(ca.cElems, 1u);
  EXPECT_EQ(ca.pElems[0], CLSID_TestPage);
  // The control allocates the array of page ids with the COM allocator, and the caller frees it.
  CoTaskMemFree(ca.pElems);
  pages->Release();

  auto* info = m.Q<IProvideClassInfo2>(IID_IProvideClassInfo2);
  GUID source = GUID_NULL;
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, IID_DTestCtlEvents);
  info->Release();

  // The Properties verb goes to the container's frame.
  obj->SetClientSite(&site);
  EXPECT_EQ(obj->DoVerb(OLEIVERB_PROPERTIES, nullptr, &site, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(site.framesShown, 1);
  obj->SetClientSite(nullptr);
  obj->Release();
}

TEST(OleControlContainer, InPlaceActivationMakesAndDestroysTheWindow) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  Made m;
  Site site;
  site.parent = parent.m_hWnd;
  auto* obj = m.Q<IOleObject>(IID_IOleObject);
  obj->SetClientSite(&site);
  // In client coordinates of the parent, as in-place activation expects. GetWindowRect reports
  // screen coordinates, so the result is converted back before the comparison.
  RECT rc = {10, 20, 110, 70};
  ASSERT_EQ(obj->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, parent.m_hWnd, &rc), S_OK);
  ASSERT_TRUE(::IsWindow(m.ctl->m_hWnd));
  EXPECT_EQ(::GetParent(m.ctl->m_hWnd), parent.m_hWnd);
  CRect wr;
  m.ctl->GetWindowRect(&wr);
  parent.ScreenToClient(&wr);
  EXPECT_EQ(wr, CRect(rc));
  EXPECT_EQ(site.activations, 1);
  auto* ipo = m.Q<IOleInPlaceObject>(IID_IOleInPlaceObject);
  // Keeps the handle past deactivation, when m_hWnd is already null and could no longer show that
  // the window was destroyed.
  HWND h = nullptr;
  EXPECT_EQ(ipo->GetWindow(&h), S_OK);
  EXPECT_EQ(h, m.ctl->m_hWnd);
  ASSERT_EQ(ipo->InPlaceDeactivate(), S_OK);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(m.ctl->m_hWnd, nullptr);
  EXPECT_EQ(site.deactivations, 1);
  ipo->Release();
  obj->SetClientSite(nullptr);
  obj->Release();
  EXPECT_EQ(site.refs, 1u);
  parent.DestroyWindow();
}

TEST(OleControlContainer, AWindowlessControlInvalidatesThroughItsSite) {
  Made m;
  // Windowless activation needs both sides: this flag on the control and a site that offers the
  // windowless interfaces. It must be set before the verb runs.
  m.ctl->m_windowless = TRUE;
  Site site;
  site.windowless = true;
  auto* obj = m.Q<IOleObject>(IID_IOleObject);
  obj->SetClientSite(&site);
  RECT rc = {5, 5, 45, 25};
  ASSERT_EQ(obj->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, &rc), S_OK);
  EXPECT_TRUE(m.ctl->IsWindowlessActive());
  EXPECT_EQ(m.ctl->m_hWnd, nullptr);
  // Without a window there is nothing to invalidate directly, so the request goes to the site.
  // With no rectangle given it covers the whole control, in the container's coordinates: 5, 5, 45,
  // 25.
  m.ctl->InvalidateControl();
  ASSERT_EQ(site.invalidated.size(), 1u);
  EXPECT_EQ(CRect(site.invalidated[0]), CRect(rc));

  // Drawing through the view object reaches OnDraw.
  auto* view = m.Q<IViewObject2>(IID_IViewObject2);
  // A memory DC is enough, since OnDraw paints nothing and just counts. The bounds are 40 by 20,
  // the size of the activated rectangle.
  HDC dc = ::CreateCompatibleDC(nullptr);
  RECTL bounds = {0, 0, 40, 20};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(m.ctl->m_draws, 1);
  ::DeleteDC(dc);
  view->Release();

  // Close alone must end the in-place state and tell the site once.
  obj->Close(OLECLOSE_NOSAVE);
  EXPECT_FALSE(m.ctl->IsInPlaceActive());
  EXPECT_EQ(site.deactivations, 1);
  obj->SetClientSite(nullptr);
  obj->Release();
  EXPECT_EQ(site.refs, 1u);
}

TEST(OleControlLifetime, TheLastReferenceDeletesTheControl) {
  {
    Made m;
    auto* ps = m.Q<IPersistStreamInit>(IID_IPersistStreamInit);
    IConnectionPointContainer* cpc = nullptr;
    // Goes from one interface straight to another, so the two IUnknown pointers compared below are
    // reached by different routes. COM requires them to be equal.
    ps->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    cpc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    ps->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);  // one identity
    a->Release();
    b->Release();
    cpc->Release();
    ps->Release();
    // All extra references are back, yet the one in Made still keeps the control alive until the
    // block ends.
    EXPECT_EQ(g_liveControls, 1);
  }
  EXPECT_EQ(g_liveControls, 0);
}

// ---------------------------------------------------------------- maps against the type table

const nv::com::MemberDesc kDispMembers[] = {
    NV_DISP_PROPGET(dispidCaption, "Caption", VT_BSTR),
    NV_DISP_PROPPUT(dispidCaption, "Caption", VT_BSTR),
    NV_DISP_PROPGET(dispidLevel, "Level", VT_I2),
    NV_DISP_PROPPUT(dispidLevel, "Level", VT_I2),
    NV_DISP_METHOD(dispidAdd, "Add", "a,b", VT_I4, VT_I2, VT_I4),
    NV_DISP_METHOD(dispidEcho, "Echo", "v", VT_VARIANT, VT_VARIANT),
    NV_DISP_METHOD(dispidPing, "Ping", "", VT_EMPTY),
    NV_DISP_PROPGET(dispidName, "Name", VT_BSTR),
};
// Ids, names and parameter types have to follow the event map of CTestCtl entry by entry.
const nv::com::MemberDesc kEventMembers[] = {
    NV_DISP_METHOD(eventidDone, "Done", "s", VT_EMPTY, VT_BSTR),
    NV_DISP_METHOD(eventidData, "Data", "n,v", VT_EMPTY, VT_I2, VT_VARIANT),
    NV_DISP_METHOD(eventidCount, "Count", "n", VT_EMPTY, VT_I4),
};
// Declares the first parameter of Data as VT_I4 where the event map fires VT_I2; the rest agrees,
// so the check must name Data.
const nv::com::MemberDesc kEventMembersWrongType[] = {
    NV_DISP_METHOD(eventidDone, "Done", "s", VT_EMPTY, VT_BSTR),
    NV_DISP_METHOD(eventidData, "Data", "n,v", VT_EMPTY, VT_I4, VT_VARIANT),
    NV_DISP_METHOD(eventidCount, "Count", "n", VT_EMPTY, VT_I4),
};
// Leaves out Echo, which the dispatch map still has, so the check must name Echo.
const nv::com::MemberDesc kDispMembersMissingOne[] = {
    NV_DISP_PROPGET(dispidCaption, "Caption", VT_BSTR),  NV_DISP_PROPPUT(dispidCaption, "Caption", VT_BSTR),
    NV_DISP_PROPGET(dispidLevel, "Level", VT_I2),        NV_DISP_PROPPUT(dispidLevel, "Level", VT_I2),
    NV_DISP_METHOD(dispidAdd, "Add", "a,b", VT_I4, VT_I2, VT_I4),
    NV_DISP_METHOD(dispidPing, "Ping", "", VT_EMPTY),    NV_DISP_PROPGET(dispidName, "Name", VT_BSTR),
};

// Builds a complete type library description around two member tables. Its parts point at one
// another inside the same object, so a copied Table would still refer to the original, and lib is
// valid no longer than its Table. The members are declared in the order in which they depend on
// each other.
struct Table {
  nv::com::InterfaceDesc disp, events;
  const nv::com::InterfaceDesc* ifaces[2];
  nv::com::CoClassEntry entries[2];
  nv::com::CoClassDesc coclass;
  nv::com::TypeLibDesc lib;
  // Taking the arrays by reference yields their lengths N and M, so the member counts follow the
  // tables without being written down.
  template <size_t N, size_t M>
  Table(const nv::com::MemberDesc (&d)[N], const nv::com::MemberDesc (&e)[M])
      : disp{&IID_DTestCtl, "_DTestCtl", nullptr, TKIND_DISPATCH, 0, d, N},
        events{&IID_DTestCtlEvents, "_DTestCtlEvents", nullptr, TKIND_DISPATCH, 0, e, M},
        ifaces{&disp, &events},
        entries{{&IID_DTestCtl, IMPLTYPEFLAG_FDEFAULT}, {&IID_DTestCtlEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}},
        coclass{&CLSID_TestCtl, "TestCtl", nullptr, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, entries, 2},
        lib{&LIBID_TestCtl, "TestCtlLib", nullptr, nullptr, 1, 0, 0, 0, ifaces, 2, &coclass, 1} {}
};

TEST(OleControlTypeInfo, MapsAreCheckedAgainstTheTable) {
  Made m;
  CString problem;
  // The temporary Table lives to the end of the full expression, so lib and all it points to stay
  // valid during the check.
  EXPECT_EQ(AfxOleCheckControlTypeInfo(m.ctl, Table(kDispMembers, kEventMembers).lib, CLSID_TestCtl, &problem), S_OK)
      << problem.GetString();

  EXPECT_EQ(AfxOleCheckControlTypeInfo(m.ctl, Table(kDispMembers, kEventMembersWrongType).lib, CLSID_TestCtl, &problem),
            S_FALSE);
  EXPECT_NE(problem.Find("Data"), -1) << problem.GetString();
  EXPECT_EQ(AfxOleCheckControlTypeInfo(m.ctl, Table(kDispMembersMissingOne, kEventMembers).lib, CLSID_TestCtl, &problem),
            S_FALSE);
  EXPECT_NE(problem.Find("Echo"), -1) << problem.GetString();

  // With the table known to the process, the class information reaches it.
  Table t(kDispMembers, kEventMembers);
  // Declared after t and so destroyed before it, which keeps the description valid for as long as
  // the registration exists.
  nv::com::TypeLibRegistration reg(t.lib);
  auto* info = m.Q<IProvideClassInfo2>(IID_IProvideClassInfo2);
  ITypeInfo* ti = nullptr;
  EXPECT_EQ(info->GetClassInfo(&ti), S_OK);
  if (ti) ti->Release();
  info->Release();
}

}  // namespace

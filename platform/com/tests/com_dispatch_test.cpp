// IDispatch from a described type library, connection points and enumerators,
// on objects built with the server-side templates.
#include <com.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_test_support.h"

namespace {

// Raised in the constructors and lowered in the destructors of CCalc, CEventSink and CTickSink;
// enumerator objects are not counted. DispatchTest::TearDown compares it with zero.
int g_live = 0;  // objects of this file alive; must come back to zero

struct ICalc : public IDispatch {
  STDMETHOD(Add)(LONG a, LONG b, LONG* sum) = 0;
  STDMETHOD(get_Name)(BSTR* pName) = 0;
  STDMETHOD(put_Name)(BSTR name) = 0;
  STDMETHOD(Write)(VARIANT data, LONG* written) = 0;
  STDMETHOD(Fail)(LONG code) = 0;
  STDMETHOD(Swap)(LONG* a, LONG* b) = 0;
  STDMETHOD(Scale)(LONG value, VARIANT factor, LONG* result) = 0;
  STDMETHOD(Fire)(LONG n) = 0;
  STDMETHOD(Attach)(ICalc* other, LONG* otherSum) = 0;
};
// The same text stands in both macros here and for the other interfaces, so a changed identifier
// must be changed in both lines.
NV_DECLARE_UUID(ICalc, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E01");
NV_DEFINE_GUID(IID_ICalc, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E01");

// A vtable event interface.
struct ICalcSink : public IUnknown {
  STDMETHOD(OnTick)(LONG n) = 0;
};
NV_DECLARE_UUID(ICalcSink, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E02");
NV_DEFINE_GUID(IID_ICalcSink, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E02");

// An event dispinterface, raised by dispatch id.
NV_DEFINE_GUID(DIID__ICalcEvents, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E03");
NV_DEFINE_GUID(CLSID_Calc, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E04");
NV_DEFINE_GUID(LIBID_CalcLib, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E05");

// The numbers are the dispatch ids the tests call with. The getter and setter of Name share id 2
// and are told apart by the Invoke flags. Order counts too: the type information test reads index
// 5 as Swap and expects one function per entry.
const nv::com::MemberDesc kCalcMembers[] = {
    NV_METHOD_RET(ICalc, Add, 1, "a,b", "method Add"),
    NV_PROPGET(ICalc, get_Name, 2, "Name"),
    NV_PROPPUT(ICalc, put_Name, 2, "Name"),
    NV_METHOD_RET(ICalc, Write, 3, "Data"),
    NV_METHOD(ICalc, Fail, 4, "code"),
    NV_METHOD(ICalc, Swap, 5, "a,b"),
    NV_METHOD_RET_OPT(ICalc, Scale, 6, "value,factor", 1),
    NV_METHOD(ICalc, Fire, 7, "n"),
    NV_METHOD_RET(ICalc, Attach, 8, "other"),
};
const nv::com::InterfaceDesc kCalcItf = {&IID_ICalc, "ICalc", "ICalc Interface", TKIND_INTERFACE,
                                        TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                                        kCalcMembers, _countof(kCalcMembers)};
// CCalc::Fire raises id 2 with a string and a number, matching OnText. The lookup at the end of
// the type information test expects OnText at index 1.
const nv::com::MemberDesc kEventMembers[] = {
    NV_DISP_METHOD(1, "OnValue", "value", VT_EMPTY, VT_I4),
    NV_DISP_METHOD(2, "OnText", "text,extra", VT_EMPTY, VT_BSTR, VT_VARIANT),
};
// TKIND_DISPATCH marks an interface without vtable methods of its own, so its events reach a sink
// through IDispatch::Invoke.
const nv::com::InterfaceDesc kEventItf = {&DIID__ICalcEvents, "_ICalcEvents", "Event interface", TKIND_DISPATCH, 0,
                                         kEventMembers, _countof(kEventMembers)};
const nv::com::InterfaceDesc* const kItfs[] = {&kCalcItf, &kEventItf};
// The source interface must stay second: the type information test asks for the implemented type
// at index 1 and expects the event interface with both flags.
const nv::com::CoClassEntry kCalcImpl[] = {{&IID_ICalc, IMPLTYPEFLAG_FDEFAULT},
                                           {&DIID__ICalcEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const nv::com::CoClassDesc kCalcClass[] = {
    {&CLSID_Calc, "Calc", "Calc Class", TYPEFLAG_FCANCREATE, kCalcImpl, _countof(kCalcImpl)}};
const nv::com::TypeLibDesc kCalcLib = {&LIBID_CalcLib, "CALCLib", "Calc 1.0 Type Library", nullptr, 1, 0, 0, 0,
                                      kItfs, _countof(kItfs), kCalcClass, _countof(kCalcClass)};
// Built during static initialisation, before a test can run. CCalc refers to the library only by
// LIBID_CalcLib, so this object is what ties that id to the tables above.
nv::com::TypeLibRegistration g_calcLib(kCalcLib);

// The object under test. It has one connection point base for each event interface, each with its
// own list of sinks: ICalcSink is called through its vtable, _ICalcEvents through Invoke. Fire
// drives both.
class CCalc : public CComObjectRootEx<CComSingleThreadModel>,
              public IDispatchImpl<ICalc, &IID_ICalc, &LIBID_CalcLib>,
              public IConnectionPointContainerImpl<CCalc>,
              public IConnectionPointImpl<CCalc, &DIID__ICalcEvents>,
              public IConnectionPointImpl<CCalc, &IID_ICalcSink>,
              public IProvideClassInfo2Impl<&CLSID_Calc, &DIID__ICalcEvents, &LIBID_CalcLib> {
 public:
  CCalc() { ++g_live; }
  ~CCalc() { --g_live; }

  // IConnectionPoint is not listed, because the object has two of them; a client picks one by
  // interface id through IConnectionPointContainer.
  BEGIN_COM_MAP(CCalc)
  COM_INTERFACE_ENTRY(ICalc)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  COM_INTERFACE_ENTRY(IProvideClassInfo)
  COM_INTERFACE_ENTRY(IProvideClassInfo2)
  END_COM_MAP()

  BEGIN_CONNECTION_POINT_MAP(CCalc)
  CONNECTION_POINT_ENTRY(DIID__ICalcEvents)
  CONNECTION_POINT_ENTRY(IID_ICalcSink)
  END_CONNECTION_POINT_MAP()

  typedef IConnectionPointImpl<CCalc, &DIID__ICalcEvents> EventsCP;
  // Both connection point bases have members of the same names, so a call must say which base it
  // means. The tests also use this name to look into the sink slots.
  typedef IConnectionPointImpl<CCalc, &IID_ICalcSink> SinkCP;

  STDMETHOD(Add)(LONG a, LONG b, LONG* sum) override {
    // A test drops the result of Add and still gets S_OK through Invoke, so the dispatch layer
    // must pass a place for the sum even when its caller gives none.
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  // The caller receives its own copy of the string and has to free it.
  STDMETHOD(get_Name)(BSTR* pName) override { return m_name.CopyTo(pName); }
  STDMETHOD(put_Name)(BSTR name) override {
    // The assignment copies the string, so the caller keeps ownership of the BSTR it passed.
    m_name = name;
    return S_OK;
  }
  STDMETHOD(Write)(VARIANT data, LONG* written) override {
    // The type must match exactly: an array of another element type or a by-reference array is
    // refused. Through Invoke this failure shows up as DISP_E_EXCEPTION.
    if (data.vt != (VT_ARRAY | VT_UI1)) return E_INVALIDARG;
    *written = static_cast<LONG>(data.parray->rgsabound[0].cElements);
    return S_OK;
  }
  // Returns its argument as the HRESULT, so a test can choose what the dispatch layer has to
  // translate.
  STDMETHOD(Fail)(LONG code) override { return code; }
  STDMETHOD(Swap)(LONG* a, LONG* b) override {
    LONG t = *a;
    *a = *b;
    *b = t;
    return S_OK;
  }
  // The factor is a VARIANT so that its absence can be seen. Value 4 without a factor gives 4 * 10
  // = 40; value 7 with factor 3 gives 21.
  STDMETHOD(Scale)(LONG value, VARIANT factor, LONG* result) override {
    // A missing factor arrives as the "parameter not found" error value.
    LONG f = (factor.vt == VT_ERROR && factor.scode == DISP_E_PARAMNOTFOUND) ? 10 : factor.lVal;
    *result = value * f;
    return S_OK;
  }
  STDMETHOD(Fire)(LONG n) override {
    // The result of OnTick is ignored, so a sink that fails does not keep the later ones from
    // being called.
    SinkCP::ForEachSink<ICalcSink>([&](ICalcSink* s) { s->OnTick(n); });
    // Natural order here, unlike rgvarg: the sink reads rgvarg backwards and still logs "text"
    // before the number, so FireDispatch does the reversal.
    CComVariant args[2] = {CComVariant("text"), CComVariant(n)};
    // The first 2 is the dispatch id of OnText, the last one the number of arguments.
    EventsCP::FireDispatch(2, args, 2);
    return S_OK;
  }
  STDMETHOD(Attach)(ICalc* other, LONG* otherSum) override {
    if (!other) return E_POINTER;
    // The fixed sum 1 + 1 = 2 shows that the pointer passed in really works as an ICalc.
    return other->Add(1, 1, otherSum);
  }

  CComBSTR m_name;
};

// Records the events it receives by dispatch id.
class CEventSink : public CComObjectRootEx<CComSingleThreadModel>, public IDispatch {
 public:
  CEventSink() { ++g_live; }
  ~CEventSink() { --g_live; }
  // The second entry answers a query for the event interface with the plain IDispatch pointer,
  // which is all a dispinterface needs. ICalcSink is absent, and a test relies on that to have
  // Advise refused.
  BEGIN_COM_MAP(CEventSink)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY_IID(DIID__ICalcEvents, IDispatch)
  END_COM_MAP()

  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Turns each event into one line of text, the id followed by the arguments: id 2 with "text" and
  // 7 becomes "2:text,7".
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string s = std::to_string(id) + ":";
    // rgvarg holds the last argument first, so counting down restores the order. The decrement
    // sits in the condition because i is unsigned; with no arguments the body is never entered.
    for (UINT i = p->cArgs; i-- > 0;) {  // natural order
      CComVariant v;
      // Converts into a local variant, which leaves the caller's argument as it was. An argument
      // that does not end up as a string is logged as "?".
      v.ChangeType(VT_BSTR, &p->rgvarg[i]);
      s += v.vt == VT_BSTR ? CComBSTR(v.bstrVal).ToUtf8() : "?";
      // Index 0 is the last argument, so no comma follows it.
      s += i ? "," : "";
    }
    events.push_back(s);
    return S_OK;
  }
  std::vector<std::string> events;
};

// Counts ticks; may leave the connection point while being called.
class CTickSink : public CComObjectRootEx<CComSingleThreadModel>, public ICalcSink {
 public:
  CTickSink() { ++g_live; }
  ~CTickSink() { --g_live; }
  BEGIN_COM_MAP(CTickSink)
  COM_INTERFACE_ENTRY(ICalcSink)
  END_COM_MAP()
  STDMETHOD(OnTick)(LONG n) override {
    // Adds the value rather than one: Fire(5) followed by Fire(1) leaves 6.
    ticks += n;
    if (leaveDuringCall && cp) {
      // A second reference keeps the connection point valid until the end of the block, even
      // though the member is cleared below.
      CComPtr<IConnectionPoint> keep = cp;
      // This gives up the connection's reference to the sink, which may be the last one outside
      // the running call. The lines after it still use members, so the code that fires must hold
      // the sink until OnTick returns.
      cp->Unadvise(cookie);
      // Clearing the member ends the sink's hold on the connection point and makes the condition
      // above false for later ticks.
      cp.Release();
    }
    return S_OK;
  }
  LONG ticks = 0;
  bool leaveDuringCall = false;
  // While advised, the sink and the connection point hold each other when this is set. OnTick
  // breaks that cycle, so set it together with leaveDuringCall and cookie.
  CComPtr<IConnectionPoint> cp;
  DWORD cookie = 0;
};

template <class T>
CComPtr<T> Make() {
  // CreateInstance hands out an object with a reference count of zero; the CComPtr returned below
  // takes the first reference.
  CComObject<T>* p = nullptr;
  EXPECT_EQ(CComObject<T>::CreateInstance(&p), S_OK);
  return CComPtr<T>(p);
}

// Holds one CCalc through two pointers: calc for direct calls and access to its bases, disp for
// calls through IDispatch. Each owns a reference, so a test that wants the object gone must
// release both.
class DispatchTest : public comtest::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    calc = Make<CCalc>();
    ASSERT_EQ(calc->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
  }
  void TearDown() override {
    // Both references must go before the count is checked, or the object itself would still be
    // counted. Releasing a pointer that a test has already emptied does nothing.
    disp.Release();
    calc.Release();
    EXPECT_EQ(g_live, 0) << "every object of the test is released";
    ComTest::TearDown();
  }

  // Calls with arguments in their natural order.
  HRESULT Call(DISPID id, WORD flags, std::vector<CComVariant> args, VARIANT* result = nullptr, UINT* argErr = nullptr,
               EXCEPINFO* ei = nullptr) {
    // DISPPARAMS wants the last argument first: {2, 3} is passed as rgvarg[0] = 3 and rgvarg[1] =
    // 2. The plain VARIANTs are shallow copies; args still owns their strings and arrays and frees
    // them after the call.
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPPARAMS dp = {rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    return disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, result, ei, argErr);
  }

  CComPtr<CCalc> calc;
  CComPtr<IDispatch> disp;
};

TEST_F(DispatchTest, MethodsAndPropertiesWithArgumentConversion) {
  CComVariant r;
  ASSERT_EQ(Call(1, DISPATCH_METHOD, {CComVariant(2), CComVariant(3)}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  EXPECT_EQ(r.lVal, 5);
  r.Clear();
  // Text and floating arguments are converted to the declared LONGs.
  ASSERT_EQ(Call(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {CComVariant("40"), CComVariant(1.6)}, &r), S_OK);
  // "40" becomes 40 and 1.6 is rounded to 2, which gives 42; cutting off the fraction would give
  // 41.
  EXPECT_EQ(r.lVal, 42);
  r.Clear();

  CComVariant name("chain");
  // Automation passes the new value of a property as an argument named DISPID_PROPERTYPUT, hence
  // one argument and one name in dp.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS dp = {&name, &put, 1, 1};
  ASSERT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(Call(2, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_BSTR);
  EXPECT_EQ(CComBSTR(r.bstrVal).ToUtf8(), "chain");
  // r owns the string it received, so it is freed before r is used as a result again.
  r.Clear();
  // Without the named value a put has nothing to store.
  DISPPARAMS noValue = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &noValue, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);

  // A byte array travels in a VARIANT and stays the caller's.
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 64);
  CComVariant bytes;
  // Setting the fields directly makes bytes the owner of the array without a copy; its destructor
  // frees it.
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = sa;
  ASSERT_EQ(Call(3, DISPATCH_METHOD, {bytes}, &r), S_OK);
  EXPECT_EQ(r.lVal, 64);
  EXPECT_EQ(bytes.parray, sa);

  // The result may be dropped.
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {CComVariant(1), CComVariant(1)}), S_OK);
}

TEST_F(DispatchTest, NamedOptionalAndByReferenceArguments) {
  // The first name is the member, the others its parameters. The mixed case shows that the lookup
  // ignores case, and the parameter ids are positions: value 0, factor 1.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"scale"), const_cast<LPOLESTR>(u"FACTOR"), const_cast<LPOLESTR>(u"value")};
  DISPID ids[3];
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 6);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);

  // Named arguments in any order.
  CComVariant args[2] = {CComVariant(3), CComVariant(7)};  // factor 3, value 7
  // named[i] gives the parameter position of args[i], so args[0] goes to factor and args[1] to
  // value.
  DISPID named[2] = {1, 0};
  DISPPARAMS dp = {args, named, 2, 2};
  CComVariant r;
  ASSERT_EQ(disp->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(r.lVal, 21);
  r.Clear();
  // The optional factor left out, or passed as "missing".
  ASSERT_EQ(Call(6, DISPATCH_METHOD, {CComVariant(4)}, &r), S_OK);
  EXPECT_EQ(r.lVal, 40);
  r.Clear();
  // Automation's way to leave out an argument in place: an error value that says "parameter not
  // found". Scale then uses 10, so 5 gives 50.
  CComVariant missing;
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  ASSERT_EQ(Call(6, DISPATCH_METHOD, {CComVariant(5), missing}, &r), S_OK);
  EXPECT_EQ(r.lVal, 50);

  LONG a = 1, b = 2;
  VARIANT refs[2];
  // The variants carry the addresses of a and b, so Swap changes the locals themselves. They own
  // nothing and need no clearing.
  refs[1].vt = refs[0].vt = VT_I4 | VT_BYREF;
  refs[1].plVal = &a;  // first argument is last
  refs[0].plVal = &b;
  DISPPARAMS byref = {refs, nullptr, 2, 0};
  ASSERT_EQ(disp->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &byref, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);

  // One unknown name fails the whole call, yet the names that were found still get their ids and
  // the unknown one gets DISPID_UNKNOWN.
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Add"), const_cast<LPOLESTR>(u"nosuch")};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, unknown, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  LPOLESTR none[] = {const_cast<LPOLESTR>(u"Subtract")};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, none, 1, 0, ids), DISP_E_UNKNOWNNAME);
}

TEST_F(DispatchTest, FailuresComeBackAsDispatchCodes) {
  // 99 is no valid argument index here, so a later 0 or 1 proves that Invoke wrote it.
  UINT argErr = 99;
  CComVariant r;
  EXPECT_EQ(Call(99, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, {CComVariant(1)}), DISP_E_MEMBERNOTFOUND) << "a method is not a property";
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {CComVariant(1), CComVariant(2), CComVariant(3)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {CComVariant(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {CComVariant(1), CComVariant("x")}, &r, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u) << "the second argument sits first in rgvarg";
  // 1e12 lies beyond the largest LONG, 2147483647. It is the first of two arguments and therefore
  // sits at index 1 of rgvarg.
  EXPECT_EQ(Call(1, DISPATCH_METHOD, {CComVariant(1e12), CComVariant(1)}, &r, &argErr), DISP_E_OVERFLOW);
  EXPECT_EQ(argErr, 1u);
  EXPECT_EQ(Call(3, DISPATCH_METHOD, {CComVariant(5)}, &r), DISP_E_EXCEPTION) << "Write refuses a non-array";
  EXPECT_EQ(Call(5, DISPATCH_METHOD, {CComVariant(1), CComVariant(2)}), DISP_E_TYPEMISMATCH)
      << "by-reference parameters need references";

  EXCEPINFO ei;
  // The caller sees only DISP_E_EXCEPTION; the method's own HRESULT travels in scode. The cast
  // makes the code an integer argument that fits the LONG parameter.
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {CComVariant(static_cast<int>(E_ACCESSDENIED))}, nullptr, nullptr, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.scode, E_ACCESSDENIED);
  // Success codes other than S_OK are not passed on: the method returns S_FALSE and Invoke reports
  // S_OK.
  EXPECT_EQ(Call(4, DISPATCH_METHOD, {CComVariant(static_cast<int>(S_FALSE))}), S_OK);

  CComVariant args[2] = {CComVariant(1), CComVariant(2)};
  // Add has only positions 0 and 1, so 5 names no parameter. argErr then gives the index of that
  // argument in rgvarg, here 0.
  DISPID badName[1] = {5};
  DISPPARAMS dp = {args, badName, 2, 1};
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, &argErr), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(argErr, 0u);
  // Both arguments claim position 0, which is refused rather than letting one of them win.
  DISPID twice[2] = {0, 0};
  DISPPARAMS dup = {args, twice, 2, 2};
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &dup, nullptr, nullptr, nullptr), DISP_E_PARAMNOTFOUND);
  // Only args[0] is counted and it goes to b, so the required a has no value.
  DISPID onlyB[1] = {1};
  DISPPARAMS missingA = {args, onlyB, 1, 1};
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &missingA, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);
  // Two named arguments out of a total of one cannot be.
  DISPPARAMS inconsistent = {args, nullptr, 1, 2};
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &inconsistent, nullptr, nullptr, nullptr), E_INVALIDARG);
  // dp still carries the bad name from above, so this result also shows that the interface id is
  // checked before the arguments.
  EXPECT_EQ(disp->Invoke(1, IID_ICalc, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, InterfaceArgumentsAreQueriedForTheDeclaredInterface) {
  CComPtr<CCalc> other = Make<CCalc>();
  CComVariant r;
  // CCalc inherits IUnknown along several paths, so the cast goes through ICalc to pick one. The
  // argument arrives as a plain IUnknown and has to be queried for ICalc before Attach can run.
  ASSERT_EQ(Call(8, DISPATCH_METHOD, {CComVariant(static_cast<IUnknown*>(static_cast<ICalc*>(other)))}, &r), S_OK);
  EXPECT_EQ(r.lVal, 2);
  // The sink has an IDispatch but does not answer for ICalc, so the query fails and Attach is not
  // called.
  CComPtr<CEventSink> stranger = Make<CEventSink>();
  EXPECT_EQ(Call(8, DISPATCH_METHOD, {CComVariant(static_cast<IDispatch*>(stranger))}), DISP_E_TYPEMISMATCH);
}

TEST_F(DispatchTest, TypeInformationFromTheDescription) {
  UINT count = 0;
  ASSERT_EQ(disp->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  CComPtr<ITypeInfo> ti;
  ASSERT_EQ(disp->GetTypeInfo(0, 0, &ti), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_ICalc);
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
  EXPECT_EQ(attr->cFuncs, _countof(kCalcMembers));
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  // The structure belongs to the type information and goes back through the object that gave it;
  // attr is then free for reuse further down.
  ti->ReleaseTypeAttr(attr);

  FUNCDESC* fd = nullptr;
  // The argument is an index, not a dispatch id. Both are 5 for Swap only because Name takes two
  // entries, at index 1 and 2.
  ASSERT_EQ(ti->GetFuncDesc(5, &fd), S_OK);  // Swap
  EXPECT_EQ(fd->memid, 5);
  ASSERT_EQ(fd->cParams, 2);
  EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_PTR);
  EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_I4);
  ti->ReleaseFuncDesc(fd);

  BSTR names[4];
  UINT got = 0;
  // Here the argument is the dispatch id. The member name comes first, then its parameters: Add, a
  // and b make 3, as the result parameter has no name in the table.
  ASSERT_EQ(ti->GetNames(1, names, 4, &got), S_OK);
  ASSERT_EQ(got, 3u);
  EXPECT_EQ(CComBSTR(names[0]).ToUtf8(), "Add");
  EXPECT_EQ(CComBSTR(names[2]).ToUtf8(), "b");
  // The strings belong to the caller.
  for (UINT i = 0; i < got; ++i) SysFreeString(names[i]);
  CComBSTR doc;
  ASSERT_EQ(ti->GetDocumentation(1, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(doc.ToUtf8(), "method Add");

  // The class information names the default source interface.
  CComQIPtr<IProvideClassInfo2> pci(disp);
  ASSERT_TRUE(pci);
  GUID src;
  ASSERT_EQ(pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &src), S_OK);
  EXPECT_EQ(src, DIID__ICalcEvents);
  CComPtr<ITypeInfo> cls;
  ASSERT_EQ(pci->GetClassInfo(&cls), S_OK);
  INT flags = 0;
  ASSERT_EQ(cls->GetImplTypeFlags(1, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  // A reference handle has meaning only for the type information that issued it, so cls must also
  // resolve it.
  HREFTYPE href;
  ASSERT_EQ(cls->GetRefTypeOfImplType(1, &href), S_OK);
  CComPtr<ITypeInfo> events;
  ASSERT_EQ(cls->GetRefTypeInfo(href, &events), S_OK);
  ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, DIID__ICalcEvents);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  events->ReleaseTypeAttr(attr);

  const nv::com::InterfaceDesc* d = nv::com::FindInterfaceDesc(DIID__ICalcEvents);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->members[1].name, "OnText");
}

// Adds a lookup that goes the way a client would: from IDispatch to the container, then to the
// connection point by interface id.
class ConnectionPointTest : public DispatchTest {
 protected:
  CComPtr<IConnectionPoint> Find(REFIID iid) {
    CComQIPtr<IConnectionPointContainer> cpc(disp);
    CComPtr<IConnectionPoint> cp;
    EXPECT_EQ(cpc->FindConnectionPoint(iid, &cp), S_OK);
    return cp;
  }
};

TEST_F(ConnectionPointTest, CookiesSlotsAndEnumeration) {
  CComPtr<IConnectionPoint> cp = Find(IID_ICalcSink);
  IID iid;
  ASSERT_EQ(cp->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, IID_ICalcSink);
  CComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(cp->GetConnectionPointContainer(&back), S_OK);
  // Comparing as IUnknown tests COM identity; the two interface pointers themselves may differ.
  EXPECT_TRUE(CComPtr<IUnknown>(back).IsEqualObject(disp));
  CComQIPtr<IConnectionPointContainer> cpc(disp);
  CComPtr<IConnectionPoint> none;
  // The object implements IDispatch, but only interfaces in the connection point map can be found
  // here.
  EXPECT_EQ(cpc->FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);

  CComPtr<CTickSink> s1 = Make<CTickSink>(), s2 = Make<CTickSink>(), s3 = Make<CTickSink>();
  DWORD c1, c2, c3, c4;
  ASSERT_EQ(cp->Advise(s1, &c1), S_OK);
  ASSERT_EQ(cp->Advise(s2, &c2), S_OK);
  ASSERT_EQ(cp->Advise(s3, &c3), S_OK);
  EXPECT_TRUE(c1 != c2 && c2 != c3 && c1 != 0);
  EXPECT_EQ(cp->Advise(nullptr, &c4), E_POINTER);
  CComPtr<CEventSink> wrong = Make<CEventSink>();
  EXPECT_EQ(cp->Advise(static_cast<IDispatch*>(wrong), &c4), CONNECT_E_CANNOTCONNECT);

  ASSERT_EQ(cp->Unadvise(c2), S_OK);
  EXPECT_EQ(cp->Unadvise(c2), CONNECT_E_NOCONNECTION);
  // Views the object as its ICalcSink connection point base, to inspect the slots that the COM
  // interface does not show.
  CCalc::SinkCP& sinks = *calc;
  EXPECT_EQ(sinks.m_vec.GetSize(), 3) << "the freed slot stays";
  EXPECT_EQ(sinks.m_vec.GetAt(1), nullptr);
  EXPECT_EQ(sinks.GetConnectionCount(), 2);

  calc->Fire(1);
  EXPECT_EQ(s1->ticks, 1);
  EXPECT_EQ(s2->ticks, 0);
  EXPECT_EQ(s3->ticks, 1);

  // The slot is taken again, under a new cookie; the old cookie stays dead.
  ASSERT_EQ(cp->Advise(s2, &c4), S_OK);
  // If the cookie were used again, a late Unadvise with the old one would cut the new connection.
  EXPECT_NE(c4, c2);
  EXPECT_EQ(sinks.m_vec.GetAt(1), static_cast<IUnknown*>(static_cast<ICalcSink*>(s2)));
  EXPECT_EQ(cp->Unadvise(c2), CONNECT_E_NOCONNECTION);

  CComPtr<IEnumConnections> en;
  ASSERT_EQ(cp->EnumConnections(&en), S_OK);
  CONNECTDATA cd[4];
  ULONG fetched = 0;
  // Four are asked for and three delivered, which is what S_FALSE reports.
  EXPECT_EQ(en->Next(4, cd, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  // The enumeration follows the slots, so the new connection of s2 appears between s1 and s3.
  EXPECT_EQ(cd[1].dwCookie, c4);
  // Each entry comes with a reference that the caller must release.
  for (ULONG i = 0; i < fetched; ++i) cd[i].pUnk->Release();

  CComPtr<IEnumConnectionPoints> ecp;
  ASSERT_EQ(cpc->EnumConnectionPoints(&ecp), S_OK);
  IConnectionPoint* cps[3];
  EXPECT_EQ(ecp->Next(3, cps, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) cps[i]->Release();

  cp->Unadvise(c1);
  cp->Unadvise(c3);
  cp->Unadvise(c4);
}

TEST_F(ConnectionPointTest, FiringHoldsEachSinkAndSkipsEmptySlots) {
  CComPtr<IConnectionPoint> cp = Find(IID_ICalcSink);
  CComPtr<CTickSink> first = Make<CTickSink>(), last = Make<CTickSink>();
  CTickSink* leaving = nullptr;
  DWORD c1, c3;
  ASSERT_EQ(cp->Advise(first, &c1), S_OK);
  {
    CComPtr<CTickSink> s = Make<CTickSink>();
    s->leaveDuringCall = true;
    s->cp = cp;
    // The cookie is written straight into the sink, which needs it to disconnect itself from
    // inside OnTick.
    ASSERT_EQ(cp->Advise(s, &s->cookie), S_OK);
    leaving = s;
  }  // the connection point holds the only reference now
  ASSERT_EQ(cp->Advise(last, &c3), S_OK);
  // The CCalc and three sinks.
  EXPECT_EQ(g_live, 4);
  calc->Fire(5);  // the middle sink drops its connection (and its last reference) during the call
  EXPECT_EQ(first->ticks, 5);
  EXPECT_EQ(last->ticks, 5);
  EXPECT_EQ(g_live, 3) << "the sink that left is gone";
  (void)leaving;
  // The second round has to step over the slot left empty by the middle sink; the others go from 5
  // to 6.
  calc->Fire(1);
  EXPECT_EQ(first->ticks, 6);
  EXPECT_EQ(last->ticks, 6);
  cp->Unadvise(c1);
  cp->Unadvise(c3);
}

TEST_F(ConnectionPointTest, DispatchEventsByIdAndSinksReleasedWithTheObject) {
  CComPtr<IConnectionPoint> cp = Find(DIID__ICalcEvents);
  CComPtr<CEventSink> sink = Make<CEventSink>();
  DWORD cookie;
  ASSERT_EQ(cp->Advise(static_cast<IDispatch*>(sink), &cookie), S_OK);
  // The same sink may connect twice, so one Fire delivers two events. The first cookie is
  // overwritten, which is fine as neither connection is ended by hand.
  ASSERT_EQ(AtlAdvise(disp, static_cast<IDispatch*>(sink), DIID__ICalcEvents, &cookie), S_OK);
  calc->Fire(7);
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(sink->events[0], "2:text,7");
  // The object goes away while both connections stand: it lets go of the sink.
  cp.Release();
  disp.Release();
  calc.Release();
  // Only the sink is left, held by the local pointer, which lets go of it before TearDown counts.
  EXPECT_EQ(g_live, 1);
}

// ---- enumerators ---------------------------------------------------------------------

struct IEnumNames : public IUnknown {
  STDMETHOD(Next)(ULONG c, BSTR* names, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG c) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumNames** pp) = 0;
};
NV_DECLARE_UUID(IEnumNames, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E06");
NV_DEFINE_GUID(IID_IEnumNames, "5D0C7E4A-11B2-4C3D-8E9F-0A1B2C3D4E06");
// _CopyBSTR is the copy policy: each string handed out by Next is a new one that the caller frees.
typedef CComObject<CComEnum<IEnumNames, &IID_IEnumNames, BSTR, _CopyBSTR>> NameEnum;

TEST_F(DispatchTest, EnumeratorRules) {
  CComBSTR src[3] = {CComBSTR("COM1"), CComBSTR("COM2"), CComBSTR("COM3")};
  // Borrowed pointers; src keeps ownership of the strings.
  BSTR raw[3] = {src[0], src[1], src[2]};
  NameEnum* e = nullptr;
  ASSERT_EQ(NameEnum::CreateInstance(&e), S_OK);
  CComPtr<IEnumNames> en;
  ASSERT_EQ(e->Init(raw, raw + 3, nullptr, AtlFlagCopy), S_OK);  // owns copies
  // The enumerator starts without a reference, and this query takes the first one, so en controls
  // its life from here on.
  ASSERT_EQ(e->QueryInterface(IID_IEnumNames, reinterpret_cast<void**>(&en)), S_OK);

  BSTR out[4] = {};
  ULONG n = 99;
  EXPECT_EQ(en->Next(2, out, &n), S_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(CComBSTR(out[1]).ToUtf8(), "COM2");
  EXPECT_NE(out[0], raw[0]) << "callers get copies";
  SysFreeString(out[0]);
  SysFreeString(out[1]);

  // Taken after two of three names, so the clone's next element is COM3, whatever happens to en
  // afterwards.
  CComPtr<IEnumNames> clone;
  ASSERT_EQ(en->Clone(&clone), S_OK);
  EXPECT_EQ(en->Next(2, out, &n), S_FALSE);
  EXPECT_EQ(n, 1u);
  SysFreeString(out[0]);
  // The count pointer may be null when a single element is asked for, since the return value
  // already tells whether it came.
  EXPECT_EQ(en->Next(1, out, nullptr), S_FALSE);
  EXPECT_EQ(en->Next(2, out, nullptr), E_POINTER) << "more than one needs a count";
  EXPECT_EQ(en->Skip(1), S_FALSE);
  EXPECT_EQ(en->Reset(), S_OK);
  // Skipping exactly to the end is a full success; S_FALSE is for skipping past it.
  EXPECT_EQ(en->Skip(3), S_OK);
  en.Release();  // the clone keeps the data alive

  EXPECT_EQ(clone->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(CComBSTR(out[0]).ToUtf8(), "COM3") << "the clone starts where the original was";
  SysFreeString(out[0]);
  // Asking for nothing succeeds and does not touch the null array.
  EXPECT_EQ(clone->Next(0, nullptr, nullptr), S_OK);

  GUID guids[2] = {IID_ICalc, IID_ICalcSink};
  // GUIDs are copied by value, so nothing has to be freed after Next.
  typedef CComObject<CComEnum<IEnumGUID, &IID_IEnumGUID, GUID, _Copy<GUID>>> GuidEnum;
  GuidEnum* ge = nullptr;
  ASSERT_EQ(GuidEnum::CreateInstance(&ge), S_OK);
  CComPtr<IEnumGUID> eg;
  ge->Init(guids, guids + 2, nullptr, AtlFlagCopy);
  ge->QueryInterface(IID_IEnumGUID, reinterpret_cast<void**>(&eg));
  GUID g[3];
  EXPECT_EQ(eg->Skip(1), S_OK);
  EXPECT_EQ(eg->Next(3, g, &n), S_FALSE);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(g[0], IID_ICalcSink);

  // Over a container that an owner keeps alive.
  std::vector<GUID> list = {IID_ICalcSink, IID_ICalc};
  typedef CComObject<CComEnumOnSTL<IEnumGUID, &IID_IEnumGUID, GUID, _Copy<GUID>, std::vector<GUID>>> StlEnum;
  StlEnum* se = nullptr;
  ASSERT_EQ(StlEnum::CreateInstance(&se), S_OK);
  CComPtr<IEnumGUID> es;
  // This enumerator walks the caller's vector instead of copying it, and a null owner means that
  // nothing keeps it alive. list is declared before es, so it is destroyed after it.
  se->Init(nullptr, list);
  se->QueryInterface(IID_IEnumGUID, reinterpret_cast<void**>(&es));
  EXPECT_EQ(es->Next(3, g, &n), S_FALSE);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(g[1], IID_ICalc);
  EXPECT_EQ(es->Reset(), S_OK);
  EXPECT_EQ(es->Skip(3), S_FALSE);
}

TEST(DispGetParam, PositionalOrNamedWithConversion) {
  // Named arguments come first in rgvarg, and positional ones follow from last to first: 1 is
  // position 0 and 2.0 is position 1. The named "9" also claims position 1 and wins.
  CComVariant args[3] = {CComVariant("9"), CComVariant(2.0), CComVariant(1)};  // named 1, then positional
  DISPID named[1] = {1};
  DISPPARAMS dp = {args, named, 3, 1};
  VARIANT v;
  UINT argErr = 0;
  ASSERT_EQ(DispGetParam(&dp, 0, VT_BSTR, &v, &argErr), S_OK);  // the first positional one is last
  EXPECT_EQ(CComBSTR(v.bstrVal).ToUtf8(), "1");
  // v is a plain VARIANT without a destructor, so the converted string must be freed before v is
  // used again.
  VariantClear(&v);
  ASSERT_EQ(DispGetParam(&dp, 1, VT_I4, &v, &argErr), S_OK);
  EXPECT_EQ(v.lVal, 9) << "the named argument for position 1";
  EXPECT_EQ(DispGetParam(&dp, 5, VT_I4, &v, &argErr), DISP_E_PARAMNOTFOUND);
  CComVariant text("x");
  DISPPARAMS one = {&text, nullptr, 1, 0};
  EXPECT_EQ(DispGetParam(&one, 0, VT_I4, &v, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
}

}  // namespace

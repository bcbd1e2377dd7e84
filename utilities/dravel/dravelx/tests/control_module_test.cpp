// The two control modules as COM and the registry meet them: what
// registration writes and in which order, what unregistering one module
// leaves of the other, when a module may unload, and the module state that
// makes a control find its own resources inside a host program.
#include "control_test_support.h"
#include "dravel_support/ControlModule.h"
#include "dravel_test_support.h"

#include <DravelIds.h>

#include <mfc.h>
#include <mfc/olepage.h>
#include <win/propframetest.h>

#include <string>
#include <vector>

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace control_test {
namespace {

using dravel_test::KeyExists;
using dravel_test::ReadString;

// The text form with braces has 38 characters and a terminator, so 40 units are enough.
std::string G(REFGUID g) {
  OLECHAR buf[40] = {};
  StringFromGUID2(g, buf, 40);
  return nv::com::ToUtf8(buf);
}

// Holds one load of a module and calls its exports by name. Keep it in one place or pass it by
// reference: a copy would free the same handle a second time.
struct Module {
  explicit Module(const char* path) : h(LoadLibrary(path)) {}
  ~Module() {
    if (h) FreeLibrary(h);
  }
  template <class F>
  F Proc(const char* name) {
    // F must match the export's real signature exactly, since the cast through void* removes any
    // check by the compiler.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
  }
  HRESULT Register() { return Proc<HRESULT (*)()>("DllRegisterServer")(); }
  HRESULT Unregister() { return Proc<HRESULT (*)()>("DllUnregisterServer")(); }
  HRESULT CanUnload() { return Proc<HRESULT (*)()>("DllCanUnloadNow")(); }
  HRESULT ClassObject(REFCLSID clsid, void** ppv) {
    return Proc<HRESULT (*)(REFCLSID, REFIID, void**)>("DllGetClassObject")(clsid, IID_IClassFactory, ppv);
  }
  HMODULE h;
};

class ModuleRegistration : public dravel_test::RegistryTest {};

// What registering QuibX and then DravelX leaves in the registry.
TEST_F(ModuleRegistration, BothModulesRegisterTheirControlsPagesTypeLibrariesAndTheCategory) {
  // Both modules register before anything is checked, so a key of QuibX that DravelX's
  // registration overwrote would show up in the first round of the loop.
  Module quibx(QUIBX_MODULE), dravelx(DRAVELX_MODULE);
  ASSERT_EQ(quibx.Register(), S_OK);
  ASSERT_EQ(dravelx.Register(), S_OK);
  // Local to this test, where it hides control_test::Control; it holds expected values only.
  struct Control {
    CLSID clsid, page, libid;
    const char *progid, *name, *pageName, *file;
  };
  const Control controls[] = {
      {CLSID_QuibXCtrl, CLSID_QuibXPropPage, LIBID_QUIBXLib, QUIBX_PROGID, "QuibX Control", "QuibX Property Page",
       "quibx.so"},
      {CLSID_DravelXCtrl, CLSID_DravelXPropPage, LIBID_DRAVELXLib, DRAVELX_PROGID, "DravelX Control",
       "DravelX Property Page", "dravelx.so"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    const std::string key = "CLSID\\" + G(c.clsid);
    // One registry value to check. A null value name stands for the key's default value, which is
    // where COM keeps class names, program ids and class ids.
    struct Row {
      std::string key;
      const char* value;
      std::string expected;  // "<key>": the key exists
    };
    // The links are checked in both directions: the class key names its program id, and the
    // program id's CLSID key names the class. The MiscStatus number is the one that the control
    // itself returns from GetMiscStatus in the ModuleState test.
    const Row rows[] = {
        {key, nullptr, c.name},
        {key + "\\ProgID", nullptr, c.progid},
        {c.progid, nullptr, c.name},
        {std::string(c.progid) + "\\CLSID", nullptr, G(c.clsid)},
        {key + "\\Insertable", nullptr, "<key>"},
        {key + "\\Control", nullptr, "<key>"},
        {key + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {key + "\\MiscStatus\\1", nullptr, "132241"},
        {key + "\\TypeLib", nullptr, G(c.libid)},
        {key + "\\Version", nullptr, "1.0"},
        {"CLSID\\" + G(c.page), nullptr, c.pageName},
        {"TypeLib\\" + G(c.libid) + "\\1.0", nullptr, "<key>"},
        {"Component Categories\\" + G(CATID_TransportCategory), nullptr, "<key>"},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.key);
      // Rows marked "<key>" are keys that count by being there, so only their existence is asked
      // for, not a text.
      if (r.expected == "<key>")
        EXPECT_TRUE(dravel_test::KeyExists(HKEY_CLASSES_ROOT, r.key));
      else
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, r.key, r.value), r.expected);
    }
    // The value is the module's path, a comma and a resource number. For a text ending in
    // "quibx.so, 1" the last three characters are ", 1".
    const std::string bitmap = ReadString(HKEY_CLASSES_ROOT, key + "\\ToolboxBitmap32");
    EXPECT_NE(bitmap.find(c.file), std::string::npos) << bitmap;
    EXPECT_EQ(bitmap.substr(bitmap.size() - 3), ", 1");
    EXPECT_NE(ReadString(HKEY_CLASSES_ROOT, "CLSID\\" + G(c.page) + "\\InprocServer32").find(c.file),
              std::string::npos);
  }
}

TEST_F(ModuleRegistration, UnregisteringDravelXLeavesQuibXItsPageAndTheCategory) {
  Module quibx(QUIBX_MODULE), dravelx(DRAVELX_MODULE);
  ASSERT_EQ(quibx.Register(), S_OK);
  ASSERT_EQ(dravelx.Register(), S_OK);
  // Both modules wrote the category key, so DravelX must leave it behind: QuibX is still
  // registered and still uses it.
  ASSERT_EQ(dravelx.Unregister(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + G(CLSID_DravelXCtrl)));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + G(CLSID_DravelXPropPage)));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, DRAVELX_PROGID));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\" + G(CATID_TransportCategory)));

  CComPtr<IDispatch> control;
  // Created through COM by class id rather than from the handle loaded above, so this also needs
  // QuibX's own class registration to have stayed whole.
  EXPECT_EQ(control.CoCreateInstance(CLSID_QuibXCtrl), S_OK);
  CComPtr<IPropertyPage> page;
  EXPECT_EQ(CoCreateInstance(CLSID_QuibXPropPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                             reinterpret_cast<void**>(&page.p)),
            S_OK);
  // The control names its own page, the one that is still registered.
  CComPtr<ISpecifyPropertyPages> spec;
  ASSERT_EQ(control->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&spec.p)), S_OK);
  CAUUID pages = {};
  ASSERT_EQ(spec->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  EXPECT_EQ(pages.pElems[0], CLSID_QuibXPropPage);
  // GetPages allocates the array with the COM task allocator and hands it to the caller, who has
  // to free it.
  CoTaskMemFree(pages.pElems);
}

// The order of registration and its result codes, any step failing.
TEST(ModuleRegistrationSteps, StopAtTheFirstFailingStepWithItsCode) {
  // One failing step with the expected codes and the steps that ran, in order, for registering and
  // for unregistering.
  struct Case {
    const char* fail;
    HRESULT registered;
    std::string ranRegister;
    HRESULT unregistered;
    std::string ranUnregister;
  };
  // A failing type library or class step stops the sequence and gives its own SELFREG code. A
  // failing category step is ignored: the atl step still runs and the result is S_OK. A failing
  // atl step is returned when registering but ignored when unregistering. Unregistering has no
  // category step at all, so the category stays.
  const Case cases[] = {
      {"", S_OK, "tlb classes cat atl", S_OK, "untlb unclasses unatl"},
      {"tlb", SELFREG_E_TYPELIB, "tlb", SELFREG_E_TYPELIB, "untlb"},
      {"classes", SELFREG_E_CLASS, "tlb classes", SELFREG_E_CLASS, "untlb unclasses"},
      {"cat", S_OK, "tlb classes cat atl", S_OK, "untlb unclasses unatl"},
      {"atl", TYPE_E_REGISTRYACCESS, "tlb classes cat atl", S_OK, "untlb unclasses unatl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    std::string ran;
    auto step = [&](const std::string& name) {
      ran += (ran.empty() ? "" : " ") + name;
      // The name is searched for the failing text, so "tlb" also fails "untlb" and one case covers
      // both directions. An empty text is found in every name, which is why the second test has to
      // let that case succeed.
      return name.find(c.fail) == std::string::npos || !*c.fail;
    };
    // The steps are plain callbacks that only note their names, so the sequence is tested without
    // touching the registry.
    dravel_support::ControlModuleSteps s;
    s.registerTypeLib = [&] { return step("tlb") ? TRUE : FALSE; };
    s.unregisterTypeLib = [&] { return step("untlb") ? TRUE : FALSE; };
    s.updateClasses = [&](BOOL on) { return step(on ? "classes" : "unclasses") ? TRUE : FALSE; };
    s.registerCategory = [&] { return step("cat") ? S_OK : E_FAIL; };
    s.atlTypeLib = [&](BOOL on) { return step(on ? "atl" : "unatl") ? S_OK : TYPE_E_REGISTRYACCESS; };
    EXPECT_EQ(dravel_support::RegisterControlModule(s), c.registered);
    EXPECT_EQ(ran, c.ranRegister);
    // Emptied between the two runs so that the second comparison sees the unregistering steps
    // alone.
    ran.clear();
    EXPECT_EQ(dravel_support::UnregisterControlModule(s), c.unregistered);
    EXPECT_EQ(ran, c.ranUnregister);
  }
}

// ---------------------------------------------------------------- class objects and unloading

class ModuleLife : public ControlWorld, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override { SetUpWorld(GetParam()); }
};

TEST_P(ModuleLife, AForeignClassIsNotServed) {
  // Asks each module for the other one's control, a class id that is real but belongs elsewhere.
  const CLSID foreign = GetParam().clsid == CLSID_QuibXCtrl ? CLSID_DravelXCtrl : CLSID_QuibXCtrl;
  // Starts as a non-null value, so the null found afterwards proves that the failing call cleared
  // the output itself.
  void* p = reinterpret_cast<void*>(1);
  auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  EXPECT_EQ(get(foreign, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
}

// A transport in another process may hold the control's sink after the
// control is gone; the module must stay loaded until it lets go.
TEST_P(ModuleLife, TheModuleStaysWhileATransportHoldsAnEventSink) {
  auto canUnload = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  Control& x = Make();
  x.PutText(PACKETCTL_DISPID_CONNECT, Entry(CLSID_EventTransport, "dev"));
  ASSERT_TRUE(Top());
  CComPtr<IUnknown> held;
  // Assigned to the raw member because FirstSink() already took a reference for the caller; held
  // takes that one over, and a normal assignment would count it twice.
  held.p = Top()->FirstSink();
  ASSERT_TRUE(held);
  // Destroying the control also lets go of its transport, which the next line checks. From here on
  // the held sink is the only object of the module that the test still refers to.
  ctl.reset();
  ASSERT_TRUE(g_world.live.empty());
  EXPECT_EQ(canUnload(), S_FALSE);
  // The sink has lost its owner: data that still arrives goes nowhere.
  CComQIPtr<_IDravelCommEvents> sink(held);
  ASSERT_TRUE(sink);
  VARIANT v = ByteArray({1});
  // S_FALSE is a success code, so a transport that sends late sees no error, though nobody
  // receives the data.
  EXPECT_EQ(sink->OnRecieveData(v), S_FALSE);
  VariantClear(&v);
  // The query above took a second reference to the sink. Both must go before the module may answer
  // S_OK.
  sink.Release();
  held.Release();
  EXPECT_EQ(canUnload(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(BothControls, ModuleLife, ::testing::Values(kQuibX, kDravelX),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- resources

std::vector<BYTE> DialogBytes(HMODULE module, UINT id) {
  HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG);
  if (found == nullptr) return {};
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  return bytes != nullptr ? std::vector<BYTE>(bytes, bytes + SizeofResource(module, found)) : std::vector<BYTE>{};
}

std::string ItemText(HWND dialog, int id) {
  char text[64] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// QuibX carries the script prompt unused, as the very dialog DravelX shows:
// "Data", 186 by 63 units, the label, the edit and the three buttons.
TEST(ModuleResources, QuibXCarriesTheScriptPromptOfDravelX) {
  Module quibx(QUIBX_MODULE), dravelx(DRAVELX_MODULE);
  ASSERT_NE(quibx.h, nullptr);
  ASSERT_NE(dravelx.h, nullptr);
  const std::vector<BYTE> ours = DialogBytes(quibx.h, 145);
  // Needed before the comparison: if neither module had the dialog, two empty vectors would
  // compare equal.
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(ours, DialogBytes(dravelx.h, 145));

  // Built from the module's template with no parent and no dialog procedure, so the texts and
  // sizes read below are those of the template alone.
  HWND dialog = CreateDialogParam(quibx.h, MAKEINTRESOURCE(145), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  char caption[32] = {};
  GetWindowText(dialog, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "Data");
  // The template gives its size in dialog units, which depend on the dialog's font. MapDialogRect
  // turns 186 by 63 into pixels, and the result is compared with the client area because a
  // template's size leaves out the frame and the caption.
  RECT units = {0, 0, 186, 63}, client = {};
  MapDialogRect(dialog, &units);
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right - client.left, units.right - units.left);
  EXPECT_EQ(client.bottom - client.top, units.bottom - units.top);
  const struct {
    int id;
    const char* text;
  } items[] = {{1001, "&Enter Data:"}, {1011, ""}, {IDOK, "Continue"}, {IDCANCEL, "Stop"},
               {1021, "Continue With &Default"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.id);
    ASSERT_NE(GetDlgItem(dialog, item.id), nullptr);
    EXPECT_EQ(ItemText(dialog, item.id), item.text);
  }
  // The reply carries the default button's id in the low word and DC_HASDEFID in the high word, so
  // both are compared at once.
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  DestroyWindow(dialog);
}

// ---------------------------------------------------------------- module state

HWND g_pageFound = nullptr;
// Global, like g_pageFound, because the hook is a plain function with no argument through which a
// test could pass its own storage.
std::string g_credit;

// Called with the property frame while DoVerb is running. It looks through the frame's direct
// children for one that has a control 1001, the credit line, and keeps that child and its text.
void FindPage(HWND frame) {
  for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (HWND credit = GetDlgItem(c, 1001)) {
      char text[128] = {};
      GetWindowText(credit, text, sizeof text);
      g_credit = text;
      g_pageFound = c;
    }
  }
  // Sent whether or not a page was found, so that the frame is dismissed and DoVerb can return to
  // the test.
  SendMessage(frame, WM_COMMAND, IDCANCEL, 0);
}

class ModuleState : public ModuleLife {};

TEST_P(ModuleState, AControlFindsItsModulesResourcesInsideAHostWithItsOwn) {
  const std::string name = GetParam().name;
  CString host;
  // The host has a string 1 of its own. It is read here and again at the end, to show that calls
  // into the control do not leave the module's resources in place of the host's.
  host.LoadString(1);
  ASSERT_EQ(std::string(host.GetString()), "Host string one");

  auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
  // Registration has to come first, since CoCreateInstance finds the property page's class below
  // through the registry.
  ASSERT_EQ(reg(), S_OK);
  Control& x = Make();
  CComPtr<IOleObject> obj;
  ASSERT_EQ(x.disp->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&obj.p)), S_OK);
  LPOLESTR type = nullptr;
  ASSERT_EQ(obj->GetUserType(USERCLASSTYPE_FULL, &type), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(type), name + " Control");
  CoTaskMemFree(type);
  DWORD misc = 0;
  EXPECT_EQ(obj->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
  EXPECT_EQ(misc, 132241u);

  // The Properties verb shows the module's dialog 200 (the credit line), and
  // the page's caption is the module's string 200.
  g_pageFound = nullptr;
  // The former hook is put back right after the verb and before any check, so FindPage is not left
  // behind for later tests when a check fails.
  AFX_PROPFRAME_HOOK old = AfxOleSetPropertyFrameHook(FindPage);
  EXPECT_EQ(obj->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  AfxOleSetPropertyFrameHook(old);
  EXPECT_TRUE(g_pageFound);
  // The credit line must contain the name of the control under test, so a page taken from the
  // other module or from the host would not pass.
  EXPECT_NE(g_credit.find(name), std::string::npos) << g_credit;

  CComPtr<IPropertyPage> page;
  ASSERT_EQ(CoCreateInstance(GetParam().clsid == CLSID_QuibXCtrl ? CLSID_QuibXPropPage : CLSID_DravelXPropPage,
                             nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, reinterpret_cast<void**>(&page.p)),
            S_OK);
  PROPPAGEINFO info = {};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(info.pszTitle), "General");
  // GetPageInfo hands its strings to the caller. CoTaskMemFree accepts null, so the ones that the
  // page left empty need no test.
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  page.Release();
  obj.Release();
  host.LoadString(1);
  EXPECT_EQ(std::string(host.GetString()), "Host string one");
}

INSTANTIATE_TEST_SUITE_P(BothControls, ModuleState, ::testing::Values(kQuibX, kDravelX),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace control_test

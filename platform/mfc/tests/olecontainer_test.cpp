// A window hosting the test control module's control: calls by dispatch id
// through the bound CWnd with text, short, long and byte-array arguments,
// events through the sink map (also when a handler pumps and re-enters), and
// nothing of the control left once the host window is gone.
#include <gtest/gtest.h>

#include <mfc.h>
#include <mfc/olecontainer.h>
#include <mfc/olemodule.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "olectl_testmod.h"

// Loads the test control's module into the test process, registers it, and drives its control
// through a CWnd that a plain window or a dialog hosts. The fixture owns the module and the host
// window, and each test makes its control as a child of one of them. Calls go out by dispatch id;
// events come back through a sink map into vectors that the test compares afterwards.
// DllCanUnloadNow serves as the leak detector, so the controls have to be gone before the module
// is freed.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

// Ties a control to its handlers: creation, both sink maps and DDX_Control use it. It lies inside
// 1040 to 1050, so the range entry for Count catches it too.
constexpr UINT IDC_METER = 1044;

class CHostWnd : public CWnd {
 public:
  CWnd m_ctl;
  std::vector<std::string> done;
  std::vector<std::pair<short, std::vector<BYTE>>> data;
  std::vector<std::pair<UINT, long>> counts;
  // One-shot switch for OnDone, set by the re-entrancy test just before it starts the outer run.
  bool reenter = false;

  void OnDone(LPCTSTR text) {
    done.push_back(text);
    if (reenter) {
      // Cleared before the nested run; otherwise the inner Done would start another run, and so on
      // without end.
      reenter = false;
      // A handler that pumps and calls back into the control while its
      // event is still being delivered.
      MSG msg;
      while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
      m_ctl.SetProperty(DISPID_TESTCTL_CAPTION, VT_BSTR, "inner");
      m_ctl.InvokeHelper(DISPID_TESTCTL_RUN, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_I2),
                         TESTCTL_RUN_EVENTS);
    }
  }
  void OnData(short kind, const VARIANT& bytes) {
    std::vector<BYTE> b;
    // Any other type is still recorded, with an empty byte vector, so a wrongly typed event shows
    // up in the comparison instead of vanishing.
    if (bytes.vt == (VT_ARRAY | VT_UI1)) {
      COleSafeArray sa(bytes);
      BYTE* p = nullptr;
      sa.AccessData(reinterpret_cast<void**>(&p));
      // The elements are single bytes, so the element count is also the distance to the end. The
      // copy has to be made before UnaccessData ends the access to p.
      b.assign(p, p + sa.GetOneDimSize());
      sa.UnaccessData();
    }
    data.emplace_back(kind, b);
  }
  // A range entry hands over the id of the firing control ahead of the event's own arguments,
  // hence the UINT that VTS_I4 does not mention.
  void OnCount(UINT nID, long n) { counts.emplace_back(nID, n); }

  DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CHostWnd, CWnd)
  ON_EVENT(CHostWnd, IDC_METER, EVENTID_TESTCTL_DONE, OnDone, VTS_BSTR)
  ON_EVENT(CHostWnd, IDC_METER, EVENTID_TESTCTL_DATA, OnData, VTS_I2 VTS_VARIANT)
  ON_EVENT_RANGE(CHostWnd, 1040, 1050, EVENTID_TESTCTL_COUNT, OnCount, VTS_I4)
END_EVENTSINK_MAP()

class OleContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AfxOleInit());
    AfxEnableControlContainer();
    module = ::LoadLibrary(NV_TESTCTL_MODULE);
    ASSERT_TRUE(module);
    // CreateControl finds the class by CLSID or ProgID through its registration, so this has to
    // succeed before a test creates anything.
    ASSERT_EQ(Proc<HRESULT (*)()>("DllRegisterServer")(), S_OK);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
  }
  void TearDown() override {
    // The control's code lives in the module, so its window and references must go before
    // FreeLibrary. The handle is already null when a test destroyed the host itself.
    if (host.m_hWnd) host.DestroyWindow();
    Proc<HRESULT (*)()>("DllUnregisterServer")();
    ::FreeLibrary(module);
    CoUninitialize();
  }
  template <class F>
  F Proc(const char* name) {
    // F must be the export's exact signature, since nothing checks it. The step through void*
    // avoids a direct cast between unrelated function pointer types.
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  }
  HMODULE module = nullptr;
  CHostWnd host;
};

TEST_F(OleContainerTest, CallsByDispatchIdConvertArgumentsAndResults) {
  ASSERT_TRUE(host.m_ctl.CreateControl(CLSID_NvTestCtl, "Meter1", WS_VISIBLE, CRect(10, 10, 110, 40), &host, IDC_METER));
  ASSERT_TRUE(host.m_ctl.GetControlUnknown());

  host.m_ctl.SetProperty(DISPID_TESTCTL_CAPTION, VT_BSTR, "Gain");
  CString caption;
  host.m_ctl.GetProperty(DISPID_TESTCTL_CAPTION, VT_BSTR, &caption);
  EXPECT_EQ(caption, "Gain");

  host.m_ctl.SetProperty(DISPID_TESTCTL_LEVEL, VT_I2, 7);
  short level = 0;
  host.m_ctl.GetProperty(DISPID_TESTCTL_LEVEL, VT_I2, &level);
  EXPECT_EQ(level, 7);

  long sum = 0;
  // 70000 does not fit 16 bits: cut to a short it would be 4464 and the sum 4466, so 70002 shows
  // that the second argument travelled as a long.
  host.m_ctl.InvokeHelper(DISPID_TESTCTL_ADD, DISPATCH_METHOD, VT_I4, &sum, EVENT_PARAM(VTS_I2 VTS_I4), 2, 70000L);
  EXPECT_EQ(sum, 70002);

  COleSafeArray bytes;
  const BYTE raw[3] = {1, 2, 3};
  bytes.CreateOneDim(VT_UI1, 3, raw);
  CString text;
  host.m_ctl.InvokeHelper(DISPID_TESTCTL_DESCRIBE, DISPATCH_METHOD, VT_BSTR, &text, EVENT_PARAM(VTS_VARIANT),
                          static_cast<const VARIANT*>(bytes));
  EXPECT_EQ(text, "text of the module: 3 bytes");

  // A call the control refuses comes back as the COM error.
  SCODE sc = S_OK;
  try {
    host.m_ctl.InvokeHelper(99, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_NONE));
  } catch (COleException* e) {
    sc = e->m_sc;
    // MFC exceptions are caught by pointer, and the handler that ends them has to delete them.
    e->Delete();
  }
  EXPECT_EQ(sc, DISP_E_MEMBERNOTFOUND);
}

TEST_F(OleContainerTest, EventsReachTheSinkMapAlsoWhenAHandlerReenters) {
  ASSERT_TRUE(host.m_ctl.CreateControl(CLSID_NvTestCtl, "Meter1", WS_VISIBLE, CRect(10, 10, 110, 40), &host, IDC_METER));
  host.m_ctl.SetProperty(DISPID_TESTCTL_CAPTION, VT_BSTR, "outer");
  host.m_ctl.SetProperty(DISPID_TESTCTL_LEVEL, VT_I2, 3);
  host.reenter = true;
  // Each run fires Data, Count and Done once, so the outer and the nested run together leave two
  // entries in each vector. OnDone stores its text before it re-enters, which puts "outer" ahead
  // of "inner".
  host.m_ctl.InvokeHelper(DISPID_TESTCTL_RUN, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_I2),
                          TESTCTL_RUN_EVENTS);
  ASSERT_EQ(host.data.size(), 2u);
  EXPECT_EQ(host.data[0].first, 3);
  EXPECT_EQ(host.data[0].second, (std::vector<BYTE>{0xA0, 0xA1, 0xA2, 0xA3}));
  ASSERT_EQ(host.counts.size(), 2u);
  EXPECT_EQ(host.counts[0], (std::pair<UINT, long>{IDC_METER, 3000}));
  // The inner run's events arrive inside the outer Done handler.
  EXPECT_EQ(host.done, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(OleContainerTest, DestroyingTheHostReleasesTheControl) {
  ASSERT_TRUE(host.m_ctl.CreateControl(CLSID_NvTestCtl, "Meter1", WS_VISIBLE, CRect(10, 10, 110, 40), &host, IDC_METER));
  EXPECT_EQ(Proc<HRESULT (*)()>("DllCanUnloadNow")(), S_FALSE);
  // Fetched while the host still exists, because the lookup by id needs the parent; afterwards the
  // saved handle can show that the child window died with it.
  HWND ctlWnd = ::GetDlgItem(host.m_hWnd, IDC_METER);
  EXPECT_TRUE(ctlWnd);
  host.DestroyWindow();
  EXPECT_EQ(host.m_ctl.GetControlUnknown(), nullptr);
  EXPECT_FALSE(::IsWindow(ctlWnd));
  EXPECT_EQ(Proc<HRESULT (*)()>("DllCanUnloadNow")(), S_OK);
}

TEST_F(OleContainerTest, AnUnknownClassCreatesNothing) {
  EXPECT_FALSE(host.m_ctl.CreateControl("{00000000-1111-2222-3333-444444444444}", "x", WS_VISIBLE, CRect(0, 0, 5, 5),
                                        &host, 7));
  EXPECT_FALSE(host.m_ctl.CreateControl("No.Such.ProgID", "x", WS_VISIBLE, CRect(0, 0, 5, 5), &host, 7));
  // Succeeds on the same CWnd and child id that were refused twice above, so a failed creation
  // leaves both usable.
  EXPECT_TRUE(host.m_ctl.CreateControl(NVTESTCTL_PROGID, "x", WS_VISIBLE, CRect(0, 0, 5, 5), &host, 7));
}

// The dialog made from a template whose item 1044 is the control.
class CHostDlg : public CDialog {
 public:
  CHostDlg() : CDialog(300) {}
  CWnd m_meter;
  std::vector<std::string> done;
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    // Runs while Create initialises the dialog, which is why m_meter already reaches the control
    // when Create returns.
    DDX_Control(pDX, IDC_METER, m_meter);
  }
  void OnDone(LPCTSTR text) { done.push_back(text); }
  DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CHostDlg, CDialog)
  ON_EVENT(CHostDlg, IDC_METER, EVENTID_TESTCTL_DONE, OnDone, VTS_BSTR)
END_EVENTSINK_MAP()

TEST_F(OleContainerTest, AHiddenDialogHostsTheControlItemOfItsTemplate) {
  {
    // The inner scope ends the dialog object and its m_meter before the last DllCanUnloadNow,
    // which must find no object left.
    CHostDlg dlg;
    ASSERT_TRUE(dlg.Create(300, nullptr));
    EXPECT_FALSE(dlg.IsWindowVisible());
    // The template's other items are there as usual.
    EXPECT_TRUE(::GetDlgItem(dlg.m_hWnd, 1001));
    EXPECT_TRUE(::GetDlgItem(dlg.m_hWnd, 1002));
    ASSERT_TRUE(dlg.m_meter.GetControlUnknown());

    long sum = 0;
    dlg.m_meter.InvokeHelper(DISPID_TESTCTL_ADD, DISPATCH_METHOD, VT_I4, &sum, EVENT_PARAM(VTS_I2 VTS_I4), 5, 6L);
    EXPECT_EQ(sum, 11);
    dlg.m_meter.SetProperty(DISPID_TESTCTL_CAPTION, VT_BSTR, "from the dialog");
    dlg.m_meter.InvokeHelper(DISPID_TESTCTL_RUN, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_I2),
                             TESTCTL_RUN_EVENTS);
    EXPECT_EQ(dlg.done, (std::vector<std::string>{"from the dialog"}));
    EXPECT_EQ(Proc<HRESULT (*)()>("DllCanUnloadNow")(), S_FALSE);
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_meter.GetControlUnknown(), nullptr);
  }
  EXPECT_EQ(Proc<HRESULT (*)()>("DllCanUnloadNow")(), S_OK);
}

}  // namespace

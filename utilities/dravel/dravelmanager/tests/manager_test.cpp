// The manager object and its tray icon, in process.
#include "DravelManager.h"
#include "dravel_test_support.h"

#include <win/displaytest.h>
#include <win/shelltest.h>
#include <win/user.h>

#include <string>

namespace {

class CountingSink : public _IDravelManagerEvents {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID__IDravelManagerEvents) {
      *ppv = static_cast<_IDravelManagerEvents*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(OnResetData)() override {
    ++resets;
    iconDuringReset = tray_shell::Current().iconResource;
    return fail ? E_FAIL : S_OK;
  }
  ULONG refs = 1;
  int resets = 0;
  bool fail = false;
  UINT iconDuringReset = 0;
};

class ManagerTest : public dravel_test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    CDravelManager::s_resetIconMs = 0;
    CComObject<CDravelManager>* m = nullptr;
    ASSERT_EQ(CComObject<CDravelManager>::CreateInstance(&m), S_OK);
    m->AddRef();
    mgr = m;
    ASSERT_EQ(mgr->FindConnectionPoint(IID__IDravelManagerEvents, &cp), S_OK);
  }
  void TearDown() override {
    cp.Release();
    mgr->Release();
    CDravelManager::s_resetIconMs = 100;
    RegistryTest::TearDown();
  }
  DWORD Advise(CountingSink& s) {
    DWORD cookie = 0;
    EXPECT_EQ(cp->Advise(&s, &cookie), S_OK);
    return cookie;
  }
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }

  CComObject<CDravelManager>* mgr = nullptr;
  CComPtr<IConnectionPoint> cp;
};

TEST_F(ManagerTest, TipCountsConnectedSinks) {
  // Built shown, hidden again while nobody is connected; there is no string
  // 101, so the tip keeps its default until a sink connects.
  EXPECT_FALSE(mgr->Tray()->IsShown());
  EXPECT_STREQ(mgr->Tray()->Tip(), "Generic Tray Icon");
  EXPECT_EQ(mgr->Tray()->IconId(), IDI_MANAGER);
  EXPECT_FALSE(tray_shell::Current().shown);
  CountingSink a, b, c;
  DWORD ca = Advise(a);
  EXPECT_TRUE(tray_shell::Current().shown);
  EXPECT_EQ(tray_shell::Current().tip, "1 Dravels Running");
  DWORD cb = Advise(b);
  Advise(c);
  EXPECT_EQ(tray_shell::Current().tip, "3 Dravels Running");
  EXPECT_EQ(cp->Unadvise(cb), S_OK);
  EXPECT_EQ(tray_shell::Current().tip, "2 Dravels Running");
  EXPECT_EQ(cp->Unadvise(cb), CONNECT_E_NOCONNECTION);

  // The emptied slot is skipped when firing and not counted.
  EXPECT_EQ(mgr->ResetAll(), S_OK);
  EXPECT_EQ(a.resets, 1);
  EXPECT_EQ(b.resets, 0);
  EXPECT_EQ(c.resets, 1);
  EXPECT_EQ(mgr->ConnectedSinks(), 2);

  EXPECT_EQ(cp->Unadvise(ca), S_OK);
  cp->Unadvise(3);
  EXPECT_FALSE(tray_shell::Current().shown);
  EXPECT_FALSE(mgr->Tray()->IsShown());
  EXPECT_EQ(a.refs, 1u);
  EXPECT_EQ(c.refs, 1u);
}

TEST_F(ManagerTest, EveryWayToResetFiresOncePerSink) {
  CountingSink a, b;
  a.fail = true;  // a failing sink does not stop the others
  Advise(a);
  Advise(b);
  EXPECT_EQ(mgr->ResetAll(), S_OK);
  EXPECT_EQ(b.resets, 1);
  // The reset icon shows while the sinks are called; the normal one after.
  EXPECT_EQ(b.iconDuringReset, IDI_MANAGER_RESET);
  EXPECT_EQ(tray_shell::Current().iconResource, IDI_MANAGER);

  // The menu item's command and a double-click on the icon.
  HWND tray = mgr->Tray()->Window();
  ASSERT_NE(tray, nullptr);
  SendMessage(tray, WM_COMMAND, ID_RESET_ALL, 0);
  EXPECT_EQ(a.resets, 2);
  EXPECT_EQ(b.resets, 2);
  SendMessage(tray, WM_TRAY_CALLBACK, kTrayIconId, WM_LBUTTONDBLCLK);
  Pump();
  EXPECT_EQ(a.resets, 3);
  EXPECT_EQ(b.resets, 3);
  // Other mouse messages and commands do nothing.
  SendMessage(tray, WM_TRAY_CALLBACK, kTrayIconId, WM_MOUSEMOVE);
  SendMessage(tray, WM_TRAY_CALLBACK, kTrayIconId, WM_LBUTTONDOWN);
  SendMessage(tray, WM_COMMAND, 4711, 0);
  Pump();
  EXPECT_EQ(b.resets, 3);
  cp->Unadvise(1);
  cp->Unadvise(2);
}

// What the desktop's notification area holds, read from the shell, and the
// icon's mouse input and menu as the shell delivers them.
TEST_F(ManagerTest, NotificationAreaShowsTheManager) {
  ASSERT_TRUE(nv::test::UseHeadless());
  HWND tray = mgr->Tray()->Window();
  ASSERT_NE(tray, nullptr);
  EXPECT_FALSE(nv::test::FindTrayIcon(tray, kTrayIconId));  // nobody connected
  CountingSink a, b;
  Advise(a);
  Advise(b);
  nv::test::TrayIcon icon;
  ASSERT_TRUE(nv::test::FindTrayIcon(tray, kTrayIconId, &icon));
  EXPECT_EQ(icon.tip, "2 Dravels Running");
  EXPECT_TRUE(icon.visible());
  EXPECT_EQ(icon.callbackMessage, WM_TRAY_CALLBACK);
  EXPECT_NE(icon.icon, nullptr);

  // A double-click on the icon resets every sink once.
  ASSERT_TRUE(nv::test::ClickTrayIcon(tray, kTrayIconId, 0, true));
  nv::test::RunUntilIdle();
  EXPECT_EQ(a.resets, 1);
  EXPECT_EQ(b.resets, 1);

  // A right click opens menu 101; "&Reset All" chosen by its mnemonic once
  // the menu runs resets again (a stray menu is closed after that).
  static int menuTicks = 0;
  menuTicks = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
    ++menuTicks;
    nv::test::Key(menuTicks == 1 ? 'R' : VK_ESCAPE);
  });
  ASSERT_TRUE(nv::test::ClickTrayIcon(tray, kTrayIconId, 1));
  nv::test::RunUntilIdle();
  KillTimer(nullptr, timer);
  EXPECT_EQ(a.resets, 2);
  EXPECT_EQ(b.resets, 2);

  cp->Unadvise(1);
  EXPECT_TRUE(nv::test::FindTrayIcon(tray, kTrayIconId, &icon));
  EXPECT_EQ(icon.tip, "1 Dravels Running");
  cp->Unadvise(2);
  EXPECT_FALSE(nv::test::FindTrayIcon(tray, kTrayIconId));
}

TEST(TrayIcon, TipIsCutTo63Bytes) {
  CTrayIcon icon;
  ASSERT_TRUE(icon.Show(true));
  std::string longTip(80, 'x');
  icon.SetTip(longTip.c_str());
  EXPECT_EQ(std::string(icon.Tip()), std::string(63, 'x'));
  EXPECT_EQ(tray_shell::Current().tip, std::string(63, 'x'));
  icon.Remove();
  EXPECT_FALSE(tray_shell::Current().shown);
  EXPECT_EQ(icon.Window(), nullptr);
}

}  // namespace

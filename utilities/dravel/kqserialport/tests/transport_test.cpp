// The serial transport object in process: its contract edge cases, connect
// and reconfigure, shared ports, WriteData results and the settings it stores.
#include "DravelManager.h"
#include "DravelSerial.h"
#include "kqserialport_test_support.h"
#include "ProfileEx.h"
#include "SerialSettingsForm.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using dravel_test::PumpPending;
using dravel_test::PumpUntil;
using dravel_test::WaitFor;

namespace {

// A sink that records the events of one transport. The transport's feed
// calls it on its own thread; the test reads it through the accessors.
class EventSink : public _IDravelCommEvents {
 public:
  // A feed may still be returning from its last call.
  ~EventSink() { WaitFor([&] { return refs.load() <= 1; }); }
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID__IDravelCommEvents) {
      *ppv = static_cast<_IDravelCommEvents*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(OnRecieveData)(VARIANT v) override {
    std::lock_guard<std::mutex> g(m_mu);
    m_data += dravel_test::BytesOf(v);
    return S_OK;
  }
  STDMETHOD(OnConnectInfoChange)(BSTR text) override {
    std::lock_guard<std::mutex> g(m_mu);
    m_texts.push_back(nv::com::ToUtf8(text));
    return S_OK;
  }
  std::string Data() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_data;
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_texts;
  }
  void ClearTexts() {
    std::lock_guard<std::mutex> g(m_mu);
    m_texts.clear();
  }
  // The texts once `n` have come (what came, if fewer did in time).
  std::vector<std::string> TextsOnce(size_t n) {
    WaitFor([&] { return Texts().size() >= n; });
    return Texts();
  }
  std::atomic<ULONG> refs{1};

 private:
  std::mutex m_mu;
  std::string m_data;
  std::vector<std::string> m_texts;
};

class TransportTest : public dravel_test::PortTest {
 protected:
  // A new transport object with one reference, its sink advised.
  IDravelComm* NewTransport(EventSink* sink = nullptr) {
    CComObject<CDravelSerial>* obj = nullptr;
    EXPECT_EQ(CComObject<CDravelSerial>::CreateInstance(&obj), S_OK);
    obj->AddRef();
    if (sink) {
      DWORD cookie = 0;
      EXPECT_EQ(AtlAdvise(obj->GetUnknown(), sink, IID__IDravelCommEvents, &cookie), S_OK);
    }
    return obj;
  }
  static CDravelSerial* Impl(IDravelComm* p) { return static_cast<CDravelSerial*>(p); }
  static HRESULT Connect(IDravelComm* t, const char* text) {
    CComBSTR b(text);
    return t->Connect(b, nullptr);
  }
  static std::string Info(IDravelComm* t) {
    CComBSTR b;
    HRESULT hr = t->GetConnectionInfo(&b);
    return hr == S_OK ? nv::com::ToUtf8(b) : "<" + std::to_string(hr) + ">";
  }
  CProfileEx profile;
};

TEST_F(TransportTest, ContractEdgeCases) {
  IDravelComm* t = NewTransport();
  IDravelComm* other = NewTransport();
  // A target transport is refused and changes nothing; so is a text with no port.
  EXPECT_EQ(t->Connect(CComBSTR("COM3"), other), E_INVALIDARG);
  EXPECT_EQ(t->Connect(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(Connect(t, "57600"), E_INVALIDARG);
  EXPECT_EQ(Connect(t, "COM65"), E_INVALIDARG);
  EXPECT_FALSE(line3->IsOpen());

  EXPECT_EQ(t->GetDescription(nullptr), E_POINTER);
  EXPECT_EQ(t->GetIcon(nullptr), E_POINTER);
  EXPECT_EQ(t->GetConnectionInfo(nullptr), E_POINTER);
  EXPECT_EQ(t->GetNextDravel(nullptr), E_POINTER);
  EXPECT_EQ(t->EnumPorts(nullptr), E_POINTER);
  EXPECT_EQ(t->GetShortName(nullptr), E_POINTER);

  IDravelComm* next = other;
  EXPECT_EQ(t->GetNextDravel(&next), S_OK);
  EXPECT_EQ(next, nullptr);
  CComBSTR s;
  EXPECT_EQ(t->GetDescription(&s), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(s), "Hello Dravels...");
  s.Empty();
  EXPECT_EQ(t->GetShortName(&s), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(s), "Serial Port");
  s.Empty();
  EXPECT_EQ(t->GetConnectionInfo(&s), S_FALSE);
  EXPECT_EQ(s.m_str, nullptr);
  LONG written = 7;
  BYTE b = 1;
  EXPECT_EQ(t->WriteData(1, &b, &written), E_FAIL);
  EXPECT_EQ(t->Disconnect(), S_OK);
  EXPECT_EQ(t->Reset(), S_OK);
  other->Release();
  t->Release();
}

TEST_F(TransportTest, FirstConnectUsesDefaultsStoresAndTellsEveryClient) {
  EventSink sinkA, sinkB;
  IDravelComm* a = NewTransport(&sinkA);
  IDravelComm* b = NewTransport(&sinkB);
  const std::string defaults = "19200, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR";
  ASSERT_EQ(Connect(a, "COM3"), S_OK);
  EXPECT_TRUE(line3->IsOpen());
  DCB dcb = line3->State();
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_FALSE(line3->Dtr());
  EXPECT_EQ(profile.GetPortText(3), defaults);
  EXPECT_EQ(sinkA.TextsOnce(1), (std::vector<std::string>{defaults}));
  EXPECT_EQ(Info(a), "COM3, " + defaults);

  // A second client joins; the settings text goes to every client of the port.
  ASSERT_EQ(Connect(b, "COM3"), S_OK);
  EXPECT_EQ(sinkA.TextsOnce(2).size(), 2u);
  EXPECT_EQ(sinkB.TextsOnce(1), (std::vector<std::string>{defaults}));

  // A later connect with a baud rate alone changes only that, on the same port.
  ASSERT_EQ(Connect(a, "57600"), S_OK);
  EXPECT_EQ(line3->State().BaudRate, 57600u);
  EXPECT_EQ(Info(a), "COM3, 57600, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR");
  EXPECT_EQ(sinkB.TextsOnce(2).back(), "57600, None, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , NoDTR");

  // Both receive what the port receives.
  ASSERT_TRUE(line3->Feed("ping"));
  ASSERT_TRUE(WaitFor([&] { return sinkA.Data() == "ping" && sinkB.Data() == "ping"; }));

  // The first to leave keeps the port open for the other; the last closes it.
  EXPECT_EQ(a->Disconnect(), S_OK);
  EXPECT_TRUE(line3->IsOpen());
  EXPECT_EQ(Info(a), "<1>");
  b->Release();  // the last reference runs Disconnect
  EXPECT_FALSE(line3->IsOpen());
  a->Release();
  EXPECT_TRUE(WaitFor([&] { return sinkA.refs == 1u && sinkB.refs == 1u; }));
}

TEST_F(TransportTest, StoredSettingsAndTheSleepTimeout) {
  profile.SetPortText(3, "38400, Even, 7, 2, RTSCTS, NoXONXOFF, SleepTimeout=2000, , DTR");
  IDravelComm* t = NewTransport();
  ASSERT_EQ(Connect(t, "COM3 Odd"), S_OK);
  DCB dcb = line3->State();
  EXPECT_EQ(dcb.BaudRate, 38400u);
  EXPECT_EQ(dcb.Parity, ODDPARITY);  // named in the text: wins over the stored value
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
  EXPECT_TRUE(line3->Dtr());
  // A stored sleep timeout is not applied.
  EXPECT_EQ(Impl(t)->JoinedPort()->GetSleepTimeout(), -1);
  EXPECT_EQ(profile.GetPortText(3), "38400, Odd, 7, 2, RTSCTS, NoXONXOFF, NoSleepTimeout, , DTR");

  // One in the text is; the device state shows while the handshake is on.
  ASSERT_EQ(Connect(t, "SleepTimeout=2000"), S_OK);
  EXPECT_EQ(Impl(t)->JoinedPort()->GetSleepTimeout(), 2000);
  EXPECT_EQ(Info(t), "COM3, 38400, Odd, 7, 2, RTSCTS, NoXONXOFF, SleepTimeout=2000, DeviceSleep=0, DTR");
  t->Release();
}

// A device that goes away under its open port: every client is told through
// the port's error text, the port closes once, a Connect fails while the
// device is missing and opens the port again once it is back; the other
// clients of the port, still joined, receive again too.
TEST_F(TransportTest, APortWhoseDeviceIsGoneClosesOnceAndOpensAgainWhenItIsBack) {
  const std::string ioError = "ErrIOE ";
  auto hasIoError = [&](EventSink& s) {
    std::vector<std::string> t = s.Texts();
    return std::count(t.begin(), t.end(), ioError);
  };
  EventSink sinkA, sinkB;
  IDravelComm* a = NewTransport(&sinkA);
  IDravelComm* b = NewTransport(&sinkB);
  auto device = std::make_unique<nv::TestPty>(5);
  ASSERT_TRUE(device->Ok());
  ASSERT_EQ(Connect(a, "COM5"), S_OK);
  ASSERT_EQ(Connect(b, "COM5"), S_OK);
  CMySerialPort* port = Impl(a)->JoinedPort();
  ASSERT_TRUE(port && port->IsOpen());
  ASSERT_EQ(write(device->Master(), "before", 6), 6);
  ASSERT_TRUE(WaitFor([&] { return sinkA.Data() == "before" && sinkB.Data() == "before"; }));

  device.reset();  // the far end closes; COM5 is no longer mapped either
  ASSERT_TRUE(PumpUntil([&] { return !port->IsOpen(); }));
  ASSERT_TRUE(WaitFor([&] { return hasIoError(sinkA) == 1 && hasIoError(sinkB) == 1; }));
  // The error text comes after the bytes read before the loss.
  EXPECT_EQ(sinkA.Texts().back(), ioError);
  BYTE x = 'x';
  LONG written = -1;
  EXPECT_EQ(a->WriteData(1, &x, &written), E_FAIL);
  EXPECT_EQ(written, 0);

  // Missing device: the Connect fails and leaves the object unjoined, with
  // its port number kept; the other client stays joined to the closed port.
  EXPECT_EQ(Connect(a, "COM5"), E_FAIL);
  EXPECT_EQ(Impl(a)->JoinedPort(), nullptr);
  EXPECT_EQ(Impl(a)->PortNumber(), 5);
  EXPECT_EQ(Impl(b)->JoinedPort(), port);

  // Back: a Connect that names no port opens it again, for both clients.
  device = std::make_unique<nv::TestPty>(5);
  ASSERT_TRUE(device->Ok());
  ASSERT_EQ(Connect(a, "57600"), S_OK);
  EXPECT_EQ(Impl(a)->JoinedPort(), port);
  EXPECT_TRUE(port->IsOpen());
  ASSERT_EQ(write(device->Master(), "after", 5), 5);
  ASSERT_TRUE(WaitFor([&] { return sinkA.Data() == "beforeafter" && sinkB.Data() == "beforeafter"; }));
  EXPECT_EQ(a->WriteData(1, &x, &written), S_OK);

  // Gone again, and a client connects before the main thread has taken up the
  // reader's report: the Connect closes the dead port and opens the device
  // that is back; the late report then leaves the new opening alone.
  device.reset();
  ASSERT_TRUE(WaitFor([&] { return hasIoError(sinkA) == 2; }));
  device = std::make_unique<nv::TestPty>(5);
  ASSERT_TRUE(device->Ok());
  ASSERT_EQ(Connect(b, "COM5"), S_OK);
  PumpPending();
  EXPECT_TRUE(port->IsOpen());
  ASSERT_EQ(write(device->Master(), "again", 5), 5);
  ASSERT_TRUE(WaitFor([&] { return sinkB.Data() == "beforeafteragain"; }));
  EXPECT_EQ(hasIoError(sinkB), 2);

  a->Release();
  b->Release();
  EXPECT_FALSE(port->IsOpen());
}

TEST_F(TransportTest, MovingToAnotherPortClosesTheOldOneOnlyWhenItIsEmpty) {
  IDravelComm* a = NewTransport();
  IDravelComm* b = NewTransport();
  ASSERT_EQ(Connect(a, "COM3"), S_OK);
  ASSERT_EQ(Connect(b, "COM3"), S_OK);
  ASSERT_EQ(Connect(a, "COM4"), S_OK);
  EXPECT_TRUE(line3->IsOpen());
  EXPECT_TRUE(line4->IsOpen());
  EXPECT_EQ(Impl(a)->PortNumber(), 4);
  EXPECT_EQ(Port(3)->GetClientCount(), 1);
  ASSERT_EQ(Connect(b, "COM4"), S_OK);
  EXPECT_FALSE(line3->IsOpen());
  EXPECT_EQ(Port(4)->GetClientCount(), 2);

  // A port that cannot be opened: unjoined, port number kept for a retry.
  IDravelComm* c = NewTransport();
  EXPECT_EQ(Connect(c, "COM9"), E_FAIL);
  EXPECT_EQ(Impl(c)->JoinedPort(), nullptr);
  EXPECT_EQ(Impl(c)->PortNumber(), 9);
  EXPECT_EQ(Port(9)->GetClientCount(), 0);
  auto line9 = std::make_unique<nv::FakeSerialLine>("dravel-com9");
  NvComPortMapSet(9, line9->Device().c_str());
  EXPECT_EQ(Connect(c, "9600"), S_OK);
  EXPECT_TRUE(line9->IsOpen());
  c->Release();
  a->Release();
  b->Release();
  EXPECT_FALSE(line4->IsOpen());
}

TEST_F(TransportTest, EnumPortsListsThePresentPorts) {
  NvComPortMapClear();
  auto l1 = std::make_unique<nv::FakeSerialLine>("dravel-com1");
  NvComPortMapSet(1, l1->Device().c_str());
  NvComPortMapSet(3, line3->Device().c_str());
  IDravelComm* t = NewTransport();
  CComPtr<IEnumDravelPorts> e;
  ASSERT_EQ(t->EnumPorts(&e), S_OK);
  BSTR names[4] = {};
  ULONG got = 0;
  EXPECT_EQ(e->Next(4, names, &got), S_FALSE);
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(nv::com::ToUtf8(names[0]), "COM1");
  EXPECT_EQ(nv::com::ToUtf8(names[1]), "COM3");
  for (ULONG i = 0; i < got; ++i) SysFreeString(names[i]);
  t->Release();
}

TEST_F(TransportTest, SettingsDialogAppliesToEveryClientOfThePort) {
  EventSink sinkA, sinkB;
  IDravelComm* a = NewTransport(&sinkA);
  IDravelComm* b = NewTransport(&sinkB);
  ASSERT_EQ(Connect(a, "COM3"), S_OK);
  ASSERT_EQ(Connect(b, "COM3"), S_OK);
  ASSERT_EQ(sinkA.TextsOnce(2).size(), 2u);
  ASSERT_EQ(sinkB.TextsOnce(1).size(), 1u);
  sinkA.ClearTexts();
  sinkB.ClearTexts();

  // What OK of the dialog does with the record of COM3 the user edited.
  CSerialSettingsForm form;
  form.Init("COM3", {3, 4}, profile);
  SerialFormControls c = form.Load();
  c.baudText = "115200";
  c.parityIndex = 2;
  c.dtrCheck = 1;
  ASSERT_TRUE(form.Ok(c, profile, [&](int n) -> IPortSettingsTarget* { return Port(n); }));
  const std::string text = "115200, Even, 8, 1, NoRTSCTS, NoXONXOFF, NoSleepTimeout, , DTR";
  EXPECT_EQ(profile.GetPortText(3), text);
  EXPECT_EQ(sinkA.TextsOnce(1), (std::vector<std::string>{text}));
  EXPECT_EQ(sinkB.TextsOnce(1), (std::vector<std::string>{text}));
  DCB dcb = line3->State();
  EXPECT_EQ(dcb.BaudRate, 115200u);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_TRUE(line3->Dtr());
  a->Release();
  b->Release();
}

TEST_F(TransportTest, WriteDataSaysWhatWasWritten) {
  IDravelComm* t = NewTransport();
  ASSERT_EQ(Connect(t, "COM3"), S_OK);
  BYTE bytes[] = {1, 2, 3};
  LONG written = -1;
  EXPECT_EQ(t->WriteData(3, bytes, &written), S_OK);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(t->WriteData(3, bytes, nullptr), S_OK);
  EXPECT_EQ(line3->TakeOutput(), std::string("\1\2\3\1\2\3"));
  EXPECT_EQ(t->WriteData(0, nullptr, &written), S_OK);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(t->WriteData(-1, bytes, &written), E_INVALIDARG);
  EXPECT_EQ(t->WriteData(2, nullptr, &written), E_POINTER);

  // A device that does not wake: nothing written is a failure, with the count stored.
  NvClockSetManual(TRUE);
  ASSERT_EQ(Connect(t, "SleepTimeout=100"), S_OK);
  ASSERT_TRUE(line3->SetModemStatus(MS_DSR_ON));
  ASSERT_TRUE(WaitFor([&] { return dravel_test::AwakeStateIs(Impl(t)->JoinedPort(), false); }));
  // The port's own timers may be the first to wait on the clock: it moves on
  // until the write has given up, not only once.
  std::atomic<bool> done{false};
  std::thread later([&] {
    while (!done) {
      NvClockWaitForTimedWaiters(1, 50);
      NvClockAdvance(30000);
    }
  });
  written = -1;
  EXPECT_EQ(t->WriteData(3, bytes, &written), E_FAIL);
  done = true;
  later.join();
  EXPECT_EQ(written, 0);
  EXPECT_EQ(line3->TakeOutput(), "");
  t->Release();
}

TEST_F(TransportTest, WriteDataReportsAPartialWrite) {
  // A pseudo-terminal whose other end reads nothing fills up; the write ends
  // after its 5000 ms timeout with the part that went out.
  nv::TestPty pty(5);
  ASSERT_TRUE(pty.Ok());
  NvClockSetManual(TRUE);
  IDravelComm* t = NewTransport();
  ASSERT_EQ(Connect(t, "COM5"), S_OK);
  std::vector<BYTE> big(8 << 20, 0x55);
  // The clock moves on in steps until the write has given up.
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done) {
      NvClockAdvance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  LONG written = -1;
  EXPECT_EQ(t->WriteData(static_cast<LONG>(big.size()), big.data(), &written), S_FALSE);
  done = true;
  clock.join();
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<LONG>(big.size()));
  t->Release();
}

}  // namespace

namespace {

// The manager in this process: the class object hands out the one manager,
// as the manager's server does.
class ManagerFactory : public IClassFactory {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown*, REFIID riid, void** ppv) override {
    return manager ? manager->QueryInterface(riid, ppv) : E_FAIL;
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
  CComObject<CDravelManager>* manager = nullptr;
};

bool IdleQueued() {
  MSG msg;
  return PeekMessage(&msg, nullptr, WM_PORT_IDLE, WM_PORT_IDLE, PM_NOREMOVE) != FALSE;
}

}  // namespace

// A client whose bytes were dropped by the idle reset, which reaches every
// transport through the manager, hears "ErrOverrun " before the data that
// follows; a client that reset itself knows its bytes went and is not told.
TEST_F(TransportTest, AnIdleResetThroughTheManagerTellsTheClientWhatItLostItsOwnResetDoesNot) {
  CDravelManager::s_resetIconMs = 0;
  ManagerFactory factory;
  ASSERT_EQ(CComObject<CDravelManager>::CreateInstance(&factory.manager), S_OK);
  factory.manager->AddRef();
  DWORD reg = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_DravelManager, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &reg),
            S_OK);
  NvClockSetManual(TRUE);
  dravel_test::RecordingClient sink;
  IDravelComm* t = NewTransport();
  DWORD cookie = 0;
  ASSERT_EQ(AtlAdvise(t, static_cast<_IDravelCommEvents*>(&sink), IID__IDravelCommEvents, &cookie), S_OK);
  ASSERT_EQ(Connect(t, "COM3"), S_OK);
  ASSERT_EQ(factory.manager->ConnectedSinks(), 1);
  CMySerialPort* port = Impl(t)->JoinedPort();
  ASSERT_NE(port, nullptr);
  // The client is slow: one chunk is in its hands, the next waits for it.
  const auto holdUp = [&](const std::string& taken, const std::string& waiting) {
    sink.Stall();
    const int entered = sink.Entered();
    ASSERT_TRUE(line3->Feed(taken));
    ASSERT_TRUE(WaitFor([&] { return sink.Entered() == entered + 1; }));
    ASSERT_TRUE(line3->Feed(waiting));
    ASSERT_TRUE(WaitFor([&] { return port->Backlog(Impl(t)) == waiting.size(); }));
  };
  const auto deliver = [&](const std::string& next) {
    sink.Go();
    ASSERT_TRUE(line3->Feed(next));
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<std::string> data = sink.Data();
      return !data.empty() && data.back() == next;
    }));
  };
  const auto textsBefore = [&] { return sink.Texts().size(); };

  // Its own reset: what waited goes, and nothing is said.
  holdUp("a", "lost1");
  const size_t texts = textsBefore();
  ASSERT_EQ(t->Reset(), S_OK);
  EXPECT_EQ(port->Backlog(Impl(t)), 0u);
  deliver("b");
  EXPECT_EQ(sink.Texts().size(), texts);

  // The port goes quiet with bytes waiting: its idle reset goes through the
  // manager to every transport, and this client hears it lost bytes.
  CMySerialPort::SetIdleDelay(500);
  holdUp("c", "lost2");
  NvClockAdvance(500);
  ASSERT_TRUE(WaitFor(IdleQueued));
  ASSERT_TRUE(PumpUntil([&] { return port->Backlog(Impl(t)) == 0; }));
  CMySerialPort::SetIdleDelay(0);
  deliver("d");
  std::vector<std::string> events = sink.Events();
  const auto d = std::find(events.begin(), events.end(), "D:d");
  ASSERT_NE(d, events.end());
  ASSERT_NE(d, events.begin());
  EXPECT_EQ(*(d - 1), "T:ErrOverrun ");
  EXPECT_EQ(std::count(events.begin(), events.end(), "T:ErrOverrun "), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "D:lost1") + std::count(events.begin(), events.end(), "D:lost2"),
            0);

  ASSERT_EQ(AtlUnadvise(t, IID__IDravelCommEvents, cookie), S_OK);
  t->Release();
  EXPECT_EQ(factory.manager->ConnectedSinks(), 0);
  CoRevokeClassObject(reg);
  factory.manager->Release();
  CDravelManager::s_resetIconMs = 100;
}

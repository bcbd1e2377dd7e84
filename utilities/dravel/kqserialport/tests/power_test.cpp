// Device power management on the fake line, on the manual clock: wake, wait,
// write; sleep after the timeout; RTS held back while asleep; awake changes
// reported.
#include "kqserialport_test_support.h"

#include <win/comm.h>

#include <thread>

using dravel_test::PumpUntil;
using dravel_test::RecordingClient;
using dravel_test::WaitFor;

namespace {

class PowerTest : public dravel_test::PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    port = Port(3);
    port->AddClient(&client);
    ASSERT_TRUE(port->Open(3));
    ASSERT_TRUE(port->StartReader());
    NvClockSetManual(TRUE);
  }
  void TearDown() override {
    port->Close();
    port->RemoveClient(&client);
    PortTest::TearDown();
  }
  DWORD Write(const std::string& s) { return port->Write(reinterpret_cast<const BYTE*>(s.data()), static_cast<DWORD>(s.size())); }
  // Sets the device's DSR and waits until the reader has seen it.
  void SetDsr(bool on) {
    ASSERT_TRUE(line3->SetModemStatus(on ? MS_DSR_ON : 0));
    ASSERT_TRUE(WaitFor([&] { return dravel_test::AwakeStateIs(port, !on); }));
  }
  // Runs `f` on a helper thread once the test thread waits with a timeout.
  std::thread WhenWaiting(std::function<void()> f) {
    return std::thread([f] {
      NvClockWaitForTimedWaiters(1, 10000);
      f();
    });
  }
  std::vector<DWORD> DtrChanges() {
    std::vector<DWORD> out;
    for (const auto& c : line3->Changes())
      if (c.function == SETDTR || c.function == CLRDTR) out.push_back(c.function);
    return out;
  }

  CMySerialPort* port = nullptr;
  RecordingClient client;
};

TEST_F(PowerTest, WithoutSleepTimeoutWritesNeverWaitAndDsrIsIgnored) {
  ASSERT_TRUE(line3->SetModemStatus(MS_DSR_ON));
  EXPECT_EQ(Write("now"), 3u);
  EXPECT_EQ(line3->TakeOutput(), "now");
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(client.Texts().empty());
}

TEST_F(PowerTest, FirstWriteWaitsForADeviceThatSleepsAtOpen) {
  ASSERT_TRUE(line3->SetModemStatus(MS_DSR_ON));
  port->SetSleepTimeout(1000);
  EXPECT_FALSE(port->IsAwake());
  EXPECT_EQ(WaitForSingleObject(port->AwakeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // The write waits until the device signals awake, then goes out.
  std::thread wake = WhenWaiting([&] { line3->SetModemStatus(0); });
  EXPECT_EQ(Write("hello"), 5u);
  wake.join();
  EXPECT_EQ(line3->TakeOutput(), "hello");
  EXPECT_FALSE(line3->Dtr());  // held cleared: the host keeps the device awake
}

TEST_F(PowerTest, OpeningWithTheHandshakeOnTakesTheDeviceStateFromDsr) {
  // A sleep timeout set on a closed port (the settings dialog does that) is
  // used by the next open, whose attach makes the awake event follow DSR.
  port->Close();
  port->SetSleepTimeout(500);
  ASSERT_TRUE(line3->SetModemStatus(MS_DSR_ON));
  ASSERT_TRUE(port->Open(3));
  ASSERT_TRUE(port->StartReader());
  EXPECT_TRUE(port->IsHandshakeOn());
  EXPECT_TRUE(dravel_test::AwakeStateIs(port, false));
  std::thread wake = WhenWaiting([&] { line3->SetModemStatus(0); });
  EXPECT_EQ(Write("x"), 1u);
  wake.join();
  EXPECT_EQ(line3->TakeOutput(), "x");
}

TEST_F(PowerTest, WakeWaitWriteThenSleepAfterTheTimeout) {
  port->SetSleepTimeout(1000);
  EXPECT_EQ(Write("a"), 1u);  // awake at open: no wait
  EXPECT_EQ(line3->TakeOutput(), "a");
  line3->ClearChanges();

  // One sleep timeout after the last write the output is flushed and DTR raised.
  NvClockAdvance(999);
  PumpUntil([] { return false; }, 20);
  EXPECT_TRUE(DtrChanges().empty());
  NvClockAdvance(1);
  ASSERT_TRUE(PumpUntil([&] { return !DtrChanges().empty(); }));
  EXPECT_EQ(DtrChanges(), (std::vector<DWORD>{SETDTR}));
  EXPECT_TRUE(line3->Dtr());

  // The device goes to sleep: every client gets its connection text.
  SetDsr(true);
  ASSERT_TRUE(PumpUntil([&] { return !client.Texts().empty(); }));
  EXPECT_EQ(client.Texts().back(), client.info);

  // The next write clears DTR and waits for the device.
  line3->ClearChanges();
  std::thread wake = WhenWaiting([&] { line3->SetModemStatus(0); });
  EXPECT_EQ(Write("bc"), 2u);
  wake.join();
  EXPECT_EQ(DtrChanges(), (std::vector<DWORD>{CLRDTR}));
  EXPECT_EQ(line3->TakeOutput(), "bc");

  // A write restarts the sleep timer.
  NvClockAdvance(600);
  EXPECT_EQ(Write("d"), 1u);
  NvClockAdvance(600);
  PumpUntil([] { return false; }, 20);
  EXPECT_EQ(DtrChanges(), (std::vector<DWORD>{CLRDTR}));
  NvClockAdvance(400);
  ASSERT_TRUE(PumpUntil([&] { return DtrChanges().size() == 2; }));

  // Switching the handshake off takes DTR back to keep the device awake.
  port->SetSleepTimeout(-1);
  EXPECT_EQ(DtrChanges().back(), static_cast<DWORD>(CLRDTR));
}

// The DTR setting raises DTR while the handshake is off. With the handshake
// on, DTR is the wake request whichever came first, the sleep timeout or the
// open: the device (which wakes only when DTR is cleared) is asked to wake,
// may sleep one timeout later, and is woken by the next write and by new line
// settings; without the handshake DTR follows the setting again.
TEST_F(PowerTest, WithTheDtrSettingOnDtrStillCarriesTheWakeRequest) {
  for (bool timeoutBeforeOpen : {false, true}) {
    SCOPED_TRACE(timeoutBeforeOpen);
    port->Close();
    ASSERT_TRUE(line3->SetModemStatus(0));
    port->SetDtrSetting(true);
    if (timeoutBeforeOpen) port->SetSleepTimeout(1000);
    ASSERT_TRUE(port->Open(3));
    ASSERT_TRUE(port->StartReader());
    if (!timeoutBeforeOpen) port->SetSleepTimeout(1000);
    EXPECT_FALSE(line3->Dtr());

    NvClockAdvance(1000);
    ASSERT_TRUE(PumpUntil([&] { return line3->Dtr(); }));
    SetDsr(true);

    std::thread wake = WhenWaiting([&] {
      if (line3->Dtr())
        NvClockAdvance(30000);  // never asked: the write gives up
      else
        line3->SetModemStatus(0);
    });
    EXPECT_EQ(Write("up"), 2u);
    wake.join();
    EXPECT_EQ(line3->TakeOutput(), "up");
    EXPECT_FALSE(line3->Dtr());

    // Attached again (new line settings) after the timer let the device
    // sleep: the wake is requested, so DTR goes down.
    NvClockAdvance(1000);
    ASSERT_TRUE(PumpUntil([&] { return line3->Dtr(); }));
    ASSERT_TRUE(port->SetFlowControl(0));
    EXPECT_FALSE(line3->Dtr());
    // The handshake off: DTR is the DTR setting's again.
    port->SetSleepTimeout(-1);
    EXPECT_TRUE(line3->Dtr());
  }
  port->SetDtrSetting(false);
}

// A write held back (here by flow control) keeps the device awake: the sleep
// timer that fires meanwhile starts again, and the device may sleep one sleep
// timeout after the write is out.
TEST_F(PowerTest, TheDeviceIsNotLetSleepWhileAWriteIsHeldBack) {
  ASSERT_TRUE(port->SetFlowControl(0x02));
  ASSERT_TRUE(line3->SetModemStatus(0));  // awake, and CTS holds the output back
  port->SetSleepTimeout(1000);
  line3->ClearChanges();
  bool ended = false;
  DWORD written = 0;
  port->QueueWrite(reinterpret_cast<const BYTE*>("held"), 4, [&](DWORD n) {
    written = n;
    ended = true;
  });
  EXPECT_FALSE(ended);
  NvClockAdvance(1000);
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(DtrChanges().empty());

  ASSERT_TRUE(line3->SetModemStatus(MS_CTS_ON));
  ASSERT_TRUE(PumpUntil([&] { return ended; }));
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(line3->TakeOutput(), "held");
  NvClockAdvance(1000);
  ASSERT_TRUE(PumpUntil([&] { return !DtrChanges().empty(); }));
  EXPECT_EQ(DtrChanges(), (std::vector<DWORD>{SETDTR}));
}

TEST_F(PowerTest, TheDeviceIsNotLetSleepWhileTheDriverStillHoldsWrittenBytes) {
  // The write is out, but the device holds its byte back in the driver's
  // queue: the flush that lets the device sleep would wait for it (on a real
  // line, without limit), so the device is looked at again later instead.
  port->SetSleepTimeout(1000);
  EXPECT_EQ(Write("a"), 1u);
  EXPECT_EQ(line3->TakeOutput(), "a");
  ASSERT_TRUE(line3->SetOutQueue(1));
  line3->ClearChanges();
  NvClockAdvance(1000);
  PumpUntil([] { return false; }, 20);
  EXPECT_TRUE(DtrChanges().empty());
  NvClockAdvance(1000);
  PumpUntil([] { return false; }, 20);
  EXPECT_TRUE(DtrChanges().empty());

  // Drained: the next look lets it sleep.
  ASSERT_TRUE(line3->SetOutQueue(0));
  NvClockAdvance(1000);
  ASSERT_TRUE(PumpUntil([&] { return !DtrChanges().empty(); }));
  EXPECT_EQ(DtrChanges(), (std::vector<DWORD>{SETDTR}));
}

TEST_F(PowerTest, AWriteToADeviceThatNeverWakesSendsNothing) {
  port->SetSleepTimeout(0);
  SetDsr(true);
  port->AllowSleep();
  std::thread later = WhenWaiting([] { NvClockAdvance(30000); });
  EXPECT_EQ(Write("lost"), 0u);
  later.join();
  EXPECT_EQ(line3->TakeOutput(), "");
}

TEST_F(PowerTest, RtsIsHeldBackWhileTheDeviceSleeps) {
  ASSERT_TRUE(port->SetFlowControl(0x02));
  port->SetSleepTimeout(1000);
  SetDsr(true);
  DCB dcb = line3->State();
  EXPECT_FALSE(line3->Rts());
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));

  SetDsr(false);
  dcb = line3->State();
  EXPECT_TRUE(line3->Rts());
  EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));

  // Without RTS/CTS flow control a sleeping device just gets RTS cleared.
  ASSERT_TRUE(port->SetFlowControl(0));
  line3->ClearChanges();
  SetDsr(true);
  bool cleared = false;
  for (const auto& c : line3->Changes()) cleared |= c.function == CLRRTS;
  EXPECT_TRUE(cleared);
  EXPECT_FALSE(line3->Rts());
}

}  // namespace

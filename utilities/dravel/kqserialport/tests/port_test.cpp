// The serial port, the shared port's fan-out and idle reset, on fake lines.
#include "kqserialport_test_support.h"

#include <win/comm.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

using dravel_test::PortTest;
using dravel_test::PumpPending;
using dravel_test::PumpUntil;
using dravel_test::RecordingClient;
using dravel_test::WaitFor;

namespace {

// A port that records the chunks its reader hands over, and how many it had
// handed over when each burst ended.
class ChunkPort : public CSerialPort {
 public:
  int OnReceive(const BYTE*, DWORD count) override {
    std::lock_guard<std::mutex> g(m);
    chunks.push_back(count);
    return 0;
  }
  void OnBurstEnd() override {
    std::lock_guard<std::mutex> g(m);
    ends.push_back(chunks.size());
  }
  std::vector<DWORD> Chunks() {
    std::lock_guard<std::mutex> g(m);
    return chunks;
  }
  // How many chunks had come when each burst ended.
  std::vector<size_t> Ends() {
    std::lock_guard<std::mutex> g(m);
    return ends;
  }
  std::mutex m;
  std::vector<DWORD> chunks;
  std::vector<size_t> ends;
};

TEST_F(PortTest, OpenSetsDefaultsAndFailsForMissingOrHeldPorts) {
  CSerialPort missing;
  EXPECT_FALSE(missing.Open(9));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_NE(missing.GetLastErrorCode(), 0u);
  EXPECT_EQ(missing.Read(nullptr, 10, false), 0u);
  EXPECT_EQ(missing.Write(reinterpret_cast<const BYTE*>("x"), 1), 0u);

  CSerialPort port;
  ASSERT_TRUE(port.Open(3));
  EXPECT_EQ(port.GetPortNumber(), 3);
  DCB dcb = line3->State();
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));  // DTR setting off
  EXPECT_FALSE(line3->Dtr());
  DWORD mask = 0;
  ASSERT_TRUE(port.GetMask(&mask));
  EXPECT_EQ(mask, static_cast<DWORD>(EV_RXCHAR | EV_ERR | EV_DSR));

  CSerialPort second;  // no sharing
  EXPECT_FALSE(second.Open(3));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.GetLastErrorCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.GetPortNumber(), 0);
  EXPECT_TRUE(second.Open(3));  // the same object opens again after a close
}

TEST_F(PortTest, LineSettings) {
  CSerialPort port;
  ASSERT_TRUE(port.Open(3));
  EXPECT_TRUE(port.SetBaudRate(57600));
  EXPECT_TRUE(port.SetLineFormat(EVENPARITY, 7, TWOSTOPBITS));
  EXPECT_TRUE(port.SetFlowControl(0x12));
  DCB dcb = line3->State();
  EXPECT_EQ(dcb.BaudRate, 57600u);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
  EXPECT_EQ(dcb.fOutX, 1u);
  EXPECT_EQ(dcb.fInX, 1u);
  EXPECT_EQ(dcb.XonChar, 17);
  EXPECT_EQ(dcb.XoffChar, 19);

  // Without RTS/CTS a handshake RTS control becomes plain enable.
  EXPECT_TRUE(port.SetFlowControl(0));
  dcb = line3->State();
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  EXPECT_EQ(dcb.fOutX, 0u);

  // PulseRts drops RTS for a moment and restores the state.
  line3->ClearChanges();
  EXPECT_TRUE(port.PulseRts());
  auto changes = line3->Changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].function, static_cast<DWORD>(CLRRTS));
  EXPECT_EQ(changes[1].function, static_cast<DWORD>(SETRTS));
  EXPECT_EQ(line3->State().fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));

  // A format the line cannot do is refused and recorded; the port stays as it was.
  EXPECT_FALSE(port.SetLineFormat(NOPARITY, 8, ONE5STOPBITS));
  EXPECT_NE(port.GetLastErrorCode(), 0u);
  EXPECT_EQ(line3->State().StopBits, TWOSTOPBITS);
}

TEST_F(PortTest, ReaderHandsOverFullChunksAndStopsCleanly) {
  ChunkPort port;
  ASSERT_TRUE(port.Open(3));
  ASSERT_TRUE(port.StartReader());
  EXPECT_FALSE(port.StartReader());
  // The reader's own first steps record their results in the same field (it
  // serves diagnosis only): a refusal made while they run may be overwritten.
  // Once the reader waits for bytes, the refusal's code stays.
  EXPECT_TRUE(WaitFor([&] {
    return !port.StartReader() && port.GetLastErrorCode() == static_cast<DWORD>(ERROR_ALREADY_EXISTS);
  }));

  // Exactly one full chunk: the read after it returns nothing and calls no hook.
  // The burst ends with that read.
  std::string burst(16384, 'z');
  ASSERT_TRUE(line3->Feed(burst));
  ASSERT_TRUE(PumpUntil([&] { return !port.Ends().empty(); }));
  EXPECT_EQ(port.Chunks(), (std::vector<DWORD>{16384}));
  // A short read ends its burst by itself.
  ASSERT_TRUE(line3->Feed("tail"));
  ASSERT_TRUE(PumpUntil([&] { return port.Ends().size() >= 2; }));
  EXPECT_EQ(port.Chunks(), (std::vector<DWORD>{16384, 4}));
  EXPECT_EQ(port.Ends(), (std::vector<size_t>{1, 2}));

  EXPECT_EQ(port.StopReader(), 0u);
  EXPECT_FALSE(port.IsReaderRunning());
  EXPECT_EQ(port.StopReader(), 0u);
  port.Close();
  EXPECT_EQ(port.Chunks().size(), 2u);  // no final hook on close
}

TEST_F(PortTest, AStreamLongerThanOneBurstArrivesWholeAndTheReaderStillStops) {
  ChunkPort port;
  ASSERT_TRUE(port.Open(3));
  ASSERT_TRUE(port.StartReader());
  auto total = [&] {
    size_t n = 0;
    for (DWORD c : port.Chunks()) n += c;
    return n;
  };
  auto allEnded = [&] { return !port.Ends().empty() && port.Ends().back() == port.Chunks().size(); };
  // Past the reader's burst bound, with a short last read: all of it comes,
  // in a burst cut at the bound and one the short read ends; and so does
  // what follows a pause, in a burst of its own.
  const size_t size = CSerialPort::kMaxBurst + 2 * CSerialPort::kReadChunk + 500;
  ASSERT_TRUE(line3->Feed(std::string(size, 's')));
  ASSERT_TRUE(PumpUntil([&] { return total() >= size && allEnded(); }));
  EXPECT_EQ(total(), size);
  ASSERT_TRUE(line3->Feed("x"));
  ASSERT_TRUE(PumpUntil([&] { return total() >= size + 1 && allEnded(); }));
  EXPECT_EQ(port.Chunks().back(), 1u);
  const size_t bound = CSerialPort::kMaxBurst / CSerialPort::kReadChunk;
  EXPECT_EQ(port.Ends(), (std::vector<size_t>{bound, bound + 3, bound + 4}));
  EXPECT_EQ(port.StopReader(), 0u);
  EXPECT_FALSE(port.IsReaderRunning());
  port.Close();
}

// A port's writes are queued: the thread that queues one goes on at once,
// they go out one at a time in their order, and each hears of its end on
// that thread. Closing the port ends the write under way with what went out
// and the queued ones with nothing.
TEST_F(PortTest, QueuedWritesGoOutInTurnAndEachHearsOfItsEnd) {
  nv::TestPty pty(5);
  ASSERT_TRUE(pty.Ok());
  fcntl(pty.Master(), F_SETFL, fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
  auto readAll = [&](std::string* got) {
    char buf[65536];
    ssize_t n;
    while ((n = read(pty.Master(), buf, sizeof buf)) > 0) got->append(buf, static_cast<size_t>(n));
  };
  CSerialPort port;
  ASSERT_TRUE(port.Open(5));
  std::vector<std::pair<char, DWORD>> ends;
  auto queue = [&](const std::string& bytes, char name) {
    port.QueueWrite(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                    [&ends, name](DWORD written) { ends.emplace_back(name, written); });
  };
  // More than the line holds while its device reads nothing.
  const std::string big(256 * 1024, 'a');
  queue(big, 'a');
  queue("tail", 'b');
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(port.QueuedWrites(), 2u);

  std::string got;
  ASSERT_TRUE(PumpUntil(
      [&] {
        readAll(&got);
        return ends.size() == 2;
      },
      60000));
  readAll(&got);
  EXPECT_EQ(ends, (std::vector<std::pair<char, DWORD>>{{'a', static_cast<DWORD>(big.size())}, {'b', 4}}));
  EXPECT_TRUE(got == big + "tail") << got.size() << " bytes";
  EXPECT_EQ(port.QueuedWrites(), 0u);

  // The device reads nothing now: the close cuts the writes short.
  ends.clear();
  queue(big, 'c');
  queue("lost", 'd');
  EXPECT_TRUE(ends.empty());
  port.Close();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].first, 'c');
  EXPECT_LT(ends[0].second, big.size());
  EXPECT_EQ(ends[1], std::make_pair('d', DWORD{0}));
  EXPECT_EQ(port.QueuedWrites(), 0u);
  // A write to the closed port ends at once with nothing.
  queue("x", 'e');
  EXPECT_EQ(ends.back(), std::make_pair('e', DWORD{0}));
}

TEST_F(PortTest, TwoClientsReceiveTheSameStream) {
  CMySerialPort* port = Port(3);
  RecordingClient a, b;
  EXPECT_EQ(port->AddClient(&a), 1);
  EXPECT_EQ(port->AddClient(&b), 2);
  ASSERT_TRUE(port->Open(3));
  ASSERT_TRUE(port->StartReader());

  // Delivery needs nothing of the main thread: nobody serves its queue here.
  std::string want;
  for (int i = 0; i < 20; ++i) {
    std::string chunk(1 + i * 37, static_cast<char>('A' + i));
    ASSERT_TRUE(line3->Feed(chunk));
    want += chunk;
  }
  ASSERT_TRUE(WaitFor([&] { return a.AllData().size() >= want.size() && b.AllData().size() >= want.size(); }));
  EXPECT_EQ(a.AllData(), want);
  EXPECT_EQ(b.AllData(), want);
  EXPECT_EQ(a.holds, 0);

  EXPECT_EQ(port->RemoveClient(&a), 1);
  EXPECT_EQ(port->RemoveClient(&b), 0);
  port->Close();
}

// The reader hands a burst on chunk by chunk, and the clients waiting for
// bytes hear of it once it has all been read: each gets the burst in one
// event, not its first chunk alone and the rest after. (A client's thread
// may now and then still be on its way back to its wait when the next burst
// begins, hence the slack.)
TEST_F(PortTest, ABurstReachesAWaitingClientInOneEvent) {
  CMySerialPort* port = Port(3);
  RecordingClient a, b;
  port->AddClient(&a);
  port->AddClient(&b);
  ASSERT_TRUE(port->Open(3));
  ASSERT_TRUE(port->StartReader());
  constexpr int kBursts = 20;
  std::string want;
  for (int i = 0; i < kBursts; ++i) {
    // Three full chunks and a short one.
    const std::string burst(3 * CSerialPort::kReadChunk + 500, static_cast<char>('a' + i));
    ASSERT_TRUE(line3->Feed(burst));
    want += burst;
    ASSERT_TRUE(WaitFor([&] { return a.AllData().size() == want.size() && b.AllData().size() == want.size(); }));
  }
  EXPECT_EQ(a.AllData(), want);
  EXPECT_EQ(b.AllData(), want);
  EXPECT_LE(a.Data().size(), size_t{kBursts + kBursts / 4});
  EXPECT_LE(b.Data().size(), size_t{kBursts + kBursts / 4});
  port->Close();
  for (RecordingClient* x : {&a, &b}) port->RemoveClient(x);
}

// Reads small enough for the reader to send itself (a stream that comes in
// pieces of a little over 1 KiB) reach a client it does not send to, one in
// this process, through the feed's thread: that thread too waits for the
// burst's end, and the client gets the burst in one event (the slack as
// above). A thread woken early shows only when it runs before the next read
// is queued, so a run may miss that fault.
TEST_F(PortTest, ABurstOfSmallReadsReachesAClientTheReaderDoesNotSendToInOneEvent) {
  CMySerialPort* port = Port(3);
  RecordingClient a;
  port->AddClient(&a);
  constexpr int kBursts = 20;
  std::string want;
  for (int i = 0; i < kBursts; ++i) {
    // This thread stands in for the reader: three reads, then the burst's end.
    const std::string piece(1500, static_cast<char>('a' + i));
    for (int k = 0; k < 3; ++k) {
      port->OnReceive(reinterpret_cast<const BYTE*>(piece.data()), static_cast<DWORD>(piece.size()));
      want += piece;
    }
    port->OnBurstEnd();
    ASSERT_TRUE(WaitFor([&] { return a.AllData().size() == want.size(); }));
  }
  EXPECT_EQ(a.AllData(), want);
  EXPECT_LE(a.Data().size(), size_t{kBursts + kBursts / 4});
  port->RemoveClient(&a);
}

TEST_F(PortTest, AStoppedClientDelaysOnlyItself) {
  CMySerialPort* port = Port(3);
  RecordingClient a, stopped, c;
  for (RecordingClient* x : {&a, &stopped, &c}) port->AddClient(x);
  ASSERT_TRUE(port->Open(3));
  ASSERT_TRUE(port->StartReader());

  // The bytes each client got before its line-error text.
  auto beforeError = [](const std::vector<std::string>& events) {
    std::string s;
    for (const auto& e : events) {
      if (e[0] == 'T') break;
      s += e.substr(2);
    }
    return s;
  };

  stopped.Stall();
  ASSERT_TRUE(line3->Feed("first"));
  ASSERT_TRUE(WaitFor([&] { return stopped.Entered() == 1; }));
  // The others go on receiving everything, in order, line errors in their place.
  std::string want = "first";
  for (int i = 0; i < 10; ++i) {
    std::string chunk(1 + i * 53, static_cast<char>('a' + i));
    ASSERT_TRUE(line3->Feed(chunk));
    want += chunk;
    ASSERT_TRUE(WaitFor([&] { return a.AllData() == want && c.AllData() == want; }));
    if (i == 4) {
      ASSERT_TRUE(line3->InjectErrors(CE_FRAME));
      ASSERT_TRUE(WaitFor([&] { return a.Texts().size() == 1 && c.Texts().size() == 1; }));
    }
  }
  EXPECT_EQ(a.Texts(), (std::vector<std::string>{"ErrFrame "}));
  EXPECT_EQ(c.Texts(), a.Texts());
  EXPECT_EQ(beforeError(c.Events()), beforeError(a.Events()));
  EXPECT_EQ(stopped.Entered(), 1);
  EXPECT_GT(port->Backlog(&stopped), 0u);
  EXPECT_EQ(port->Backlog(&a), 0u);

  // Let go, it gets the same stream: what waited comes in fewer, larger
  // events, with the error text between the same bytes.
  stopped.Go();
  ASSERT_TRUE(WaitFor([&] { return stopped.AllData() == want && stopped.Texts().size() == 1; }));
  EXPECT_EQ(beforeError(stopped.Events()), beforeError(a.Events()));
  EXPECT_LT(stopped.Data().size(), a.Data().size());
  EXPECT_EQ(port->DroppedBytes(&stopped), 0u);
  port->Close();
  for (RecordingClient* x : {&a, &stopped, &c}) port->RemoveClient(x);
}

TEST_F(PortTest, ABacklogPastItsBoundLosesTheOldestBytesAndSaysSo) {
  // A small bound for the test; each queued chunk also costs its bookkeeping.
  const size_t limit = 1000;
  CMySerialPort::SetBacklogLimit(limit);
  CMySerialPort* port = Port(3);
  RecordingClient a, stopped;
  port->AddClient(&a);
  port->AddClient(&stopped);
  ASSERT_TRUE(port->Open(3));
  ASSERT_TRUE(port->StartReader());

  stopped.Stall();
  ASSERT_TRUE(line3->Feed("first"));
  ASSERT_TRUE(WaitFor([&] { return stopped.Entered() == 1; }));
  std::string rest;
  for (int i = 0; i < 10; ++i) {
    std::string chunk(300, static_cast<char>('a' + i));
    ASSERT_TRUE(line3->Feed(chunk));
    rest += chunk;
    ASSERT_TRUE(WaitFor([&] { return a.AllData() == "first" + rest; }));
  }
  EXPECT_LE(port->Backlog(&stopped), limit);
  uint64_t dropped = port->DroppedBytes(&stopped);
  EXPECT_EQ(dropped, rest.size() - port->Backlog(&stopped));
  EXPECT_GT(dropped, 0u);
  EXPECT_EQ(port->DroppedBytes(&a), 0u);
  EXPECT_TRUE(a.Texts().empty());

  // The stopped client learns of the gap before the newest bytes, which it keeps.
  stopped.Go();
  const std::string kept = rest.substr(static_cast<size_t>(dropped));
  ASSERT_TRUE(WaitFor([&] { return stopped.AllData() == "first" + kept; }));
  std::vector<std::string> events = stopped.Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "D:first");
  EXPECT_EQ(events[1], "T:ErrOverrun ");
  EXPECT_EQ(stopped.Texts().size(), 1u);
  port->Close();
  port->RemoveClient(&a);
  port->RemoveClient(&stopped);
}

TEST_F(PortTest, LineErrorsAndSleepStateReachEveryClient) {
  CMySerialPort* port = Port(3);
  RecordingClient a, b;
  port->AddClient(&a);
  port->AddClient(&b);
  b.info = "COM3, b's own text";
  ASSERT_TRUE(port->Open(3));
  ASSERT_TRUE(port->StartReader());

  ASSERT_TRUE(line3->InjectErrors(CE_OVERRUN | CE_FRAME));
  ASSERT_TRUE(WaitFor([&] { return !a.Texts().empty() && !b.Texts().empty(); }));
  EXPECT_EQ(a.Texts(), (std::vector<std::string>{"ErrOverrun ErrFrame "}));
  EXPECT_EQ(b.Texts(), a.Texts());

  // A sleep-state change: each client gets its own connection text; a client
  // without one is skipped.
  a.infoOk = false;
  port->SetSleepTimeout(1000);
  ASSERT_TRUE(line3->SetModemStatus(MS_DSR_ON));
  ASSERT_TRUE(PumpUntil([&] { return b.Texts().size() >= 2; }));
  EXPECT_EQ(b.Texts().back(), "COM3, b's own text");
  EXPECT_EQ(a.Texts().size(), 1u);
  EXPECT_FALSE(port->IsAwake());
  port->Close();
  port->RemoveClient(&a);
  port->RemoveClient(&b);
}

class IdleTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    NvClockSetManual(TRUE);
  }
  // Feeds bytes and waits until they were delivered, so that the idle timer
  // was started on the clock's present reading.
  void Receive(nv::FakeSerialLine& line, RecordingClient& client, const std::string& bytes) {
    size_t before = client.AllData().size();
    ASSERT_TRUE(line.Feed(bytes));
    ASSERT_TRUE(PumpUntil([&] { return client.AllData().size() >= before + bytes.size(); }));
  }
  // Moves the clock and serves what that released.
  void Advance(DWORD ms) {
    NvClockAdvance(ms);
    // The timer thread sees the new reading and either fires or waits again.
    NvClockWaitForTimedWaiters(1, 200);
    PumpUntil([] { return false; }, 50);
  }
};

TEST_F(IdleTest, ResetOncePerClientOfThePortThatReceivedLast) {
  CMySerialPort::SetIdleDelay(500);
  CMySerialPort* p3 = Port(3);
  CMySerialPort* p4 = Port(4);
  RecordingClient a, b, c;
  p3->AddClient(&a);
  p3->AddClient(&b);
  p4->AddClient(&c);
  ASSERT_TRUE(p3->Open(3) && p3->StartReader());
  ASSERT_TRUE(p4->Open(4) && p4->StartReader());

  // Both ports receive more often than the delay: no reset.
  for (int i = 0; i < 4; ++i) {
    Receive(*line3, a, "x");
    Advance(300);
    Receive(*line4, c, "y");
    Advance(300);
  }
  EXPECT_EQ(a.resets + b.resets + c.resets, 0);

  // Both stop; port 3 received last: one ResetAll per client of port 3.
  Receive(*line3, a, "z");
  Advance(499);
  EXPECT_EQ(a.resets, 0);
  NvClockAdvance(1);
  ASSERT_TRUE(PumpUntil([&] { return a.resets == 1 && b.resets == 1; }));
  Advance(5000);
  EXPECT_EQ(a.resets, 1);
  EXPECT_EQ(b.resets, 1);
  EXPECT_EQ(c.resets, 0);

  // A client without a manager connection is skipped without stopping the others.
  a.hasManager = false;
  Receive(*line3, a, "w");
  NvClockAdvance(500);
  ASSERT_TRUE(PumpUntil([&] { return b.resets == 2; }));
  EXPECT_EQ(a.resets, 2);

  p3->Close();
  p4->Close();
  for (RecordingClient* x : {&a, &b}) p3->RemoveClient(x);
  p4->RemoveClient(&c);
}

// Whether an idle message waits in the main thread's queue.
bool IdleQueued() {
  MSG msg;
  return PeekMessage(&msg, nullptr, WM_PORT_IDLE, WM_PORT_IDLE, PM_NOREMOVE) != FALSE;
}

TEST_F(IdleTest, AnIdleResetAppliesOnlyIfNothingArrivedAfterItsTimerFired) {
  CMySerialPort::SetIdleDelay(500);
  CMySerialPort* p3 = Port(3);
  RecordingClient a, stalled;
  p3->AddClient(&a);
  p3->AddClient(&stalled);
  // What DravelManager's ResetAll comes to: every transport drops its undelivered bytes.
  auto resetEveryone = [&] {
    p3->ResetClient(&a);
    p3->ResetClient(&stalled);
  };
  a.onReset = stalled.onReset = resetEveryone;
  ASSERT_TRUE(p3->Open(3) && p3->StartReader());

  stalled.Stall();
  ASSERT_TRUE(line3->Feed("first"));
  ASSERT_TRUE(WaitFor([&] { return a.AllData() == "first" && stalled.Entered() == 1; }));
  // The timer fires while the main thread is busy; "second" arrives before
  // the main thread comes to the idle message.
  NvClockAdvance(500);
  ASSERT_TRUE(WaitFor(IdleQueued));
  ASSERT_TRUE(line3->Feed("second"));
  ASSERT_TRUE(WaitFor([&] { return a.AllData() == "firstsecond"; }));
  PumpPending();
  EXPECT_EQ(a.resets + stalled.resets, 0);
  stalled.Go();
  ASSERT_TRUE(WaitFor([&] { return stalled.AllData() == "firstsecond"; }));

  // A reset that applies drops what had arrived when its timer fired, and
  // nothing that came while it ran.
  stalled.Stall();
  ASSERT_TRUE(line3->Feed("x"));
  ASSERT_TRUE(WaitFor([&] { return stalled.Entered() == 3; }));
  ASSERT_TRUE(line3->Feed("y"));
  ASSERT_TRUE(WaitFor([&] { return a.AllData() == "firstsecondxy" && p3->Backlog(&stalled) == 1; }));
  NvClockAdvance(500);
  ASSERT_TRUE(WaitFor(IdleQueued));
  a.onReset = [&] {
    ASSERT_TRUE(line3->Feed("z"));
    ASSERT_TRUE(WaitFor([&] { return p3->Backlog(&stalled) == 2; }));
    resetEveryone();
  };
  PumpPending();
  EXPECT_EQ(a.resets, 1);
  EXPECT_EQ(stalled.resets, 1);
  stalled.Go();
  ASSERT_TRUE(WaitFor([&] { return stalled.AllData() == "firstsecondxz"; }));
  ASSERT_TRUE(WaitFor([&] { return a.AllData() == "firstsecondxyz"; }));
  EXPECT_EQ(p3->DroppedBytes(&stalled), 0u);  // not counted among the bytes a full backlog lost
  // ... but the client that lost "y" is told so, as of an overrun, before
  // "z"; the one that lost nothing is not.
  std::vector<std::string> events = stalled.Events();
  auto z = std::find(events.begin(), events.end(), "D:z");
  ASSERT_NE(z, events.end());
  ASSERT_NE(z, events.begin());
  EXPECT_EQ(*(z - 1), "T:ErrOverrun ");
  EXPECT_EQ(stalled.Texts(), (std::vector<std::string>{"ErrOverrun "}));
  EXPECT_TRUE(a.Texts().empty());

  p3->Close();
  p3->RemoveClient(&a);
  p3->RemoveClient(&stalled);
}

// The idle time counts from the last chunk with the delay in force when it came:
// a shorter delay set while a longer one runs is not held up by it.
TEST_F(IdleTest, ShortenedDelayCountsFromTheLastChunk) {
  CMySerialPort::SetIdleDelay(5000);
  CMySerialPort* p3 = Port(3);
  RecordingClient a;
  p3->AddClient(&a);
  ASSERT_TRUE(p3->Open(3) && p3->StartReader());
  Receive(*line3, a, "x");
  CMySerialPort::SetIdleDelay(500);
  Advance(400);
  Receive(*line3, a, "y");
  Advance(499);
  EXPECT_EQ(a.resets, 0);
  NvClockAdvance(1);
  ASSERT_TRUE(PumpUntil([&] { return a.resets == 1; }));
  Advance(5000);
  EXPECT_EQ(a.resets, 1);
  p3->Close();
  p3->RemoveClient(&a);
}

TEST_F(IdleTest, NoIdleResetWithDelayZero) {
  CMySerialPort::SetIdleDelay(0);
  CMySerialPort* p3 = Port(3);
  RecordingClient a;
  p3->AddClient(&a);
  ASSERT_TRUE(p3->Open(3) && p3->StartReader());
  Receive(*line3, a, "x");
  Advance(60000);
  EXPECT_EQ(a.resets, 0);
  p3->Close();
  p3->RemoveClient(&a);
}

}  // namespace

// The comm API on a fake line: events, errors, modem lines, timeouts, flow
// control and settings, all driven from the test side and the manual clock.
#include <win/comm_testing.h>
#include <win/kernel.h>
#include <win/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

// Drives one port through the Win32 comm calls while the test plays the far end through a fake
// line. Setup maps COM9 to that line and opens it overlapped, so operations either finish in the
// call or stay pending on the shared OVERLAPPED until the test feeds bytes, moves a modem line,
// advances the clock or aborts them. The usual path is to start a wait or transfer, cause
// something on the line, then collect the result. The shared OVERLAPPED carries one operation at a
// time, so each must be finished before the next begins. Tests that measure time switch to the
// manual clock themselves, and teardown switches it back.
class FakePortTest : public ::testing::Test {
 protected:
  // The variable and the process map are emptied first so that neither brings in ports of its own.
  // The line has to exist before the mapping, because the mapping needs its device name.
  void SetUp() override {
    unsetenv("NORVALE_COMPORTS");
    NvComPortMapClear();
    line = std::make_unique<nv::FakeSerialLine>("line9");
    ASSERT_TRUE(NvComPortMapSet(9, line->Device().c_str()));
    port = Open("COM9");
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    // Manual-reset and initially unsignaled, so a completion stays visible until the event is
    // reset.
    ov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  // The port is closed before the event and the line it works with. A test that closes the port
  // itself must leave INVALID_HANDLE_VALUE behind, or the handle would be closed twice.
  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    CloseHandle(ov.hEvent);
    line.reset();
    NvComPortMapClear();
    NvClockSetManual(FALSE);
  }

  static HANDLE Open(const char* name) {
    return CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  }
  // Expects the wait to stay pending, so no event in evMask may already be kept from earlier; a
  // kept one would finish the call at once. The odd starting value of mask keeps a stale result
  // from passing as a real one.
  void StartWait(DWORD evMask) {
    ASSERT_TRUE(SetCommMask(port, evMask));
    mask = 0xDEAD;
    ASSERT_FALSE(WaitCommEvent(port, &mask, &ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  bool Pending(OVERLAPPED& o) { return !HasOverlappedIoCompleted(&o); }
  // Pairs with StartWait: blocks until that wait ends, then returns the events written through the
  // pointer handed over there. Zero means the wait was ended by a new mask and not by an event.
  DWORD WaitResult() {
    DWORD n = 0;
    EXPECT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE)) << GetLastError();
    return mask;
  }
  DCB State() {
    DCB d{};
    EXPECT_TRUE(GetCommState(port, &d));
    return d;
  }
  // Arguments follow the COMMTIMEOUTS order: read interval, read per byte, read constant, then
  // write per byte and write constant. The write pair defaults to zero, which sets no limit on
  // writes.
  void SetTimeouts(DWORD interval, DWORD mult, DWORD constant, DWORD wmult = 0, DWORD wconst = 0) {
    COMMTIMEOUTS t{interval, mult, constant, wmult, wconst};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
  }
  // CTS output flow with CTS off: the line holds every write back.
  void HoldWrites() {
    DCB d = State();
    d.fOutxCtsFlow = 1;
    // Set in the same call as CTS flow, since RTS handshake without it is refused. From here on
    // EscapeCommFunction can't move RTS.
    d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(SetCommState(port, &d));
    // The argument is the complete set of input lines, not a change to them, so zero drops DSR
    // along with CTS.
    ASSERT_TRUE(line->SetModemStatus(0));
  }

  std::unique_ptr<nv::FakeSerialLine> line;
  HANDLE port = INVALID_HANDLE_VALUE;
  OVERLAPPED ov{};
  // A pending wait writes here when it ends, so the variable has to outlive the call that started
  // it; as a fixture member it does.
  DWORD mask = 0;
};

TEST_F(FakePortTest, DataPassesBothWaysUnchanged) {
  std::string all;
  // Covers every byte value, so stripping to seven bits, line-end translation or special handling
  // of zero or XON/XOFF would show up.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(port, all.data(), 256, &n, &ov));
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(line->TakeOutput(), all);

  StartWait(EV_RXCHAR);
  line->Feed(all);
  EXPECT_EQ(WaitResult(), static_cast<DWORD>(EV_RXCHAR));
  // Makes the read return at once with what is queued; asking for 300 bytes when 256 were fed
  // would otherwise wait for more.
  SetTimeouts(MAXDWORD, 0, 0);
  std::string got(300, '\0');
  ASSERT_TRUE(ReadFile(port, got.data(), 300, &n, &ov));
  got.resize(n);
  EXPECT_EQ(got, all);
}

TEST_F(FakePortTest, ModemLineChangesRaiseTheirEvents) {
  StartWait(EV_DSR | EV_CTS);
  line->SetModemStatus(MS_DSR_ON);
  EXPECT_EQ(WaitResult(), static_cast<DWORD>(EV_DSR));
  DWORD ms = 0;
  ASSERT_TRUE(GetCommModemStatus(port, &ms));
  EXPECT_EQ(ms, static_cast<DWORD>(MS_DSR_ON));

  // The same level again is no change; CTS rising is.
  StartWait(EV_DSR | EV_CTS);
  line->SetModemStatus(MS_DSR_ON);
  EXPECT_TRUE(Pending(ov));
  // DSR keeps its level and only CTS rises, so the result must hold EV_CTS alone.
  line->SetModemStatus(MS_DSR_ON | MS_CTS_ON);
  EXPECT_EQ(WaitResult(), static_cast<DWORD>(EV_CTS));

  // A change while no wait runs is kept for the next wait.
  line->SetModemStatus(MS_CTS_ON);
  DWORD got = 0;
  // DSR fell before this call, so it succeeds at once instead of pending. Falling counts as a
  // change just as rising does.
  ASSERT_TRUE(WaitCommEvent(port, &got, &ov));
  EXPECT_EQ(got, static_cast<DWORD>(EV_DSR));

  // Events outside the mask are not kept.
  StartWait(EV_CTS);
  line->SetModemStatus(MS_CTS_ON | MS_DSR_ON);
  EXPECT_TRUE(Pending(ov));
  // Ends the wait with an empty result, which shows that the DSR change left nothing behind.
  ASSERT_TRUE(SetCommMask(port, 0));
  EXPECT_EQ(WaitResult(), 0u);
}

TEST_F(FakePortTest, InjectedErrorsShowInClearCommErrorAndRaiseTheirEvents) {
  // Each row gives the error bits put on the line, whether fParity is set, what ClearCommError
  // must report, and the event expected; event 0 means the wait must not end by itself.
  struct Case {
    DWORD injected;
    bool parityChecked;
    DWORD reported;
    DWORD event;
  } cases[] = {
      {CE_FRAME | CE_OVERRUN, false, CE_FRAME | CE_OVERRUN, EV_ERR},
      {CE_BREAK, false, CE_BREAK, EV_BREAK},
      {CE_RXPARITY, true, CE_RXPARITY, EV_ERR},
      {CE_RXPARITY, false, 0, 0},  // parity is not checked
      {CE_RXOVER, false, CE_RXOVER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injected);
    DCB d = State();
    d.fParity = c.parityChecked;
    ASSERT_TRUE(SetCommState(port, &d));
    // EV_RXCHAR is watched too, so an injected error that was also announced as a received byte
    // would fail the exact comparison below.
    StartWait(EV_ERR | EV_BREAK | EV_RXCHAR);
    line->InjectErrors(c.injected);
    if (c.event) {
      EXPECT_EQ(WaitResult(), c.event);
    } else {
      // No event is expected, so the wait is still running and has to be ended through the mask
      // before the next row can start its own.
      EXPECT_TRUE(Pending(ov));
      ASSERT_TRUE(SetCommMask(port, 0));
      EXPECT_EQ(WaitResult(), 0u);
    }
    // Starts nonzero so that a row reporting 0 proves the call wrote its result.
    DWORD errors = 0xFFFF;
    COMSTAT st{};
    ASSERT_TRUE(ClearCommError(port, &errors, &st));
    EXPECT_EQ(errors, c.reported);
    ASSERT_TRUE(ClearCommError(port, &errors, &st));
    EXPECT_EQ(errors, 0u) << "ClearCommError clears what it reported";
  }
}

TEST_F(FakePortTest, DtrAndRtsChangesAreRecordedWithTheirTimes) {
  NvClockSetManual(TRUE);
  // Opening raised both lines.
  auto changes = line->Changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].function, static_cast<DWORD>(SETDTR));
  EXPECT_EQ(changes[1].function, static_cast<DWORD>(SETRTS));
  line->ClearChanges();

  // The manual clock moves only when advanced, so this one reading is the base for all the
  // expected times.
  const ULONGLONG t0 = GetTickCount64();
  ASSERT_TRUE(EscapeCommFunction(port, CLRDTR));
  NvClockAdvance(250);
  ASSERT_TRUE(EscapeCommFunction(port, SETDTR));
  ASSERT_TRUE(EscapeCommFunction(port, SETDTR));  // no change, no record
  NvClockAdvance(100);
  DCB d = State();
  d.fRtsControl = RTS_CONTROL_DISABLE;
  ASSERT_TRUE(SetCommState(port, &d));
  ASSERT_TRUE(SetCommState(port, &d));  // the same mode again moves nothing
  EXPECT_TRUE(line->Dtr());
  EXPECT_FALSE(line->Rts());
  NvClockAdvance(50);
  // Closing drops DTR and records it. RTS is already low by then, so it adds no entry of its own.
  ASSERT_TRUE(CloseHandle(port));
  port = INVALID_HANDLE_VALUE;

  changes = line->Changes();
  // CLRDTR at t0, SETDTR at 250, CLRRTS at 250 + 100 = 350, CLRDTR on closing at 350 + 50 = 400.
  // The two repeated calls add nothing.
  ASSERT_EQ(changes.size(), 4u);
  const DWORD functions[] = {CLRDTR, SETDTR, CLRRTS, CLRDTR};
  const ULONGLONG times[] = {t0, t0 + 250, t0 + 350, t0 + 400};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(changes[i].function, functions[i]) << i;
    EXPECT_EQ(changes[i].time, times[i]) << i;
  }
  EXPECT_FALSE(line->IsOpen());
}

TEST_F(FakePortTest, RtsBelongsToTheDriverWhileItHandshakes) {
  DCB d = State();
  d.fOutxCtsFlow = 1;
  d.fRtsControl = RTS_CONTROL_HANDSHAKE;
  ASSERT_TRUE(SetCommState(port, &d));
  EXPECT_FALSE(EscapeCommFunction(port, CLRRTS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The handshake takes over RTS only; DTR can still be moved by hand.
  EXPECT_TRUE(EscapeCommFunction(port, CLRDTR));
  EXPECT_FALSE(EscapeCommFunction(port, 42));
}

TEST_F(FakePortTest, SettingTheMaskEndsAPendingWaitWithAnEmptyMask) {
  StartWait(EV_RXCHAR | EV_ERR);
  DWORD other = 0;
  OVERLAPPED ov2{};
  ov2.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The refused second wait must leave the first one intact, which is why the first is still
  // collected below.
  EXPECT_FALSE(WaitCommEvent(port, &other, &ov2)) << "one wait at a time";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(ov2.hEvent);

  ASSERT_TRUE(SetCommMask(port, 0));
  EXPECT_EQ(WaitResult(), 0u);
  // With an empty mask no event could end a wait, so the call fails at once instead of pending.
  EXPECT_FALSE(WaitCommEvent(port, &other, &ov)) << "nothing to wait for";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetCommMask(port, 0x80000000u));
}

TEST_F(FakePortTest, ClosingEndsAPendingWait) {
  StartWait(EV_RXCHAR);
  // The member is cleared before the close so that teardown leaves the handle alone.
  HANDLE closed = std::exchange(port, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(closed));
  DWORD n = 0;
  // The outcome is still available through the OVERLAPPED after the handle is closed. WaitResult
  // doesn't fit here because it expects success.
  EXPECT_FALSE(GetOverlappedResult(closed, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST_F(FakePortTest, ReadsFollowTheTimeouts) {
  NvClockSetManual(TRUE);
  char buf[16];
  // Starts at 99 so that the zero expected from the first read must have been written by the call.
  DWORD n = 99;

  // Interval MAXDWORD alone: at once, with what is queued.
  SetTimeouts(MAXDWORD, 0, 0);
  ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(n, 0u);
  line->Feed("ab");
  ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(n, 2u);

  // The first byte ends the read; none in the constant ends it empty.
  SetTimeouts(MAXDWORD, MAXDWORD, 100);
  ASSERT_FALSE(ReadFile(port, buf, sizeof buf, &n, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  line->Feed("x");
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(n, 1u);
  ASSERT_FALSE(ReadFile(port, buf, sizeof buf, &n, &ov));
  NvClockAdvance(100);
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(n, 0u);

  // Total timeout: 10 ms per byte plus 50.
  SetTimeouts(0, 10, 50);
  // Asking for 4 bytes gives 4 * 10 + 50 = 90 ms. The read is still pending at 89 and ends at 90
  // with the two bytes that came, as a success.
  ASSERT_FALSE(ReadFile(port, buf, 4, &n, &ov));
  line->Feed("12");
  NvClockAdvance(89);
  EXPECT_TRUE(Pending(ov));
  NvClockAdvance(1);
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(std::string(buf, n), "12");

  // Interval timeout: counted from the last byte.
  SetTimeouts(20, 0, 0);
  // The 20 ms start with the first byte, so 500 ms of silence before it don't end the read.
  ASSERT_FALSE(ReadFile(port, buf, 4, &n, &ov));
  NvClockAdvance(500);
  EXPECT_TRUE(Pending(ov)) << "no byte yet, no interval";
  line->Feed("z");
  NvClockAdvance(20);
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(std::string(buf, n), "z");

  // All zero: the read waits for every byte asked for.
  SetTimeouts(0, 0, 0);
  // Two of three bytes aren't enough even after a minute. The next feed brings two more, and the
  // read ends with exactly three, leaving out the "s".
  ASSERT_FALSE(ReadFile(port, buf, 3, &n, &ov));
  line->Feed("pq");
  NvClockAdvance(60000);
  EXPECT_TRUE(Pending(ov));
  line->Feed("rs");
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(std::string(buf, n), "pqr");
}

TEST_F(FakePortTest, AHeldWriteEndsAfterTheTotalTimeoutWithThePartWritten) {
  NvClockSetManual(TRUE);
  // The write limit is 0 per byte plus 5000, so it is 5000 ms whatever the length.
  SetTimeouts(MAXDWORD, 0, 0, 0, 5000);
  HoldWrites();
  DWORD n = 99;
  ASSERT_FALSE(WriteFile(port, "hello", 5, &n, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  COMSTAT st{};
  ASSERT_TRUE(ClearCommError(port, nullptr, &st));
  // Held bytes count as queued output; once the write times out they are dropped, so the queue
  // reads 0 and the line has received nothing.
  EXPECT_EQ(st.cbOutQue, 5u);
  EXPECT_EQ(st.fCtsHold, 1u);
  NvClockAdvance(4999);
  EXPECT_TRUE(Pending(ov));
  NvClockAdvance(1);
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE)) << "a timed-out write is not an error";
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(line->TakeOutput(), "");
  ASSERT_TRUE(ClearCommError(port, nullptr, &st));
  EXPECT_EQ(st.cbOutQue, 0u);

  // CTS coming on lets a held write go.
  ASSERT_FALSE(WriteFile(port, "again", 5, &n, &ov));
  // The clock stands still here, so CTS is the only thing that can end this write.
  line->SetModemStatus(MS_CTS_ON);
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(line->TakeOutput(), "again");

  // So does SETXON after SETXOFF.
  ASSERT_TRUE(EscapeCommFunction(port, SETXOFF));
  ASSERT_FALSE(WriteFile(port, "x", 1, &n, &ov));
  ASSERT_TRUE(EscapeCommFunction(port, SETXON));
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(line->TakeOutput(), "x");
}

TEST_F(FakePortTest, PurgeAbortsAndClears) {
  line->Feed("abc");
  ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR));
  COMSTAT st{};
  ASSERT_TRUE(ClearCommError(port, nullptr, &st));
  EXPECT_EQ(st.cbInQue, 0u);

  DWORD n = 0;
  // Without timeouts the read stays pending for all 4 bytes, which gives the abort something to
  // end.
  SetTimeouts(0, 0, 0);
  char buf[4];
  ASSERT_FALSE(ReadFile(port, buf, 4, &n, &ov));
  ASSERT_TRUE(PurgeComm(port, PURGE_RXABORT));
  EXPECT_FALSE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));

  // Without the hold the write could finish in the call and there would be nothing to abort.
  HoldWrites();
  ASSERT_FALSE(WriteFile(port, "held", 4, &n, &ov));
  // The abort flag ends the pending write with an error, and the clear flag empties the queue.
  ASSERT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR));
  EXPECT_FALSE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  ASSERT_TRUE(ClearCommError(port, nullptr, &st));
  EXPECT_EQ(st.cbOutQue, 0u);

  // The bit lies outside the four PURGE_ flags, and unknown bits are refused.
  EXPECT_FALSE(PurgeComm(port, 0x10));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FakePortTest, TxEmptyFollowsAWrite) {
  StartWait(EV_TXEMPTY);
  DWORD n = 0;
  // The pending wait occupies the shared OVERLAPPED, so the write needs its own.
  OVERLAPPED wov{};
  wov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(WriteFile(port, "abc", 3, &n, &wov));
  EXPECT_EQ(WaitResult(), static_cast<DWORD>(EV_TXEMPTY));
  CloseHandle(wov.hEvent);
}

TEST_F(FakePortTest, AbortOnErrorStopsTransfersUntilTheErrorsAreCleared) {
  DCB d = State();
  d.fAbortOnError = 1;
  ASSERT_TRUE(SetCommState(port, &d));
  SetTimeouts(MAXDWORD, 0, 0);
  line->Feed("data");
  line->InjectErrors(CE_FRAME);
  char buf[8];
  DWORD n = 0;
  // The read fails although data is queued and the timeouts would let it return at once. The bytes
  // aren't lost: the same read delivers them after ClearCommError.
  EXPECT_FALSE(ReadFile(port, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_FALSE(WriteFile(port, "x", 1, &n, &ov));
  DWORD errors = 0;
  ASSERT_TRUE(ClearCommError(port, &errors, nullptr));
  EXPECT_EQ(errors, static_cast<DWORD>(CE_FRAME));
  ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "data");
}

TEST_F(FakePortTest, SetCommStateRefusesWhatTheLineCannotDoAndChangesNothing) {
  const DCB before = State();
  // Each change is applied to a fresh copy of the original settings, so every row is refused for
  // its own reason and not for one left over from another row.
  struct Case {
    const char* what;
    void (*change)(DCB&);
  } cases[] = {
      {"1.5 stop bits with 8 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }},
      {"1.5 stop bits with 7 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS, d.ByteSize = 7; }},
      {"2 stop bits with 5 data bits", [](DCB& d) { d.StopBits = TWOSTOPBITS, d.ByteSize = 5; }},
      {"4 data bits", [](DCB& d) { d.ByteSize = 4; }},
      {"9 data bits", [](DCB& d) { d.ByteSize = 9; }},
      {"parity code 5", [](DCB& d) { d.Parity = 5; }},
      {"stop bits code 3", [](DCB& d) { d.StopBits = 3; }},
      {"baud 0", [](DCB& d) { d.BaudRate = 0; }},
      {"DSR output flow", [](DCB& d) { d.fOutxDsrFlow = 1; }},
      {"DSR sensitivity", [](DCB& d) { d.fDsrSensitivity = 1; }},
      {"DTR handshake", [](DCB& d) { d.fDtrControl = DTR_CONTROL_HANDSHAKE; }},
      {"RTS toggle", [](DCB& d) { d.fRtsControl = RTS_CONTROL_TOGGLE; }},
      {"RTS handshake without CTS flow", [](DCB& d) { d.fRtsControl = RTS_CONTROL_HANDSHAKE; }},
      {"null stripping", [](DCB& d) { d.fNull = 1; }},
      {"error character", [](DCB& d) { d.fErrorChar = 1; }},
      {"XON equal to XOFF", [](DCB& d) { d.fOutX = 1, d.XoffChar = d.XonChar; }},
  };
  for (const Case& c : cases) {
    DCB d = before;
    d.BaudRate = 57600;  // a valid change riding along must not stick either
    c.change(d);
    // Reset so that the error code of an earlier row can't satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SetCommState(port, &d)) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
    DCB now = State();
    EXPECT_EQ(memcmp(&now, &before, sizeof now), 0) << c.what;
    // The line is asked as well as the port, since the two could disagree if a refused call had
    // been half applied.
    EXPECT_EQ(line->State().BaudRate, before.BaudRate) << c.what;
  }

  // The accepted side of the same rules: 2 stop bits with 7 data bits, 1.5 with 5, and a rate such
  // as 250000 outside the usual list.
  struct Good {
    DWORD baud;
    BYTE size, parity, stop;
  } good[] = {
      {14400, 7, EVENPARITY, TWOSTOPBITS}, {250000, 8, MARKPARITY, ONESTOPBIT}, {300, 5, SPACEPARITY, ONE5STOPBITS}};
  for (const Good& g : good) {
    DCB d = before;
    d.BaudRate = g.baud, d.ByteSize = g.size, d.Parity = g.parity, d.StopBits = g.stop;
    ASSERT_TRUE(SetCommState(port, &d)) << g.baud;
    DCB now = State();
    EXPECT_EQ(now.BaudRate, g.baud);
    EXPECT_EQ(now.ByteSize, g.size);
    EXPECT_EQ(now.Parity, g.parity);
    EXPECT_EQ(now.StopBits, g.stop);
    EXPECT_EQ(line->State().BaudRate, g.baud);
  }
}

TEST_F(FakePortTest, OpenIsExclusiveAndTheProbeDoesNotOpen) {
  // The plain name, the device-prefixed name and lower case all reach the same port, so each open
  // is refused as in use and not as missing.
  for (const char* name : {"COM9", "\\\\.\\COM9", "com9"}) {
    SetLastError(0);
    EXPECT_EQ(Open(name), INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << name;
  }
  EXPECT_EQ(Open("COM8"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  COMMCONFIG cc{};
  DWORD size = 52;
  EXPECT_TRUE(GetDefaultCommConfig("COM9", &cc, &size)) << "a port in use still exists";
  // The size is both input and output, so it is set again before each call. Given 10, the call
  // fails and writes back the 52 it needs.
  size = 52;
  EXPECT_FALSE(GetDefaultCommConfig("COM8", &cc, &size));
  size = 10;
  EXPECT_FALSE(GetDefaultCommConfig("COM9", &cc, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 52u);

  ASSERT_TRUE(CloseHandle(port));
  // Stored in the member so that teardown closes the new handle.
  port = Open("COM9");
  EXPECT_NE(port, INVALID_HANDLE_VALUE) << "free again once closed";
}

TEST_F(FakePortTest, ASynchronousHandleWaitsInTheCall) {
  nv::FakeSerialLine other("sync");
  ASSERT_TRUE(NvComPortMapSet(10, other.Device().c_str()));
  HANDLE h = CreateFile("COM10", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Set before the thread starts: a byte fed before the wait begins is then kept as an event, so
  // either order of Feed and WaitCommEvent works.
  ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
  DWORD got = 0;
  BOOL ok = FALSE;
  std::thread waiter([&] { ok = WaitCommEvent(h, &got, nullptr); });
  other.Feed("k");
  // The results are written by the other thread, so they may be read only after the join.
  waiter.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(got, static_cast<DWORD>(EV_RXCHAR));
  char c = 0;
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, &c, 1, &n, nullptr));  // no timeouts: waits for the byte, which is there
  EXPECT_EQ(c, 'k');
  ASSERT_TRUE(WriteFile(h, "ok", 2, &n, nullptr));
  EXPECT_EQ(other.TakeOutput(), "ok");
  CloseHandle(h);
}

TEST_F(FakePortTest, ReportsItsPropertiesAndQueues) {
  ASSERT_TRUE(SetupComm(port, 16384, 16384));
  COMMPROP p{};
  ASSERT_TRUE(GetCommProperties(port, &p));
  EXPECT_EQ(p.dwCurrentRxQueue, 16384u);
  EXPECT_EQ(p.dwProvSubType, static_cast<DWORD>(PST_RS232));
  // BAUD_USER says that rates beyond the fixed list can be set, in line with the 250000 baud
  // accepted by SetCommState.
  EXPECT_TRUE(p.dwSettableBaud & BAUD_USER);
  EXPECT_EQ(GetFileType(port), static_cast<DWORD>(FILE_TYPE_CHAR));
  EXPECT_TRUE(FlushFileBuffers(port));
}

}  // namespace

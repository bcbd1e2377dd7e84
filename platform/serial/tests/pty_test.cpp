// A port on a pseudo-terminal: data both ways, bursts, comm-event waits,
// write timeouts, exclusive open across processes, line settings, the probe,
// and a far end that goes away.
#include <win/comm_testing.h>
#include <win/kernel.h>
#include <win/testing.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

extern char** environ;

namespace {

constexpr int kPort = 5;

// Guards against a hang only; nothing here waits for a time to pass.
constexpr int kHangGuardMs = 20000;

std::string ReadMaster(int fd, size_t count) {
  std::string got;
  char buf[4096];
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kHangGuardMs) <= 0) break;
    ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

bool WriteMaster(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

class PtyPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("NORVALE_COMPORTS");
    NvComPortMapClear();
    pty = std::make_unique<nv::TestPty>(kPort);
    ASSERT_TRUE(pty->Ok());
    port = Open();
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    ov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    rov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 5000};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
  }
  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    CloseHandle(ov.hEvent);
    CloseHandle(rov.hEvent);
    pty.reset();
    NvComPortMapClear();
    NvClockSetManual(FALSE);
  }

  static HANDLE Open() {
    return CreateFile("COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  }

  // The reader's loop: wait for EV_RXCHAR, then take what is queued.
  std::string Receive(size_t count) {
    std::string got;
    std::string buf(16384, '\0');
    EXPECT_TRUE(SetCommMask(port, EV_RXCHAR | EV_ERR));
    while (got.size() < count) {
      DWORD mask = 0, n = 0;
      if (!WaitCommEvent(port, &mask, &ov)) {
        if (GetLastError() != ERROR_IO_PENDING) break;
        if (WaitForSingleObject(ov.hEvent, INFINITE) != WAIT_OBJECT_0) break;
        if (!GetOverlappedResult(port, &ov, &n, FALSE)) break;
      }
      if (!(mask & EV_RXCHAR)) continue;
      for (;;) {
        if (!ReadFile(port, buf.data(), static_cast<DWORD>(buf.size()), &n, &rov)) return got;
        got.append(buf.data(), n);
        if (n < buf.size()) break;
      }
    }
    return got;
  }

  std::unique_ptr<nv::TestPty> pty;
  HANDLE port = INVALID_HANDLE_VALUE;
  OVERLAPPED ov{}, rov{};
};

// Finishes an overlapped call: its result, waiting when it went pending.
BOOL Finish(HANDLE h, BOOL started, OVERLAPPED& o, DWORD* n) {
  if (started || GetLastError() != ERROR_IO_PENDING) return started;
  return GetOverlappedResult(h, &o, n, TRUE);
}

std::string AllBytes() {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  return all;
}

TEST_F(PtyPortTest, BytesPassBothWaysUnchanged) {
  // Every value, with the flow-control, interrupt and newline bytes among them.
  const std::string all = AllBytes();
  DWORD n = 0;
  ASSERT_TRUE(Finish(port, WriteFile(port, all.data(), 256, &n, &ov), ov, &n));
  EXPECT_EQ(ReadMaster(pty->Master(), 256), all);

  ASSERT_TRUE(WriteMaster(pty->Master(), all));
  EXPECT_EQ(Receive(256), all);
}

TEST_F(PtyPortTest, ABurstOf16384BytesIsReadInFull) {
  std::string burst(16384, '\0');
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>(i * 7 + i / 256);
  std::thread writer([&] { WriteMaster(pty->Master(), burst); });
  std::string got = Receive(burst.size());
  writer.join();
  EXPECT_EQ(got.size(), burst.size());
  EXPECT_TRUE(got == burst);
}

TEST_F(PtyPortTest, APendingWaitCompletesOnDataAndOnAnEmptyMask) {
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
  DWORD mask = 0xDEAD, n = 0;
  ASSERT_FALSE(WaitCommEvent(port, &mask, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  ASSERT_TRUE(WriteMaster(pty->Master(), "Q"));
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(mask, static_cast<DWORD>(EV_RXCHAR));
  // The byte is still queued: the next wait completes at once.
  mask = 0xDEAD;
  ASSERT_TRUE(WaitCommEvent(port, &mask, &ov)) << GetLastError();
  EXPECT_EQ(mask, static_cast<DWORD>(EV_RXCHAR));
  char c = 0;
  ASSERT_TRUE(ReadFile(port, &c, 1, &n, &rov));
  EXPECT_EQ(c, 'Q');

  // Nothing queued: the wait stays until the mask is set to 0 from elsewhere.
  mask = 0xDEAD;
  ASSERT_FALSE(WaitCommEvent(port, &mask, &ov));
  std::thread stopper([&] { SetCommMask(port, 0); });
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  stopper.join();
  EXPECT_EQ(mask, 0u);

  // Interval MAXDWORD: a read on an empty queue returns at once.
  ASSERT_TRUE(ReadFile(port, &c, 1, &n, &rov));
  EXPECT_EQ(n, 0u);
}

TEST_F(PtyPortTest, AHeldWriteEndsAfterTheTotalTimeoutWithThePartWritten) {
  NvClockSetManual(TRUE);
  // Nobody reads the master: the terminal takes what its buffers hold.
  std::string big(1 << 20, 'w');
  DWORD n = 0;
  ASSERT_FALSE(WriteFile(port, big.data(), static_cast<DWORD>(big.size()), &n, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  NvClockAdvance(4999);
  EXPECT_FALSE(HasOverlappedIoCompleted(&ov));
  NvClockAdvance(1);
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, big.size());
  EXPECT_EQ(ReadMaster(pty->Master(), n).size(), n) << "exactly the part written arrives";
}

TEST_F(PtyPortTest, XoffFromTheFarEndHoldsWritesUntilXon) {
  DCB d{};
  ASSERT_TRUE(GetCommState(port, &d));
  d.fOutX = 1;
  ASSERT_TRUE(SetCommState(port, &d));
  // The XOFF is taken by the line, the byte after it is read; once that byte
  // is here the line has stopped.
  ASSERT_TRUE(WriteMaster(pty->Master(), "\x13" "A"));
  EXPECT_EQ(Receive(1), "A");
  DWORD n = 0;
  ASSERT_FALSE(WriteFile(port, "held", 4, &n, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  COMSTAT st{};
  ASSERT_TRUE(ClearCommError(port, nullptr, &st));
  EXPECT_EQ(st.cbOutQue, 4u);
  ASSERT_TRUE(WriteMaster(pty->Master(), "\x11"));
  ASSERT_TRUE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(ReadMaster(pty->Master(), 4), "held");
}

TEST_F(PtyPortTest, OpenIsExclusiveInThisProcessAndAcrossTheSession) {
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  auto helper = [&]() {
    std::string env = "COM5=" + pty->SlavePath();
    setenv("NORVALE_COMPORTS", env.c_str(), 1);
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(NV_SERIAL_OPEN_HELPER), const_cast<char*>("COM5"), nullptr};
    int rc = posix_spawn(&pid, NV_SERIAL_OPEN_HELPER, nullptr, nullptr, argv, environ);
    unsetenv("NORVALE_COMPORTS");
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(helper(), 1) << "another process is refused while we hold the port";
  ASSERT_TRUE(CloseHandle(port));
  port = INVALID_HANDLE_VALUE;
  EXPECT_EQ(helper(), 0) << "and may open it once we let go";
  port = Open();
  EXPECT_NE(port, INVALID_HANDLE_VALUE);
}

TEST_F(PtyPortTest, NonStandardRatesAreTakenOrRefusedCleanly) {
  DCB before{};
  ASSERT_TRUE(GetCommState(port, &before));
  for (DWORD baud : {14400u, 28800u, 56000u, 128000u, 250000u, 256000u, 31250u, 921600u}) {
    DCB d = before;
    d.BaudRate = baud;
    DCB now{};
    if (SetCommState(port, &d)) {
      ASSERT_TRUE(GetCommState(port, &now));
      EXPECT_EQ(now.BaudRate, baud);
      before = now;
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << baud;
      ASSERT_TRUE(GetCommState(port, &now));
      EXPECT_EQ(now.BaudRate, before.BaudRate) << baud;
    }
  }
  // A pseudo-terminal carries 8 data bits without parity only: anything else
  // is refused whole, the rate that came with it included.
  ASSERT_TRUE(GetCommState(port, &before));
  DCB d = before;
  d.BaudRate = 57600, d.ByteSize = 7, d.Parity = EVENPARITY;
  EXPECT_FALSE(SetCommState(port, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DCB now{};
  ASSERT_TRUE(GetCommState(port, &now));
  EXPECT_EQ(memcmp(&now, &before, sizeof now), 0);
  d = before;
  d.BaudRate = 250000, d.StopBits = TWOSTOPBITS;
  EXPECT_TRUE(SetCommState(port, &d));
}

TEST_F(PtyPortTest, ThePseudoTerminalHasNoModemLinesAndNoCounters) {
  for (DWORD f : {SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK}) EXPECT_TRUE(EscapeCommFunction(port, f)) << f;
  DWORD ms = 0xFF;
  ASSERT_TRUE(GetCommModemStatus(port, &ms));
  EXPECT_EQ(ms, 0u);
  DWORD errors = 0xFF;
  COMSTAT st{};
  ASSERT_TRUE(ClearCommError(port, &errors, &st));
  EXPECT_EQ(errors, 0u);
  EXPECT_TRUE(FlushFileBuffers(port));
  ASSERT_TRUE(WriteMaster(pty->Master(), "abc"));
  EXPECT_EQ(Receive(3), "abc");
  // Bytes that are queued are dropped by a purge.
  ASSERT_TRUE(WriteMaster(pty->Master(), "zz"));
  DWORD mask = 0, n = 0;
  ASSERT_TRUE(Finish(port, WaitCommEvent(port, &mask, &ov), ov, &n));
  ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));
  ASSERT_TRUE(ClearCommError(port, &errors, &st));
  EXPECT_EQ(st.cbInQue, 0u);
}

TEST_F(PtyPortTest, TheProbeFindsMappedPortsAndNotOthers) {
  ASSERT_TRUE(NvComPortMapSet(7, "/dev/pts/does-not-exist"));
  nv::TestPty second(11);
  ASSERT_TRUE(second.Ok());
  for (int n = 1; n <= 49; ++n) {
    char name[16];
    snprintf(name, sizeof name, "COM%d", n);
    COMMCONFIG cc{};
    DWORD size = 52;
    EXPECT_EQ(GetDefaultCommConfig(name, &cc, &size) != FALSE, n == kPort || n == 11) << name;
  }
  second.Close();
  COMMCONFIG cc{};
  DWORD size = 52;
  EXPECT_FALSE(GetDefaultCommConfig("COM11", &cc, &size)) << "unmapped with its pair";
}

TEST_F(PtyPortTest, AFarEndThatGoesAwayFailsWaitsAndReads) {
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_ERR));
  DWORD mask = 0, n = 0;
  ASSERT_FALSE(WaitCommEvent(port, &mask, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  pty->Close();
  EXPECT_FALSE(GetOverlappedResult(port, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_COMMAND));
  char c;
  EXPECT_FALSE(Finish(port, ReadFile(port, &c, 1, &n, &rov), rov, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_COMMAND));
  EXPECT_FALSE(Finish(port, WaitCommEvent(port, &mask, &ov), ov, &n));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_COMMAND));
  EXPECT_FALSE(Finish(port, WriteFile(port, "x", 1, &n, &rov), rov, &n));

  // The handle stays open on the dead line, and the process sits still: the
  // hang-up must not wake the I/O thread again and again. This is the one
  // place a test here lets real time pass: processor time is what it
  // measures, with a bound far above an idle process and far below a spin.
  timespec start{}, end{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  const long long usedMs = (end.tv_sec - start.tv_sec) * 1000LL + (end.tv_nsec - start.tv_nsec) / 1000000;
  EXPECT_LT(usedMs, 200) << "ms of processor time in 1 s";
}

}  // namespace

// Files: share modes, overlapped I/O, delete-on-close, path mapping,
// searches and temporary names.
#include <win/kernel.h>
#include <win/kio.h>
#include <win/registry.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <win/testsandbox.h>

namespace {

// An ASSERT that fails here returns from this helper alone, and the calling test runs on. A share
// mode of 0 makes the open fail while another handle holds the file with read or write access.
void WriteText(const std::string& path, const std::string& text) {
  HANDLE h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr));
  CloseHandle(h);
}

std::string ReadText(const std::string& path) {
  HANDLE h = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<none>";
  char buf[256];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf, &n, nullptr);
  CloseHandle(h);
  return std::string(buf, n);
}

}  // namespace

TEST(Files, ShareModesBetweenTwoHandles) {
  std::string dir = nv::test::Sandbox::FreshDir("share");
  std::string path = dir + "/f.txt";
  WriteText(path, "keep me");
  struct Case {
    // The access and share mode of the first handle, then of the second, which is opened while the
    // first is still open.
    DWORD access1, share1, access2, share2;
    bool second;
  };
  // The check runs both ways: each handle's access must be covered by the other's share mode. With
  // {W, SR, R, SR} the first allows the second to read, but the second does not allow the first's
  // writing, so the second open fails.
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  const Case cases[] = {
      {R, SR, R, SR, true},            // readers sharing reading
      {R, 0, R, SR, false},            // the first denies reading
      {R, SR, W, SR | SW, false},      // the first does not share writing
      {W, SR, R, SR | SW, true},       // a reader alongside a writer that shares reading
      {W, SR, R, SR, false},           // the second denies the first's write
      {R | W, SR | SW, R | W, SR | SW, true},
      {0, 0, R | W, 0, true},          // an attributes-only handle conflicts with nothing
  };
  for (const Case& c : cases) {
    HANDLE a = CreateFile(path.c_str(), c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = CreateFile(path.c_str(), c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second) << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                                    << c.share2;
    if (b != INVALID_HANDLE_VALUE) {
      // Both handles are closed before the next case, because a claim left over would make its
      // first open fail or change its outcome.
      CloseHandle(b);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    CloseHandle(a);
  }
  // A refused CREATE_ALWAYS must leave the other handle's data alone.
  HANDLE a = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
  // truncation.
  EXPECT_EQ(CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Nor may it be deleted or renamed while open without FILE_SHARE_DELETE.
  EXPECT_FALSE(DeleteFile(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFile(path.c_str(), (dir + "/g.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(a);
  EXPECT_EQ(ReadText(path), "keep me");
  // Closing released the claims.
  EXPECT_TRUE(MoveFile(path.c_str(), (dir + "/g.txt").c_str()));
  EXPECT_TRUE(DeleteFile((dir + "/g.txt").c_str()));
}

// The steps build on one file: it is missing, then created, written, cut to 4 bytes, emptied, made
// read-only and at last deleted. Moving a step changes the sizes and error codes that later steps
// expect.
TEST(Files, DispositionsAndPointers) {
  std::string path = nv::test::Sandbox::FreshDir("disp") + "/d.bin";
  EXPECT_EQ(CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateFile((path + "/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // Here the folder itself is missing, which gives ERROR_PATH_NOT_FOUND. Above, the folder existed
  // and just the last name was missing, which gave ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFile((nv::test::Sandbox::Root() + "/nope/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The last error was ERROR_PATH_NOT_FOUND before this open, so a successful OPEN_ALWAYS that
  // creates the file must reset it. Callers tell a new file from an existing one by this value.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  // The write left the pointer at 10, and 10 - 4 = 6. The next read asks for 8 bytes and gets the
  // 4 that remain.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), 6u);
  char buf[8] = {};
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "6789");
  ASSERT_TRUE(ReadFile(h, buf, 8, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // The high word is passed in and handed back through the same variable: 1 * 2^32 + 0 is 4 GiB,
  // so the returned low word is 0 and high stays 1.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_BEGIN), 0u);  // 4 GiB: sparse, nothing written
  EXPECT_EQ(high, 1);
  SetFilePointer(h, 4, nullptr, FILE_BEGIN);
  // Cuts the file at the current pointer, from 10 bytes to 4. The seek past 4 GiB did not make it
  // longer, since nothing was written there.
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts at a value other than 0, so that the 0 expected below must have been written by
  // GetFileSize.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 4u);
  EXPECT_EQ(sizeHigh, 0u);
  EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));
  CloseHandle(h);
  EXPECT_EQ(CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // CREATE_ALWAYS succeeds and still sets the last error, to say that it replaced a file that was
  // there. The 4 bytes are gone, so the size is 0.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  // A handle without read access cannot read.
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);
  // The read-only attribute refuses writers and deletion, whoever asks.
  ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributes(path.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFile(path.c_str()));
  // FILE_ATTRIBUTE_NORMAL clears the read-only attribute. This has to come before DeleteFile,
  // which is refused while the attribute is set.
  ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFile(path.c_str()));
  EXPECT_EQ(GetFileAttributes(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Files, OverlappedReadAndWriteOnAFile) {
  std::string path = nv::test::Sandbox::FreshDir("ovl") + "/o.bin";
  HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED,
                        nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  OVERLAPPED ov = {};
  // A manual-reset event stays signalled after a wait, so the zero-timeout wait further down still
  // succeeds after GetOverlappedResult has waited.
  ov.hEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  // The position comes from the OVERLAPPED and not from a file pointer. Five bytes at offset 100
  // make the file 105 bytes long.
  ov.u.s.Offset = 100;
  DWORD n = 0;
  // No OVERLAPPED on an overlapped handle is refused.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  // An overlapped call may finish at once or report ERROR_IO_PENDING. Both are right, and
  // GetOverlappedResult gives the final count in either case.
  if (!WriteFile(h, "hello", 5, nullptr, &ov)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(GetFileSize(h, nullptr), 105u);
  char buf[16] = {};
  // Offset 101 skips the "h", and 105 - 101 leaves 4 bytes, so the 16 asked for come back as
  // "ello".
  ov.u.s.Offset = 101;
  if (!ReadFile(h, buf, sizeof buf, nullptr, &ov)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
  EXPECT_EQ(std::string(buf, n), "ello");
  // Reading at the end reports it through the result.
  ov.u.s.Offset = 105;
  // Offset 105 is exactly the file's size. Unlike the read at the end on a plain handle, which
  // succeeds with 0 bytes, an overlapped one fails with ERROR_HANDLE_EOF.
  BOOL ok = ReadFile(h, buf, sizeof buf, nullptr, &ov);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  CloseHandle(ov.hEvent);
  CloseHandle(h);
}

TEST(Files, OverlappedIoOnAStreamStaysPendingUntilDataOrCancel) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Wraps one end of the pipe in a handle that owns it from here on: closing the writer's handle
  // further down is what ends the pipe for the reader.
  HANDLE rd = NvCreateFileHandleFromFd(fds[0], GENERIC_READ, FILE_FLAG_OVERLAPPED);
  HANDLE wr = NvCreateFileHandleFromFd(fds[1], GENERIC_WRITE, 0);
  ASSERT_NE(rd, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(rd), static_cast<DWORD>(FILE_TYPE_PIPE));
  OVERLAPPED ov = {};
  ov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  char buf[32];
  DWORD n = 0;
  // The pipe is still empty, so this read cannot finish at once and has to be pending.
  ASSERT_FALSE(ReadFile(rd, buf, sizeof buf, nullptr, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  EXPECT_FALSE(HasOverlappedIoCompleted(&ov));
  // With bWait FALSE the call returns at once, and ERROR_IO_INCOMPLETE tells a read still under
  // way from one that failed.
  EXPECT_FALSE(GetOverlappedResult(rd, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
  ASSERT_TRUE(WriteFile(wr, "ping", 4, &n, nullptr));
  // Waits on the event before asking for the result, so the read must complete without a thread
  // inside GetOverlappedResult. The limit of 10 seconds turns a lost completion into a failure
  // instead of a hang.
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetOverlappedResult(rd, &ov, &n, TRUE));
  EXPECT_EQ(std::string(buf, n), "ping");

  // A pending read cancelled: it completes with ERROR_OPERATION_ABORTED.
  ASSERT_FALSE(ReadFile(rd, buf, sizeof buf, nullptr, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // CancelIo reaches the requests issued by the calling thread, which is why it works here. The
  // read must count as completed as soon as the call returns, since the next line checks it
  // without waiting.
  ASSERT_TRUE(CancelIo(rd));
  EXPECT_TRUE(HasOverlappedIoCompleted(&ov));
  EXPECT_FALSE(GetOverlappedResult(rd, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));

  // With no event in the OVERLAPPED, the handle itself is signalled.
  OVERLAPPED bare = {};
  // With hEvent null, GetOverlappedResult has no event to wait on. There must be no other I/O
  // pending on rd now, because a signal on the handle does not say which request ended.
  ASSERT_FALSE(ReadFile(rd, buf, sizeof buf, nullptr, &bare));
  ASSERT_TRUE(WriteFile(wr, "pong!", 5, &n, nullptr));
  ASSERT_TRUE(GetOverlappedResult(rd, &bare, &n, TRUE));
  EXPECT_EQ(n, 5u);

  // The writer gone: the read ends with ERROR_BROKEN_PIPE.
  CloseHandle(wr);
  ASSERT_FALSE(ReadFile(rd, buf, sizeof buf, nullptr, &ov));
  // The end of the pipe may be seen by ReadFile itself or later, while the read is pending. Both
  // ways must leave ERROR_BROKEN_PIPE as the last error.
  if (GetLastError() == static_cast<DWORD>(ERROR_IO_PENDING)) {
    EXPECT_FALSE(GetOverlappedResult(rd, &ov, &n, TRUE));
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  CloseHandle(ov.hEvent);
  CloseHandle(rd);
}

TEST(Files, AThreadWaitingForItsOverlappedReadIsEndedByDataCancelOrHangUpFromElsewhere) {
  // GetOverlappedResult with bWait watches the descriptor on the waiting
  // thread; whatever the OVERLAPPED signals, data, a cancel and the writer's
  // end coming from other threads must each end the wait.
  // The thread may also have said beforehand that it waits for each read
  // (WillWaitForNextIo): then nobody else watches the descriptor meanwhile.
  struct Case {
    const char* name;
    // Whether the OVERLAPPED gets an event at all; manualReset has a meaning only when it does.
    bool event;
    BOOL manualReset;
    // Whether the thread calls WillWaitForNextIo before each read.
    bool promised;
  };
  for (const Case& c : {Case{"manual-reset event", true, TRUE, false}, Case{"auto-reset event", true, FALSE, false},
                        Case{"no event", false, FALSE, false}, Case{"promised, event", true, TRUE, true},
                        Case{"promised, no event", false, FALSE, true}}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    HANDLE rd = NvCreateFileHandleFromFd(fds[0], GENERIC_READ, FILE_FLAG_OVERLAPPED);
    HANDLE wr = NvCreateFileHandleFromFd(fds[1], GENERIC_WRITE, 0);
    // The announcement applies to the next I/O of the calling thread, so it is made on the same
    // thread directly before ReadFile and repeated for each read.
    auto read = [&](char* buf, DWORD size, OVERLAPPED* ov) {
      if (c.promised) nv::WillWaitForNextIo();
      return ReadFile(rd, buf, size, nullptr, ov);
    };
    // One OVERLAPPED serves all the reads in turn. That works because each read is finished before
    // the next one starts; reusing it while a read is pending would mix up their results.
    OVERLAPPED ov = {};
    if (c.event) ov.hEvent = CreateEvent(nullptr, c.manualReset, FALSE, nullptr);
    char buf[64];
    DWORD n = 0;
    // Repeating lets the write land at different moments, before the wait begins as well as during
    // it. Each round empties the pipe, as the longest message, "round 49", is 8 bytes against a
    // buffer of 64, so the next read is pending again.
    for (int round = 0; round < 50; ++round) {
      ASSERT_FALSE(read(buf, sizeof buf, &ov)) << c.name;
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
      const std::string msg = "round " + std::to_string(round);
      std::thread writer([&] {
        DWORD k = 0;
        WriteFile(wr, msg.data(), static_cast<DWORD>(msg.size()), &k, nullptr);
      });
      ASSERT_TRUE(GetOverlappedResult(rd, &ov, &n, TRUE)) << c.name;
      // The writer uses msg by reference, so it must be joined before the round ends and msg is
      // destroyed.
      writer.join();
      EXPECT_EQ(std::string(buf, n), msg) << c.name;
    }

    ASSERT_FALSE(read(buf, sizeof buf, &ov));
    // CancelIoEx names the request by its OVERLAPPED and so works from another thread, where
    // CancelIo would reach just that thread's own requests. If the cancel comes before the wait
    // begins, the result must still be ERROR_OPERATION_ABORTED.
    std::thread canceller([&] { CancelIoEx(rd, &ov); });
    EXPECT_FALSE(GetOverlappedResult(rd, &ov, &n, TRUE)) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED)) << c.name;
    canceller.join();

    ASSERT_FALSE(read(buf, sizeof buf, &ov));
    // This comes last because it closes the writer for good. The pipe holds no unread data by now,
    // so the read sees the end and no bytes.
    std::thread closer([&] { CloseHandle(wr); });
    EXPECT_FALSE(GetOverlappedResult(rd, &ov, &n, TRUE)) << c.name;
    // The last error belongs to each thread, so what the closer does cannot change the value
    // checked here.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE)) << c.name;
    closer.join();
    if (ov.hEvent) CloseHandle(ov.hEvent);
    CloseHandle(rd);
  }
}

TEST(Files, AReadItsThreadSaidItWouldWaitForStillCompletesWhenTheThreadDoesSomethingElse) {
  // Whatever the thread does instead of waiting for the read with
  // GetOverlappedResult, the read is watched from then on: data written
  // later completes it and signals its event while the thread is still
  // there (it then blocks where the platform cannot see it).
  enum class Instead { kWaitsForTheEvent, kSleeps, kAsksWithoutWaiting, kStartsAnotherRead, kAsksForAnotherRead, kEnds };
  struct Case {
    const char* name;
    // What the reader thread does after its announced read is pending, in place of waiting for it
    // with GetOverlappedResult.
    Instead instead;
  };
  for (const Case& c : {Case{"waits for the event", Instead::kWaitsForTheEvent}, Case{"sleeps", Instead::kSleeps},
                        Case{"asks without waiting", Instead::kAsksWithoutWaiting},
                        Case{"starts another read", Instead::kStartsAnotherRead},
                        Case{"asks for another read's result", Instead::kAsksForAnotherRead},
                        Case{"ends", Instead::kEnds}}) {
    // The first pipe carries the announced read. The other one carries a second read, used by two
    // of the cases.
    int fds[2], other[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(other), 0);
    HANDLE rd = NvCreateFileHandleFromFd(fds[0], GENERIC_READ, FILE_FLAG_OVERLAPPED);
    HANDLE wr = NvCreateFileHandleFromFd(fds[1], GENERIC_WRITE, 0);
    HANDLE rd2 = NvCreateFileHandleFromFd(other[0], GENERIC_READ, FILE_FLAG_OVERLAPPED);
    HANDLE wr2 = NvCreateFileHandleFromFd(other[1], GENERIC_WRITE, 0);
    OVERLAPPED ov = {}, ov2 = {};
    // Manual-reset, because in one case both the reader and the main thread wait for this event.
    // An auto-reset event would release one of them and leave the other to time out.
    ov.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ov2.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    char buf[32], buf2[32];
    DWORD n = 0, n2 = 0;
    // Set once the thread has done what it does instead (or while it waits).
    HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Keeps the reader alive until the main thread has seen the event. Without it, the thread
    // might end first and each case would turn into the one where it ends.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The reader writes these, and also n, n2 and the buffers. The main thread reads them after
    // join, which makes the plain variables sufficient.
    bool pending = false;
    DWORD ownWait = WAIT_FAILED;
    BOOL otherResult = FALSE;
    std::thread reader([&] {
      if (c.instead == Instead::kAsksForAnotherRead) {
        // Another read, finished before the promise: asking for its result
        // then waits for nothing.
        DWORD k = 0;
        // The read is started before the write and its event awaited, so it is complete before the
        // announcement below. Made later, this read would itself be the next I/O that the
        // announcement applies to.
        ReadFile(rd2, buf2, sizeof buf2, nullptr, &ov2);
        WriteFile(wr2, "done", 4, &k, nullptr);
        WaitForSingleObject(ov2.hEvent, 10000);
      }
      nv::WillWaitForNextIo();
      pending = !ReadFile(rd, buf, sizeof buf, nullptr, &ov) && GetLastError() == ERROR_IO_PENDING;
      // Signals started on this path too, so that the main thread does not sit out its 10 seconds;
      // the failure then shows in the check of pending.
      if (!pending) {
        SetEvent(started);
        return;
      }
      switch (c.instead) {
        case Instead::kWaitsForTheEvent:
          SetEvent(started);
          // The main thread writes after it sees started, so started is set before this wait; in
          // the reverse order both threads would wait for each other until the timeout.
          ownWait = WaitForSingleObject(ov.hEvent, 10000);
          break;
        case Instead::kSleeps:
          // Sleep is a call of the platform, which gets the chance to take over the watch. The
          // later released.wait() is a call of the standard library, which it cannot notice.
          Sleep(1);
          SetEvent(started);
          break;
        case Instead::kAsksWithoutWaiting:
          // No data has been written yet, so this has nothing to report and its result is dropped.
          // What matters is that asking without waiting does not count as the announced wait.
          GetOverlappedResult(rd, &ov, &n, FALSE);
          SetEvent(started);
          break;
        case Instead::kStartsAnotherRead:
          ReadFile(rd2, buf2, sizeof buf2, nullptr, &ov2);
          SetEvent(started);
          break;
        case Instead::kAsksForAnotherRead:
          // This waits for a different request, and one already finished, so it returns "done" at
          // once and leaves the announced read unwatched by this thread.
          otherResult = GetOverlappedResult(rd2, &ov2, &n2, TRUE);
          SetEvent(started);
          break;
        case Instead::kEnds:
          // Returns without waiting for the release, so the read has to complete although the
          // thread that issued it no longer waits for anything.
          SetEvent(started);
          return;
      }
      released.wait();
    });
    // Expectations only until the thread is released and joined.
    EXPECT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0) << c.name;
    DWORD k = 0;
    EXPECT_TRUE(WriteFile(wr, "late", 4, &k, nullptr));
    // Waits on the event and not with GetOverlappedResult, which would watch the descriptor from
    // this thread and so hide a read that nobody watches.
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 10000), WAIT_OBJECT_0) << c.name;
    if (c.instead == Instead::kStartsAnotherRead) {
      // The other read, which nobody promised to wait for, is watched too.
      EXPECT_TRUE(WriteFile(wr2, "too", 3, &k, nullptr));
      EXPECT_EQ(WaitForSingleObject(ov2.hEvent, 10000), WAIT_OBJECT_0) << c.name;
    }
    // A failing ASSERT before this point would return with the reader still joinable, and
    // destroying a joinable std::thread terminates the program.
    release.set_value();
    reader.join();
    EXPECT_TRUE(pending) << c.name;
    if (c.instead == Instead::kWaitsForTheEvent) {
      EXPECT_EQ(ownWait, WAIT_OBJECT_0) << c.name;
    }
    // The read is complete by now, so this just fetches the count: 4 bytes, "late".
    EXPECT_TRUE(GetOverlappedResult(rd, &ov, &n, TRUE)) << c.name;
    EXPECT_EQ(std::string(buf, n), "late") << c.name;
    if (c.instead == Instead::kAsksForAnotherRead) {
      EXPECT_TRUE(otherResult) << c.name;
      EXPECT_EQ(std::string(buf2, n2), "done") << c.name;
    }
    if (c.instead == Instead::kStartsAnotherRead) {
      EXPECT_TRUE(GetOverlappedResult(rd2, &ov2, &n2, TRUE)) << c.name;
      EXPECT_EQ(std::string(buf2, n2), "too") << c.name;
    }
    for (HANDLE h : {ov.hEvent, ov2.hEvent, started, rd, wr, rd2, wr2}) CloseHandle(h);
  }
}

TEST(Files, DeleteOnCloseRemovesTheFileWithTheLastHandle) {
  std::string path = nv::test::Sandbox::FreshDir("doc") + "/t.tmp";
  HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Another handle must share delete access.
  EXPECT_EQ(CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  HANDLE dup = nullptr;
  // The duplicate refers to the same open file, so closing h leaves one handle and the file stays.
  // It goes when dup is closed.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(h);
  EXPECT_NE(GetFileAttributes(path.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted while a handle is open";
  CloseHandle(dup);
  EXPECT_EQ(GetFileAttributes(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A temporary file that nobody else may open leaves nothing behind, even when
// its process is killed before it closes the file.
TEST(Files, AnUnsharedDeleteOnCloseFileIsGoneThoughItsProcessIsKilled) {
  std::string path = nv::test::Sandbox::FreshDir("killed") + "/t.tmp";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports through the way it ends and not through gtest: SIGKILL means that the file
    // worked, and exit code 1 means that a step failed.
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    DWORD n = 0;
    bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, "state", 5, &n, nullptr) && n == 5;
    char back[5] = {};
    // The write left the pointer at 5, so it goes back to 0 first. Reading the bytes back shows
    // that the file was usable while it was open.
    ok = ok && SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && ReadFile(h, back, 5, &n, nullptr) && n == 5 &&
         memcmp(back, "state", 5) == 0;
    // SIGKILL cannot be caught, so no CloseHandle, destructor or exit handler runs. The removal
    // therefore cannot depend on code that runs in this process at the end.
    if (ok) raise(SIGKILL);
    // Leaves without running the exit handlers and static destructors that the child inherited
    // from the parent.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the file could not be written and read back";
  EXPECT_EQ(GetFileAttributes(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Paths, SeparatorsAndDrives) {
  std::string dir = nv::test::Sandbox::FreshDir("drive");
  // The value ends in a slash, yet the mapped paths must have a single one: "Q:\\logs\\a.lgr"
  // becomes dir + "/logs/a.lgr", and "Q:\\" is dir without a slash at the end.
  setenv("NORVALE_DRIVE_Q", (dir + "/").c_str(), 1);
  char buf[MAX_PATH];
  struct Case {
    const char* in;
    std::string out;
  };
  // The drive letter is matched in either case, and both separators are accepted, even mixed.
  // "Q:a.txt" is taken from the drive's root, the "\\\\?\\" prefix is dropped, and a path without
  // a drive just has its backslashes turned.
  const Case cases[] = {
      {"Q:\\logs\\a.lgr", dir + "/logs/a.lgr"},
      {"q:/logs\\a.lgr", dir + "/logs/a.lgr"},
      {"Q:", dir},
      {"Q:\\", dir},
      {"Q:a.txt", dir + "/a.txt"},
      {"rel\\sub\\f.ini", "rel/sub/f.ini"},
      {"\\\\?\\Q:\\x", dir + "/x"},
      {"/usr/share", "/usr/share"},
  };
  for (const Case& c : cases) {
    // On success the result is the length without the terminating zero.
    EXPECT_EQ(NvMapPath(c.in, buf, sizeof buf), c.out.size()) << c.in;
    EXPECT_EQ(buf, c.out) << c.in;
  }
  // "/x" adds 2 characters and the terminating zero 1. This differs from the success case, where
  // the zero is not counted, so a result of at least the buffer's size means that it did not fit.
  EXPECT_EQ(NvMapPath("Q:\\x", buf, 2), dir.size() + 3);  // too small: the size needed

  // Drives not in the environment default to the home directory.
  setenv("HOME", "/home/someone", 1);
  unsetenv("NORVALE_DRIVE_K");
  EXPECT_EQ(nv::MapPath("K:\\crc.txt"), "/home/someone/crc.txt");

  // The registry's drive table comes after the environment.
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvale\\Platform\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::string rdir = dir + "/r";
  // The size of a REG_SZ value includes the terminating zero, hence the + 1.
  ASSERT_EQ(RegSetValueEx(key, "R", 0, REG_SZ, reinterpret_cast<const BYTE*>(rdir.c_str()),
                          static_cast<DWORD>(rdir.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // A value in the environment would hide the one from the registry, so it has to be absent for
  // this check.
  unsetenv("NORVALE_DRIVE_R");
  EXPECT_EQ(nv::MapPath("r:\\x.ini"), rdir + "/x.ini");
  setenv("NORVALE_DRIVE_R", "/from/env", 1);
  // The registry value is still there, so this shows that the environment wins, and that a change
  // to it takes effect on the next call.
  EXPECT_EQ(nv::MapPath("R:\\x.ini"), "/from/env/x.ini");
  unsetenv("NORVALE_DRIVE_R");

  // Every file function maps: a file made through the drive is where it should be.
  WriteText("Q:\\made.txt", "via drive");
  EXPECT_EQ(ReadText(dir + "/made.txt"), "via drive");
  ASSERT_TRUE(CreateDirectory("Q:\\sub", nullptr));
  EXPECT_FALSE(CreateDirectory("Q:\\sub", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The last argument, TRUE, makes the copy fail if the target exists. That is why the same call
  // succeeds first and is refused the second time.
  EXPECT_TRUE(CopyFile("Q:\\made.txt", "Q:\\sub\\copy.txt", TRUE));
  EXPECT_FALSE(CopyFile("Q:\\made.txt", "Q:\\sub\\copy.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadText(dir + "/sub/copy.txt"), "via drive");
  EXPECT_FALSE(RemoveDirectory("Q:\\sub"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // The folder must be emptied first; RemoveDirectory was refused above while the copy was in it.
  EXPECT_TRUE(DeleteFile("Q:/sub/copy.txt"));
  EXPECT_TRUE(RemoveDirectory("Q:\\sub"));
  EXPECT_TRUE(GetFileAttributes("Q:\\") & FILE_ATTRIBUTE_DIRECTORY);

  LPSTR part = nullptr;
  // "a\\.." cancels out and "." is dropped, which leaves /b/c.txt below the drive's folder. On
  // return part points into buf, at the last component, so it is valid as long as buf is
  // unchanged.
  DWORD n = GetFullPathName("Q:\\a\\..\\b\\.\\c.txt", sizeof buf, buf, &part);
  EXPECT_EQ(std::string(buf, n), dir + "/b/c.txt");
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "c.txt");
  unsetenv("NORVALE_DRIVE_Q");
}

TEST(Paths, FindFirstFileWildcards) {
  std::string dir = nv::test::Sandbox::FreshDir("find");
  for (const char* name : {"a.txt", "B.TXT", "c.log", "noext", "ab.txt.bak"}) WriteText(dir + "/" + name, "x");
  CreateDirectory((dir + "/sub").c_str(), nullptr);
  // Collects the names in the order the search gives them. A pattern without a match gives an
  // empty list, after checking that the error is ERROR_FILE_NOT_FOUND.
  auto find = [&](const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile((dir + "\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << pattern;
      return names;
    }
    // FindFirstFile has already filled fd with the first match, so the name is taken before
    // FindNextFile overwrites it.
    do names.push_back(fd.cFileName);
    while (FindNextFile(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(h);
    return names;
  };
  using V = std::vector<std::string>;
  // The pattern must cover the whole name, so "ab.txt.bak" is left out. Case is ignored when
  // matching.
  EXPECT_EQ(find("*.txt"), (V{"a.txt", "B.TXT"}));
  EXPECT_EQ(find("?.TxT"), (V{"a.txt", "B.TXT"}));
  // "*.*" also matches names without a dot, such as "noext" and "sub". The names come sorted
  // without regard to case, which puts "B.TXT" between "ab.txt.bak" and "c.log".
  EXPECT_EQ(find("*.*"), (V{".", "..", "a.txt", "ab.txt.bak", "B.TXT", "c.log", "noext", "sub"}));
  // The ".*" at the end may match nothing at all, dot included.
  EXPECT_EQ(find("noext.*"), (V{"noext"}));
  EXPECT_EQ(find("a*"), (V{"a.txt", "ab.txt.bak"}));
  EXPECT_EQ(find("c.log"), (V{"c.log"}));
  EXPECT_EQ(find("*.zip"), V{});
  WIN32_FIND_DATA fd;
  EXPECT_EQ(FindFirstFile((dir + "/missing/*").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A path without wildcards finds the folder itself and not what is in it.
  HANDLE h = FindFirstFile((dir + "/sub").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

TEST(Paths, TempPathAndTempFileNames) {
  char tmp[MAX_PATH];
  // The length does not count the terminating zero, so tmp[n - 1] is the last character, the
  // slash.
  DWORD n = GetTempPath(sizeof tmp, tmp);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(tmp[n - 1], '/');
  EXPECT_EQ(std::string(tmp, n), nv::test::Sandbox::Root() + "/");
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) {
    char name[MAX_PATH];
    // With the number 0 the function picks one itself and creates the file, which reserves the
    // name. The set at the end has 5 entries if no name was given twice.
    UINT u = GetTempFileName(tmp, "ZIDX", 0, name);
    ASSERT_NE(u, 0u);
    std::string s = name;
    // rfind with position 0 looks at the start of the string alone, so a result of 0 means that s
    // begins with this text.
    EXPECT_EQ(s.rfind(std::string(tmp) + "ZID", 0), 0u) << s;  // three letters of the prefix
    EXPECT_EQ(s.substr(s.size() - 4), ".TMP");
    EXPECT_NE(GetFileAttributes(name), INVALID_FILE_ATTRIBUTES) << "the file is created";
    names.insert(s);
  }
  EXPECT_EQ(names.size(), 5u);
  char name[MAX_PATH];
  // A number other than 0 is used as given and returned. It appears in the name in hexadecimal:
  // 0x1A2B gives "ZID1A2B.TMP".
  EXPECT_EQ(GetTempFileName(tmp, "ZID", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::string(name), std::string(tmp) + "ZID1A2B.TMP");
  EXPECT_EQ(GetFileAttributes(name), INVALID_FILE_ATTRIBUTES) << "a given number creates nothing";
  EXPECT_EQ(GetTempFileName((std::string(tmp) + "missing").c_str(), "ZID", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(Modules, LoadLibraryAndProcAddress) {
  EXPECT_EQ(LoadLibrary("no-such-module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  HMODULE m = LoadLibrary("libm.so.6");
  ASSERT_NE(m, nullptr);
  // GetProcAddress returns a function pointer of a general type, so it must be cast to the real
  // signature of cos before the call; a wrong signature would be undefined behaviour.
  auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void*>(GetProcAddress(m, "cos")));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(m, "no_such_symbol"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  char path[MAX_PATH];
  EXPECT_GT(GetModuleFileName(m, path, sizeof path), 0u);
  EXPECT_NE(std::string(path).find("libm"), std::string::npos);
  EXPECT_TRUE(FreeLibrary(m));
  // A null module stands for the running program, and its path is absolute.
  DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(path[0], '/');
  char small[4];
  // The path does not fit, so the result equals the buffer's size, 4, and the buffer holds 3
  // characters and a terminating zero. A caller sees the truncation from that result and the error
  // code.
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[3], '\0');
}

// The folder of a test program that was killed or aborted is taken away when
// the next sandbox is made beside it; live programs' folders and folders of
// unknown owners stay.
TEST(TestSandbox, FoldersOfProgramsThatAreGoneAreSwept) {
  // A folder of its own keeps the sweep away from the real sandboxes of other programs.
  nv::test::TempDir base;
  ASSERT_TRUE(base.Ok());
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // An ended child keeps its process id as a zombie until it is waited for. After this call the id
  // belongs to no process, as the sweep needs it to.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  auto make = [&](const std::string& name) {
    // The inner folder means that the sweep has to remove a folder with something in it.
    std::filesystem::create_directories(base.path() / name / "session");
    return base.path() / name;
  };
  // The process id in the name tells whose folder it is. This one belongs to the child that is
  // gone, so it alone of the four may be removed.
  const auto abandoned = make("nvsandbox-" + std::to_string(gone) + "-a1b2c3");
  const auto live = make("nvsandbox-" + std::to_string(getpid()) + "-d4e5f6");
  // The name has the right prefix but no process id, so there is no owner to look up and the
  // folder stays.
  const auto unknown = make("nvsandbox-Xy12Zq");
  // The owner is gone, but the prefix is another one, so the sweep must leave it alone.
  const auto other = make("nvtest-" + std::to_string(gone) + "-g7h8i9");
  nv::test::Sandbox::SweepAbandoned(base.path());
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(unknown));
  EXPECT_TRUE(std::filesystem::exists(other));
  // This program's own folder is where it was.
  EXPECT_TRUE(std::filesystem::exists(nv::test::Sandbox::Root()));
}

// Named mutexes and events shared by processes, share modes across
// processes, and the session directory. A helper program plays the other
// process.
#include <win/kernel.h>
#include <win/session.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <win/testsandbox.h>

// Each test sets up one kernel object, file or directory here, usually with a Helper in a second
// process holding or probing the same name, and checks what this side sees. The two sides keep in
// step through the lines the helper prints: the test blocks in Line() until "ready", so the order
// of creation is known. Kill() then ends the helper without cleanup, to show what a dead holder
// leaves behind. GetLastError() is read straight after the call it describes, since a later call
// may overwrite it.
NV_TEST_SANDBOX();

#include <win/childprocess.h>

namespace {

class Helper : public nv::test::ChildProcess {
 public:
  Helper(const char* cmd, const std::string& arg) : ChildProcess(NV_IPC_HELPER, {cmd, arg}) {}
};

}  // namespace

TEST(NamedMutex, ReleasedAbandonedWhenItsHolderIsKilled) {
  Helper holder("hold-mutex", "nv-test-mutex");
  ASSERT_EQ(holder.Line(), "ready");
  HANDLE m = CreateMutex(nullptr, TRUE, "nv-test-mutex");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(ReleaseMutex(m)) << "the initial ownership of an existing mutex is ignored";
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
  holder.Kill();
  // An abandoned wait still grants ownership, which is why the ReleaseMutex after it succeeds.
  EXPECT_EQ(WaitForSingleObject(m, 20000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  // Released properly, it is no longer abandoned, and the next holder waits for it.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  // Started while this process owns the mutex, so its "ready" can come only after the release
  // below. The timeout that follows shows that ownership moved to it.
  Helper next("hold-mutex", "nv-test-mutex");
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(next.Line(), "ready");
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
  CloseHandle(m);
}

TEST(NamedEvent, ManualResetStateSeenFromASecondProcess) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, "nv-test-event");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Helper("check-event", "nv-test-event").Line(), "unset");
  SetEvent(e);
  EXPECT_EQ(Helper("check-event", "nv-test-event").Line(), "set");
  ResetEvent(e);
  EXPECT_EQ(Helper("check-event", "nv-test-event").Line(), "unset");
  // A waiter in the other process is released when this one sets it.
  Helper waiter("wait-event", "nv-test-event");
  ASSERT_EQ(waiter.Line(), "ready");
  // "ready" may be printed just before the helper starts waiting. The event is manual-reset and
  // stays set, so the wake-up cannot be missed.
  SetEvent(e);
  EXPECT_EQ(waiter.Line(), "signalled");
  // The helper must have exited before the last check, or its own handle could still keep the name
  // alive.
  waiter.Wait();
  CloseHandle(e);
  // Nobody holds it any more: it is gone.
  EXPECT_EQ(Helper("check-event", "nv-test-event").Line(), "none");
}

TEST(NamedEvent, AClaimLastsWhileItsHolderLives) {
  // The per-instance profile claim: an event held signalled by a live
  // process is seen signalled; once that process is gone the name starts afresh.
  Helper first("hold-event", "PPI-Logger-0");
  ASSERT_EQ(first.Line(), "ready");
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, "PPI-Logger-0");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  // Closed before the kill: a handle left open here would keep the event alive, and the next
  // CreateEvent would report ERROR_ALREADY_EXISTS.
  CloseHandle(e);
  first.Kill();
  e = CreateEvent(nullptr, TRUE, FALSE, "PPI-Logger-0");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(NamedObjects, OneObjectPerNameInAProcess) {
  HANDLE a = CreateEvent(nullptr, FALSE, FALSE, "nv-test-same");
  HANDLE b = CreateEvent(nullptr, TRUE, TRUE, "Global\\nv-test-same");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT) << "opening must not change the state";
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // auto-reset, as created
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  // Events and mutexes share one set of names, so a name taken by an event cannot become a mutex.
  EXPECT_EQ(CreateMutex(nullptr, FALSE, "nv-test-same"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "nv-test-nobody"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE odd = CreateEvent(nullptr, TRUE, FALSE, "../../etc/x y");
  ASSERT_NE(odd, nullptr) << "any name is a valid object name";
  char dir[MAX_PATH];
  ASSERT_GT(NvGetSessionDirectory(dir, sizeof dir), 0u);
  struct stat st;
  // The name becomes a single file name: a leading % goes before the first dot, each / turns into
  // %2F and the space into %20, so "../../etc/x y" cannot climb out of the objects folder.
  EXPECT_EQ(stat((std::string(dir) + "/objects/%..%2F..%2Fetc%2Fx%20y").c_str(), &st), 0);
  CloseHandle(odd);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(ShareModes, HonouredAcrossProcesses) {
  std::string path = nv::test::Sandbox::FreshDir("xshare") + "/locked.txt";
  HANDLE h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  // Closed so that the helper's handle is the only one that can cause the sharing violation below.
  CloseHandle(h);
  Helper other("open-file", path);
  ASSERT_EQ(other.Line(), "ready");
  EXPECT_EQ(CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFile(path.c_str()));
  other.Kill();
  h = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST(Session, DirectoryIsPrivate) {
  std::string dir = nv::test::Sandbox::Root() + "/session";
  char buf[MAX_PATH];
  ASSERT_EQ(NvGetSessionDirectory(buf, sizeof buf), dir.size());
  EXPECT_EQ(std::string(buf), dir);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // With room for 3 bytes the result is the size needed, terminator included; on success it is the
  // length without it.
  EXPECT_EQ(NvGetSessionDirectory(buf, 3), dir.size() + 1);

  // An existing folder open to others is closed; one of another user is refused.
  std::string loose = nv::test::Sandbox::Root() + "/loose";
  mkdir(loose.c_str(), 0755);
  setenv("NORVALE_SESSION", loose.c_str(), 1);
  EXPECT_EQ(nv::SessionDirectory(), loose);
  stat(loose.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Only root can give a folder to another user, so other accounts skip this part.
  if (geteuid() == 0) {
    std::string foreign = nv::test::Sandbox::Root() + "/foreign";
    mkdir(foreign.c_str(), 0700);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    setenv("NORVALE_SESSION", foreign.c_str(), 1);
    EXPECT_EQ(nv::SessionDirectory(), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  // Puts the sandbox's session directory back for whatever runs later in this process.
  setenv("NORVALE_SESSION", dir.c_str(), 1);
}

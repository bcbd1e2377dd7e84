// Worker threads: started by function or by class, each runs with its own
// thread object, leaves the starting thread's alone, frees its temporary
// handle objects and (with m_bAutoDelete) its object when it ends. Leaks
// and double deletes show under the sanitizers.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testsandbox.h>

#include <atomic>
#include <string>

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

// What a worker saw, written on the worker, read after it ended.
struct Seen {
  CWinThread* thread = nullptr;
  DWORD threadId = 0;
  bool tempsMade = false;
};
Seen g_seen;
HWND g_mainWindow = nullptr;
std::atomic<int> g_deleted{0};

// Temporaries of the worker's own maps: a window object for another
// thread's window and a GDI object.
void MakeTemporaries() {
  CWnd* w = CWnd::FromHandle(g_mainWindow);
  CGdiObject* brush = CGdiObject::FromHandle(::GetStockObject(WHITE_BRUSH));
  g_seen.tempsMade = w && w->m_hWnd == g_mainWindow && brush;
}

UINT AFX_CDECL WorkerProc(LPVOID param) {
  g_seen.thread = AfxGetThread();
  g_seen.threadId = ::GetCurrentThreadId();
  MakeTemporaries();
  return *static_cast<UINT*>(param);
}

// A thread of its own class: InitInstance decides whether Run goes on; the
// exit code is the WM_QUIT code through ExitInstance.
class CQuittingThread : public CWinThread {
  DECLARE_DYNCREATE(CQuittingThread)
 public:
  static inline BOOL s_init = TRUE;
  ~CQuittingThread() override { ++g_deleted; }
  BOOL InitInstance() override {
    g_seen.thread = AfxGetThread();
    g_seen.threadId = ::GetCurrentThreadId();
    MakeTemporaries();
    if (s_init) ::PostQuitMessage(5);
    return s_init;
  }
  int ExitInstance() override { return s_init ? CWinThread::ExitInstance() : 9; }
};
IMPLEMENT_DYNCREATE(CQuittingThread, CWinThread)

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    g_mainWindow = main.m_hWnd;
    g_seen = {};
    g_deleted = 0;
  }
  void TearDown() override {
    main.DestroyWindow();
    AfxDeleteTempMaps();
  }
  CWnd main;
};

TEST_F(ThreadTest, WorkersRunWithTheirOwnObjectAndCleanUpAfterThemselves) {
  enum Start { kFunction, kClass, kMadeHere };
  struct Row {
    const char* name;
    Start start;
    BOOL init;        // the class's InitInstance answer
    BOOL autoDelete;
    DWORD exitCode;
  };
  const Row rows[] = {
      {"function, deleted at the end", kFunction, TRUE, TRUE, 3},
      {"function, kept", kFunction, TRUE, FALSE, 3},
      {"class runs until WM_QUIT", kClass, TRUE, TRUE, 5},
      {"class whose start fails", kClass, FALSE, TRUE, 9},
      {"object made here, then started", kMadeHere, TRUE, TRUE, 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CWinThread* mine = AfxGetThread();
    g_seen = {};
    g_deleted = 0;
    CQuittingThread::s_init = r.init;
    UINT code = 3;
    CWinThread* t = nullptr;
    switch (r.start) {
      case kFunction:
        t = AfxBeginThread(WorkerProc, &code, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        break;
      case kClass:
        t = AfxBeginThread(RUNTIME_CLASS(CQuittingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        break;
      case kMadeHere: {
        // Made on this thread, which has no object yet: it is this
        // thread's until it starts a thread of its own.
        auto* made = new CQuittingThread;
        if (!mine) {
          EXPECT_EQ(AfxGetThread(), made);
        }
        ASSERT_TRUE(made->CreateThread(CREATE_SUSPENDED));
        t = made;
        break;
      }
    }
    ASSERT_NE(t, nullptr);
    // Building and starting the worker's object left this thread's alone.
    EXPECT_EQ(AfxGetThread(), mine);
    t->m_bAutoDelete = r.autoDelete;
    DWORD workerId = t->m_nThreadID;
    HANDLE done = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), t->m_hThread, ::GetCurrentProcess(), &done, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS));
    EXPECT_NE(t->ResumeThread(), static_cast<DWORD>(-1));
    ASSERT_EQ(::WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(::GetExitCodeThread(done, &exitCode));
    ::CloseHandle(done);

    EXPECT_EQ(exitCode, r.exitCode);
    EXPECT_EQ(g_seen.threadId, workerId);
    EXPECT_NE(g_seen.threadId, ::GetCurrentThreadId());
    EXPECT_EQ(g_seen.thread, t);
    EXPECT_TRUE(g_seen.tempsMade);
    EXPECT_EQ(AfxGetThread(), mine);
    if (r.start != kFunction) {
      EXPECT_EQ(g_deleted.load(), r.autoDelete ? 1 : 0);
    }
    if (!r.autoDelete) delete t;
  }
}

TEST_F(ThreadTest, NoProcedureOrNoThreadClassStartsNothing) {
  EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
  EXPECT_EQ(AfxBeginThread(static_cast<CRuntimeClass*>(nullptr)), nullptr);
}

}  // namespace

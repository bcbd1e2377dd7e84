#include "logger/LogIntake.h"

#include <win/atom.h>
#include <win/kernel.h>
#include <win/user.h>
#include <win/userwait.h>

#include <com/runtime.h>

#include "logger/AddInPort.h"
#include "logger/EventStore.h"
#include "logger/LogEvent.h"
#include "logger/LoggerAppCore.h"

CMyThread::~CMyThread() { Stop(); }

bool CMyThread::Start() {
  if (m_thread.joinable()) return m_wndIntake.GetWindow() != nullptr;
  m_startDone = false;
  m_thread = std::thread(&CMyThread::Run, this);
  std::unique_lock<std::mutex> lock(m_startLock);
  m_started.wait(lock, [this] { return m_startDone; });
  if (!m_wndIntake.GetWindow()) {
    lock.unlock();
    m_thread.join();
    return false;
  }
  return true;
}

void CMyThread::Stop() {
  if (!m_thread.joinable()) return;
  if (HWND hwnd = m_wndIntake.GetWindow()) PostMessage(hwnd, WM_CLOSE, 0, 0);
  m_thread.join();
}

struct CMyThread::CallRequest {
  const std::function<void()>* work = nullptr;
  HANDLE done = nullptr;
  std::atomic<bool> ran{false};
};

bool CLogIntakeWnd::Create() {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = &CLogIntakeWnd::WndProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kLogIntakeClass;
  // A class left registered by an earlier intake of this process is fine.
  if (RegisterClass(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  return CreateWindowEx(0, kLogIntakeClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, nullptr, nullptr, nullptr, this) != nullptr;
}

bool CMyThread::InitInstance() {
  m_threadId = GetCurrentThreadId();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool created = m_wndIntake.Create();
  if (created) {
    // Requests are taken from here on; they run once the loop starts.
    std::lock_guard<std::mutex> lock(m_callLock);
    m_acceptCalls = true;
  }
  {
    std::lock_guard<std::mutex> lock(m_startLock);
    m_startDone = true;
  }
  m_started.notify_all();
  return created;
}

void CMyThread::ExitInstance() {
  CoUninitialize();
  m_threadId = 0;
}

void CMyThread::Run() {
  if (InitInstance()) {
    if (m_onStarted) m_onStarted();
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    AbandonCalls();
    if (m_onStopping) m_onStopping();
  }
  ExitInstance();
}

bool CMyThread::RunOnIntakeThread(const std::function<void()>& work, bool modal) {
  if (GetCurrentThreadId() == m_threadId.load()) {
    work();
    return true;
  }
  HWND hwnd = m_wndIntake.GetWindow();
  if (!hwnd) return false;
  auto request = std::make_shared<CallRequest>();
  request->work = &work;
  LPARAM id = 0;
  {
    std::lock_guard<std::mutex> lock(m_callLock);
    if (!m_acceptCalls) return false;
    id = m_nextCall++;
    m_calls[id] = request;
  }
  auto forget = [&] {
    std::lock_guard<std::mutex> lock(m_callLock);
    m_calls.erase(id);
  };
  // Posted, not sent: the intake thread takes requests in its own loop only,
  // never in the middle of a call it makes to an add-in (its COM waits serve
  // sent messages), so no request cuts into another add-in call.
  request->done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!request->done) {
    forget();
    return false;
  }
  if (!PostMessage(hwnd, WM_LOGGER_INTAKE_CALL, 0, id)) {
    forget();
    CloseHandle(request->done);
    return false;
  }
  if (!modal) {
    // Messages sent to this thread are served meanwhile, so the add-in may
    // call back into this thread's windows.
    nv::WaitServing(1, &request->done, 0, INFINITE, 0);
    CloseHandle(request->done);
    return request->ran.load();
  }
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &request->done, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Left for the caller's own loop once the request is over.
        quit = true;
        quitCode = msg.wParam;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  CloseHandle(request->done);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return request->ran.load();
}

void CMyThread::OnIntakeCall(LPARAM id) {
  std::shared_ptr<CallRequest> request;
  {
    std::lock_guard<std::mutex> lock(m_callLock);
    auto it = m_calls.find(id);
    if (it == m_calls.end()) return;
    request = it->second;
    m_calls.erase(it);
  }
  (*request->work)();
  request->ran = true;
  SetEvent(request->done);
}

// Requests still queued when the loop ends are answered as not run, so that no
// caller waits for a thread that is gone.
void CMyThread::AbandonCalls() {
  std::lock_guard<std::mutex> lock(m_callLock);
  m_acceptCalls = false;
  for (auto& [id, request] : m_calls) SetEvent(request->done);
  m_calls.clear();
}

LRESULT CALLBACK CLogIntakeWnd::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<CLogIntakeWnd*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
  return self->Handle(hwnd, msg, wParam, lParam);
}

LRESULT CLogIntakeWnd::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      m_hwnd = hwnd;
      break;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      m_hwnd = nullptr;
      PostQuitMessage(0);
      return 0;
    case WM_LOGGER_REGISTER_PORT:
      return OnRegisterPort(lParam);
    case WM_COPYDATA:
      return OnCopyData(reinterpret_cast<const void*>(lParam));
    case WM_LOGGER_ACTIVATE_PORT:
      OnActivatePort(static_cast<int>(wParam), lParam != 0);
      return 0;
    case WM_LOGGER_INTAKE_CALL:
      m_thread.OnIntakeCall(lParam);
      return 0;
    case WM_LOGGER_INTAKE_FLUSH:
      if (m_listViewExists) {
        std::lock_guard<std::mutex> lock(m_heldLock);
        FlushHeldLocked();
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CLogIntakeWnd::OnRegisterPort(LPARAM atom) {
  char name[256];
  UINT n = GlobalGetAtomName(static_cast<ATOM>(atom), name, sizeof name);
  if (n == 0) return 0;
  bool isNew = false;
  int id = m_store.RegisterPort(std::string(name, n), isNew);
  // The next start of the Logger gives ids above every id this run gave.
  if (isNew) m_app.WriteBaseId(id + 1);
  return id;
}

LRESULT CLogIntakeWnd::OnCopyData(const void* data) {
  const auto* cds = static_cast<const COPYDATASTRUCT*>(data);
  if (!cds || cds->dwData != kLogCopyDataEvent) return TRUE;
  // The record is bounded by the bytes that actually came: a short one is refused.
  LogCopyDataRecord record;
  if (!LogCopyDataRecord::Parse(cds->lpData, cds->lpData ? cds->cbData : 0, record)) return FALSE;
  if (!m_store.IsRegisteredPortId(record.portId)) return FALSE;
  CLogEvent event;
  event.FromCopyRecord(record);
  return Take(event) ? TRUE : FALSE;
}

void CLogIntakeWnd::SetListViewExists(bool exists) {
  m_listViewExists = exists;
  // What was held goes to the store at once, not only behind the next event.
  if (exists)
    if (HWND hwnd = m_hwnd.load()) PostMessage(hwnd, WM_LOGGER_INTAKE_FLUSH, 0, 0);
}

bool CLogIntakeWnd::Take(const CLogEvent& event) {
  std::lock_guard<std::mutex> lock(m_heldLock);
  if (!m_listViewExists) {
    if (m_held.size() >= kMaxHeld) return false;
    m_held.push_back(event);
    return true;
  }
  FlushHeldLocked();
  m_store.AddNewEvent(event);
  return true;
}

void CLogIntakeWnd::FlushHeldLocked() {
  if (m_held.empty()) return;
  std::vector<CLogEvent> held;
  held.swap(m_held);
  for (const CLogEvent& e : held) m_store.AddNewEvent(e);
}

size_t CLogIntakeWnd::GetHeldCount() {
  std::lock_guard<std::mutex> lock(m_heldLock);
  return m_held.size();
}

bool CLogIntakeWnd::RequestPortActivation(int index, bool activate, HWND replyWindow) {
  if (index < 0 || index >= m_app.GetPortCount()) return false;
  HWND hwnd = m_hwnd.load();
  if (!hwnd) return false;
  m_pendingReply = replyWindow;
  return PostMessage(hwnd, WM_LOGGER_ACTIVATE_PORT, static_cast<WPARAM>(index), activate ? 1 : 0) != FALSE;
}

void CLogIntakeWnd::OnActivatePort(int index, bool activate) {
  CPortRef ref = m_app.GetPort(index);
  if (!ref) return;
  auto* port = static_cast<CAddInPort*>(ref.get());
  if (activate) {
    if (!port->IsActive() && m_app.m_activatePort) m_app.m_activatePort(*port);
  } else if (port->IsActive() && m_app.m_deactivatePort) {
    m_app.m_deactivatePort(*port);
  }
  if (HWND reply = m_pendingReply.exchange(nullptr))
    PostMessage(reply, WM_LOGGER_PORT_ACTIVATED, static_cast<WPARAM>(index), port->IsActive() ? 1 : 0);
}

/*
 * Exchanges messages among the members of a group over mailslots, each member owning one numbered
 * slot on its computer. Send writes a datagram to the slots its target covers. At the receiver a
 * reader thread parses, filters and queues it, and the member's window takes the queue on its own
 * thread and hands each message to the handler for its type. m_deliveryLock guards that queue and
 * m_memberLock the collected ping replies; waiting texts and the last drop report belong to the
 * whole process. Sending needs a successful Open, and Close ends the reader before it destroys the
 * window.
 */
#include "logger/AsyncGlobalComm.h"

#include <win/kernel.h>
#include <win/mailslot.h>

#include <mfc/app.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSyncMutexName = "CAsyncGlobalComm_SyncSharedMemory";
constexpr DWORD kErrorHandleEof = 38;

// The computer "." stands for this machine and "*" for a broadcast. Sender and receiver have to
// build the same name, so both cut the group to 8 characters first.
std::string SlotName(const std::string& group8, const std::string& computer, int instance) {
  return "\\\\" + computer + "\\mailslot\\KQ\\AsyncNet\\" + group8 + "\\" + std::to_string(instance);
}

// Text from the start of a payload up to its NUL, or to its end when the
// sender left the NUL off.
std::string PayloadText(const BYTE* data, DWORD length) {
  const void* end = length ? std::memchr(data, 0, length) : nullptr;
  size_t n = end ? static_cast<size_t>(static_cast<const BYTE*>(end) - data) : length;
  return std::string(reinterpret_cast<const char*>(data), n);
}

// The texts waiting for a message box, shared by every member of the process:
// one text box shows at a time, whichever member its text came to.
struct WaitingText {
  std::string text;
  std::string caption;
  HWND owner = nullptr;
};

// The lock guards the other fields and is not held while a box is open, so members on other
// threads can go on adding texts.
struct TextBoxes {
  std::mutex lock;
  std::deque<WaitingText> waiting;
  bool open = false;          // a text's box is open now
  unsigned long dropped = 0;  // since the boxes last ran dry
};

TextBoxes& Boxes() {
  static TextBoxes* boxes = new TextBoxes;  // members may outlive static destruction
  return *boxes;
}

std::string DroppedDeliveriesText(const std::string& group, unsigned long dropped) {
  return "mailslot group " + group + ": " + std::to_string(dropped) + " messages were dropped; at most " +
         std::to_string(CAsyncGlobalComm::kMaxWaitingDeliveries) + " (" +
         std::to_string(CAsyncGlobalComm::kMaxWaitingBytes >> 20) + " MiB) wait to be handled";
}

// The last report, for GetLastDropReport (kept for members closed late).
struct LastReport {
  std::mutex lock;
  std::string line;
};

LastReport& Reported() {
  static LastReport* last = new LastReport;
  return *last;
}

}  // namespace

// Works out which slots to write to and which group fields to put in the message. An id that names
// an instance, such as "PC7:3", gets that one slot and no group, so it reaches the member whatever
// its group. A computer alone keeps the whole instance range, and group and sub-channel then
// select the receivers.
AsyncNetAddress ResolveAsyncNetTarget(const AsyncNetTarget& target, const std::string& ownComputer,
                                      const std::string& group, const std::string& subChannel) {
  AsyncNetAddress a;
  switch (target.kind()) {
    case AsyncNetTarget::AllInSubChannel:
      a.computer = "*";
      a.group = group;
      a.subChannel = subChannel;
      return a;
    case AsyncNetTarget::AllInGroup:
      a.computer = "*";
      a.group = group;
      return a;
    case AsyncNetTarget::Text:
      break;
  }
  int instance = 0;
  bool hasInstance = false;
  SplitSenderId(target.text(), a.computer, instance, hasInstance);
  // The instance travels as one byte, and 0 means no particular one.
  a.targetInstance = static_cast<BYTE>(instance);
  if (a.targetInstance != 0) {
    a.firstInstance = a.lastInstance = a.targetInstance;
  } else {
    a.group = group;
    a.subChannel = subChannel;
  }
  if (EqualNoCase(a.computer, ownComputer)) a.computer = ".";
  return a;
}

// The filter has no lock of its own: Open sets the identity before it starts the reader, which
// then calls Filter.
void CAsyncNetFilter::SetIdentity(std::string computer, int instance, std::string group, std::string subChannel) {
  m_computer = std::move(computer);
  m_instance = instance;
  m_group = std::move(group);
  m_subChannel = std::move(subChannel);
}

void CAsyncNetFilter::Forget() {
  m_index.clear();
  m_senders.clear();
}

// Checks the address first and the sender's history last, so that messages meant for others take
// no place in the sender list. The list runs from the sender silent the longest to the one heard
// last, and m_index finds an entry by id.
CAsyncNetFilter::Verdict CAsyncNetFilter::Filter(const AsyncNetMessage& m, DWORD now) {
  // Together with kMaxSenders this bounds the memory that remembered ids can take.
  if (m.senderId.size() > kMaxSenderId) return DropSender;
  bool own = false;
  std::string computer;
  int instance = 0;
  bool hasInstance = false;
  SplitSenderId(m.senderId, computer, instance, hasInstance);
  if (hasInstance && instance == m_instance && EqualNoCase(computer, m_computer)) {
    if (m_dropOwn) return DropOwn;
    own = true;
  }
  if (m.targetInstance != 0 && m.targetInstance != m_instance) return DropTarget;
  if (!m.group.empty() && !EqualNoCase(m.group, m_group)) return DropGroup;
  if (!m.subChannel.empty() && !EqualNoCase(m.subChannel, m_subChannel)) return DropSubChannel;

  auto found = m_index.find(m.senderId);
  std::list<Sender>::iterator sender;
  bool duplicate = false;
  if (found != m_index.end()) {
    sender = found->second;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFB to 5 is 10
    // ms. Within the window a number equal to the last or a little below it is a repeat; one that
    // lies kDuplicateSpan or more behind is taken as new.
    if (now - sender->lastArrival < kDuplicateWindowMs)
      duplicate = m.sequence <= sender->lastSequence && sender->lastSequence - m.sequence < kDuplicateSpan;
    // Heard now: the last to be forgotten.
    m_senders.splice(m_senders.end(), m_senders, sender);
  } else {
    if (m_senders.size() >= kMaxSenders) {
      // The index entry goes first, because its key is read from the list element removed next.
      m_index.erase(m_senders.front().id);
      m_senders.pop_front();
    }
    sender = m_senders.insert(m_senders.end(), Sender{m.senderId, 0, 0});
    m_index.emplace(sender->id, sender);
  }
  // A repeat must not lower the number. After 100, a late 99 would otherwise set it back and let a
  // second 100 through. The arrival time is renewed even by a repeat, which extends the window.
  if (!duplicate) sender->lastSequence = m.sequence;
  sender->lastArrival = now;
  if (duplicate) return DropDuplicate;
  return own ? DeliverOwn : Deliver;
}

CAsyncGlobalComm::CAsyncGlobalComm() {
  m_syncMutex = ::CreateMutex(nullptr, FALSE, kSyncMutexName);
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (::GetComputerName(name, &size)) m_computer.assign(name, strnlen(name, 15));
  // The first number differs from one start to the next, so that a restarted
  // member is not taken for a repeat of its former self.
  m_nextSequence = ::GetTickCount();
}

CAsyncGlobalComm::~CAsyncGlobalComm() {
  CAsyncGlobalComm::Close();
  if (m_syncMutex) ::CloseHandle(m_syncMutex);
}

// Claims the lowest free instance from firstInstance up and returns FALSE when none is left or the
// member is already open. It still returns TRUE when the reader thread can't start.
int CAsyncGlobalComm::Open(const char* group, const char* subChannel, int firstInstance) {
  if (IsOpen()) return FALSE;
  m_group = group ? group : "";
  m_subChannel = subChannel ? subChannel : "";
  // Two processes searching for a free instance at once would both find the
  // same one free; the machine-wide mutex makes the search one at a time.
  bool locked = m_syncMutex && ::WaitForSingleObject(m_syncMutex, INFINITE) != WAIT_FAILED;
  // Groups that agree in their first 8 characters share slot names; the group
  // field of each message tells them apart.
  m_slotGroup = m_group.substr(0, 8);
  for (int n = firstInstance < 1 ? 1 : firstInstance; n <= kMaxInstance && !IsOpen(); ++n) {
    // Creating a slot fails when its name exists, so success both finds a free number and claims
    // it. Reads on it wait without a time limit.
    HANDLE h = ::CreateMailslot(SlotName(m_slotGroup, ".", n).c_str(), static_cast<DWORD>(kAsyncNetMaxMessage),
                                MAILSLOT_WAIT_FOREVER, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      m_slot = h;
      m_instance = n;
    }
  }
  if (IsOpen()) {
    // Identity, window and m_running all have to be ready before the thread starts: the reader
    // uses the filter, posts to the window and leaves its loop when m_running is 0.
    m_filter.SetIdentity(m_computer, m_instance, m_group, m_subChannel);
    m_filter.Forget();
    // The window belongs to the thread that calls Open. The handlers run there, so that thread has
    // to run a message loop.
    CreateEx(0, AfxRegisterWndClass(0), "CAsyncGlobalComm", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
    m_running = 1;
    try {
      m_reader = std::thread(&CAsyncGlobalComm::AsyncNetReader, this);
    } catch (...) {
      m_running = 0;  // open for sending, deaf to the group
    }
  }
  if (locked) ::ReleaseMutex(m_syncMutex);
  return IsOpen() ? TRUE : FALSE;
}

void CAsyncGlobalComm::Close() {
  // The reader goes first: closing the slot ends its pending read at once, so
  // the join never waits on a datagram that may never come.
  m_running = 0;
  HANDLE slot = m_slot;
  m_slot = INVALID_HANDLE_VALUE;
  if (slot != INVALID_HANDLE_VALUE) ::CloseHandle(slot);
  if (m_reader.joinable()) m_reader.join();
  if (m_alertBeep) StopAlertBeep();
  // A window can be destroyed only by the thread that created it, so Close belongs on the thread
  // that called Open. It can't run on the reader either, which it joins.
  if (m_hWnd) DestroyWindow();
  unsigned long dropped = 0;
  {
    std::lock_guard<std::mutex> lock(m_deliveryLock);
    // With the reader gone nothing is added any more; messages that still wait are discarded
    // unhandled.
    m_deliveries.clear();
    m_deliveryBytes = 0;
    dropped = m_droppedDeliveries;
    m_droppedDeliveries = 0;
  }
  if (dropped) ReportDrops(DroppedDeliveriesText(m_group, dropped));
  // A posted request to show texts went with the window. Left set, the flag would keep OnText from
  // posting another after the next Open.
  m_showPosted = false;
  {
    std::lock_guard<std::mutex> lock(m_memberLock);
    m_collecting = false;
  }
}

void CAsyncGlobalComm::AsyncNetReader() {
  std::vector<BYTE> buffer(kAsyncNetMaxMessage);
  // The reader keeps its own copy of the handle, as Close overwrites m_slot while this loop may
  // still run.
  HANDLE slot = m_slot;
  while (m_running) {
    DWORD read = 0;
    if (!::ReadFile(slot, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      DWORD error = ::GetLastError();
      // These two errors end the loop, as the slot is closed; after any other the read is tried
      // again.
      if (error == kErrorHandleEof || error == ERROR_INVALID_HANDLE) break;
      continue;
    }
    if (!m_running) break;
    Receive(buffer.data(), read);
  }
}

// Runs on the reader thread and calls no handler; it only queues what the filter lets through.
void CAsyncGlobalComm::Receive(const BYTE* data, size_t size) {
  AsyncNetMessage m;
  if (!ParseAsyncNetMessage(data, size, m)) return;
  CAsyncNetFilter::Verdict v = m_filter.Filter(m, ::GetTickCount());
  if (v != CAsyncNetFilter::Deliver && v != CAsyncNetFilter::DeliverOwn) return;
  AsyncNetDelivery d;
  d.bytes.reserve(1 + m.payload.size());
  // The type goes in front of the payload, so a delivery has at least one byte, which OnDeliver
  // relies on when it reads the first.
  d.bytes.push_back(m.type);
  d.bytes.insert(d.bytes.end(), m.payload.begin(), m.payload.end());
  d.own = v == CAsyncNetFilter::DeliverOwn;
  d.senderId = std::move(m.senderId);
  // OnDeliver subtracts this same sum; the two have to stay alike or the byte limit drifts.
  const size_t bytes = d.bytes.size() + d.senderId.size();
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(m_deliveryLock);
    // A thread held up in a handler (or by anything else) must not let the
    // group fill this process's memory meanwhile.
    if (m_deliveries.size() >= kMaxWaitingDeliveries || m_deliveryBytes + bytes > kMaxWaitingBytes) {
      ++m_droppedDeliveries;
      return;
    }
    // Read under the same lock as the insertion, so that exactly the message that ends an empty
    // queue posts the notice.
    first = m_deliveries.empty();
    m_deliveryBytes += bytes;
    m_deliveries.push_back(std::move(d));
  }
  // One notice for a run of messages: the window takes every message that
  // waits when it comes, so a notice per message would only fill its queue.
  if (first) ::PostMessage(m_hWnd, WM_ASYNCNET_DELIVER, 0, 0);
}

void CAsyncGlobalComm::SetDropOwn(bool drop) { m_filter.m_dropOwn = drop; }

std::string CAsyncGlobalComm::GetSenderId() const {
  return m_computer + ":" + std::to_string(m_instance);
}

// Returns TRUE when at least one slot took one whole copy. That says nothing about whether a
// member handled it. A slot that can't be opened is skipped.
int CAsyncGlobalComm::Send(BYTE type, const void* data, DWORD length, const AsyncNetTarget& target) {
  if (!IsOpen()) return FALSE;
  AsyncNetAddress a = ResolveAsyncNetTarget(target, m_computer, m_group, m_subChannel);
  AsyncNetMessage m;
  // One number serves all instances and all m_repeat copies, which is how a receiver knows the
  // second copy as a repeat of the first.
  m.sequence = m_nextSequence.fetch_add(1);
  m.senderId = GetSenderId();
  m.group = a.group;
  m.subChannel = a.subChannel;
  m.targetInstance = a.targetInstance;
  m.type = type;
  if (data && length) m.payload.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
  std::vector<BYTE> bytes = BuildAsyncNetMessage(m);
  bool any = false;
  for (int n = a.firstInstance; n <= a.lastInstance; ++n) {
    HANDLE h = ::CreateFile(SlotName(m_slotGroup, a.computer, n).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    for (int r = 0; r < m_repeat; ++r) {
      DWORD written = 0;
      if (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size())
        any = true;
    }
    ::CloseHandle(h);
  }
  return any ? TRUE : FALSE;
}

int CAsyncGlobalComm::SendData(const void* data, DWORD length, const AsyncNetTarget& target) {
  return Send(ANT_DATA, data, length, target);
}

int CAsyncGlobalComm::Ping(const AsyncNetTarget& target) { return Send(ANT_PING, nullptr, 0, target); }

// The payload is the two bytes, then the text and its NUL; a null text leaves just the NUL.
// Dispatch takes it apart in the same order.
int CAsyncGlobalComm::SendAlert(const AsyncNetTarget& target, BYTE beep, BYTE second, const char* text) {
  std::vector<BYTE> p{beep, second};
  if (text) p.insert(p.end(), text, text + std::strlen(text));
  p.push_back(0);
  return Send(ANT_ALERT, p.data(), static_cast<DWORD>(p.size()), target);
}

int CAsyncGlobalComm::SendText(const AsyncNetTarget& target, const char* text) {
  std::string t = text ? text : "";
  return Send(ANT_TEXT, t.c_str(), static_cast<DWORD>(t.size() + 1), target);
}

int CAsyncGlobalComm::SendCommand(const AsyncNetTarget& target, BYTE command) {
  return Send(ANT_REMOTE_CLOSE, &command, 1, target);
}

int CAsyncGlobalComm::RequestInfo(const AsyncNetTarget& target) { return Send(ANT_INFO_REQUEST, nullptr, 0, target); }

int CAsyncGlobalComm::SendInfo(const AsyncNetTarget& target) {
  AsyncNetInfo info;
  info.group = m_group;
  info.subChannel = m_subChannel;
  char path[4096] = {};
  DWORD n = ::GetModuleFileName(nullptr, path, sizeof path);
  // A result that fills the buffer means the path was cut. It is then treated as unknown, and
  // folder, file and time stay unset.
  std::string module(path, n < sizeof path ? n : 0);
  size_t cut = module.find_last_of("\\/");
  if (cut != std::string::npos) {
    info.programFolder = module.substr(0, cut);
    info.programFile = module.substr(cut + 1);
  }
  struct stat st {};
  if (!module.empty() && ::stat(module.c_str(), &st) == 0) info.programTime = static_cast<DWORD>(st.st_mtime);
  info.system = GetOSDescription();
  char user[256] = {};
  DWORD userSize = sizeof user;
  if (::GetUserName(user, &userSize)) info.user.assign(user, strnlen(user, 255));
  std::vector<BYTE> record = BuildAsyncNetInfo(info);
  return Send(ANT_INFO, record.data(), static_cast<DWORD>(record.size()), target);
}

std::string CAsyncGlobalComm::DescribeVersion(const OSVERSIONINFO& v) {
  std::string name;
  // Windows 95 and 98 keep version digits in the upper half of the build number, so only the lower
  // 16 bits count: 0x040A08AE gives 2222. NT uses the whole value.
  DWORD build = v.dwBuildNumber & 0xFFFF;
  switch (v.dwPlatformId) {
    case 0:
      name = "Windows 3.1";
      break;
    case 1:
      name = v.dwMinorVersion == 0 ? "Windows 95" : "Windows 98";
      break;
    case VER_PLATFORM_WIN32_NT:
      name = v.dwMajorVersion < 5 ? "Windows NT" : "Windows 2000";
      build = v.dwBuildNumber;
      break;
    default:
      break;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, " Build %u", static_cast<unsigned>(build));
  return name + buf;
}

std::string CAsyncGlobalComm::GetOSDescription() {
  OSVERSIONINFO v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!::GetVersionEx(&v)) return "";
  return DescribeVersion(v);
}

// Starts the collection and returns at once. Replies to the ping gather through OnPingReply until
// the timer fires after collectMs, and OnTimer then shows the list. A second call meanwhile
// returns FALSE.
int CAsyncGlobalComm::ListMembers(UINT collectMs) {
  if (!IsOpen()) return FALSE;
  {
    std::lock_guard<std::mutex> lock(m_memberLock);
    if (m_collecting) return FALSE;
    m_members.clear();
    // Set before the ping goes out, so that an early reply is not turned away; a failed ping takes
    // it back.
    m_collecting = true;
  }
  if (!Ping(AsyncNetTarget::SubChannel())) {
    std::lock_guard<std::mutex> lock(m_memberLock);
    m_collecting = false;
    return FALSE;
  }
  SetTimer(kTimerListMembers, collectMs);
  // OnTimer takes this wait cursor back with -1; the two calls have to stay paired.
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
  return TRUE;
}

bool CAsyncGlobalComm::IsCollecting() {
  std::lock_guard<std::mutex> lock(m_memberLock);
  return m_collecting;
}

std::vector<std::string> CAsyncGlobalComm::GetMembers() {
  std::lock_guard<std::mutex> lock(m_memberLock);
  return m_members;
}

HWND CAsyncGlobalComm::GetMainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

LRESULT CAsyncGlobalComm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ASYNCNET_DELIVER) {
    OnDeliver();
    return 0;
  }
  if (message == WM_ASYNCNET_SHOW_TEXTS) {
    OnShowTexts();
    return 0;
  }
  if (message == WM_TIMER && (wParam == kTimerListMembers || wParam == kTimerAlertBeep)) {
    OnTimer(wParam);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Takes up to kDeliveriesPerTurn messages per call, so that a steady stream leaves the window time
// for its other messages.
void CAsyncGlobalComm::OnDeliver() {
  // A handler that runs a dialog's loop (a save prompt, say) would otherwise
  // get the next message inside that loop, whose handler could open another:
  // a stream of messages would nest loops until the stack ran out. The
  // messages wait instead, and the handler's caller below takes them once it
  // returns.
  if (m_delivering) return;
  m_delivering = true;
  size_t handled = 0;
  bool more = false;
  unsigned long dropped = 0;
  for (;;) {
    AsyncNetDelivery d;
    {
      std::lock_guard<std::mutex> lock(m_deliveryLock);
      if (m_deliveries.empty()) {
        // The drop count is taken only once the queue has run dry, which gives one report for a
        // whole flood instead of one per turn.
        dropped = m_droppedDeliveries;
        m_droppedDeliveries = 0;
        break;
      }
      if (handled == kDeliveriesPerTurn) {
        more = true;
        break;
      }
      d = std::move(m_deliveries.front());
      m_deliveries.pop_front();
      m_deliveryBytes -= d.bytes.size() + d.senderId.size();
    }
    ++handled;
    m_currentIsOwn = d.own ? 1 : 0;
    // Called without the lock, so the reader can go on queuing while a handler runs.
    Dispatch(d.bytes[0], d.bytes.data() + 1, static_cast<DWORD>(d.bytes.size() - 1), d.senderId);
    if (!m_hWnd) break;  // closed by the handler
  }
  m_delivering = false;
  // The rest on the window's next turn; the reader posts again only for a
  // message that finds none waiting.
  if (more && m_hWnd) ::PostMessage(m_hWnd, WM_ASYNCNET_DELIVER, 0, 0);
  if (dropped) ReportDrops(DroppedDeliveriesText(m_group, dropped));
}

// Replies go to the sender's id, and so to the one instance that asked. Lengths are checked before
// fixed bytes are read, and unknown types are ignored.
void CAsyncGlobalComm::Dispatch(BYTE type, const BYTE* data, DWORD length, const std::string& senderId) {
  switch (type) {
    case ANT_DATA:
      OnDataMessage(data, length, senderId);
      break;
    case ANT_PING:
      Send(ANT_PING_REPLY, nullptr, 0, senderId);
      break;
    case ANT_ALERT:
      if (length >= 2) OnAlert(data[0], data[1], PayloadText(data + 2, length - 2), senderId);
      break;
    case ANT_TEXT:
      OnText(PayloadText(data, length), senderId);
      break;
    case ANT_REMOTE_CLOSE:
      if (length >= 1) OnRemoteClose(data[0], senderId);
      break;
    case ANT_INFO_REQUEST:
      SendInfo(senderId);
      break;
    case ANT_PING_REPLY:
      OnPingReply(senderId);
      break;
    case ANT_INFO:
      OnInfo(senderId, data, length);
      break;
    default:
      break;
  }
}

void CAsyncGlobalComm::OnDataMessage(const BYTE*, DWORD, const std::string&) {}

void CAsyncGlobalComm::OnPingReply(const std::string& senderId) {
  std::lock_guard<std::mutex> lock(m_memberLock);
  // Replies from as many senders as the filter remembers; anyone can answer.
  if (m_collecting && m_members.size() < CAsyncNetFilter::kMaxSenders) m_members.push_back(senderId);
}

void CAsyncGlobalComm::OnInfo(const std::string&, const BYTE* data, DWORD length) {
  ReadAsyncNetInfo(data, length, m_peerInfo);
}

// Queues the text for the whole process. If no box is open, this member's window is asked to show
// it; otherwise the loop that runs the open box will come to it.
void CAsyncGlobalComm::OnText(const std::string& text, const std::string& senderId) {
  TextBoxes& boxes = Boxes();
  bool show = false;
  {
    std::lock_guard<std::mutex> lock(boxes.lock);
    // While no box is open yet, the first text that waits is the next box.
    if (boxes.waiting.size() >= kMaxWaitingTexts + (boxes.open ? 0 : 1)) {
      ++boxes.dropped;
      return;
    }
    boxes.waiting.push_back({text, "Message From " + senderId, GetMainWindow()});
    show = !boxes.open;
  }
  // The box opens from a message of its own, never inside the handler: the
  // handler returns at once, and the box's loop goes on taking messages.
  if (show && !m_showPosted && m_hWnd) m_showPosted = ::PostMessage(m_hWnd, WM_ASYNCNET_SHOW_TEXTS, 0, 0) != FALSE;
}

// The first member to get here shows the texts of all members, one after another, and returns when
// none waits.
void CAsyncGlobalComm::OnShowTexts() {
  m_showPosted = false;
  TextBoxes& boxes = Boxes();
  unsigned long dropped = 0;
  {
    std::lock_guard<std::mutex> lock(boxes.lock);
    // The open box's loop shows whatever waits once the user closes it.
    if (boxes.open) return;
    boxes.open = true;
  }
  for (;;) {
    WaitingText t;
    {
      std::lock_guard<std::mutex> lock(boxes.lock);
      if (boxes.waiting.empty()) {
        // Cleared under the same lock that found the queue empty. Between two separate steps a new
        // text could still see an open box, post nothing and stay unseen.
        boxes.open = false;
        dropped = boxes.dropped;
        boxes.dropped = 0;
        break;
      }
      t = std::move(boxes.waiting.front());
      boxes.waiting.pop_front();
    }
    // The window may have been destroyed while the text waited; the box then opens without an
    // owner.
    HWND owner = t.owner && ::IsWindow(t.owner) ? t.owner : nullptr;
    ::MessageBox(owner, t.text.c_str(), t.caption.c_str(), MB_OK);
  }
  if (dropped)
    ReportDrops("mailslot groups: " + std::to_string(dropped) + " text messages were dropped; at most " +
                std::to_string(kMaxWaitingTexts) + " wait while a text's message box is open");
}

void CAsyncGlobalComm::ReportDrops(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  LastReport& last = Reported();
  std::lock_guard<std::mutex> lock(last.lock);
  last.line = line;
}

std::string CAsyncGlobalComm::GetLastDropReport() {
  LastReport& last = Reported();
  std::lock_guard<std::mutex> lock(last.lock);
  return last.line;
}

// A nonzero beep starts the repeating sound, and further ones leave the running timer alone; 0
// stops it. The text is optional and takes the same way as a text message.
void CAsyncGlobalComm::OnAlert(BYTE beep, BYTE, const std::string& text, const std::string& senderId) {
  if (beep) {
    if (!m_alertBeep) SetTimer(kTimerAlertBeep, kAlertBeepMs);
    m_alertBeep = 1;
  } else if (m_alertBeep) {
    StopAlertBeep();
  }
  if (!text.empty()) OnText(text, senderId);
}

void CAsyncGlobalComm::StopAlertBeep() {
  if (m_hWnd) KillTimer(kTimerAlertBeep);
  m_alertBeep = 0;
}

// Command 0 destroys the main window without a WM_CLOSE, so its close handling is passed over.
// Command 1 closes only if SaveAllModified agrees, and 2 sends WM_CLOSE directly. Without a main
// window nothing happens.
void CAsyncGlobalComm::OnRemoteClose(BYTE command, const std::string&) {
  HWND main = GetMainWindow();
  if (!main) return;
  switch (command) {
    case 0:
      ::DestroyWindow(main);
      break;
    case 1: {
      CWinApp* app = AfxGetApp();
      if (!app || app->SaveAllModified()) ::SendMessage(main, WM_CLOSE, 0, 0);
      break;
    }
    case 2:
      ::SendMessage(main, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void CAsyncGlobalComm::OnTimer(UINT_PTR id) {
  if (id == kTimerAlertBeep) {
    ::MessageBeep(0xFFFFFFFF);
    return;
  }
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
  // Windows timers repeat, so this one is stopped before the message box opens; the box's own loop
  // would otherwise deliver it again.
  KillTimer(kTimerListMembers);
  std::string lines;
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(m_memberLock);
    m_collecting = false;
    int number = 2;
    for (const std::string& id2 : m_members) {
      char line[64];
      std::snprintf(line, sizeof line, "%d. ", number++);
      lines += line + id2 + "\n";
    }
    count = m_members.size();
  }
  char head[128];
  std::snprintf(head, sizeof head, "%d members in group.\n\nGroup members:\n\n1. ", static_cast<int>(count + 1));
  std::string text = head + GetSenderId() + "  <Self>\n" + lines;
  ::MessageBox(GetMainWindow(), text.c_str(), "Members In Group", MB_OK);
}

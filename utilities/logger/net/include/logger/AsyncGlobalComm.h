// CAsyncGlobalComm: one member of a mailslot group.
//
// A member owns the slot "\\.\mailslot\KQ\AsyncNet\<first 8 of group>\<n>"
// for the first free instance n from 1 to 6 on its computer. A reader thread
// takes each datagram from the slot, checks and filters it, and hands it to a
// hidden window of the thread that opened the member, whose handlers then run
// on that thread. Sending is a plain write to the receivers' slots, possible
// from any thread.
#pragma once

#include <mfc/wnd.h>

#include <atomic>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "logger/AsyncNetWire.h"

// Who a message goes to: every member of the sender's group and sub-channel,
// every member of its group, or a computer with an optional ":instance".
class AsyncNetTarget {
 public:
  enum Kind { Text, AllInSubChannel, AllInGroup };
  AsyncNetTarget(const char* text) : m_kind(Text), m_text(text ? text : "") {}  // NOLINT: a text is a target
  AsyncNetTarget(std::string text) : m_kind(Text), m_text(std::move(text)) {}   // NOLINT
  static AsyncNetTarget SubChannel() { return AsyncNetTarget(AllInSubChannel); }
  static AsyncNetTarget Group() { return AsyncNetTarget(AllInGroup); }
  Kind kind() const { return m_kind; }
  const std::string& text() const { return m_text; }

 private:
  explicit AsyncNetTarget(Kind kind) : m_kind(kind) {}
  Kind m_kind;
  std::string m_text;
};

// Where a send goes and what its header carries.
struct AsyncNetAddress {
  std::string computer;  // "." for this computer, "*" for every computer
  std::string group;     // group and sub-channel fields of the header
  std::string subChannel;
  BYTE targetInstance = 0;
  int firstInstance = 1;  // the slots written
  int lastInstance = 6;
};
AsyncNetAddress ResolveAsyncNetTarget(const AsyncNetTarget& target, const std::string& ownComputer,
                                      const std::string& group, const std::string& subChannel);

// The reader's rules, in the order they apply. Kept apart from the slot so that
// the timing rules can be driven with any tick values.
//
// Whoever reaches the slot chooses the sender ids, so what the filter keeps
// of them is bounded: an id longer than any member's is refused before it is
// kept, and the senders remembered for the duplicate rule are at most
// kMaxSenders, the one heard longest ago forgotten first. The rule only looks
// at senders heard in the last five seconds, so it stays exact for every
// sender unless more than kMaxSenders were heard within that time.
class CAsyncNetFilter {
 public:
  enum Verdict { Deliver, DeliverOwn, DropOwn, DropTarget, DropGroup, DropSubChannel, DropDuplicate, DropSender };
  static constexpr DWORD kDuplicateWindowMs = 5000;
  static constexpr DWORD kDuplicateSpan = 100;
  // A member's id is a computer name of at most 15 characters, ":" and its
  // instance; this leaves room for a name a little longer than that.
  static constexpr size_t kMaxSenderId = 64;
  static constexpr size_t kMaxSenders = 256;

  void SetIdentity(std::string computer, int instance, std::string group, std::string subChannel);
  Verdict Filter(const AsyncNetMessage& message, DWORD now);
  // Forgets every sender (a member that opens again starts afresh).
  void Forget();
  size_t GetSenderCount() const { return m_senders.size(); }
  bool Remembers(const std::string& senderId) const { return m_index.count(senderId) != 0; }

  bool m_dropOwn = true;

 private:
  struct Sender {
    std::string id;
    DWORD lastSequence = 0;
    DWORD lastArrival = 0;
  };

  std::string m_computer;
  int m_instance = 0;
  std::string m_group;
  std::string m_subChannel;
  // Least recently heard first; the index's keys view the ids kept in the list.
  std::list<Sender> m_senders;
  std::unordered_map<std::string_view, std::list<Sender>::iterator> m_index;
};

class CAsyncGlobalComm : public CWnd {
 public:
  static constexpr int kMaxInstance = 6;
  static constexpr UINT WM_ASYNCNET_DELIVER = WM_USER + 1;
  // Shows the texts that wait for a message box (posted, so that no delivery
  // ever runs a message box's loop itself).
  static constexpr UINT WM_ASYNCNET_SHOW_TEXTS = WM_USER + 2;
  // Texts that arrive while a text's message box is open (or about to open)
  // wait for it to close, at most this many; the ones after them are dropped
  // and counted. One box shows at a time in the whole process, whichever
  // member the text came to.
  static constexpr size_t kMaxWaitingTexts = 16;
  // Messages wait for the window's thread while it is busy (or while one of
  // them is being handled: a handler that runs a dialog's loop gets the next
  // one only after it returns), at most this many and this many bytes; the
  // ones after them are dropped and counted.
  static constexpr size_t kMaxWaitingDeliveries = 1024;
  static constexpr size_t kMaxWaitingBytes = size_t{4} << 20;
  // Messages handled in one turn of the window's thread, so that a steady
  // stream of datagrams cannot keep it from painting and from its input.
  static constexpr size_t kDeliveriesPerTurn = 64;
  static constexpr UINT_PTR kTimerListMembers = 1;
  static constexpr UINT_PTR kTimerAlertBeep = 2;
  static constexpr UINT kAlertBeepMs = 450;

  CAsyncGlobalComm();
  ~CAsyncGlobalComm() override;

  // Nonzero when a slot was free from firstInstance to 6; zero when already open.
  int Open(const char* group, const char* subChannel, int firstInstance);
  // Closes the slot, which ends the reader's pending read, and waits for the
  // reader to finish; then the hidden window goes. The instance is free again.
  virtual void Close();

  int Send(BYTE type, const void* data, DWORD length, const AsyncNetTarget& target);
  int SendData(const void* data, DWORD length, const AsyncNetTarget& target);
  int Ping(const AsyncNetTarget& target);
  int SendAlert(const AsyncNetTarget& target, BYTE beep, BYTE second, const char* text = nullptr);
  int SendText(const AsyncNetTarget& target, const char* text);
  int SendCommand(const AsyncNetTarget& target, BYTE command);
  int RequestInfo(const AsyncNetTarget& target);
  virtual int SendInfo(const AsyncNetTarget& target);
  // Pings the sub-channel and shows who answered after collectMs.
  int ListMembers(UINT collectMs);

  std::string GetSenderId() const;
  bool IsOpen() const { return m_slot != INVALID_HANDLE_VALUE; }
  int GetInstance() const { return m_instance; }
  const std::string& GetComputer() const { return m_computer; }
  const std::string& GetGroup() const { return m_group; }
  const std::string& GetSubChannel() const { return m_subChannel; }
  bool IsAlertBeeping() const { return m_alertBeep != 0; }
  bool IsCurrentMessageOwn() const { return m_currentIsOwn != 0; }
  bool IsCollecting();
  std::vector<std::string> GetMembers();
  const AsyncNetInfo& GetLastPeerInfo() const { return m_peerInfo; }
  // The Logger leaves both as constructed; tests turn the own-message drop off.
  void SetDropOwn(bool drop);
  void SetRepeatCount(int count) { m_repeat = count < 1 ? 1 : count; }

  // What the program's error output said last about dropped messages (for the
  // tests, which have no other view of it in-process).
  static std::string GetLastDropReport();

  // The system's name and build, from the platform's version query.
  static std::string GetOSDescription();
  static std::string DescribeVersion(const OSVERSIONINFO& v);

 protected:
  virtual void OnRemoteClose(BYTE command, const std::string& senderId);
  virtual void OnAlert(BYTE beep, BYTE second, const std::string& text, const std::string& senderId);
  virtual void OnText(const std::string& text, const std::string& senderId);
  virtual void OnPingReply(const std::string& senderId);
  virtual void OnDataMessage(const BYTE* data, DWORD length, const std::string& senderId);
  virtual void OnInfo(const std::string& senderId, const BYTE* data, DWORD length);
  virtual void Dispatch(BYTE type, const BYTE* data, DWORD length, const std::string& senderId);
  // The window that owns message boxes and receives the remote close (the
  // application's main window; none without one).
  virtual HWND GetMainWindow();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct AsyncNetDelivery {
    std::vector<BYTE> bytes;  // from the type byte on
    bool own = false;
    std::string senderId;
  };

  // The reader thread of the member's slot.
  void AsyncNetReader();
  void Receive(const BYTE* data, size_t size);
  void OnDeliver();
  void OnShowTexts();
  // Writes a line on the program's error output.
  static void ReportDrops(const std::string& line);
  void OnTimer(UINT_PTR id);
  void StopAlertBeep();

  HANDLE m_syncMutex = nullptr;
  std::thread m_reader;
  std::atomic<int> m_running{0};
  int m_instance = 0;
  int m_currentIsOwn = 0;
  CAsyncNetFilter m_filter;  // the reader's
  std::atomic<DWORD> m_nextSequence{0};
  int m_repeat = 1;
  int m_alertBeep = 0;
  std::mutex m_memberLock;
  std::vector<std::string> m_members;
  bool m_collecting = false;
  HANDLE m_slot = INVALID_HANDLE_VALUE;
  std::string m_slotGroup;  // the group's first 8 characters, as slot names carry it
  std::string m_group;
  std::string m_subChannel;
  std::string m_computer;
  AsyncNetInfo m_peerInfo;

  std::mutex m_deliveryLock;
  std::deque<AsyncNetDelivery> m_deliveries;  // and the two counts below, under the lock
  size_t m_deliveryBytes = 0;
  unsigned long m_droppedDeliveries = 0;
  bool m_delivering = false;  // a handler runs (the window's thread only)
  bool m_showPosted = false;  // a WM_ASYNCNET_SHOW_TEXTS waits (the window's thread only)
};

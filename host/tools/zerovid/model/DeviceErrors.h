// The boxes by which the device's errors reach the person, one at a time.
//
// The receive code reports a text (an error status of a reply, a message
// that makes no sense) and goes on at once; the frame shows the box later,
// outside the receive path, so that everything the device sends meanwhile is
// handled. A device that sends the same error again and again (a flood of
// error replies) gets one box: a text that comes again while its box is up,
// or within a short quiet time of its last coming, is counted, and the count
// is said in the status bar, instead of opening another box. A text that
// comes after a quiet time opens its box again. Another text waits for its
// own box (once, however often it comes meanwhile).
//
// Texts that differ only in their numbers (a status word, a length) are one
// error: a device whose error replies carry a status that changes each time
// still gets one box, and a box waiting for it shows the latest text. Few
// boxes wait at a time; an error that comes while they are all taken is
// counted in the status bar instead.
//
// Times are the caller's milliseconds (the system's tick count in the
// program).
#pragma once

#include <win/types.h>

#include <deque>
#include <map>
#include <optional>
#include <string>

class CDeviceErrors {
 public:
  // How long a text must stay away before it opens a box again.
  static constexpr ULONGLONG kQuietMs = 2000;
  // How many boxes wait behind the one up, at most.
  static constexpr size_t kMaxWaiting = 4;

  struct Box {
    std::string text;
    std::string caption;  // empty: the application's title
    UINT type = 0;
  };

  // A text the device's messages gave. true when a box for it is now
  // waiting to be shown (the caller arranges for TakeNext to be called).
  bool Report(const std::string& text, const std::string& caption, UINT type, ULONGLONG now);
  // The box to show now, taken off the queue; none while a box is up or
  // nothing waits. The caller shows it and calls BoxClosed after.
  std::optional<Box> TakeNext();
  void BoxClosed();

  bool IsBoxUp() const { return m_bBoxUp; }
  bool HasWaiting() const { return !m_waiting.empty(); }
  // The texts counted instead of shown, in all.
  DWORD GetRepeats() const { return m_nRepeats; }
  // What the status bar says of the last text counted: the text and how
  // often it came again without a box; empty before any.
  const std::string& GetStatusText() const { return m_strStatus; }

 private:
  struct Seen {
    ULONGLONG last = 0;  // when it last came
    DWORD again = 0;     // how often it came without a box of its own
  };
  // Texts kept for their quiet time; older ones go once there are more.
  static constexpr size_t kKeptTexts = 64;

  // The error a text is: the text with each number in it (decimal, or hex
  // after "0x") made one mark.
  static std::string KindOf(const std::string& text);
  void Count(const std::string& kind, const std::string& text, ULONGLONG now);

  std::deque<Box> m_waiting;
  bool m_bBoxUp = false;
  std::string m_strShown;  // the kind of the box up, or of the last one
  std::map<std::string, Seen> m_seen;  // by kind
  DWORD m_nUnshown = 0;  // errors that found every waiting place taken
  DWORD m_nRepeats = 0;
  std::string m_strStatus;
};

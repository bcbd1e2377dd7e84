// Recording collectors for the frame-cutting tests and the fuzz entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dravel_support/ClassCodedCollector.h"
#include "dravel_support/TaggedCollector.h"

namespace collector_test {

struct TaggedEvent {
  BYTE type;
  BYTE tag;
  SHORT length;
  std::vector<BYTE> payload;
  // Compares the payload bytes too, so a test can match whole event lists at once.
  bool operator==(const TaggedEvent&) const = default;
};

class RecordingTaggedCollector : public quibx::CPacketCollector {
 public:
  std::vector<TaggedEvent> events;
  // Runs inside the packet callback, after the event is recorded.
  std::function<void(RecordingTaggedCollector&, const TaggedEvent&)> onEvent;

 protected:
  void OnFramedPacket(BYTE nType, BYTE nTag, SHORT nLength, std::span<const BYTE> payload) override {
    // The payload is copied so that the event does not depend on the span's buffer once the
    // callback has returned.
    events.push_back(TaggedEvent{nType, nTag, nLength, std::vector<BYTE>(payload.begin(), payload.end())});
    // The handler gets a reference into the vector. A nested Feed can make the vector grow, so the
    // handler must not read the event after that.
    if (onEvent) onEvent(*this, events.back());
  }
};

struct ClassEvent {
  bool extended;  // OnPacketEx rather than OnPacket
  // Holds the class for OnPacket but the tag for OnPacketEx: the class-10 frame 50 7E gives format
  // 0x7E and type 1.
  SHORT format;
  SHORT type;     // kind for OnPacketEx, 0 for OnPacket
  // For OnPacket, the low three bits of the frame's first byte: 0x3A is class 7 with bits 2.
  SHORT extendedBits;
  std::vector<BYTE> payload;
  bool operator==(const ClassEvent&) const = default;
};

class RecordingClassCollector : public dravelx::CPacketCollector {
 public:
  std::vector<ClassEvent> events;
  std::function<void(RecordingClassCollector&, const ClassEvent&)> onEvent;

 protected:
  void OnPacket(SHORT nFormat, SHORT nExtended, std::span<const BYTE> payload) override {
    Record(ClassEvent{false, nFormat, 0, nExtended, std::vector<BYTE>(payload.begin(), payload.end())});
  }
  void OnPacketEx(SHORT nFormat, SHORT nType, SHORT nExtended, std::span<const BYTE> payload) override {
    Record(ClassEvent{true, nFormat, nType, nExtended, std::vector<BYTE>(payload.begin(), payload.end())});
  }

 private:
  void Record(ClassEvent e) {
    // Recorded before the handler runs, so events from a nested Feed land behind the one that
    // caused them.
    events.push_back(std::move(e));
    if (onEvent) onEvent(*this, events.back());
  }
};

inline void Feed(quibx::CPacketCollector& c, const std::vector<BYTE>& bytes) {
  c.Feed(bytes.data(), static_cast<UINT>(bytes.size()));
}
inline void Feed(dravelx::CPacketCollector& c, const std::vector<BYTE>& bytes) {
  c.Feed(bytes.data(), static_cast<UINT>(bytes.size()));
}

}  // namespace collector_test

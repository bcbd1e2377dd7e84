// The datagrams of the mailslot groups: the message frame every member sends,
// the information record of a member, and the network command of the Logger's
// control group.
//
// The readers take bytes that came from any machine of the network, so they
// check every length against the bytes received: a frame shorter than its
// header or with a text that runs off its end is refused whole; the
// information record is read field by field and stops at the first field that
// does not fit, keeping the fields read before it.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Largest datagram a member sends or reads.
constexpr size_t kAsyncNetMaxMessage = 65536;

enum AsyncNetType : BYTE {
  ANT_DATA = 0,
  ANT_PING = 1,
  ANT_ALERT = 2,
  ANT_TEXT = 3,
  ANT_REMOTE_CLOSE = 4,
  ANT_INFO_REQUEST = 5,
  ANT_PING_REPLY = 65,
  ANT_INFO = 69,
};

struct AsyncNetMessage {
  DWORD sequence = 0;
  std::string senderId;
  std::string group;
  std::string subChannel;
  BYTE targetInstance = 0;
  BYTE type = 0;
  std::vector<BYTE> payload;
};

std::vector<BYTE> BuildAsyncNetMessage(const AsyncNetMessage& message);
// False (and `out` unspecified) when the frame is short or a text is unterminated.
bool ParseAsyncNetMessage(const BYTE* data, size_t size, AsyncNetMessage& out);

struct AsyncNetInfo {
  std::string group;
  std::string subChannel;
  std::string programFile;
  DWORD programTime = 0;
  std::string reserved;
  std::string system;
  std::string user;
  std::string programFolder;
};

std::vector<BYTE> BuildAsyncNetInfo(const AsyncNetInfo& info);
// Reads the record into `info` field by field; a record that ends early stops
// the reading and the fields read so far keep their new values. The folder is
// read only when the record's flag says it is there, and emptied otherwise.
// Returns the number of fields read (9 for a whole record; the flag counts).
int ReadAsyncNetInfo(const BYTE* data, size_t size, AsyncNetInfo& info);

// The length-prefixed text form of the archive.
void AppendArchiveText(std::vector<BYTE>& out, std::string_view text);
// Reads one text at `pos`; false (pos unchanged) when it does not fit.
bool ReadArchiveText(const BYTE* data, size_t size, size_t& pos, std::string& text);

struct NetCmd {
  // The commands, by their names.
  enum Code : BYTE {
    ClearLog = 1,
    SetCriterion = 2,
    SelectView = 3,
    SaveLog = 4,
    SetAutoSave = 5,
    Join = 6,
    Leave = 7,
    CriticalEvent = 8,
  };

  BYTE command = 0;
  int32_t a = 0;
  int32_t b = 0;
  std::string s1;
  std::string s2;
  std::string s3;
};

std::vector<BYTE> BuildNetCmd(const NetCmd& cmd);
// False for a payload under nine bytes or with a text unterminated within it.
// Bytes after the third text are ignored.
bool ParseNetCmd(const BYTE* data, size_t size, NetCmd& out);

// Splits a sender id ("computer:instance") at its first colon; an id without a
// colon gives instance 0 and hasInstance false.
void SplitSenderId(std::string_view id, std::string& computer, int& instance, bool& hasInstance);

// ASCII case-insensitive equality, as the names of computers, groups and
// peers compare.
bool EqualNoCase(std::string_view a, std::string_view b);

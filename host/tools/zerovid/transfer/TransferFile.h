// The file a transfer dialog sends from: Send File reads it in blocks, the
// firmware flash in S-record lines. Both open it the same way (shared for
// reading, its length known before the first byte goes out, for the start
// packet and the progress bar) and count the bytes they have taken, so the
// bar moves as the data leaves, not as it is read ahead.
#pragma once

#include <win/types.h>

#include <span>
#include <string>

class CTransferFile {
 public:
  enum class LineResult { Line, End, Error };

  CTransferFile() = default;
  ~CTransferFile() { Close(); }
  CTransferFile(const CTransferFile&) = delete;
  CTransferFile& operator=(const CTransferFile&) = delete;

  // Opens the file (closing any open one) and reads its length; false when
  // it cannot be opened or measured, and then nothing is open. The taken
  // count starts at 0.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

  ULONGLONG GetLength() const { return m_nLength; }
  // Bytes taken since Open: the blocks read, or the lines' characters with
  // their line ends.
  ULONGLONG GetTaken() const { return m_nTaken; }

  // Reads the next bytes into the whole of into; got is how many came (0 at
  // the end). false on a read error.
  bool Read(std::span<BYTE> into, DWORD& got);

  // Reserves the read-ahead of ReadLine; throws std::bad_alloc when there
  // is no memory for it (before anything is opened, so the caller can say
  // so and start nothing).
  void ReserveLineBuffer();
  // The next line, without its "\n" (and a "\r" before it). A line longer
  // than maxLine keeps maxLine + 1 characters, so it stays recognisably too
  // long, and the rest of it is taken all the same. End when nothing is
  // left; Error when reading fails.
  LineResult ReadLine(std::string& line, size_t maxLine);

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  ULONGLONG m_nLength = 0;
  ULONGLONG m_nTaken = 0;
  // ReadLine's read-ahead.
  std::string m_lineBuffer;
  size_t m_nLineAt = 0;
  bool m_bEof = false;
};

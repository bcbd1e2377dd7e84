// Helpers shared by Sabrel's tests: temp folders, files, S-record lines and
// a bit-by-bit reference CRC that does not share code with the converter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace sabrel::test {

// Gives tests a scratch folder, input text and an independent expected value to compare with.
// SLine turns numbers into record text through Hex2, S2 fixes it to type 2 with three address
// bytes, and AppendLE lays out the fields of SbinSection. For a CRC, data goes through AppendWords
// first and the resulting stream through ReferenceCrc. The folder is removed with its TempDir, so
// paths made with its slash operator are good only while that object lives.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and path_
    // is taken only after that.
    std::string pattern = (std::filesystem::temp_directory_path() / "sabrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing on a file system error, which in a
    // destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

inline std::string Hex2(unsigned v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// A well-formed S-record line of `type` with `addressBytes` address bytes.
inline std::string SLine(unsigned type, int addressBytes, uint32_t address, const std::vector<uint8_t>& data) {
  // The count covers address, data and checksum: three data bytes with a two-byte address give 3 +
  // 2 + 1 = 6.
  std::vector<unsigned> bytes = {static_cast<unsigned>(data.size() + addressBytes + 1)};
  for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back((address >> (8 * i)) & 0xFF);
  for (uint8_t b : data) bytes.push_back(b);
  unsigned sum = 0;
  std::string line = "S" + std::string(1, static_cast<char>(type < 10 ? '0' + type : 'A' + type - 10));
  for (unsigned b : bytes) {
    sum += b;
    line += Hex2(b);
  }
  // The checksum is the low byte of the inverted sum. Type 1, address 0x1234 and data 1, 2, 3 sum
  // to 0x52, so the line ends in AD.
  return line + Hex2(~sum);
}

inline std::string S2(uint32_t address, const std::vector<uint8_t>& data) { return SLine(2, 3, address, data); }

inline std::vector<uint8_t> Bytes(unsigned first, unsigned n) {
  std::vector<uint8_t> v;
  for (unsigned i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
  return v;
}

// MSB-first CRC-32, polynomial 0x04C11DB7, init 0, computed bit by bit.
inline uint32_t ReferenceCrc(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0;
  for (uint8_t b : bytes) {
    // The byte enters at the top, where bits leave first: 0x01 shifts up to 0x80000000 in seven
    // steps, and the eighth yields 0x04C11DB7.
    crc ^= static_cast<uint32_t>(b) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The CRC stream of a record's data: each whole word second byte first.
inline void AppendWords(std::vector<uint8_t>& stream, const std::vector<uint8_t>& data) {
  // An odd last byte has no partner and is left out of the stream.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    stream.push_back(data[i + 1]);
    stream.push_back(data[i]);
  }
}

inline void AppendLE(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One sbin section as the file stores it.
inline std::string SbinSection(uint16_t index, uint32_t start, const std::vector<uint8_t>& data) {
  std::string s;
  AppendLE(s, index, 2);
  AppendLE(s, start, 4);
  AppendLE(s, static_cast<uint32_t>(data.size()), 4);
  AppendLE(s, 0, 4);
  s.append(data.begin(), data.end());
  return s;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace sabrel::test

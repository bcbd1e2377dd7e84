// SystemInfoReply: the GET_SYSTEM_INFO reply decoded once, for the System
// Information pane and the system configuration dialog alike.
//
// Offsets count from the first byte after the header (the header CRC
// word). A field is present only when all of its bytes arrived, so a short
// reply fills exactly the fields it carries. The tail after offset 46
// depends on the device type:
//   PRIME IEC-432, Torv, Tessel: LLC source LSAP (46), destination LSAP
//     (48), destination address (50);
//   PRIME IP: IP flags byte (46, IPv6 in bit 6), one byte skipped, then
//     IPv6 prefix (48), source (56), control port (64), or IPv4 source (48),
//     netmask (52), gateway (56), control port (60);
//   G3: address type (46), long address (48), PAN id (56), short address
//     (58), and the MAC segment length (60) only in a reply of exactly 62.
#pragma once

#include <win/types.h>

#include <array>
#include <optional>
#include <span>

struct SystemInfoReply {
  std::optional<DWORD> firmwareVersion;           // 4
  std::optional<WORD> serialLength;               // 8, as reported
  // 10: the serial number bytes that arrived, at most 16.
  std::array<BYTE, 16> serial{};
  size_t serialPresent = 0;
  std::optional<BYTE> deviceType;                 // 26
  std::optional<BYTE> deviceMode;                 // 27
  std::optional<WORD> hardwareRevision;           // 28
  std::optional<std::array<BYTE, 6>> eui48;       // 30
  std::optional<BYTE> ports;                      // 36: host bits 0-1, diag bits 2-3
  std::optional<BYTE> flags;                      // 37: PHY mode bit 0, automatic 5, IPv6 6, RPY 7
  std::optional<WORD> rxMaxHoldPpdu;              // 38
  std::optional<WORD> maxConnections;             // 40
  std::optional<WORD> maxConnQueueLength;         // 42
  std::optional<BYTE> macFlags;                   // 44: ARQ bit 0, PAC bit 1
  std::optional<BYTE> securityProfile;            // 45

  // LLC tail.
  std::optional<WORD> llcSourceLsap;
  std::optional<WORD> llcDestinationLsap;
  std::optional<WORD> llcDestinationAddress;
  // IP tail.
  std::optional<BYTE> ipFlags;
  std::optional<std::array<BYTE, 8>> ipv6Prefix;
  std::optional<std::array<BYTE, 8>> ipv6Source;
  std::optional<std::array<BYTE, 4>> ipv4Source;
  std::optional<std::array<BYTE, 4>> ipv4Netmask;
  std::optional<std::array<BYTE, 4>> ipv4Gateway;
  std::optional<WORD> controlPort;
  // G3 tail.
  std::optional<WORD> g3AddressType;
  std::optional<std::array<BYTE, 8>> g3LongAddress;
  std::optional<WORD> g3PanId;
  std::optional<WORD> g3ShortAddress;
  std::optional<WORD> g3SegmentLength;

  size_t length = 0;

  bool IsIpv6Tail() const { return ipFlags && (*ipFlags & 0x40) != 0; }
};

constexpr BYTE kSystemFlagPhyMode = 0x01;
constexpr BYTE kSystemFlagAutomaticMode = 0x20;
constexpr BYTE kSystemFlagIpv6 = 0x40;
constexpr BYTE kSystemFlagRpyFlowControl = 0x80;

// Decodes the first nLength bytes of data (fewer when fewer arrived).
SystemInfoReply ParseSystemInfoReply(std::span<const BYTE> data, size_t nLength);

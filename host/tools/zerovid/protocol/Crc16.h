// CRC-16 of the host protocol: polynomial 0x1021, most significant bit first,
// initial value 0, no reflection and no final xor. Check value over the ASCII
// digits 1 to 9: 0x31C3.
#pragma once

#include <win/types.h>

#include <cstddef>

void Crc16Init(WORD& crc);
void Crc16UpdateByte(WORD& crc, BYTE b);
void Crc16Update(WORD& crc, const void* pData, size_t nCount);
void Crc16Final(WORD& crc);
// Init, update over the bytes, final; 0 for no bytes.
WORD Crc16(const void* pData, size_t nCount);

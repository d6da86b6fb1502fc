#pragma once
/*
  zoxCRC: the standard CRC-32 (reflected polynomial 0xEDB88320, register
  inverted on entry and exit: the CRC of zlib and PNG) over a memory block.

  Mem32 runs on every network datagram. libdeflate computes exactly this
  CRC, with the processor's carry-less multiply where there is one (Debian's
  zlib has only its table-driven loop), so Mem32 hands the work to
  libdeflate_crc32; the tables below stay as the published byte table,
  checked against zlib's. Passing one block's result as crc for the next
  block gives the CRC of the two blocks joined; start from 0.

  The tables are fixed data built at compile time and libdeflate keeps no
  state for checksums: any thread may call.
*/
#include <array>
#include <cstddef>
#include <cstdint>

namespace zoxCRC {

// Table 0 is the classic byte table; table k advances a byte k places further.
extern const std::array<std::array<uint32_t, 256>, 8> crc32_tab;

uint32_t Mem32(const void* data, size_t size, uint32_t crc = 0);

}

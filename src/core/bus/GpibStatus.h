#pragma once

#include <cstdint>

// The driver's status after the last call, each field a signed 16-bit value.
struct GpibStatus {
  static constexpr std::uint16_t kErr = 0x8000;

  std::int16_t ibsta = 0;  // status word, low 16 bits; ERR makes it negative
  std::int16_t iberr = 0;  // error code, meaningful only with ERR set
  std::int16_t ibcnt = 0;  // low 16 bits of the count of bytes transferred

  bool Failed() const { return (static_cast<std::uint16_t>(ibsta) & kErr) != 0; }
};

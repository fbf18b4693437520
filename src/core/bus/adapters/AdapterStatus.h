#pragma once

#include <cstdint>

#include "core/bus/GpibDriver.h"
#include "core/bus/GpibStatus.h"

// The status an adapter's driver leaves after a call, in linux-gpib's terms, so that the station's
// error report reads the same whatever board the slot uses.
namespace adapter_status {

// ibsta bits (linux-gpib's gpib.h numbering, the same as NI's).
constexpr std::uint16_t kTimo = 0x4000;
constexpr std::uint16_t kEnd = 0x2000;
constexpr std::uint16_t kCmpl = 0x0100;
constexpr std::uint16_t kCic = 0x0020;

// iberr codes.
constexpr std::int16_t kEarg = 4;  // a call's argument the board cannot honour
constexpr std::int16_t kEabo = 6;  // the I/O was aborted (here: not taken within the time limit)
constexpr std::int16_t kEneb = 7;  // "No GPIB board": the adapter cannot be reached or opened

// A call that completed. linux-gpib leaves CMPL after every call and CIC on a board that is
// controller-in-charge, which an adapter in controller mode is after its interface clear. END
// is left clear: linux-gpib sets it only when a read ends on EOI or the end-of-string byte. `count`
// is the bytes put on the bus (a Send's bytes and its newline).
inline GpibStatus Done(bool controller_in_charge, int count) {
  const std::uint16_t ibsta = kCmpl | (controller_in_charge ? kCic : 0);
  return {static_cast<std::int16_t>(ibsta), 0, static_cast<std::int16_t>(count)};
}

// A read that got an answer, its last byte sent with END.
inline GpibStatus Received(int count) {
  const std::uint16_t ibsta = kEnd | kCmpl | kCic;
  return {static_cast<std::int16_t>(ibsta), 0, static_cast<std::int16_t>(count)};
}

// A call the link cannot make (ECAP), for a LAN instrument that has no such message.
inline GpibStatus NotCapable() {
  return {static_cast<std::int16_t>(GpibStatus::kErr | kCmpl), GpibDriver::kEcap, 0};
}

inline GpibStatus BadArgument() {
  return {static_cast<std::int16_t>(GpibStatus::kErr | kCmpl), kEarg, 0};
}

inline GpibStatus Unreachable() {
  return {static_cast<std::int16_t>(GpibStatus::kErr | kCmpl), kEneb, 0};
}

inline GpibStatus TimedOut() {
  return {static_cast<std::int16_t>(GpibStatus::kErr | kTimo | kCmpl), kEabo, 0};
}

}  // namespace adapter_status

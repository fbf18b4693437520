#pragma once

#include <QString>
#include <cstdint>

#include "core/bus/GpibStatus.h"

// What a VXI-11 device error means to the station: linux-gpib's status words, so that the error
// report reads as for any board, and the words of the note that names the error.
namespace vxi11_errors {

// VXI-11 device error codes the station tells apart.
constexpr long kDeviceNotAccessible = 3;
constexpr long kInvalidLink = 4;
constexpr long kChannelNotEstablished = 6;
constexpr long kOperationNotSupported = 8;
constexpr long kLocked = 11;
constexpr long kIoTimeout = 15;
constexpr long kIoError = 17;

// linux-gpib's iberr codes (gpib.h numbering, the same as NI's) and ibsta bits.
constexpr std::int16_t kEdvr = 0;
constexpr std::int16_t kEnol = 2;
constexpr std::int16_t kEarg = 4;
constexpr std::int16_t kEabo = 6;
constexpr std::int16_t kEneb = 7;
constexpr std::int16_t kEcap = 11;
constexpr std::uint16_t kTimo = 0x4000;
constexpr std::uint16_t kEnd = 0x2000;
constexpr std::uint16_t kCmpl = 0x0100;
constexpr std::uint16_t kCic = 0x0020;

// The name VXI-11 gives an error code ("I/O timeout"); "unknown error" for others.
QString Meaning(long error);

// The status of a call that the gateway answered with `error` (not 0), `count` bytes moved.
GpibStatus StatusOf(long error, int count);

// What the note adds after "error N (meaning)" for the call on `link` ("gpib0,5"): the likely
// cause, or empty.
QString Explanation(long error, bool write, const QString& link);

// Statuses the station itself gives.
GpibStatus Done(bool controller_in_charge, int count, bool end = false);
GpibStatus Unreachable(int count = 0);  // ERR, ENEB
GpibStatus TimedOut(int count = 0);     // ERR|TIMO, EABO
GpibStatus Failed(std::int16_t iberr, int count = 0);

}  // namespace vxi11_errors

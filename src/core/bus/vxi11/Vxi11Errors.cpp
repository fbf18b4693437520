/*
 * Maps VXI-11 device error codes to the words shown in notes and to linux-gpib status words, and
 * builds the GpibStatus values the driver leaves after each call. Done and Failed keep only the
 * low 16 bits of ibsta and of the count, and TimedOut is a kEabo failure with kTimo added.
 */
#include "core/bus/vxi11/Vxi11Errors.h"

namespace vxi11_errors {

namespace {

// Keeps the low 16 bits as a signed value: a count of 70000 is kept as 4464.
std::int16_t Low16(int value) { return static_cast<std::int16_t>(value & 0xFFFF); }

}  // namespace

// Codes not listed here read "unknown error".
QString Meaning(long error) {
  switch (error) {
    case 0:
      return QStringLiteral("no error");
    case 1:
      return QStringLiteral("syntax error");
    case kDeviceNotAccessible:
      return QStringLiteral("device not accessible");
    case kInvalidLink:
      return QStringLiteral("invalid link identifier");
    case 5:
      return QStringLiteral("parameter error");
    case kChannelNotEstablished:
      return QStringLiteral("channel not established");
    case kOperationNotSupported:
      return QStringLiteral("operation not supported");
    case 9:
      return QStringLiteral("out of resources");
    case kLocked:
      return QStringLiteral("device locked by another link");
    case 12:
      return QStringLiteral("no lock held by this link");
    case kIoTimeout:
      return QStringLiteral("I/O timeout");
    case kIoError:
      return QStringLiteral("I/O error");
    case 21:
      return QStringLiteral("invalid address");
    case 23:
      return QStringLiteral("abort");
    case 29:
      return QStringLiteral("channel already established");
    default:
      return QStringLiteral("unknown error");
  }
}

// Codes without a case of their own give EDVR; I/O error gives ENOL, as no listener answered.
GpibStatus StatusOf(long error, int count) {
  switch (error) {
    case kIoTimeout:
      return TimedOut(count);
    case kLocked:
      return Failed(kEabo, count);
    case kIoError:
      return Failed(kEnol, count);
    case kDeviceNotAccessible:
    case kChannelNotEstablished:
      return Failed(kEneb, count);
    default:
      return Failed(kEdvr, count);
  }
}

// Empty for codes with nothing more to say, and Check then adds nothing to the note.
QString Explanation(long error, bool write, const QString& link) {
  switch (error) {
    case kIoError:
      return write ? QStringLiteral("no listener answered at %1, or the bus failed").arg(link)
                   : QStringLiteral("the bus failed");
    case kLocked:
      return QStringLiteral("another client holds the lock on %1").arg(link);
    case kIoTimeout:
      return QStringLiteral("%1 did not finish within the I/O time-out").arg(link);
    case kDeviceNotAccessible:
      return QStringLiteral("the gateway has no device %1").arg(link);
    default:
      return {};
  }
}

// For example, Done(true, 12, true) gives CMPL, CIC and END, iberr 0, and a count of 12.
GpibStatus Done(bool controller_in_charge, int count, bool end) {
  const int ibsta = kCmpl | (controller_in_charge ? kCic : 0) | (end ? kEnd : 0);
  return {Low16(ibsta), 0, Low16(count)};
}

GpibStatus Failed(std::int16_t iberr, int count) {
  return {Low16(GpibStatus::kErr | kCmpl), iberr, Low16(count)};
}

GpibStatus Unreachable(int count) { return Failed(kEneb, count); }

GpibStatus TimedOut(int count) {
  GpibStatus status = Failed(kEabo, count);
  // Going through uint16_t ORs kTimo into the 16-bit pattern, so an ibsta whose top bit is set is
  // not widened with its sign first.
  status.ibsta = Low16(static_cast<std::uint16_t>(status.ibsta) | kTimo);
  return status;
}

}  // namespace vxi11_errors

#include "core/bus/GpibDriver.h"

// Every board kind overrides the read-side calls; these bodies only keep drivers that a test
// makes for writing alone short.
void GpibDriver::FindLstn(std::int16_t /*board*/, const std::vector<std::int16_t>& /*addresses*/,
                          std::vector<std::int16_t>& found, int /*limit*/) {
  found.clear();
}

void GpibDriver::Receive(std::int16_t /*board*/, std::int16_t /*address*/, QByteArray& bytes,
                         int /*max_bytes*/, int /*termination*/) {
  bytes.clear();
}

void GpibDriver::DevClear(std::int16_t /*board*/, std::int16_t /*address*/) {}

void GpibDriver::ReadStatusByte(std::int16_t /*board*/, std::int16_t /*address*/,
                                std::int16_t& status_byte) {
  status_byte = 0;
}

#include "gpib/LinuxGpibDriver.h"

LinuxGpibDriver::LinuxGpibDriver() = default;
LinuxGpibDriver::~LinuxGpibDriver() = default;
void LinuxGpibDriver::MarkSetupNotDone() {}
void LinuxGpibDriver::SendIFC(std::int16_t) {}
void LinuxGpibDriver::Send(std::int16_t, std::int16_t, const QByteArray&, int) {}
void LinuxGpibDriver::ibonl(int, int) {}

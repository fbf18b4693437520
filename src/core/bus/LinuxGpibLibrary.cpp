#include "core/bus/LinuxGpibLibrary.h"

#include <utility>

#include "core/common/LoadedLibrary.h"

using loaded_library::Find;
using loaded_library::LoaderMessage;

LinuxGpibLibrary::LinuxGpibLibrary(QByteArray file_name) : file_name_(std::move(file_name)) {}

bool LinuxGpibLibrary::Open(QString* failure) {
  if (handle_) return true;
  dlerror();
  // RTLD_LOCAL keeps the library's names to itself.
  handle_ = dlopen(file_name_.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    *failure = LoaderMessage();
    return false;
  }
  const bool found = Find(handle_, "SendIFC", &SendIFC) && Find(handle_, "Send", &Send) &&
                     Find(handle_, "ibonl", &ibonl) && Find(handle_, "ThreadIbsta", &ThreadIbsta) &&
                     Find(handle_, "ThreadIberr", &ThreadIberr) &&
                     Find(handle_, "ThreadIbcnt", &ThreadIbcnt);
  if (!found) {
    *failure = LoaderMessage();
    dlclose(handle_);
    handle_ = nullptr;
    ForgetCalls();
    return false;
  }
  Find(handle_, "ThreadIbcntl", &ThreadIbcntl);
  Find(handle_, "FindLstn", &FindLstn);
  Find(handle_, "Receive", &Receive);
  Find(handle_, "DevClear", &DevClear);
  Find(handle_, "ReadStatusByte", &ReadStatusByte);
  return true;
}

void LinuxGpibLibrary::ForgetCalls() {
  SendIFC = nullptr;
  Send = nullptr;
  ibonl = nullptr;
  ThreadIbsta = nullptr;
  ThreadIberr = nullptr;
  ThreadIbcnt = nullptr;
  ThreadIbcntl = nullptr;
  FindLstn = nullptr;
  Receive = nullptr;
  DevClear = nullptr;
  ReadStatusByte = nullptr;
}

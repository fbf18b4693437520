#pragma once

#include <dlfcn.h>

#include <QString>

// Helpers for the libraries the programs open at run time with the dynamic loader (linux-gpib,
// the PostgreSQL client, the adapters' and gateways' boards).
namespace loaded_library {

// The loader's words for its last failure.
inline QString LoaderMessage() {
  const char* message = dlerror();
  return message ? QString::fromLocal8Bit(message) : QStringLiteral("unknown loader error");
}

// Finds a call by its name in an open library, as the type it is called by; false when missing.
template <typename Call>
bool Find(void* handle, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(dlsym(handle, name));
  return *call != nullptr;
}

}  // namespace loaded_library

#include "core/records/database/PgClientLibrary.h"

#include <utility>

#include "core/common/LoadedLibrary.h"

namespace {

using loaded_library::Find;
using loaded_library::LoaderMessage;

Fault CannotLoad(const QByteArray& file_name, const QString& reason) {
  return Fault{QStringLiteral("The PostgreSQL client library (%1) could not be loaded: %2. The "
                              "station needs it for a shared test library; on Debian it is in "
                              "the package libpq5.")
                   .arg(QString::fromLocal8Bit(file_name), reason)};
}

struct ProcessClient {
  PgClientLibrary library{PgClientLibrary::kFileName};
  Result<void> opened = library.Open();
};

const ProcessClient& TheProcessClient() {
  // Made once, by the first thread that asks; the others wait for it. Never destroyed: a
  // cancellation's detached thread may still call the library while the program exits.
  static const ProcessClient* const client = new ProcessClient;
  return *client;
}

}  // namespace

PgClientLibrary::PgClientLibrary(QByteArray file_name) : file_name_(std::move(file_name)) {}

Result<void> PgClientLibrary::Open() {
  if (handle_) return {};
  dlerror();
  // RTLD_LOCAL keeps the library's names to itself.
  void* handle = dlopen(file_name_.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return CannotLoad(file_name_, LoaderMessage());
  bool found = true;
#define QUARVEL_PG_CLIENT_FIND(name) found = found && Find(handle, #name, &(name));
  QUARVEL_PG_CLIENT_CALLS(QUARVEL_PG_CLIENT_FIND)
#undef QUARVEL_PG_CLIENT_FIND
  if (!found) {
    const QString reason = LoaderMessage();
    dlclose(handle);
#define QUARVEL_PG_CLIENT_FORGET(name) name = nullptr;
    QUARVEL_PG_CLIENT_CALLS(QUARVEL_PG_CLIENT_FORGET)
#undef QUARVEL_PG_CLIENT_FORGET
    return CannotLoad(file_name_, reason);
  }
  handle_ = handle;
  return {};
}

Result<void> OpenPgClient() { return TheProcessClient().opened; }

const PgClientLibrary& Pq() { return TheProcessClient().library; }

#include "core/bus/BusLinks.h"

#include <QFile>
#include <QFileInfo>

#include "core/bus/StandardBoardKinds.h"
#include "core/common/LoadedLibrary.h"

namespace {

using loaded_library::LoaderMessage;

using KindsEntry = decltype(&quarvel_bus_link_kinds);

struct LinksLibrary {
  KindsEntry kinds = nullptr;
  QString failure;  // the loader's words, when the library could not be used
};

LinksLibrary Load() {
  dlerror();
  // Never closed: the drivers it makes run its code for the rest of the run.
  void* handle =
      dlopen(QFile::encodeName(BusLinksLibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {nullptr, LoaderMessage()};
  auto* entry = reinterpret_cast<KindsEntry>(dlsym(handle, "quarvel_bus_link_kinds"));
  if (entry == nullptr) return {nullptr, LoaderMessage()};
  return {entry, {}};
}

// Loaded once, by the first thread that reads such a kind; the others wait for it.
const LinksLibrary& TheLibrary() {
  static const LinksLibrary library = Load();
  return library;
}

Result<BoardSetup> ReadLinked(const QString& name, const BoardWaits& waits, const QString& args) {
  const LinksLibrary& library = TheLibrary();
  if (library.kinds == nullptr) {
    return Fault(QStringLiteral("the board kind \"%1\" needs the station's library of adapter "
                                "and gateway boards, which could not be loaded: %2")
                     .arg(name, library.failure));
  }
  BoardKinds linked;
  library.kinds(&waits, &linked);
  for (const BoardKind& kind : linked) {
    if (kind.name == name) return kind.read(args);
  }
  return Fault(QStringLiteral("the board kind \"%1\" is missing from %2, which is of another "
                              "version than the station")
                   .arg(name, QLatin1String(kBusLinksLibrary)));
}

}  // namespace

QString BusLinksLibraryPath() {
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (program.startsWith(QStringLiteral(QUARVEL_BUILD_TREE "/"))) {
    return QStringLiteral(QUARVEL_BUS_LINKS_BUILT);
  }
  return QFileInfo(program).absolutePath() + QStringLiteral("/../" QUARVEL_BUS_LINKS_INSTALLED);
}

BoardKinds BusLinkKinds(const BoardWaits& waits) {
  BoardKinds kinds;
  for (const char* name : kBusLinkKindNames) {
    const QString kind_name = QString::fromLatin1(name);
    kinds.push_back({kind_name, [kind_name, waits](const QString& args) {
                       return ReadLinked(kind_name, waits, args);
                     }});
  }
  return kinds;
}

#include "explorer/ExplorerWindowStart.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "core/bus/BoardLocks.h"
#include "core/bus/BoardTable.h"
#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/explorer/ExplorerSession.h"
#include "explorer/BusCommandLine.h"
#include "ui/explorer/BusExplorerWindow.h"

namespace {

const QString kTitle = QStringLiteral("Quarvel Bus Explorer");

int Refused(const QString& message) {
  // Started from the desktop's menu, stderr reaches no one: the box says it as well.
  std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  QMessageBox::critical(nullptr, kTitle, message);
  return bus_command_line::kUsage;
}

}  // namespace

int OpenBusExplorer(const QString& folder) {
  const QString path = QFileInfo(folder).absoluteFilePath();
  if (!QFileInfo(folder).isDir()) {
    return Refused(QStringLiteral("The station folder %1 does not exist.")
                       .arg(QDir::toNativeSeparators(path)));
  }
  const QDir dir(path);
  const BoardKinds kinds = StandardBoardKinds();
  const Result<BoardTable> read =
      ReadBoardTable(dir.filePath(QString::fromLatin1(BoardTable::kFileName)), kinds);
  if (!read) return Refused(read.Error());

  BusWorker worker;
  auto bus = std::make_unique<StationBus>(*read, kinds, std::make_unique<GpibTrace>(path));
  bus->SetLocks(std::make_unique<BoardLocks>(path));
  worker.Install(std::move(bus));
  ExplorerSession session(*read, worker);
  BusExplorerWindow window(session, path, [&worker] { return worker.CallInProgress(); });
  window.show();
  window.activateWindow();
  return QApplication::exec();
}

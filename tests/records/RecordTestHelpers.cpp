#include "RecordTestHelpers.h"

#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

#include "core/records/database/PgConnection.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/WindowControl.h"

char* toString(const CommandRecord& record) {
  const QString text = QStringLiteral("{%1 | %2 | %3 | %4}")
                           .arg(record.CmdID, record.CommandDetail0, record.CommandDetail1,
                                QString(record.Instructions).replace("\r\n", "\\r\\n"));
  return qstrdup(text.toUtf8().constData());
}

namespace records_test {

std::unique_ptr<RunningStation> StartStation(const StationDir& dir,
                                             const QList<CommandRecord>& records,
                                             const QString& password) {
  dir.WriteStation(records, password);
  auto station = std::make_unique<RunningStation>(dir.Folder());
  if (!station->Start()) qFatal("the station did not start");
  return station;
}

std::unique_ptr<RunningStation> StartOtherStation(const StationDir& dir) {
  const QString other = dir.Path(QStringLiteral("other-station"));
  QDir().mkpath(other);
  QString location = QString::fromUtf8(dir.Read(QStringLiteral("CommandsPos.ini")))
                         .section(QStringLiteral("\r\n"), 0, 0);
  if (!location.contains(QStringLiteral("://"))) location = dir.Folder().File(location);
  QFile settings(other + QStringLiteral("/CommandsParams.ini"));
  settings.open(QIODevice::WriteOnly);
  settings.write(dir.Read(QStringLiteral("CommandsParams.ini")));
  settings.close();
  QFile position(other + QStringLiteral("/CommandsPos.ini"));
  position.open(QIODevice::WriteOnly);
  position.write(location.toUtf8() + "\r\n");
  position.close();
  auto station = std::make_unique<RunningStation>(StationFolder(other));
  if (!station->Start()) qFatal("the other station did not start");
  return station;
}

QStringList ListTexts(const QuarvilTest& window) {
  QStringList texts;
  for (int i = 0; i < Control<SortedListBox>(window, "lstTestIDs")->count(); ++i)
    texts.append(Control<SortedListBox>(window, "lstTestIDs")->Text(i));
  return texts;
}

QStringList SelectedTexts(const QuarvilTest& window) {
  QStringList texts;
  const QModelIndexList selected =
      Control<SortedListBox>(window, "lstTestIDs")->selectionModel()->selectedIndexes();
  for (const QModelIndex& index : selected)
    texts.append(Control<SortedListBox>(window, "lstTestIDs")->Text(index.row()));
  return texts;
}

CommandRecord Shown(const QuarvilTest& window) {
  QString instructions = Control<MultiLineTextBox>(window, "txtTestInstructions")->toPlainText();
  instructions.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return {Control<TextBox>(window, "txtTestId")->text(),
          Control<TextBox>(window, "txtCommand(0)")->text(),
          Control<TextBox>(window, "txtCommand(1)")->text(), instructions};
}

namespace {

// The middle of the item at row, in the coordinates of the window's native window, which gets a
// person's clicks first.
QPoint RowCentre(QuarvilTest& window, int row) {
  if (row < 0 || row >= Control<SortedListBox>(window, "lstTestIDs")->count())
    qFatal("no list item at row %d", row);
  Control<SortedListBox>(window, "lstTestIDs")->ScrollToRow(row);
  const QPoint centre = Control<SortedListBox>(window, "lstTestIDs")->VisualRect(row).center();
  return Control<SortedListBox>(window, "lstTestIDs")->viewport()->mapTo(&window, centre);
}

}  // namespace

void ClickRow(QuarvilTest& window, int row) {
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, RowCentre(window, row));
}

void DoubleClickRow(QuarvilTest& window, int row) {
  QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, RowCentre(window, row));
}

int RowOf(const QuarvilTest& window, const QString& text) {
  return Control<SortedListBox>(window, "lstTestIDs")->RowOf(text);
}

void Use(RunningStation& station) {
  station.window().activateWindow();
  if (!QTest::qWaitForWindowActive(&station.window())) qFatal("the station was not activated");
}

void Choose(RunningStation& station, const QString& id) {
  Use(station);
  ClickRow(station.window(), RowOf(station.window(), id));
}

void TypeAtEnd(QWidget* field, const QString& text) {
  QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) {
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      QTest::keyClicks(field, QString(c));
    }
  }
}

void TypeChangeIntoB(QuarvilTest& window) {
  ClickRow(window, RowOf(window, "B"));
  TypeAtEnd(Control<TextBox>(window, "txtCommand(1)"), QStringLiteral("AMPL 2"));
}

CommandRecord OnlyId(const QString& id) { return {id, {}, {}, {}}; }

HeldLock::HeldLock(const QString& path, bool exclusive) {
  if (IsLibraryLocation(path)) {
    const PgClientLibrary& pq = pg_test_server::Client();
    library_ = pq.PQconnectdb(path.toUtf8().constData());
    // EXCLUSIVE lets others read but not write; ACCESS EXCLUSIVE lets them do neither.
    PGresult* result =
        pq.PQexec(library_, exclusive ? R"(BEGIN; LOCK TABLE "Commands" IN ACCESS EXCLUSIVE MODE)"
                                      : R"(BEGIN; LOCK TABLE "Commands" IN EXCLUSIVE MODE)");
    const bool locked = pq.PQresultStatus(result) == PGRES_COMMAND_OK;
    pq.PQclear(result);
    if (!locked) qFatal("cannot lock the test library: %s", pq.PQerrorMessage(library_));
    return;
  }
  if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK ||
      sqlite3_exec(db_, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    qFatal("cannot lock the test database");
  }
}

HeldLock::~HeldLock() { Release(); }

void HeldLock::Release() {
  if (library_ != nullptr) {
    pg_test_server::Client().PQfinish(library_);
    library_ = nullptr;
  }
  if (db_ == nullptr) return;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
  db_ = nullptr;
}

namespace {

constexpr unsigned kFileAdminRights =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

WithoutFileAdminRights::WithoutFileAdminRights() {
  if (geteuid() != 0) {
    active_ = true;  // permissions already apply to this process
    return;
  }
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false)) return;
  saved_effective_[0] = data[0].effective;
  saved_effective_[1] = data[1].effective;
  data[0].effective &= ~kFileAdminRights;
  dropped_ = Capabilities(data, true);
  active_ = dropped_;
}

WithoutFileAdminRights::~WithoutFileAdminRights() {
  if (!dropped_) return;
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false)) return;
  data[0].effective = saved_effective_[0];
  data[1].effective = saved_effective_[1];
  Capabilities(data, true);
}

}  // namespace records_test

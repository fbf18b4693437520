#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/records/database/CommandRecord.h"
#include "support/SampleRecords.h"
#include "support/StationDir.h"

class QuarvilTest;
class QWidget;
class RunningStation;
struct pg_conn;
struct sqlite3;

Q_DECLARE_METATYPE(CommandRecord)

// Shows a record in a failed comparison.
char* toString(const CommandRecord& record);

namespace records_test {

inline constexpr const char* kProgrammer = "916";
inline constexpr const char* kOperator = "mandolin";

// A station started over a database holding these records (rowid order), in the Programmer
// layout unless another stored password is given.
std::unique_ptr<RunningStation> StartStation(
    const StationDir& dir, const QList<CommandRecord>& records,
    const QString& password = QString::fromLatin1(kProgrammer));

// A second station on the same database, as another bench would run it: a folder of its own (a
// station holds its folder while it runs), with the first one's settings and a location naming the
// first one's database.
std::unique_ptr<RunningStation> StartOtherStation(const StationDir& dir);

QStringList ListTexts(const QuarvilTest& window);
QStringList SelectedTexts(const QuarvilTest& window);
// The four bound fields as they show now; the instructions with the record's CR LF line ends.
CommandRecord Shown(const QuarvilTest& window);

// A left click (a double-click) with the mouse on the list item at row, delivered as a person's
// click is: to the native window first.
void ClickRow(QuarvilTest& window, int row);
void DoubleClickRow(QuarvilTest& window, int row);
// Row of the first list item with this text, -1 if none.
int RowOf(const QuarvilTest& window, const QString& text);

// Makes a station's window the active one, as the technician at it would.
void Use(RunningStation& station);
// Makes the station the active one and clicks the list item with this ID.
void Choose(RunningStation& station, const QString& id);

// Types text at the end of a bound field, as a programmer would.
void TypeAtEnd(QWidget* field, const QString& text);
// Shows test B and types a change at the end of its second command line ("AMPL 2"), not yet
// stored: the next pick or command stores it first.
void TypeChangeIntoB(QuarvilTest& window);

// A record as the station stores an added one: its ID, the other fields without a value.
CommandRecord OnlyId(const QString& id);

// Another program holding a lock on the database (a SQLite file, or a library by its address):
// with a write lock the station can read but not write until the lock is released; with an
// exclusive lock it can do neither.
class HeldLock {
 public:
  HeldLock(const QString& location, bool exclusive);
  ~HeldLock();
  void Release();

 private:
  sqlite3* db_ = nullptr;
  pg_conn* library_ = nullptr;
};

// Takes from this process the administrator's right to write files whose permissions forbid it,
// so that a read-only file is read-only here too; gives it back when destroyed.
class WithoutFileAdminRights {
 public:
  WithoutFileAdminRights();
  ~WithoutFileAdminRights();
  bool Active() const { return active_; }

 private:
  bool dropped_ = false;
  bool active_ = false;
  unsigned saved_effective_[2] = {0, 0};
};

}  // namespace records_test

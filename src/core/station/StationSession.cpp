#include "core/station/StationSession.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <utility>

#include "core/common/FolderLock.h"
#include "core/help/HelpFiles.h"
#include "core/loading/LoadSequence.h"
#include "core/records/DatabaseLocation.h"
#include "core/records/StoreThread.h"
#include "core/records/database/PgConnection.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/loads/LoadRecorder.h"
#include "core/text/MessageText.h"
#include "core/text/TextFile.h"

namespace {

// A folder with neither the database location nor the settings is no station at all: the
// message says how to make one rather than which file is missing.
QString NoStationHere(const QString& location_error, const StationFolder& station) {
  const QString folder = station.NativePath();
  return location_error +
         QStringLiteral(
             "\n\nThere is no station in the folder %1. To make one there, run "
             "\"quarvel-test-setup %1\" and start the station again; or start it "
             "from the menu entry \"Quarvel Test\", which makes and uses the folder "
             "~/QuarvelStation.")
             .arg(folder);
}

}  // namespace

StationSession::StationSession(StationFolder folder)
    : folder_(std::move(folder)),
      access_([this](const StoredPassword& password, bool typed) {
        const Result<void> written = WriteSettings(password);
        if (written) return true;
        // A typed password that could not be saved is not in force: the user is told so.
        emit Told(typed ? written.Error() + QStringLiteral("\n\nThe password was not changed: "
                                                           "the previous one stays in force.")
                        : written.Error(),
                  QStringLiteral("Error"));
        return false;
      }),
      connections_(std::make_shared<PgConnectionPool>()),
      store_thread_(std::make_shared<StoreThread>()) {
  main_view_.SetConnectionPool(connections_);
  check_view_.SetConnectionPool(connections_);
  main_view_.SetStoreThread(store_thread_);
  check_view_.SetStoreThread(store_thread_);
  LogInAhead();
}

StationSession::~StationSession() = default;

void StationSession::LogInAhead() {
  // A library's log-in is the longest wait of a start on a library, and needs nothing of the
  // window: it begins on the store thread now, while the window is built and shown, and the
  // start-up's first call on the library waits for it. Logging in writes nothing, so a start
  // refused later has changed nothing; the start-up reads the location again and reports what is
  // wrong with it, or the log-in's failure, as it would without this.
  const Result<QString> location = ReadDatabaseLocation(folder_);
  if (!location) return;
  store_thread_->Post([pool = connections_, address = *location] { ::LogInAhead(address, *pool); });
}

Result<void> StationSession::Start() {
  // The connection logged in ahead is held no longer than the start-up: from then on the views
  // hold it, or no one does.
  const auto release_ahead =
      qScopeGuard([this] { store_thread_->Post([pool = connections_] { pool->ReleaseAhead(); }); });
  for (const auto& step : {&StationSession::OpenRecordStore, &StationSession::LoadSettings}) {
    Result<void> done = (this->*step)();
    if (!done) return done;
  }
  for (const auto& step : start_steps_) {
    Result<void> done = step();
    if (!done) return done;
  }
  // Only once the folder holds a station that can start: a refused start leaves no lock file.
  Result<void> held = HoldStationFolder();
  if (!held) return held;
  // The first writes, now that every station file has been read and found sound: a start that
  // is refused leaves the database and the files as they were.
  PrepareRecordStore();
  // Started, and alone in the folder: what a station killed in the middle of a save left is no
  // one else's work in progress.
  RemoveStaleSaveFiles(folder_.Path(), {QString::fromLatin1(settings_file::kFileName),
                                        QString::fromLatin1(kGuideFileName),
                                        QString::fromLatin1(kHelpTopicFileName)});
  StartLoadRecords();
  if (password_in_clear_on_disk_) WritePasswordAsHash();
  access_.ApplyStartMode();
  // A hash written by an older station carries no mark of whether it is the start password: the
  // start mode has just checked the hash, once, and the file is written back with the mark, so
  // that later starts check nothing. Should the file not take it, the next start checks again.
  if (password_unmarked_on_disk_) {
    const Result<void> marked = WriteSettings(access_.Effective());
    if (!marked) qInfo().noquote() << marked.Error();
  }
  return {};
}

Result<void> StationSession::OpenRecordStore() {
  const Result<QString> location = ReadDatabaseLocation(folder_);
  if (!location && ReadFailureOf(location) == ReadFailure::kMissing &&
      !QFileInfo::exists(SettingsFile())) {
    return Fault{NoStationHere(location.Error(), folder_)};
  }
  if (!location) return Fault{location.Error()};
  const QString& database = *location;
  check_view_.SetDatabaseName(database);
  RETURN_IF_FAILED(check_view_.Refresh());
  main_view_.SetDatabaseName(database);
  RETURN_IF_FAILED(main_view_.Refresh());
  ASSIGN_OR_RETURN(const QStringList ids, main_view_.AllIds());
  emit RecordStoreOpened(ids);
  return {};
}

void StationSession::PrepareRecordStore() {
  const Result<std::unique_ptr<StoreEngine>> engine =
      OpenStoreEngine(main_view_.DatabaseName(), connections_.get());
  // The record views opened this location a moment ago: it is one the station takes.
  if (!engine) return;
  // On the store thread, as the views' calls, and on their connection to a library: a frozen
  // library does not hold the window, and no one logs in again. A database made before the
  // change history existed gets it now; where the station may not add it, the user hears once
  // that changes go unrecorded. One made before loads were recorded gets their table; where it
  // cannot, the first load tells why.
  const Result<void> prepared = store_thread_->Run([&engine] {
    (*engine)->RenewNotifications();
    Result<void> history = (*engine)->PrepareHistory();
    (void)(*engine)->PrepareLoadRecords();
    return history;
  });
  if (!prepared) emit Told(prepared.Error(), QStringLiteral("Quarvel Test"));
}

QString StationSession::SettingsFile() const { return folder_.File(settings_file::kFileName); }

Result<void> StationSession::LoadSettings() {
  auto loaded = settings_file::Load(SettingsFile());
  if (!loaded) return Fault{loaded.Error()};
  const StationSettings& settings = loaded->settings;
  shown_ = settings;
  shown_.password = {};
  access_.SetStored(settings.password);
  password_in_clear_on_disk_ = loaded->password_in_clear;
  password_unmarked_on_disk_ = loaded->password_unmarked;
  return {};
}

Result<void> StationSession::HoldStationFolder() {
  folder_lock_ = FolderLock::Take(folder_.Path());
  if (!folder_lock_->Message().isEmpty()) return Fault{folder_lock_->Message()};
  return {};
}

void StationSession::WritePasswordAsHash() {
  // An older station's file holds the password in the clear: it is written back as its hash at
  // once, rather than left on disk until some later save.
  const Result<void> written = WriteSettings(access_.Effective());
  if (written) return;
  const QString message =
      written.Error() + QStringLiteral(
                            "\n\nLine 7 of the station settings file still holds the "
                            "Programmer password in the clear; the station tried to write it "
                            "as a hash. The station goes on, and its next save of the "
                            "settings writes the hash.");
  qWarning().noquote() << ForTerminal(message);
  emit Told(message, QStringLiteral("Error"));
}

void StationSession::StartLoadRecords() {
  // The recorder writes on a thread and a connection of its own, apart from the views'.
  Result<std::unique_ptr<StoreEngine>> engine = OpenStoreEngine(main_view_.DatabaseName());
  // The record views opened this location a moment ago: it is one the station takes.
  if (!engine) return;
  load_recorder_ = std::make_unique<LoadRecorder>(std::move(engine).Value());
  connect(load_recorder_.get(), &LoadRecorder::Failed, this, [this](const QString& message) {
    if (std::exchange(load_record_failure_told_, true)) return;
    emit Told(message + QStringLiteral("\n\nThe load itself was made as shown; loads made at this "
                                       "station are not on record until it starts again."),
              QStringLiteral("Error"));
  });
}

void StationSession::RecordLoad(const LoadSummary& summary) {
  if (!load_recorder_) return;
  load_records::LoadRecord record;
  record.loaded_at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  record.host = change_history::ThisHost();
  record.station_folder = folder_.NativePath();
  record.user_name = change_history::ThisUser();
  record.access_mode = access_.View().mode == AccessMode::Programmer ? QStringLiteral("Programmer")
                                                                     : QStringLiteral("Operator");
  record.cmd_id = summary.inputs.test_id;
  record.slot = summary.slot;
  if (summary.slot > 0) {
    const auto& slot =
        summary.inputs.interface_slots.at(static_cast<std::size_t>(summary.slot - 1));
    record.board = slot.board_index;
    record.address = slot.primary_address;
  }
  record.card_installed = summary.inputs.card_installed;
  record.outcome = summary.Outcome();
  record.reports = summary.reports.join(QStringLiteral("\r\n"));
  record.micros = summary.micros;
  load_recorder_->Record(record);
}

void StationSession::FlushLoadRecords() {
  if (load_recorder_) load_recorder_->Flush();
}

Result<void> StationSession::SaveSettings() { return WriteSettings(access_.Effective()); }

Result<void> StationSession::WriteSettings(const StoredPassword& password) {
  StationSettings settings = shown_;
  settings.password = password;
  Result<void> written = settings_file::Save(SettingsFile(), settings);
  if (!written && folder_lock_ && !folder_lock_->FolderInPlace()) {
    return Fault{written.Error() +
                 QStringLiteral("\n\nThe station folder %1 was moved or removed while the "
                                "station ran, so its settings file is no longer where the "
                                "station writes it. Close the station and start it again in "
                                "the folder where its files now are.")
                     .arg(QDir::toNativeSeparators(folder_lock_->Folder()))};
  }
  if (written) {
    access_.MarkOnDisk(settings.password);
    password_in_clear_on_disk_ = false;
    password_unmarked_on_disk_ = !settings.password.StartPasswordKnown();
  }
  return written;
}

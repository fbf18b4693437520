#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/common/Result.h"
#include "core/records/LibraryChange.h"

class PgConnection;
class QSocketNotifier;

// Listens on a connection of its own for the changes any station (or any other program) makes to
// a shared test library, and reports them as they arrive. A lost connection is reported once;
// Reconnect makes it anew when the station next needs the library.
class LibraryWatch : public QObject {
  Q_OBJECT
 public:
  // Connects and listens; fails when the server cannot be reached. By default it hears the
  // changes to the tests; a reader of the whole library (the web view) names more channels.
  static Result<std::unique_ptr<LibraryWatch>> Open(const QString& location);
  static Result<std::unique_ptr<LibraryWatch>> Open(const QString& location,
                                                    const QStringList& channels);
  ~LibraryWatch() override;

  bool IsUp() const;
  // Connects and listens again after a loss; returns false (and stays down) when the server
  // still cannot be reached. Changes made while down are not reported: the caller reads the
  // table anew after a reconnect.
  bool Reconnect();

 signals:
  // The tests changed: what each notification of a burst on the tests' channel describes, in the
  // order the server sent them.
  void Changed(const QList<LibraryChange>& changes);
  // The connection was lost: changes are no longer heard until Reconnect.
  void Lost(const QString& reason);
  // Something was signalled on this channel (once per burst and channel).
  void Notified(const QString& channel);

 private:
  LibraryWatch(std::unique_ptr<PgConnection> connection, QStringList channels);
  Result<void> Listen();
  void ReadNotifications();

  std::unique_ptr<PgConnection> connection_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QStringList channels_;
};

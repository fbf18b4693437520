#pragma once

#include <QObject>

#include "core/records/RecordBoxes.h"
#include "core/records/RecordCatalog.h"

class Dialogs;
class QuarvilTest;
class StationSession;

// Connects the main window's test list, Add/Find and Delete to the station's record commands,
// which ask their questions in message boxes, and starts listening for other stations' changes once
// the session has opened the record store.
class RecordCommands : public QObject {
  Q_OBJECT
 public:
  RecordCommands(QuarvilTest& window, StationSession& session, Dialogs& dialogs);

  RecordCatalog& Commands() { return commands_; }

 private:
  RecordBoxes boxes_;  // made before the commands that ask through it
  RecordCatalog commands_;
};

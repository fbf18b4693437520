#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class GpibDriver;
class QuarvilTest;
struct InterfaceSlot;

// Load Test, behind cmdLoadTest: logs the shown test at the top of the actions log for each
// selected interface slot and, with "Card Installed" ticked, clears the bus interface of the last
// selected slot's board and sends the test's two command lines to that slot's primary address. A
// driver call that fails is reported, and the sequence goes on with its next call.
class LoadTest : public QObject {
  Q_OBJECT
 public:
  // Marks the driver's per-thread setup as not done: this runs at the window's load.
  LoadTest(QuarvilTest& window, GpibDriver& driver);

  void Run();

 private:
  // What the last selected slot gives the bus: its number, and its boxes' texts as read numbers.
  struct Target {
    int slot_number = 0;
    QString board_text;
    QString address_text;
    double board = 0.0;
    double address = 0.0;
  };

  bool AnySlotSelected() const;
  Target LogSelectedSlots();
  void LogSlot(const InterfaceSlot& slot);
  void InsertLogLine(const QString& line);
  void LoadOverBus(const Target& target);
  std::optional<QString> RefusalBeforeTraffic(const Target& target) const;
  void Refuse(const QString& why);
  void CheckCall(const QString& failure_text, bool& library_note_shown);

  QuarvilTest& window_;
  GpibDriver& driver_;
};

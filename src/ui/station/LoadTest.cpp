#include "ui/station/LoadTest.h"

#include "core/text/CodePage.h"
#include "core/common/Dialogs.h"
#include "core/bus/GpibDriver.h"
#include "core/loading/ActionsLog.h"
#include "core/loading/GpibErrorReport.h"
#include "core/loading/NumberReading.h"
#include "ui/station/QuarvilTest.h"

namespace {

const QString kErrorTitle = QStringLiteral("Error");

bool IsSelected(const InterfaceSlot& slot) {
  return slot.selection->checkState() == Qt::Checked;
}

QString OutOfRangeRefusal(int slot_number, const QString& box_name, const QString& text) {
  return QStringLiteral("Interface %1: the %2 \"%3\" is outside -32768..32767, so nothing was "
                        "sent to the instrument.")
      .arg(slot_number)
      .arg(box_name, text);
}

QString FirstUnsendable(const QString& text) {
  const OutsideCodePage first = FirstCharacterOutsideCodePage(text);
  return first.Found() ? first.Describe(text) : QString();
}

QString CodePageRefusal(int line_number, const QString& unsendable) {
  return QStringLiteral("Command Line %1 holds the character %2, which the station's code page "
                        "cannot hold, so nothing was sent to the instrument.")
      .arg(line_number)
      .arg(unsendable);
}

}  // namespace

LoadTest::LoadTest(QuarvilTest& window, GpibDriver& driver)
    : QObject(&window), window_(window), driver_(driver) {
  driver_.MarkSetupNotDone();
  connect(window_.cmdLoadTest, &QPushButton::clicked, this, &LoadTest::Run);
}

void LoadTest::Run() {
  if (!AnySlotSelected()) {
    window_.dialogs().MessageBox(QStringLiteral("Error No Interface set."), kErrorTitle,
                                 MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  const Target target = LogSelectedSlots();
  if (window_.chkCardInstalled->checkState() == Qt::Unchecked) return;
  LoadOverBus(target);
}

bool LoadTest::AnySlotSelected() const {
  for (const InterfaceSlot& slot : window_.Slots()) {
    if (IsSelected(slot)) return true;
  }
  return false;
}

LoadTest::Target LoadTest::LogSelectedSlots() {
  // Slots are taken in order, so the last selected one is logged on top and is the one loaded.
  Target target;
  for (const InterfaceSlot& slot : window_.Slots()) {
    if (!IsSelected(slot)) continue;
    LogSlot(slot);
    target.slot_number = slot.number;
    target.board_text = slot.board_index->text();
    target.address_text = slot.primary_address->text();
    target.board = ReadLeadingNumber(target.board_text);
    target.address = ReadLeadingNumber(target.address_text);
  }
  return target;
}

void LoadTest::LogSlot(const InterfaceSlot& slot) {
  InsertLogLine(CommandLogLine(window_.txtCommand[1]->text()));
  InsertLogLine(CommandLogLine(window_.txtCommand[0]->text()));
  InsertLogLine(
      HeaderLine(slot.number, window_.txtTestId->text(), window_.dialogs().CurrentTime()));
}

void LoadTest::InsertLogLine(const QString& line) {
  QListWidget* log = window_.ReadingsList;
  log->insertItem(0, line);
  // The log grows for the whole run, and the list lays out every line again after each insert.
  // A line that carries its size is laid out without being measured again, which keeps a load
  // as quick with thousands of lines in the log as with a few.
  log->item(0)->setSizeHint(log->sizeHintForIndex(log->model()->index(0, 0)));
}

void LoadTest::LoadOverBus(const Target& target) {
  // Everything that would stop the load is found before the first call, so that the instrument
  // never gets part of a test.
  if (const auto refusal = RefusalBeforeTraffic(target)) {
    Refuse(*refusal);
    return;
  }
  const std::int16_t board = *ToDriverInteger(target.board);
  const std::int16_t address = *ToDriverInteger(target.address);
  bool library_note_shown = false;

  driver_.SendIFC(board);
  CheckCall(QStringLiteral("Error SendIFC."), library_note_shown);
  for (int i = 0; i < 2; ++i) {
    // Read again: a report's box may have let the text change since the check.
    const QString text = window_.txtCommand[i]->text();
    const std::optional<QByteArray> bytes = EncodeCodePage(text);
    if (!bytes) {
      Refuse(CodePageRefusal(i + 1, FirstUnsendable(text)));
      return;
    }
    driver_.Send(board, address, *bytes, GpibDriver::kNLend);
    CheckCall(QStringLiteral("Error Sending Command Line."), library_note_shown);
  }
}

std::optional<QString> LoadTest::RefusalBeforeTraffic(const Target& target) const {
  if (!ToDriverInteger(target.board)) {
    return OutOfRangeRefusal(target.slot_number, QStringLiteral("Board Index"), target.board_text);
  }
  if (!ToDriverInteger(target.address)) {
    return OutOfRangeRefusal(target.slot_number, QStringLiteral("Primary Address"),
                             target.address_text);
  }
  for (int i = 0; i < 2; ++i) {
    const QString unsendable = FirstUnsendable(window_.txtCommand[i]->text());
    if (!unsendable.isEmpty()) return CodePageRefusal(i + 1, unsendable);
  }
  return std::nullopt;
}

void LoadTest::Refuse(const QString& why) {
  window_.dialogs().MessageBox(why, kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
}

void LoadTest::CheckCall(const QString& failure_text, bool& library_note_shown) {
  if (!driver_.Status().Failed()) return;
  // Without its library the driver fails every call alike; the operator is told the cause once.
  const QString setup_failure = driver_.SetupFailure();
  if (!setup_failure.isEmpty() && !library_note_shown) {
    library_note_shown = true;
    window_.dialogs().MessageBox(
        QStringLiteral("The GPIB library could not be loaded: %1.\r\nClear \"Card Installed\" to "
                       "load tests without a GPIB board.")
            .arg(setup_failure),
        kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
  }
  ReportGpibError(failure_text, driver_, window_.dialogs());
}

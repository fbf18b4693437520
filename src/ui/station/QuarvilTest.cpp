#include "ui/station/QuarvilTest.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "core/common/Dialogs.h"
#include "core/common/FolderLock.h"
#include "core/records/DatabaseLocation.h"
#include "core/records/PgConnection.h"
#include "core/records/StoreConflict.h"
#include "core/records/StoreFailure.h"
#include "core/records/TestCommands.h"
#include "core/records/history/ChangeHistory.h"
#include "core/settings/StationSettings.h"
#include "core/text/MessageText.h"
#include "core/text/TextFile.h"
#include "ui/toolkit/FocusValidation.h"
#include "ui/toolkit/Twips.h"
#include "ui/toolkit/WindowKeys.h"

namespace {

constexpr int kClientWidth = 9225;
constexpr int kClientHeight = 5010;
constexpr int kTestListProgrammerHeight = 2010;
constexpr int kTestListOperatorHeight = 2985;

template <typename Control>
Control* Make(QWidget* window, const char* name, int left, int top, int width, int height,
              const QString& tooltip = {}) {
  auto* control = new Control(window);
  control->setObjectName(QLatin1String(name));
  PlaceInTwips(control, left, top, width, height);
  if (!tooltip.isEmpty()) control->setToolTip(tooltip);
  return control;
}

template <typename Control>
Control* MakeCaptioned(QWidget* window, const char* name, const QString& caption, int left, int top,
                       int width, int height, const QString& tooltip = {}) {
  auto* control = Make<Control>(window, name, left, top, width, height, tooltip);
  control->setText(caption);
  return control;
}

QLabel* MakeLabel(QWidget* window, const char* name, const QString& caption, int left, int top,
                  int width, int height, Qt::Alignment alignment) {
  auto* label = MakeCaptioned<QLabel>(window, name, caption, left, top, width, height);
  label->setAlignment(alignment | Qt::AlignTop);
  label->setWordWrap(height > 255);  // the one-line labels are 255 twips high
  // Some captions reach a pixel into the box beside them; the box stays on top, so a click on
  // its edge reaches the box.
  label->lower();
  return label;
}

void PaintActiveBorder(QWidget* control, QPalette::ColorRole text_role) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Dark));
  palette.setColor(QPalette::WindowText, palette.color(text_role));
  control->setAutoFillBackground(true);
  control->setPalette(palette);
}

void MaskWithStars(QLineEdit* box) {
  box->setEchoMode(QLineEdit::Password);
  box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

}  // namespace

QuarvilTest::QuarvilTest(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      access_([this](const StoredPassword& password, bool typed) {
        // A typed password that could not be saved is not in force: the user is told so.
        return SaveStationSettings(password, typed ? QStringLiteral("The password was not "
                                                                    "changed: the previous one "
                                                                    "stays in force.")
                                                   : QString());
      }) {
  setObjectName(QStringLiteral("QuarvilTest"));
  setWindowTitle(QStringLiteral("Quarvel Test"));
  // MS Sans Serif first; on Linux the nearest metric-compatible faces stand in, so that the
  // captions fit the controls sized for it.
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans Condensed")});
  font.setPointSizeF(8.25);
  font.setBold(true);
  setFont(font);
  setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  CreateControls();
  SetTabOrder();
  bound_fields_ =
      std::make_unique<BoundFields>(txtTestId, txtCommand[0], txtCommand[1], txtTestInstructions);
  datCommands.Bind(bound_fields_.get());
  WireSlots();
  WindowKeys::Install(this);
  ReadingsList->setFocus();

  // The window's load.
  ClearReadings();
}

QuarvilTest::~QuarvilTest() { datCommands.Bind(nullptr); }

void QuarvilTest::CreateControls() {
  const QString select_tip = QStringLiteral("Select Interface to load Command line data");
  ReadingsList = Make<QListWidget>(this, "ReadingsList", 240, 240, 5775, 1200,
                                   QStringLiteral("Displays Command lines as loaded"));
  ReadingsList->setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; }"));
  Readings =
      MakeLabel(this, "Readings", QStringLiteral("Actions"), 240, 0, 5775, 255, Qt::AlignHCenter);
  ChkInt1 = MakeCaptioned<QCheckBox>(this, "ChkInt1", QStringLiteral("Check1"), 1920, 1800, 255,
                                     255, select_tip);
  ChkInt1->setChecked(true);
  PaintActiveBorder(ChkInt1, QPalette::HighlightedText);
  ChkInt2 = MakeCaptioned<QCheckBox>(this, "ChkInt2", QStringLiteral("Check2"), 3000, 1800, 255,
                                     255, select_tip);
  ChkInt3 = MakeCaptioned<QCheckBox>(this, "ChkInt3", QStringLiteral("Check3"), 4080, 1800, 255,
                                     255, select_tip);
  Label1 = MakeLabel(this, "Label1", QStringLiteral("Interface 1"), 1560, 1560, 1095, 255,
                     Qt::AlignLeft);
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Interface 2"), 2640, 1560, 1095, 255,
                     Qt::AlignLeft);
  Label3 = MakeLabel(this, "Label3", QStringLiteral("Interface 3"), 3720, 1560, 1095, 255,
                     Qt::AlignLeft);
  Label4 = MakeLabel(this, "Label4", QStringLiteral("Board Index"), 240, 2160, 1575, 255,
                     Qt::AlignHCenter);
  Label5 = MakeLabel(this, "Label5", QStringLiteral("Primary Address of Device"), 240, 2520, 1455,
                     495, Qt::AlignHCenter);

  const QString board_tip = QStringLiteral("Board Index");
  const QString address_tip = QStringLiteral("Primary Address of Device");
  txtBI1 = Make<TextBox>(this, "txtBI1", 1920, 2160, 255, 285, board_tip);
  txtBI2 = Make<TextBox>(this, "txtBI2", 3000, 2160, 255, 285, board_tip);
  txtBI3 = Make<TextBox>(this, "txtBI3", 4080, 2160, 255, 285, board_tip);
  txtPA1 = Make<TextBox>(this, "txtPA1", 1920, 2520, 255, 285, address_tip);
  txtPA2 = Make<TextBox>(this, "txtPA2", 3000, 2520, 255, 285, address_tip);
  txtPA3 = Make<TextBox>(this, "txtPA3", 4080, 2520, 255, 285, address_tip);
  for (TextBox* box : {txtBI1, txtBI2, txtBI3, txtPA1, txtPA2, txtPA3}) box->SetMaxLength(1);

  txtCommand[0] = Make<TextBox>(this, "txtCommand(0)", 1560, 3360, 7455, 285,
                                QStringLiteral("Command Line 1 to load"));
  txtCommand[0]->SetMaxLength(100);
  Label6 = MakeLabel(this, "Label6", QStringLiteral("Command Line 1"), 120, 3360, 1455, 255,
                     Qt::AlignHCenter);
  cmdLoadTest = MakeCaptioned<QPushButton>(
      this, "cmdLoadTest", QStringLiteral("Load Test"), 4800, 1560, 1215, 375,
      QStringLiteral("Load Command Line data via selected interface"));
  cmdAddFind = MakeCaptioned<QPushButton>(
      this, "cmdAddFind", QStringLiteral("Add/Find"), 6480, 2400, 1095, 375,
      QStringLiteral("Add new test record or find an existing one"));
  cmdDelete = MakeCaptioned<QPushButton>(this, "cmdDelete", QStringLiteral("Delete"), 7800, 2400,
                                         1095, 375, QStringLiteral("Delete Existing Record"));
  lstTestIDs = Make<SortedListBox>(this, "lstTestIDs", 6240, 240, 2775, kTestListProgrammerHeight,
                                   QStringLiteral("Existing Tests Id's to select"));
  Label7 = MakeLabel(this, "Label7", QStringLiteral("Test ID's"), 6240, 0, 975, 255, Qt::AlignLeft);
  txtTestId = Make<TextBox>(this, "txtTestId", 1560, 3000, 4455, 285, QStringLiteral("Test ID"));
  txtTestId->SetMaxLength(TestCommands::kTestIdLimit);
  txtTestId->setEnabled(false);
  Label8 =
      MakeLabel(this, "Label8", QStringLiteral("Test ID"), 240, 3000, 1335, 255, Qt::AlignHCenter);
  // The tooltip names no password: the Programmer password is never shown.
  cmdOperatorProgrammer =
      MakeCaptioned<QPushButton>(this, "cmdOperatorProgrammer", QStringLiteral("Programmer"), 240,
                                 1560, 1215, 375, QStringLiteral("Select Programmer or User Mode"));
  cmdChangePassword =
      MakeCaptioned<QPushButton>(this, "cmdChangePassword", QStringLiteral("Change Password"), 6720,
                                 2880, 1935, 375, QStringLiteral("Change Programmer Password"));
  txtPassword = Make<TextBox>(this, "txtPassword", 4800, 2520, 1215, 285);
  MaskWithStars(txtPassword);
  txtPassword->hide();
  txtPasswordEntry = Make<TextBox>(this, "txtPasswordEntry", 4800, 2520, 1215, 285,
                                   QStringLiteral("Set password for Programmer"));
  MaskWithStars(txtPasswordEntry);
  txtPasswordEntry->hide();
  Label9 = MakeLabel(this, "Label9", QStringLiteral("Please Enter Password"), 4680, 2040, 1455, 495,
                     Qt::AlignHCenter);
  Label9->hide();
  Label10 = MakeLabel(this, "Label10", QStringLiteral("Test Instructions"), 240, 4200, 1335, 375,
                      Qt::AlignHCenter);
  txtTestInstructions = Make<MultiLineTextBox>(this, "txtTestInstructions", 1560, 4080, 7455, 735,
                                               QStringLiteral("Instructions for Test Procedure"));
  txtTestInstructions->SetMaxLength(200);
  txtTestInstructions->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtTestInstructions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtTestInstructions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtTestInstructions->setTabChangesFocus(true);
  cmdEnterPassword = MakeCaptioned<QPushButton>(
      this, "cmdEnterPassword", QStringLiteral("Enter Password"), 960, 5520, 2415, 255);
  txtCommand[1] = Make<TextBox>(this, "txtCommand(1)", 1560, 3720, 7455, 285,
                                QStringLiteral("Command Line 2 to load"));
  txtCommand[1]->SetMaxLength(100);
  Label11 = MakeLabel(this, "Label11", QStringLiteral("Command Line 2"), 120, 3720, 1455, 255,
                      Qt::AlignHCenter);
  chkCardInstalled = MakeCaptioned<QCheckBox>(
      this, "chkCardInstalled", QStringLiteral("Card Installed"), 240, 0, 1695, 255,
      QStringLiteral("Enables running of software for test without IEEE card installed"));
  chkCardInstalled->setLayoutDirection(Qt::RightToLeft);
  Help = MakeCaptioned<ClickableLabel>(this, "Help", QStringLiteral("Help"), 120, 4680, 495, 255);
  PaintActiveBorder(Help, QPalette::BrightText);
  About =
      MakeCaptioned<ClickableLabel>(this, "About", QStringLiteral("About"), 720, 4680, 495, 255);
  PaintActiveBorder(About, QPalette::BrightText);
  ChkProgStarted = MakeCaptioned<QCheckBox>(this, "ChkProgStarted", QStringLiteral("Check1"), 240,
                                            5520, 255, 255);
}

void QuarvilTest::SetTabOrder() {
  const QList<QWidget*> order = {ReadingsList,
                                 ChkInt1,
                                 ChkInt2,
                                 ChkInt3,
                                 txtBI1,
                                 txtBI2,
                                 txtBI3,
                                 txtPA1,
                                 txtPA2,
                                 txtPA3,
                                 txtCommand[0],
                                 cmdLoadTest,
                                 cmdAddFind,
                                 cmdDelete,
                                 lstTestIDs,
                                 txtTestId,
                                 cmdOperatorProgrammer,
                                 cmdChangePassword,
                                 txtPassword,
                                 txtPasswordEntry,
                                 txtTestInstructions,
                                 cmdEnterPassword,
                                 txtCommand[1],
                                 chkCardInstalled,
                                 ChkProgStarted};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

std::array<InterfaceSlot, 3> QuarvilTest::Slots() const {
  return {InterfaceSlot{1, ChkInt1, txtBI1, txtPA1}, InterfaceSlot{2, ChkInt2, txtBI2, txtPA2},
          InterfaceSlot{3, ChkInt3, txtBI3, txtPA3}};
}

void QuarvilTest::WireSlots() {
  for (const InterfaceSlot& slot : Slots()) {
    QCheckBox* box = slot.selection;
    // toggled fires for program changes too, as the station's click event does.
    connect(box, &QCheckBox::toggled, this, [this, box](bool ticked) { SelectSlot(box, ticked); });
    for (TextBox* text_box : {slot.board_index, slot.primary_address}) {
      FocusValidation::Attach(text_box, [this, text_box] { return CheckSlotBox(text_box); });
    }
  }
  FocusValidation::Attach(chkCardInstalled, [this] {
    SaveStationSettings();
    return true;
  });
}

void QuarvilTest::SelectSlot(QCheckBox* box, bool ticked) {
  if (!ticked) return;
  for (const InterfaceSlot& slot : Slots()) {
    if (slot.selection != box) slot.selection->setChecked(false);
  }
}

bool QuarvilTest::CheckSlotBox(TextBox* box) {
  if (IsNumeric(box->text())) {
    SaveStationSettings();
    return true;
  }
  dialogs_.MessageBox(QStringLiteral("Must be numeric"), QStringLiteral("Error"),
                      MessageButtons::Ok, MessageIcon::None);
  return false;
}

void QuarvilTest::ClearReadings() {
  for (int i = ReadingsList->count(); i > 0; --i) delete ReadingsList->takeItem(0);
  ReadingsList->update();
}

void QuarvilTest::ApplyOperatorMode() {
  access_.SetMode(AccessMode::Operator);
  RenderMode();
}

void QuarvilTest::ApplyProgrammerMode() {
  access_.SetMode(AccessMode::Programmer);
  RenderMode();
}

void QuarvilTest::RenderMode() {
  const bool programmer = access_.View().mode == AccessMode::Programmer;
  cmdOperatorProgrammer->setText(programmer ? QStringLiteral("Programmer")
                                            : QStringLiteral("Operator"));
  for (QWidget* button : {cmdAddFind, cmdDelete, cmdChangePassword}) button->setVisible(programmer);
  for (TextBox* box : {txtBI1, txtBI2, txtBI3, txtPA1, txtPA2, txtPA3}) box->setEnabled(programmer);
  for (TextBox* box : txtCommand) box->setEnabled(programmer);
  txtTestInstructions->SetLocked(!programmer);
  lstTestIDs->resize(lstTestIDs->width(), TwipsToPixels(programmer ? kTestListProgrammerHeight
                                                                   : kTestListOperatorHeight));
  if (programmer) txtPasswordEntry->setText(access_.View().entry);
}

bool QuarvilTest::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate && !ChkProgStarted->isChecked()) RunStartup();
  return handled;
}

void QuarvilTest::RunStartup() {
  ChkProgStarted->setChecked(true);
  try {
    OpenRecordStore();
    LoadStationSettings();
    for (const auto& step : startup_steps_) step();
    // Only once the folder holds a station that can start: a refused start leaves no lock file.
    // Nothing has been written before.
    HoldStationFolder();
  } catch (const StartupError& error) {
    // Also for whoever started the station from a terminal, before the box waits for them.
    qCritical().noquote() << error.Message();
    dialogs_.MessageBox(error.Message(), QStringLiteral("Quarvel Test cannot start"),
                        MessageButtons::Ok, MessageIcon::Exclamation);
    emit StartupFailed(error.Message());
    return;
  }
  if (password_in_clear_on_disk_) WritePasswordAsHash();
  access_.ApplyStartMode();
  RenderMode();
}

void QuarvilTest::HoldStationFolder() {
  folder_lock_ = FolderLock::Take(QDir::currentPath());
  if (folder_lock_->outcome() == FolderLock::Outcome::kBusy) {
    throw StartupError(folder_lock_->Message());
  }
}

void QuarvilTest::OpenRecordStore() {
  const Result<QString> location = ReadDatabaseLocation();
  if (!location && ReadFailureOf(location) == ReadFailure::kMissing &&
      !QFileInfo::exists(QString::fromLatin1(settings_file::kFileName))) {
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    throw StartupError(
        location.Error() +
        QStringLiteral("\n\nThere is no station in the folder %1. To make one there, run "
                       "\"quarvel-test-setup %1\" and start the station again; or start it "
                       "from the menu entry \"Quarvel Test\", which makes and uses the folder "
                       "~/QuarvelStation.")
            .arg(folder));
  }
  if (!location) throw StartupError(location.Error());
  const QString& database = *location;
  lstTestIDs->clear();
  datCommandsChk.SetDatabaseName(database);
  if (const Result<void> opened = datCommandsChk.Refresh(); !opened) {
    throw StartupError(opened.Error());
  }
  datCommands.SetDatabaseName(database);
  if (const Result<void> opened = datCommands.Refresh(); !opened)
    throw StartupError(opened.Error());
  const Result<QStringList> ids = datCommands.AllIds();
  if (!ids) throw StartupError(ids.Error());
  lstTestIDs->SetItemsSorted(*ids);
  // A database made before the change history existed gets it now; where the station may not
  // add it, the user hears once that changes go unrecorded.
  const QString notice = change_history::PrepareForStation(database);
  if (!notice.isEmpty()) {
    dialogs_.MessageBox(notice, QStringLiteral("Quarvel Test"), MessageButtons::Ok,
                        MessageIcon::Exclamation);
  }
  emit RecordStoreOpened();
}

void QuarvilTest::LoadStationSettings() {
  const auto loaded = settings_file::Load(QString::fromLatin1(settings_file::kFileName));
  if (!loaded) throw StartupError(loaded.Error());
  const StationSettings& settings = loaded->settings;
  const auto columns = Slots();
  for (int i = 0; i < 3; ++i) {
    columns[i].board_index->setText(settings.board_index[i]);
    columns[i].primary_address->setText(settings.primary_address[i]);
  }
  access_.SetStored(settings.password);
  chkCardInstalled->setChecked(settings.card_installed);
  password_in_clear_on_disk_ = loaded->password_in_clear;
}

bool QuarvilTest::SaveStationSettings() { return SaveStationSettings(access_.Effective()); }

void QuarvilTest::WritePasswordAsHash() {
  // An older station's file holds the password in the clear: it is written back as its hash at
  // once, rather than left on disk until some later save.
  const Result<void> written = WriteStationSettings(access_.Effective());
  if (written) return;
  const QString message =
      written.Error() + QStringLiteral(
                            "\n\nLine 7 of the station settings file still holds the "
                            "Programmer password in the clear; the station tried to write it "
                            "as a hash. The station goes on, and its next save of the "
                            "settings writes the hash.");
  qWarning().noquote() << message;
  dialogs_.MessageBox(message, QStringLiteral("Error"), MessageButtons::Ok,
                      MessageIcon::Exclamation);
}

bool QuarvilTest::SaveStationSettings(const StoredPassword& password, const QString& consequence) {
  const Result<void> written = WriteStationSettings(password);
  if (written) return true;
  const QString& error = written.Error();
  dialogs_.MessageBox(consequence.isEmpty() ? error : error + QStringLiteral("\n\n") + consequence,
                      QStringLiteral("Error"), MessageButtons::Ok, MessageIcon::Exclamation);
  return false;
}

Result<void> QuarvilTest::WriteStationSettings(const StoredPassword& password) {
  StationSettings settings;
  const auto columns = Slots();
  for (int i = 0; i < 3; ++i) {
    settings.board_index[i] = columns[i].board_index->text();
    settings.primary_address[i] = columns[i].primary_address->text();
  }
  settings.password = password;
  settings.card_installed = chkCardInstalled->isChecked();
  Result<void> written =
      settings_file::Save(QString::fromLatin1(settings_file::kFileName), settings);
  if (written) {
    access_.MarkOnDisk(settings.password);
    password_in_clear_on_disk_ = false;
  }
  return written;
}

void QuarvilTest::closeEvent(QCloseEvent* event) {
  // Edits typed into the shown test are stored rather than lost with the window.
  if (const Result<void> stored = datCommands.StorePending(); IsCancelled(stored)) {
    // Another station changed the shown test, and the technician chose to store nothing yet.
    event->ignore();
    return;
  } else if (!stored) {
    const int answer = dialogs_.MessageBox(
        stored.Error() +
            QStringLiteral("\n\nThe changes typed into the shown test could not be stored. Keep "
                           "the station open to try again?\n\nNo closes the station and loses "
                           "them."),
        QStringLiteral("Quarvel Test"), MessageButtons::YesNo, MessageIcon::Exclamation);
    if (answer != kResultNo) {
      event->ignore();
      return;
    }
  }
  // Texts with no record to go to are shown once more, so that nothing goes unnoticed.
  if (const auto dropped = datCommands.TakeDroppedEdits()) {
    dialogs_.MessageBox(DescribeDroppedEdits(*dropped), QStringLiteral("Error"), MessageButtons::Ok,
                        MessageIcon::Exclamation);
  }
  QWidget::closeEvent(event);
}

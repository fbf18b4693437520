#include "ui/station/QuarvilTest.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include "core/common/Dialogs.h"
#include "core/records/RecordCatalog.h"
#include "core/records/StoreFailure.h"
#include "core/settings/StationSettings.h"
#include "core/text/MessageText.h"
#include "ui/station/ActionsLogView.h"
#include "ui/station/BoardTooltips.h"
#include "ui/station/IdListClicks.h"
#include "ui/station/PasswordFlows.h"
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

QuarvilTest::QuarvilTest(StationSession& session, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      session_(session),
      dialogs_(dialogs) {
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
  test_list_ = std::make_unique<IdListAdapter>(lstTestIDs);
  bound_fields_ =
      std::make_unique<BoundFields>(txtTestId, txtCommand[0], txtCommand[1], txtTestInstructions);
  session_.datCommands().Bind(bound_fields_.get());
  WireSlots();
  WireCommands();
  WindowKeys::Install(this);
  ReadingsList->setFocus();

  // The window's load.
  ClearReadings();
}

QuarvilTest::~QuarvilTest() { session_.datCommands().Bind(nullptr); }

void QuarvilTest::CreateControls() {
  const QString select_tip = QStringLiteral("Select Interface to load Command line data");
  ReadingsList = Make<ActionsLogView>(this, "ReadingsList", 240, 240, 5775, 1200,
                                      QStringLiteral("Displays Command lines as loaded"));
  ReadingsList->setStyleSheet(
      QStringLiteral("ActionsLogView { background: white; color: black; }"));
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
  txtTestId->SetMaxLength(RecordCatalog::kTestIdLimit);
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
    const int index = slot.number - 1;
    connect(slot.board_index, &QLineEdit::textChanged, this,
            [this, index](const QString& text) { session_.SetBoardIndex(index, text); });
    connect(slot.primary_address, &QLineEdit::textChanged, this,
            [this, index](const QString& text) { session_.SetPrimaryAddress(index, text); });
    for (TextBox* text_box : {slot.board_index, slot.primary_address}) {
      FocusValidation::Attach(text_box, [this, text_box] { return CheckSlotBox(text_box); });
    }
  }
  connect(chkCardInstalled, &QCheckBox::toggled, this,
          [this](bool ticked) { session_.SetCardInstalled(ticked); });
  FocusValidation::Attach(chkCardInstalled, [this] {
    SaveSettings();
    return true;
  });
}

void QuarvilTest::WireCommands() {
  connect(cmdLoadTest, &QPushButton::clicked, this, &QuarvilTest::LoadTestClicked);
  connect(new IdListClicks(lstTestIDs), &IdListClicks::Clicked, this, &QuarvilTest::TestChosen);
  connect(cmdAddFind, &QPushButton::clicked, this, &QuarvilTest::AddFindClicked);
  connect(cmdDelete, &QPushButton::clicked, this, &QuarvilTest::DeleteClicked);
  connect(Help, &ClickableLabel::clicked, this, &QuarvilTest::HelpClicked);
  connect(About, &ClickableLabel::clicked, this, &QuarvilTest::AboutClicked);
  connect(&session_, &StationSession::RecordStoreOpened, this,
          [this](const QStringList& ids) { lstTestIDs->SetItemsSorted(ids); });
  new PasswordFlows(
      PasswordControls{cmdOperatorProgrammer, cmdEnterPassword, cmdChangePassword, txtPassword,
                       txtPasswordEntry, Label9},
      session_.Access(), dialogs_, [this] { RenderMode(); }, this);
}

void QuarvilTest::SelectSlot(QCheckBox* box, bool ticked) {
  if (!ticked) return;
  for (const InterfaceSlot& slot : Slots()) {
    if (slot.selection != box) slot.selection->setChecked(false);
  }
}

void QuarvilTest::SaveSettings() {
  const Result<void> saved = session_.SaveSettings();
  if (saved) return;
  dialogs_.MessageBox(saved.Error(), QStringLiteral("Error"), MessageButtons::Ok,
                      MessageIcon::Exclamation);
}

bool QuarvilTest::CheckSlotBox(TextBox* box) {
  if (IsNumeric(box->text())) {
    SaveSettings();
    return true;
  }
  dialogs_.MessageBox(QStringLiteral("Must be numeric"), QStringLiteral("Error"),
                      MessageButtons::Ok, MessageIcon::None);
  return false;
}

void QuarvilTest::ClearReadings() { ReadingsList->Clear(); }

void QuarvilTest::ApplyOperatorMode() {
  session_.Access().SetMode(AccessMode::Operator);
  RenderMode();
}

void QuarvilTest::ApplyProgrammerMode() {
  session_.Access().SetMode(AccessMode::Programmer);
  RenderMode();
}

void QuarvilTest::RenderMode() {
  const bool programmer = session_.Access().View().mode == AccessMode::Programmer;
  cmdOperatorProgrammer->setText(programmer ? QStringLiteral("Programmer")
                                            : QStringLiteral("Operator"));
  for (QWidget* button : {cmdAddFind, cmdDelete, cmdChangePassword}) button->setVisible(programmer);
  for (TextBox* box : {txtBI1, txtBI2, txtBI3, txtPA1, txtPA2, txtPA3}) box->setEnabled(programmer);
  for (TextBox* box : txtCommand) box->setEnabled(programmer);
  txtTestInstructions->SetLocked(!programmer);
  lstTestIDs->resize(lstTestIDs->width(), TwipsToPixels(programmer ? kTestListProgrammerHeight
                                                                   : kTestListOperatorHeight));
  if (programmer) txtPasswordEntry->setText(session_.Access().View().entry);
}

bool QuarvilTest::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate && !ChkProgStarted->isChecked()) RunStartup();
  return handled;
}

void QuarvilTest::RunStartup() {
  ChkProgStarted->setChecked(true);
  const Result<void> started = session_.Start();
  RenderSettings();
  if (!started) {
    // Also for whoever started the station from a terminal, before the box waits for them.
    qCritical().noquote() << ForTerminal(started.Error());
    dialogs_.MessageBox(started.Error(), QStringLiteral("Quarvel Test cannot start"),
                        MessageButtons::Ok, MessageIcon::Exclamation);
    emit StartupFailed(started.Error());
    return;
  }
  RenderMode();
}

void QuarvilTest::RenderSettings() {
  const StationSettings& shown = session_.Shown();
  const auto columns = Slots();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i].board_index->setText(shown.board_index[i]);
    columns[i].primary_address->setText(shown.primary_address[i]);
  }
  chkCardInstalled->setChecked(shown.card_installed);
}

LoadInputs QuarvilTest::ShownLoadInputs() const {
  LoadInputs inputs;
  inputs.test_id = txtTestId->text();
  // The command lines as the record holds them where a box shows one only in part.
  const CommandRecord texts = bound_fields_->Texts();
  inputs.command_lines = {texts.CommandDetail0, texts.CommandDetail1};
  const auto columns = Slots();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    inputs.interface_slots[i] = {columns[i].selection->checkState() == Qt::Checked,
                                 columns[i].board_index->text(),
                                 columns[i].primary_address->text()};
  }
  inputs.card_installed = chkCardInstalled->checkState() != Qt::Unchecked;
  return inputs;
}

void QuarvilTest::AddActionLine(const QString& line) { ReadingsList->Prepend(line); }

void QuarvilTest::ShowBoardKinds(const BoardTable& table) {
  new BoardTooltips({txtBI1, txtBI2, txtBI3}, table, this);
}

void QuarvilTest::closeEvent(QCloseEvent* event) {
  // Edits typed into the shown test are stored rather than lost with the window.
  if (const Result<void> stored = session_.datCommands().StorePending(); IsCancelled(stored)) {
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
  if (const auto dropped = session_.datCommands().TakeDroppedEdits()) {
    dialogs_.MessageBox(DescribeDroppedEdits(*dropped), QStringLiteral("Error"), MessageButtons::Ok,
                        MessageIcon::Exclamation);
  }
  QWidget::closeEvent(event);
}

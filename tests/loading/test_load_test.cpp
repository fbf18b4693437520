#include <QAccessible>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTest>

#include "LoadExpectations.h"
#include "core/loading/LoadSequence.h"
#include "core/text/TimeText.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "support/WindowFixture.h"
#include "ui/station/ActionsLogView.h"
#include "ui/station/BoardTooltips.h"
#include "ui/station/BoundFields.h"
#include "ui/station/LoadTest.h"

using namespace load_expectations;

namespace {

// Slots 1 to 3 on boards 0, 1, 2 with addresses 5, 6, 7; the shown test is DMM-01.
void WriteStation(const StationDir& dir, bool card_installed) {
  dir.WriteDatabase({{"DMM-01", "*RST", "CONF:VOLT:DC", "Connect the leads"}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", card_installed ? "1" : "0"});
}

// Ticks exactly these slots, as only the program can when it ticks more than one.
void SelectSlots(QuarvilTest& w, const QList<int>& numbers) {
  for (const InterfaceSlot& slot : InterfaceSlots(w)) {
    const QSignalBlocker blocker(slot.selection);
    slot.selection->setChecked(numbers.contains(slot.number));
  }
}

QStringList LogLines(QuarvilTest& w) {
  QStringList lines;
  const ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");
  for (int i = 0; i < log->count(); ++i) lines << log->Line(i);
  return lines;
}

}  // namespace

// Load Test on the real main window, with a recording board in place of the GPIB board: what
// only the window shows. The sequence itself is tested on the core (test_load_sequence).
class LoadTestTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }
  void WindowLoadMarksDriverSetupNotDone();
  void NoSlotSelectedShowsMessageOnly();
  void ClickLoadsTheSelectedSlot();
  void LogGrowsWithNewestBlockOnTop();
  void SendsShownTextAsCodePageBytes();
  void LogReachesTheEndOfItsWidestLine();
  void LogLinesTakeTheSizeOfTheLogsFont();
  void LogLinesAreDrawnAsTheListDrawsAnyLine_data();
  void LogLinesAreDrawnAsTheListDrawsAnyLine();
  void LogScrollBarShowsItsRangeAfterEveryLoad();
  void LogLooksAsAStockListBox();
  void LogAnswersKeysAndClicksAsAStockListBox_data();
  void LogAnswersKeysAndClicksAsAStockListBox();
  void LogIsAListToScreenReaders();
  void LongStoredCommandLineIsShownInPart_data();
  void LongStoredCommandLineIsShownInPart();
  void ReportsAreShownAndSequenceGoesOn();
  void ChangeDuringReportNeverReachesLoad();
  void BoardIndexTooltipNamesTheKind_data();
  void BoardIndexTooltipNamesTheKind();
  void BoardIndexTooltipAddsTheKindsNote();

 private:
  WindowFixture fixture_;
};

void LoadTestTest::WindowLoadMarksDriverSetupNotDone() {
  WriteStation(fixture_.dir(), true);
  QVERIFY(fixture_.Start());
  QCOMPARE(fixture_.station().board.setup_marks, 1);
  QVERIFY(fixture_.station().Load());
  QCOMPARE(fixture_.station().board.setup_marks, 1);
  QCOMPARE(fixture_.station().board.calls.size(), 3);
}

void LoadTestTest::NoSlotSelectedShowsMessageOnly() {
  WriteStation(fixture_.dir(), true);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  Control<QCheckBox>(w, "ChkInt1")->setChecked(false);

  QVERIFY(fixture_.station().Load());

  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& shown = fixture_.station().dialogs.messages.first();
  QCOMPARE(shown.text, QStringLiteral("Error No Interface set."));
  QCOMPARE(shown.title, QStringLiteral("Error"));
  QCOMPARE(shown.buttons, MessageButtons::Ok);
  QCOMPARE(shown.icon, MessageIcon::Exclamation);
  QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(), 0);
  QVERIFY(fixture_.station().board.calls.isEmpty());
}

void LoadTestTest::ClickLoadsTheSelectedSlot() {
  WriteStation(fixture_.dir(), true);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  Control<QCheckBox>(w, "ChkInt2")->setChecked(true);

  QVERIFY(fixture_.station().Load());

  QCOMPARE(LogLines(w), Block(2, "DMM-01", "*RST", "CONF:VOLT:DC", fixture_.station().dialogs.now));
  const QList<Call>& calls = fixture_.station().board.calls;
  QCOMPARE(CallNames(calls), (QStringList{"SendIFC", "Send", "Send"}));
  QCOMPARE(calls[0].board, 1);
  QCOMPARE(calls[2].board, 1);
  QCOMPARE(calls[2].address, 6);
  QCOMPARE(calls[2].bytes, QByteArray("CONF:VOLT:DC"));
  QVERIFY(fixture_.station().dialogs.messages.isEmpty());
  QVERIFY(w.toolTip().isEmpty());
  QVERIFY(!QGuiApplication::overrideCursor());
}

void LoadTestTest::LogGrowsWithNewestBlockOnTop() {
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  const QTime first(9, 15, 0);
  const QTime second(16, 45, 30);

  fixture_.station().dialogs.now = first;
  QVERIFY(fixture_.station().Load());
  fixture_.station().dialogs.now = second;
  Control<TextBox>(w, "txtTestId")->setText(QStringLiteral("PSU-02"));
  Control<TextBox>(w, "txtCommand(0)")->setText(QStringLiteral("VOLT 5"));
  Control<TextBox>(w, "txtCommand(1)")->setText(QStringLiteral("OUTP ON"));
  SelectSlots(w, {1, 3});
  QVERIFY(fixture_.station().Load());

  QCOMPARE(LogLines(w), Block(3, "PSU-02", "VOLT 5", "OUTP ON", second) +
                            Block(1, "PSU-02", "VOLT 5", "OUTP ON", second) +
                            Block(1, "DMM-01", "*RST", "CONF:VOLT:DC", first));
}

void LoadTestTest::SendsShownTextAsCodePageBytes() {
  WriteStation(fixture_.dir(), true);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  // Typed but not yet stored: Load Test takes the text as shown.
  Control<TextBox>(w, "txtCommand(0)")->setText(QString::fromUtf8("DISP \"5 \u20AC \u00B5A\""));

  QVERIFY(fixture_.station().Load());

  QCOMPARE(fixture_.station().board.calls[1].bytes, QByteArray("DISP \"5 \x80 \xB5"
                                                               "A\""));
  QCOMPARE(LogLines(w)[1], kBlanks + QString::fromUtf8("DISP \"5 \u20AC \u00B5A\""));
}

// Older, longer lines can still be scrolled to their end under newer, shorter ones.
void LoadTestTest::LogReachesTheEndOfItsWidestLine() {
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtCommand(0)")->setText(QString(100, QLatin1Char('W')));
  QVERIFY(fixture_.station().Load());
  Control<TextBox>(w, "txtCommand(0)")->setText(QStringLiteral("*RST"));
  QVERIFY(fixture_.station().Load());

  ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");
  QCOMPARE(log->count(), 6);
  QCOMPARE(log->Line(4), kBlanks + QString(100, QLatin1Char('W')));
  const int widest = log->fontMetrics().horizontalAdvance(log->Line(4));
  for (int i = 0; i < log->count(); ++i) {
    QVERIFY(log->visualRect(log->model()->index(i, 0)).width() >= widest);
  }
  QVERIFY(log->horizontalScrollBar()->maximum() > 0);
}

// The lines logged again once the log's font has grown are measured in that font, though their
// texts were measured before.
void LoadTestTest::LogLinesTakeTheSizeOfTheLogsFont() {
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  QVERIFY(fixture_.station().Load());
  ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");
  const int small_height = log->visualRect(log->model()->index(0, 0)).height();
  QFont larger = log->font();
  larger.setPointSizeF(larger.pointSizeF() * 3);
  log->setFont(larger);

  QVERIFY(fixture_.station().Load());

  const QFontMetrics metrics(larger);
  for (int i = 0; i < log->count(); ++i) {
    const QRect line = log->visualRect(log->model()->index(i, 0));
    QVERIFY(line.height() >= metrics.height());
    QVERIFY(line.height() > small_height);
    QVERIFY(line.width() >= metrics.horizontalAdvance(log->Line(1)));
  }
}

// The log draws its lines from text it laid out earlier: each looks exactly as the list's own
// drawing of a line of text would, in every state a line can be in.
void LoadTestTest::LogLinesAreDrawnAsTheListDrawsAnyLine_data() {
  QTest::addColumn<int>("state");
  const auto active = static_cast<int>(QStyle::State_Enabled | QStyle::State_Active);
  QTest::newRow("plain") << active;
  QTest::newRow("selected") << (active | static_cast<int>(QStyle::State_Selected));
  QTest::newRow("focused") << (active | static_cast<int>(QStyle::State_HasFocus));
  QTest::newRow("selected and focused")
      << (active | static_cast<int>(QStyle::State_Selected | QStyle::State_HasFocus));
  QTest::newRow("window not active")
      << static_cast<int>(QStyle::State_Enabled | QStyle::State_Selected);
  QTest::newRow("disabled") << static_cast<int>(QStyle::State_Selected);
}

void LoadTestTest::LogLinesAreDrawnAsTheListDrawsAnyLine() {
  QFETCH(int, state);
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtCommand(0)")->setText(QString::fromUtf8("DISP \"5 \u20AC\" ; *OPC?"));
  QVERIFY(fixture_.station().Load());
  ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");

  const QStyledItemDelegate plain;
  for (int row = 0; row < log->count(); ++row) {
    QStyleOptionViewItem option;
    option.initFrom(log);
    option.widget = log;
    option.rect = QRect(QPoint(3, 2), log->visualRect(log->model()->index(row, 0)).size());
    option.state = QStyle::State(state);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QModelIndex index = log->model()->index(row, 0);
    const auto drawn = [&](const QAbstractItemDelegate& delegate) {
      QImage image(option.rect.size() + QSize(6, 4), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter painter(&image);
      delegate.paint(&painter, option, index);
      return image;
    };
    QVERIFY2(drawn(*log->itemDelegate()) == drawn(plain), qPrintable(log->Line(row)));
  }
}

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The log's scroll bar as the window shows it: its pixels in the window's backing store.
QImage Shown(QuarvilTest& w, QScrollBar* bar) {
  const QRect area(bar->mapTo(&w, QPoint(0, 0)), bar->size());
  return w.screen()->grabWindow(w.winId()).toImage().copy(area).convertToFormat(
      QImage::Format_RGB32);
}

// The bar drawn anew, which sends it a paint of its own.
QImage Fresh(QScrollBar* bar) {
  return bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The layout a load asked for, then the paints that asked for.
void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

}  // namespace

// The log's scroll bar is drawn again after a load only when its look changes, and the window
// never shows it other than as it is: from a short log whose handle shrinks with each load to a
// long one whose handle no longer moves, and after scrolling.
void LoadTestTest::LogScrollBarShowsItsRangeAfterEveryLoad() {
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  QScrollBar* bar = Control<ActionsLogView>(w, "ReadingsList")->verticalScrollBar();
  const PaintCounter counter(bar);
  int unchanged_loads = 0;
  for (int load = 0; load < 40; ++load) {
    const QImage before = Shown(w, bar);
    const int paints = counter.paints;
    QVERIFY(fixture_.station().Load());
    Settle();
    const int load_paints = counter.paints - paints;
    if (!bar->isVisible()) continue;  // the log still fits
    const QImage shown = Shown(w, bar);
    const QImage fresh = Fresh(bar);
    QVERIFY2(shown == fresh, qPrintable(QStringLiteral("load %1").arg(load)));
    if (before == fresh) {
      QVERIFY2(load_paints == 0, qPrintable(QStringLiteral("load %1").arg(load)));
      ++unchanged_loads;
    }
  }
  QVERIFY(unchanged_loads > 20);

  bar->setValue(bar->maximum() / 2);
  Settle();
  QCOMPARE(Shown(w, bar), Fresh(bar));
  QVERIFY(fixture_.station().Load());
  Settle();
  QCOMPARE(Shown(w, bar), Fresh(bar));
}

namespace {

// A stock list box in the log's place, holding the log's lines in its font and colours, with the
// same line current, the same lines selected, the focus where the log has it, scrolled as the log
// is: what the log should look like and do.
class StockListBox {
 public:
  explicit StockListBox(ActionsLogView& log) : log_(log), list_(log.parentWidget()) {
    list_.setGeometry(log.geometry());
    list_.setFont(log.font());
    list_.setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; }"));
    for (int row = 0; row < log.count(); ++row) list_.addItem(log.Line(row));
    list_.show();
    Follow();
  }

  QListWidget& list() { return list_; }

  // Takes the log's state, then draws the list.
  QImage Look() {
    const bool focused = log_.hasFocus();
    if (focused) list_.setFocus();  // which may make a line current, as in the log
    Follow();
    const QImage look = list_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (focused) log_.setFocus();
    return look;
  }

 private:
  void Follow() {
    list_.doItemsLayout();
    list_.setCurrentRow(log_.currentIndex().row(), QItemSelectionModel::NoUpdate);
    list_.clearSelection();
    for (const QModelIndex& selected : log_.selectionModel()->selectedIndexes()) {
      list_.item(selected.row())->setSelected(true);
    }
    list_.setVerticalScrollMode(log_.verticalScrollMode());
    list_.verticalScrollBar()->setValue(log_.verticalScrollBar()->value());
    list_.horizontalScrollBar()->setValue(log_.horizontalScrollBar()->value());
  }

  ActionsLogView& log_;
  QListWidget list_;
};

// The log as the window shows it once its events have run.
QImage Look(ActionsLogView& log) {
  QCoreApplication::processEvents();
  return log.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// The whole log, with its lines drawn by its own drawing (lines kept as images among them), is the
// picture a stock list box of the same lines shows: plain lines, a selected and focused one,
// scrolled down by lines and by pixels, a line under the pointer, a line far wider than the log,
// scrolled sideways, and the log emptied.
void LoadTestTest::LogLooksAsAStockListBox() {
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtCommand(0)")->setText(QString::fromUtf8("DISP \"5 \u20AC\" ; *OPC?"));
  for (int load = 0; load < 3; ++load) QVERIFY(fixture_.station().Load());
  ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");
  log->clearSelection();
  log->setCurrentIndex(QModelIndex());
  StockListBox stock(*log);
  QCOMPARE(Look(*log), stock.Look());
  QCOMPARE(Look(*log), stock.Look());  // the second time from the lines kept
  log->setCurrentIndex(log->model()->index(2, 0));
  log->setFocus();
  QCOMPARE(Look(*log), stock.Look());
  log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum() / 2);
  QVERIFY(log->verticalScrollBar()->value() > 0);
  QCOMPARE(Look(*log), stock.Look());
  // Where the style scrolls by pixels, part of a line shows at the top.
  log->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  log->verticalScrollBar()->setValue(log->visualRect(log->model()->index(0, 0)).height() * 3 / 2);
  QCOMPARE(Look(*log), stock.Look());
  log->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  // A line under the pointer, where the style marks it.
  const auto hover = [](QAbstractItemView& view, const QPoint& at) {
    QHoverEvent moved(QEvent::HoverMove, at, view.viewport()->mapToGlobal(at), QPoint(-1, -1));
    QCoreApplication::sendEvent(view.viewport(), &moved);
  };
  const QString marked = QStringLiteral("::item:hover { background: yellow; }");
  const QString sheet = log->styleSheet();
  log->setStyleSheet(sheet + QStringLiteral(" ActionsLogView") + marked);
  StockListBox hovered(*log);
  hovered.list().setStyleSheet(hovered.list().styleSheet() + QStringLiteral(" QListWidget") +
                               marked);
  const QPoint second_line = log->visualRect(log->model()->index(1, 0)).center();
  hover(*log, second_line);
  hover(hovered.list(), second_line);
  QCOMPARE(Look(*log), hovered.Look());
  log->setStyleSheet(sheet);

  // A line far wider than the log, scrolled to its middle.
  Control<TextBox>(w, "txtCommand(1)")->setText(QStringLiteral("DATA ") + QString(400, u'7'));
  QVERIFY(fixture_.station().Load());
  log->clearSelection();
  log->setCurrentIndex(QModelIndex());
  StockListBox wider(*log);
  QCOMPARE(Look(*log), wider.Look());
  log->horizontalScrollBar()->setValue(log->horizontalScrollBar()->maximum() / 2);
  QCOMPARE(Look(*log), wider.Look());

  // Emptied, as when the window loads: no lines, no scroll bars left over.
  w.ClearReadings();
  QCOMPARE(log->count(), 0);
  StockListBox empty(*log);
  QCOMPARE(Look(*log), empty.Look());
}

void LoadTestTest::LogAnswersKeysAndClicksAsAStockListBox_data() {
  QTest::addColumn<QAbstractItemView::ScrollMode>("scrolled");
  QTest::newRow("by lines") << QAbstractItemView::ScrollPerItem;
  QTest::newRow("by pixels") << QAbstractItemView::ScrollPerPixel;
}

// Keys and clicks move the current line and the selection, and scroll, as in a stock list box,
// whether the style scrolls by lines or by pixels.
void LoadTestTest::LogAnswersKeysAndClicksAsAStockListBox() {
  QFETCH(QAbstractItemView::ScrollMode, scrolled);
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  for (int load = 0; load < 6; ++load) QVERIFY(fixture_.station().Load());
  ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");
  log->setCurrentIndex(QModelIndex());
  log->clearSelection();
  log->setVerticalScrollMode(scrolled);
  StockListBox stock(*log);
  QListWidget& list = stock.list();
  const auto state = [](QAbstractItemView& view) {
    QList<int> selected;
    for (const QModelIndex& index : view.selectionModel()->selectedIndexes()) {
      selected << index.row();
    }
    return QStringLiteral("current %1, selected %2, scrolled to %3")
        .arg(view.currentIndex().row())
        .arg(QString::number(selected.value(0, -1)))
        .arg(view.verticalScrollBar()->value());
  };
  const auto click = [](QAbstractItemView& view, int row, Qt::KeyboardModifiers keys) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, keys,
                      view.visualRect(view.model()->index(row, 0)).center());
  };
  struct Step {
    Qt::Key key;  // or a click where it is Qt::Key_unknown
    Qt::KeyboardModifiers modifiers;
    int clicked_row;
  };
  const QList<Step> steps = {
      {Qt::Key_Down, {}, 0},
      {Qt::Key_Down, {}, 0},
      {Qt::Key_unknown, {}, 1},
      {Qt::Key_PageDown, {}, 0},
      {Qt::Key_PageDown, {}, 0},
      {Qt::Key_Down, {}, 0},
      {Qt::Key_End, {}, 0},
      {Qt::Key_Down, {}, 0},
      {Qt::Key_PageUp, {}, 0},
      {Qt::Key_Up, {}, 0},
      {Qt::Key_Home, {}, 0},
      {Qt::Key_Up, {}, 0},
      {Qt::Key_Right, {}, 0},
      {Qt::Key_Down, Qt::ShiftModifier, 0},
      {Qt::Key_unknown, Qt::ControlModifier, 1},
      {Qt::Key_unknown, Qt::ControlModifier, 2},
  };
  for (const Step& step : steps) {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(log), static_cast<QAbstractItemView*>(&list)}) {
      if (step.key == Qt::Key_unknown) {
        click(*view, step.clicked_row, step.modifiers);
      } else {
        QTest::keyClick(view, step.key, step.modifiers);
      }
    }
    QCOMPARE(state(*log), state(list));
  }
}

// A screen reader is told of the log what it is told of a stock list box: a list of its lines,
// each with its text, place and state; after a load, of the new lines at the top.
void LoadTestTest::LogIsAListToScreenReaders() {
  WriteStation(fixture_.dir(), false);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  for (int load = 0; load < 3; ++load) QVERIFY(fixture_.station().Load());
  ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");
  log->setFocus();
  log->setCurrentIndex(log->model()->index(1, 0));
  const auto told = [](QWidget& view) {
    QCoreApplication::processEvents();  // the window's own events: the scroll bars shown
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QStringList said{QStringLiteral("role %1, %2 lines").arg(list->role()).arg(list->childCount())};
    for (int i = 0; i < list->childCount(); ++i) {
      const QAccessibleInterface* line = list->child(i);
      const QAccessible::State state = line->state();
      said << QStringLiteral("%1 %2 %3 selected %4 focused %5 invisible %6 index %7")
                  .arg(line->role())
                  .arg(line->text(QAccessible::Name))
                  .arg(QDebug::toString(line->rect().translated(-view.mapToGlobal(QPoint()))))
                  .arg(state.selected)
                  .arg(state.focused)
                  .arg(state.invisible)
                  .arg(list->indexOfChild(line));
    }
    const QPoint second_line = view.mapToGlobal(
        QPoint(40, list->child(1)->rect().center().y() - view.mapToGlobal(QPoint()).y()));
    said << QStringLiteral("at the second line: %1, focus on: %2")
                .arg(list->indexOfChild(list->childAt(second_line.x(), second_line.y())))
                .arg(list->indexOfChild(list->focusChild()));
    return said;
  };
  StockListBox stock(*log);
  stock.Look();  // takes the log's state and focus
  QCOMPARE(told(*log), told(stock.list()));
  Control<QPushButton>(w, "cmdLoadTest")->setFocus();  // the current line is told without it
  QVERIFY(!log->hasFocus());
  QCOMPARE(told(*log), told(stock.list()));
  log->setFocus();

  QVERIFY(fixture_.station().Load());
  StockListBox longer(*log);
  longer.Look();
  QCOMPARE(told(*log), told(longer.list()));
}

void LoadTestTest::LongStoredCommandLineIsShownInPart_data() {
  QTest::addColumn<int>("length");
  QTest::addColumn<bool>("sent");
  QTest::newRow("longer than the box shows, sent whole") << 5000 << true;
  QTest::newRow("at the limit, sent whole") << int(LoadSequence::kMaxCommandLineLength) << true;
  QTest::newRow("over the limit, refused") << int(LoadSequence::kMaxCommandLineLength) + 1 << false;
  QTest::newRow("millions of characters, refused") << 4000000 << false;
}

// A command line that another tool stored, longer than the box takes: the box shows its start,
// read-only; the record keeps it whole; Load Test sends it whole up to the limit, and refuses a
// longer one naming the test and the length, before anything is logged or sent.
void LoadTestTest::LongStoredCommandLineIsShownInPart() {
  QFETCH(int, length);
  QFETCH(bool, sent);
  QString line(length, QLatin1Char('V'));
  line[length - 1] = QLatin1Char('Z');
  const CommandRecord record{"LONG-01", line, "*RST", "Connect the leads"};
  fixture_.dir().WriteDatabase({record});
  fixture_.dir().WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();

  QVERIFY(Control<TextBox>(w, "txtCommand(0)")->isReadOnly());
  QVERIFY(Control<TextBox>(w, "txtCommand(0)")
              ->text()
              .startsWith(line.left(BoundFields::kShownCommandLength)));
  QVERIFY2(Control<TextBox>(w, "txtCommand(0)")
               ->text()
               .contains(QString::number(length) + " characters"),
           qPrintable(Control<TextBox>(w, "txtCommand(0)")->text().right(200)));
  QVERIFY(Control<TextBox>(w, "txtCommand(0)")->text().size() <
          2 * BoundFields::kShownCommandLength);
  QVERIFY(!Control<TextBox>(w, "txtCommand(1)")->isReadOnly());

  QVERIFY(fixture_.station().Load());

  const QList<RecordingGpibBoard::Call>& calls = fixture_.station().board.calls;
  if (sent) {
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[1].bytes, line.toLatin1());
    QVERIFY(fixture_.station().dialogs.messages.isEmpty());
  } else {
    QVERIFY(calls.isEmpty());
    QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(), 0);
    QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
    QCOMPARE(fixture_.station().dialogs.messages[0].text,
             QStringLiteral("Test \"LONG-01\": Command Line 1 holds %1 characters, more than the "
                            "65536 the station sends to an instrument, so nothing was sent to "
                            "the instrument.")
                 .arg(length));
  }
  // Moving on stores what was edited, which is nothing: the record stays as it was.
  QVERIFY(fixture_.station().station().Session().datCommands().Refresh());
  QCOMPARE(fixture_.dir().Records(), QList<CommandRecord>{record});
  QVERIFY(Control<TextBox>(w, "txtCommand(0)")->isReadOnly());
}

void LoadTestTest::ReportsAreShownAndSequenceGoesOn() {
  WriteStation(fixture_.dir(), true);
  QVERIFY(fixture_.Start());
  fixture_.station().board.next_statuses = {Status(0x8100, 2, 3), {}, {}, Status(0x8100, 2, 0)};
  // Each report is shown before the sequence makes its next call, with the window waiting.
  QList<qsizetype> calls_while_shown;
  fixture_.station().dialogs.on_message = [&](const ScriptedDialogs::Shown&) {
    calls_while_shown << fixture_.station().board.calls.size();
    QVERIFY(fixture_.station().load_test().Busy());
  };

  QVERIFY(fixture_.station().Load());

  QCOMPARE(CallNames(fixture_.station().board.calls),
           (QStringList{"SendIFC", "ibonl", "Send", "Send", "ibonl"}));
  QCOMPARE(calls_while_shown, (QList<qsizetype>{1, 4}));
  QCOMPARE(fixture_.station().dialogs.messages.size(), 2);
  QCOMPARE(fixture_.station().dialogs.messages[0].text,
           QStringLiteral("Error SendIFC.\r\nibsta = &H8100 < ERR CMPL>\r\niberr = ENOL <No "
                          "Listener>\r\nibcnt = 0x3"));
  QCOMPARE(fixture_.station().dialogs.messages[1].title, QStringLiteral("Error"));
  QCOMPARE(fixture_.station().dialogs.messages[1].icon, MessageIcon::Exclamation);
  QCOMPARE(Control<ActionsLogView>(fixture_.station().window(), "ReadingsList")->count(), 3);
}

// What the load sends is what was shown at the click: a line changed while a report is open
// (even to one the code page cannot hold) does not reach the load in progress.
void LoadTestTest::ChangeDuringReportNeverReachesLoad() {
  WriteStation(fixture_.dir(), true);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  fixture_.station().board.next_statuses = {Status(0x8000, 7, 0)};
  fixture_.station().dialogs.on_message = [&w](const ScriptedDialogs::Shown&) {
    Control<TextBox>(w, "txtCommand(1)")->setText(QString::fromUtf8("CONF:RES 1 M\u03A9"));
    Control<QCheckBox>(w, "ChkInt3")->setChecked(true);
  };

  QVERIFY(fixture_.station().Load());

  QCOMPARE(CallNames(fixture_.station().board.calls),
           (QStringList{"SendIFC", "ibonl", "Send", "Send"}));
  QCOMPARE(fixture_.station().board.calls[2].board, 0);
  QCOMPARE(fixture_.station().board.calls[3].bytes, QByteArray("CONF:VOLT:DC"));
  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
}

void LoadTestTest::BoardIndexTooltipNamesTheKind_data() {
  QTest::addColumn<QByteArray>("table");  // empty: no table
  QTest::addColumn<QStringList>("tooltips");
  QTest::newRow("no table") << QByteArray()
                            << QStringList{"Board Index", "Board Index", "Board Index"};
  QTest::newRow("board 1 simulated")
      << QByteArray("1=simulated absent=7\r\n0=linux-gpib\r\n")
      << QStringList{"Board Index", "Board Index (board 1: simulated)", "Board Index"};
}

void LoadTestTest::BoardIndexTooltipNamesTheKind() {
  QFETCH(QByteArray, table);
  QFETCH(QStringList, tooltips);
  StationDir dir;
  WriteStation(dir, true);
  if (!table.isEmpty()) dir.Write(QStringLiteral("GpibBoards.ini"), table);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  QStringList shown;
  for (const InterfaceSlot& slot : InterfaceSlots(w)) shown << slot.board_index->toolTip();
  QCOMPARE(shown, tooltips);
  // The tooltip follows the box's text; no caption changes.
  Control<TextBox>(w, "txtBI3")->setText(QStringLiteral("1"));
  QCOMPARE(Control<TextBox>(w, "txtBI3")->toolTip(), tooltips[1]);
  QCOMPARE(Control<QLabel>(w, "Label4")->text(), QStringLiteral("Board Index"));
}

// An adapter's kind can add a few words for the operator.
void LoadTestTest::BoardIndexTooltipAddsTheKindsNote() {
  BoardKind lan;
  lan.name = QStringLiteral("scpi-socket");
  lan.read = [](const QString& args) -> Result<BoardSetup> {
    return BoardSetup{nullptr, QStringLiteral("%1, primary address not used").arg(args)};
  };
  BoardTable table;
  table.Set(4, Must(ReadBoardEntry(lan, QStringLiteral("10.0.0.7:5025"))));
  QCOMPARE(BoardTooltips::Tooltip(table, QStringLiteral("4")),
           QStringLiteral("Board Index (board 4: scpi-socket; 10.0.0.7:5025, primary address not "
                          "used)"));
  QCOMPARE(BoardTooltips::Tooltip(table, QStringLiteral("3")), QStringLiteral("Board Index"));
  QCOMPARE(BoardTooltips::Tooltip(table, QStringLiteral("x")), QStringLiteral("Board Index"));
}

QTEST_MAIN(LoadTestTest)
#include "test_load_test.moc"

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "core/bus/BoardTable.h"
#include "core/explorer/BusExplorer.h"

class BusPort;

// What the Bus Explorer window shows and decides, without widgets: the boards of the station's
// table, the board and address chosen, the instruments a scan found and the answers of those
// identified, the lines typed into the command box, and the session log. Every action goes to the
// bus port (the bus worker) with the board's lock held for its calls, so that neither a slow call
// nor a board another program is using holds up the window; actions asked for meanwhile wait
// their turn, one batch on the bus at a time. A failed call is a line in the log, as is an action
// refused before anything went out.
class ExplorerSession : public QObject {
  Q_OBJECT
 public:
  struct Board {
    int index = 0;
    QString kind;
    QString args;  // as the table writes them; empty for none

    // "0  simulated  instruments=1,2"
    QString Text() const;
  };

  ExplorerSession(const BoardTable& table, BusPort& bus, QObject* parent = nullptr);

  const std::vector<Board>& Boards() const { return boards_; }
  int ChosenBoard() const { return board_; }
  // Another board: what the last scan found was on the old one, so the list empties.
  void ChooseBoard(int board);
  int ChosenAddress() const { return address_; }
  void ChooseAddress(int address) { address_ = address; }

  // The addresses the last scan of the chosen board found, in address order.
  const std::vector<int>& Instruments() const { return instruments_; }
  // The *IDN? answer of an instrument identified on the chosen board, or empty.
  QString Answer(int address) const;

  // The actions on the chosen board (and address). None sends *IDN? unasked.
  void Scan();
  void Identify();
  void Write(const QString& text);
  void Read();
  void Query(const QString& text);
  void Clear();
  void Poll();
  // The command box's Enter: a query when the line ends with '?', a write otherwise; the line
  // goes into the history. An empty line does nothing.
  void Enter(const QString& text);

  // The lines entered, for Up and Down in the command box: Up gives the one before the shown
  // one (the newest first), Down the one after it, and after the newest the line that was being
  // typed when Up was first pressed. Nothing when there is nothing further that way.
  std::optional<QString> HistoryUp(const QString& shown);
  std::optional<QString> HistoryDown();

  const QStringList& Log() const { return log_; }
  // The whole log as text, one line each ended by a line feed, for the clipboard.
  QString LogText() const;
  // An action is on the bus or waiting for its turn.
  bool Busy() const { return running_; }

 signals:
  void LogLineAdded(const QString& line);
  void InstrumentsChanged();
  void BusyChanged(bool busy);

 private:
  void Ask(ExplorerAction::Kind kind, const QString& text = {});
  void RunNext();
  void Finished(const ExplorerAction& action, const BusCalls& calls, const BusOutcomes& outcomes);
  void Learn(const ExplorerAction& action, const BusCalls& calls, const BusOutcomes& outcomes);
  void AddLine(const QString& line);

  BusPort& bus_;
  std::vector<Board> boards_;
  int board_ = 0;
  int address_ = ExplorerAction::kFirstAddress;
  std::vector<int> instruments_;
  std::map<int, QString> answers_;  // address -> *IDN? answer, on board_
  QStringList history_;
  qsizetype history_at_ = 0;  // history_.size() while no earlier line is shown
  QString draft_;
  QStringList log_;
  std::deque<ExplorerAction> waiting_;
  bool running_ = false;
  bool trace_problem_told_ = false;
};

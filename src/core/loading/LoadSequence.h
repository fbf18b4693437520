#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <functional>
#include <memory>

#include "core/bus/BusCall.h"

class BusPort;

// What one Load Test reads, taken at the click: the shown test (an edit not yet stored
// included), the three interface slots and "Card Installed". Nothing changed after the click
// reaches the load.
struct LoadInputs {
  struct Slot {
    bool selected = false;
    QString board_index;      // the board-index box's text
    QString primary_address;  // the primary-address box's text
  };

  QString test_id;
  std::array<QString, 2> command_lines;
  std::array<Slot, 3> interface_slots;
  bool card_installed = false;
};

// What a load did, known once it is over: for the station's record of its loads.
struct LoadSummary {
  LoadInputs inputs;
  int slot = 0;              // the interface slot loaded (1 to 3); 0 when none was selected
  QStringList reports;       // the text of every box shown, in order
  bool call_failed = false;  // a driver call was reported
  bool refused = false;      // nothing was sent: no slot, a number out of range, a character
  bool stopped = false;      // the window closed before every call was made
  qint64 micros = 0;

  // "sent" (every call succeeded), "failed" (something was reported or left unsent), or
  // "not sent" (the card is not installed).
  QString Outcome() const;
};

// Where the load shows what it does.
class LoadSink {
 public:
  virtual ~LoadSink() = default;
  // Inserts a line at the top of the actions log.
  virtual void InsertLogLine(const QString& line) = 0;
  virtual QTime CurrentTime() = 0;
  // A message box titled "Error" with OK and the exclamation icon; returns once it is answered.
  virtual void ShowError(const QString& text) = 0;
  // Calls are on the bus (true) or have come back (false).
  virtual void BusBusy(bool busy) = 0;
  // The load is over (just before the sequence's finished callback); nothing to do by default.
  virtual void LoadEnded(const LoadSummary& summary) { (void)summary; }
};

// Load Test: logs the shown test at the top of the actions log for each selected interface slot
// and, with "Card Installed" ticked, clears the bus interface of the last selected slot's board
// and sends the test's two command lines to that slot's primary address. A call that fails is
// reported (after the driver's note on why calls fail, once per load), the failed call's board is
// taken offline, and the sequence goes on with its next call: each report is answered before the
// next call goes out. A call that failed because the driver could not be set up at all
// (linux-gpib's library missing) ends the load instead, and the note says so. Everything that
// would stop a load is found before its first call, so that an instrument never gets part of a
// test.
//
// The calls go through a BusPort, which may make them on another thread; the sequence then goes
// on from the caller's event loop. One object runs one load.
class LoadSequence {
 public:
  LoadSequence(LoadInputs inputs, BusPort& bus, LoadSink& sink);
  ~LoadSequence();
  LoadSequence(const LoadSequence&) = delete;
  LoadSequence& operator=(const LoadSequence&) = delete;

  // Runs the load; finished is called once it is over (possibly before Start returns).
  void Start(std::function<void()> finished);
  // Makes no call after the one in progress and shows nothing more; finished still comes.
  void Stop();
  bool Running() const { return running_; }

  // The longest command line the station sends, in characters (one byte each in the code page).
  // The box takes 100 characters when typed; a longer line comes from another tool, and one over
  // this limit is refused, with nothing logged or sent: it is far beyond an instrument's input
  // buffer (a few KiB to some tens of KiB for SCPI instruments), and at GPIB's slowest rates a
  // line of this length already holds the bus for about a second.
  static constexpr qsizetype kMaxCommandLineLength = qsizetype{64} * 1024;

  static const QString kNoInterfaceText;
  static const QString kSendIfcFailedText;
  static const QString kSendFailedText;

 private:
  struct Step {
    BusCall call;
    QString failure_text;
  };

  bool CommandLinesFit();
  bool LogSelectedSlots();
  bool PlanCalls();
  void RunFrom(std::size_t step, bool offline_first);
  void Returned(const BusOutcomes& outcomes);
  // A failed call whose driver could not be set up for it (ERR with EDVR and the driver's note).
  static bool IsSetupFailure(const BusOutcome& outcome);
  void Report(const BusOutcome& outcome, const Step& step, bool board_unusable);
  void Finish();
  void Show(const QString& text);

  LoadInputs inputs_;
  BusPort& bus_;
  LoadSink& sink_;
  std::function<void()> finished_;
  int target_slot_ = 0;
  std::vector<Step> steps_;
  std::size_t next_step_ = 0;
  bool running_ = false;
  bool stopped_ = false;
  bool note_shown_ = false;
  bool holding_ = false;  // the board's lock is taken, or asked for
  QString trace_problem_;
  LoadSummary summary_;
  QElapsedTimer elapsed_;
  // Lets an outcome that comes back after the sequence is gone find that out.
  std::shared_ptr<LoadSequence*> self_;
};

/*
 * Drives AccessModel through its mode and password events without any window. A Bench builds a
 * model whose save callback records each password handed to it and, unless told to fail, marks it
 * as on disk. Reach then brings the model to a start situation and clears that record, so a test
 * sees only the saves its own event causes. Transition checks one event per table row: mode, shown
 * controls, armed Enter, entry text and saves. The other tests cover the start mode, saves that
 * fail, and passwords that cannot be hashed.
 */
#include <QTest>
#include <optional>

#include "core/access/AccessModel.h"
#include "support/ScopedHashCosts.h"

// The mode and password transitions on the core, as a table: where a case starts, what the user
// types, the event, and what the window must then show and save.
namespace {

// Start situations, each built in Reach from the Operator start by events; the Programmer ones set
// the mode directly instead of logging in.
enum class Start {
  Operator,
  LoginPrompt,
  PromptAfterEmptyEnter,
  Programmer,
  PasswordChange,
  ChangeLeftOpen
};

struct Expected {
  AccessMode mode;
  bool entry_shown;
  bool password_shown;
  bool label_shown;
  bool armed;
  QString entry;
};

// A model whose stored password is "mandolin" (or none), brought to a start situation through
// events only, with every save it makes recorded.
class Bench {
 public:
  // The callback gets the password to save and a flag it ignores. Its return tells the model
  // whether the write worked. A password reaches MarkOnDisk only when save_succeeds_ is set, which
  // is what ChangeNotSavedIsNotInForce relies on.
  explicit Bench(bool password_stored)
      : model_([this](const StoredPassword& p, bool) {
          saves_.push_back(p);
          if (save_succeeds_) model_.MarkOnDisk(p);
          return save_succeeds_;
        }) {
    // An empty StoredPassword stands for no password. ApplyStartMode then sets the mode a fresh
    // start would pick, which is Operator for both choices here: "mandolin" is neither "916" nor
    // empty, as StartMode_data shows.
    model_.SetStored(password_stored ? StoredPassword::FromClear(QStringLiteral("mandolin")).Value()
                                     : StoredPassword());
    model_.ApplyStartMode();
  }

  // Cases build on simpler ones. For example, ChangeLeftOpen runs SetMode(Programmer), then
  // ChangePassword, then ModeButton.
  void Reach(Start start) {
    switch (start) {
      case Start::Operator:
        break;
      case Start::LoginPrompt:
        model_.Handle(AccessEvent::ModeButton);
        break;
      case Start::PromptAfterEmptyEnter:
        Reach(Start::LoginPrompt);
        model_.Handle(AccessEvent::Enter);
        break;
      case Start::Programmer:
        model_.SetMode(AccessMode::Programmer);
        break;
      case Start::PasswordChange:
        model_.SetMode(AccessMode::Programmer);
        model_.Handle(AccessEvent::ChangePassword);
        break;
      case Start::ChangeLeftOpen:
        Reach(Start::PasswordChange);
        model_.Handle(AccessEvent::ModeButton);
        break;
    }
    // Whatever was saved on the way to the start is dropped, so Saves() holds only what the test's
    // own event causes.
    saves_.clear();
  }

  AccessModel& Model() { return model_; }
  const std::vector<StoredPassword>& Saves() const { return saves_; }
  // From here on the callback reports failure and marks nothing on disk, but each attempt is still
  // recorded in Saves().
  void FailSaves() { save_succeeds_ = false; }

 private:
  AccessModel model_;
  std::vector<StoredPassword> saves_;
  bool save_succeeds_ = true;
};

}  // namespace

// These declarations let QTest table columns and QFETCH hold the enum types.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(AccessEvent)
Q_DECLARE_METATYPE(AccessMode)

class AccessModelTest : public QObject {
  Q_OBJECT
 private slots:
  void Transition_data();
  void Transition();
  void StartMode_data();
  void StartMode();
  void ChangeNotSavedIsNotInForce();
  void SlotSaveDuringChangeWritesTypedPassword();
  void PasswordThatCannotBeHashedIsNotInForce_data();
  void PasswordThatCannotBeHashedIsNotInForce();
};

void AccessModelTest::Transition_data() {
  QTest::addColumn<bool>("stored");  // "mandolin" stored, or no password
  QTest::addColumn<Start>("start");
  QTest::addColumn<QString>("entry");     // typed into the entry box first (null: nothing)
  QTest::addColumn<QString>("password");  // typed into the password box first (null: nothing)
  QTest::addColumn<AccessEvent>("event");
  QTest::addColumn<AccessMode>("mode");
  QTest::addColumn<QString>("shown");  // "E" entry, "P" password box, "L" label, "A" Enter armed
  QTest::addColumn<QString>("entry_after");
  QTest::addColumn<QString>("saved");  // the password saved, "-" for no save

  using E = AccessEvent;
  const auto op = AccessMode::Operator;
  const auto pr = AccessMode::Programmer;
  // A null QString in the entry and password columns means nothing is typed, while "" types an
  // empty text. Transition tests isNull, so the "emptied box" rows differ from the "untouched"
  // ones.
  const QString none;
  const QString no_save = QStringLiteral("-");
  QTest::newRow("operator: mode button opens the prompt")
      << true << Start::Operator << none << none << E::ModeButton << op << "ELA"
      << "" << no_save;
  QTest::newRow("prompt: Enter with the password logs in")
      << true << Start::LoginPrompt << "mandolin" << none << E::Enter << pr << ""
      << "" << no_save;
  QTest::newRow("prompt: Enter refuses another case, entry emptied")
      << true << Start::LoginPrompt << "Mandolin" << none << E::Enter << op << ""
      << "" << no_save;
  QTest::newRow("prompt: Enter refuses a trailing blank")
      << true << Start::LoginPrompt << "mandolin " << none << E::Enter << op << ""
      << "" << no_save;
  QTest::newRow("prompt: empty Enter with a password stored keeps the prompt, writes nothing")
      << true << Start::LoginPrompt << none << none << E::Enter << op << "ELA"
      << "" << no_save;
  QTest::newRow("prompt: empty Enter without a password logs in")
      << false << Start::LoginPrompt << none << none << E::Enter << pr << ""
      << "" << no_save;
  QTest::newRow("prompt after an empty Enter: the password and Enter log in")
      << true << Start::PromptAfterEmptyEnter << "mandolin" << none << E::Enter << pr << ""
      << "" << no_save;
  QTest::newRow("prompt after an empty Enter: a wrong password is refused")
      << true << Start::PromptAfterEmptyEnter << "viola" << none << E::Enter << op << ""
      << "" << no_save;
  QTest::newRow("prompt: click in with the password, Enter stays armed")
      << true << Start::LoginPrompt << "mandolin" << none << E::EntryClicked << pr << "A"
      << "" << no_save;
  QTest::newRow("prompt: click in refused, entry kept, Enter stays armed")
      << true << Start::LoginPrompt << "917" << none << E::EntryClicked << op << "A"
      << "917" << no_save;
  QTest::newRow("prompt: empty click in without a password logs in")
      << false << Start::LoginPrompt << none << none << E::EntryClicked << pr << "A"
      << "" << no_save;
  QTest::newRow("prompt: mode button shows it again")
      << true << Start::LoginPrompt << "91" << none << E::ModeButton << op << "ELA"
      << "91" << no_save;
  QTest::newRow("programmer: mode button leaves")
      << true << Start::Programmer << none << none << E::ModeButton << op << ""
      << "" << no_save;
  QTest::newRow("programmer: change opens with a password stored")
      << true << Start::Programmer << none << none << E::ChangePassword << pr << "PLA"
      << "" << no_save;
  QTest::newRow("programmer: change does nothing without a password")
      << false << Start::Programmer << none << none << E::ChangePassword << pr << ""
      << "" << no_save;
  QTest::newRow("change: Enter saves the typed password")
      << true << Start::PasswordChange << none << "violin" << E::Enter << pr << ""
      << ""
      << "violin";
  // Here PasswordTyped("") is called and Enter saves nothing; in the next row the box is never
  // typed into and Enter saves "mandolin" again.
  QTest::newRow("change: Enter on an emptied box keeps it open")
      << true << Start::PasswordChange << none << "" << E::Enter << pr << "PL"
      << "" << no_save;
  QTest::newRow("change: Enter untouched saves the same password")
      << true << Start::PasswordChange << none << none << E::Enter << pr << ""
      << ""
      << "mandolin";
  // A click saves the emptied box as an empty password, where Enter on the same box saves nothing
  // and leaves the change open.
  QTest::newRow("change: click saves an empty box, Enter stays armed")
      << true << Start::PasswordChange << none << "" << E::PasswordClicked << pr << "A"
      << ""
      << "";
  // The mode changes to Operator, yet the box, the label and the armed Enter all stay as they were
  // in the change.
  QTest::newRow("change: mode button leaves the box open")
      << true << Start::PasswordChange << none << "cello" << E::ModeButton << op << "PLA"
      << "" << no_save;
  // The change left open ends in Operator mode: Enter saves "cello" and the mode does not change.
  QTest::newRow("change left open: Enter still finishes it")
      << true << Start::ChangeLeftOpen << none << "cello" << E::Enter << op << ""
      << ""
      << "cello";
}

// Builds a fresh bench for each row, reaches its start, types what the row gives and fires one
// event. It then compares the view and the saves with the row.
void AccessModelTest::Transition() {
  QFETCH(bool, stored);
  QFETCH(Start, start);
  QFETCH(QString, entry);
  QFETCH(QString, password);
  QFETCH(AccessEvent, event);

  Bench bench(stored);
  bench.Reach(start);
  AccessModel& model = bench.Model();
  if (!entry.isNull()) model.EntryTyped(entry);
  if (!password.isNull()) model.PasswordTyped(password);
  // The mode before the event lets the check below require Handle to return true exactly when the
  // mode changed. For example, "mandolin" at the prompt goes from Operator to Programmer and must
  // return true; "Mandolin" stays in Operator and must return false.
  const AccessMode before = model.View().mode;
  const bool changed = model.Handle(event);

  const AccessView& view = model.View();
  QTEST(view.mode, "mode");
  QCOMPARE(changed, view.mode != before);
  QFETCH(QString, shown);
  QCOMPARE(view.entry_shown, shown.contains(u'E'));
  QCOMPARE(view.password_shown, shown.contains(u'P'));
  QCOMPARE(view.label_shown, shown.contains(u'L'));
  QCOMPARE(view.enter_armed, shown.contains(u'A'));
  QTEST(view.entry, "entry_after");
  QFETCH(QString, saved);
  // A row that saves must record exactly one save matching its password.
  if (saved == QLatin1String("-")) {
    QVERIFY(bench.Saves().empty());
  } else {
    QCOMPARE(bench.Saves().size(), std::size_t{1});
    QVERIFY(bench.Saves().front().Matches(saved));
    // What was saved is in force, and the box holds nothing typed any more.
    QVERIFY(model.Effective().Matches(saved));
    QCOMPARE(model.PasswordText(), QString());
  }
}

// Only the exact text "916" starts in Programmer mode; "9160" shows that the whole password is
// compared, not just its start.
void AccessModelTest::StartMode_data() {
  QTest::addColumn<QString>("password");
  QTest::addColumn<AccessMode>("mode");
  QTest::newRow("916 starts in Programmer mode") << "916" << AccessMode::Programmer;
  QTest::newRow("any other in Operator mode") << "9160" << AccessMode::Operator;
  QTest::newRow("none in Operator mode") << "" << AccessMode::Operator;
}

void AccessModelTest::StartMode() {
  QFETCH(QString, password);
  // This model's saves always succeed, and none are looked at.
  AccessModel model([](const StoredPassword&, bool) { return true; });
  model.SetStored(StoredPassword::FromClear(password).Value());
  model.ApplyStartMode();
  QTEST(model.View().mode, "mode");
}

// With saves failing, Enter on "violin" still tries one save. The password in force stays
// "mandolin", and a later log-in with "violin" is refused.
void AccessModelTest::ChangeNotSavedIsNotInForce() {
  Bench bench(true);
  bench.Reach(Start::PasswordChange);
  bench.FailSaves();
  bench.Model().PasswordTyped(QStringLiteral("violin"));
  bench.Model().Handle(AccessEvent::Enter);
  QCOMPARE(bench.Saves().size(), std::size_t{1});
  QVERIFY(bench.Model().Effective().Matches(QStringLiteral("mandolin")));
  QVERIFY(!bench.Model().Effective().Matches(QStringLiteral("violin")));
  // The next log-in still needs the password on disk.
  bench.Model().SetMode(AccessMode::Operator);
  bench.Model().Handle(AccessEvent::ModeButton);
  bench.Model().EntryTyped(QStringLiteral("violin"));
  bench.Model().Handle(AccessEvent::Enter);
  QCOMPARE(bench.Model().View().mode, AccessMode::Operator);
}

void AccessModelTest::SlotSaveDuringChangeWritesTypedPassword() {
  // Every save writes the password the box stands for, as the settings file holds one password.
  Bench bench(true);
  bench.Reach(Start::PasswordChange);
  QVERIFY(bench.Model().Effective().Matches(QStringLiteral("mandolin")));
  bench.Model().PasswordTyped(QStringLiteral("oboe"));
  // While the change is open, the typed "oboe" is already in force before anything is saved.
  QVERIFY(bench.Model().Effective().Matches(QStringLiteral("oboe")));
  // A slot box saved meanwhile wrote "oboe"; a later change that fails falls back to it, the
  // password on disk, not to the one before.
  bench.Model().MarkOnDisk(bench.Model().Effective());
  bench.FailSaves();
  bench.Model().PasswordTyped(QStringLiteral("tuba"));
  bench.Model().Handle(AccessEvent::Enter);
  QVERIFY(bench.Model().Effective().Matches(QStringLiteral("oboe")));
}

void AccessModelTest::PasswordThatCannotBeHashedIsNotInForce_data() {
  QTest::addColumn<AccessEvent>("event");  // ends the change
  QTest::newRow("Enter") << AccessEvent::Enter;
  QTest::newRow("a click into the password box") << AccessEvent::PasswordClicked;
  QTest::newRow("Change Password again") << AccessEvent::ChangePassword;
}

// Runs once for each event that ends a change. While the ScopedHashCosts object lives, hashing is
// refused, as the failure text checked below shows. The test expects no save, a two-part failure
// message, "mandolin" still in force and the typed text cleared.
void AccessModelTest::PasswordThatCannotBeHashedIsNotInForce() {
  QFETCH(AccessEvent, event);
  Bench bench(true);
  bench.Reach(Start::PasswordChange);
  AccessModel& model = bench.Model();
  model.PasswordTyped(QStringLiteral("violin"));
  {
    // The scope closes before the checks, so hashing works again for the second half of the test.
    const ScopedHashCosts refused(ScopedHashCosts::kRefused);
    // A slot box saved meanwhile writes the password in force; the box keeps what was typed.
    QVERIFY(model.Effective().Matches(QStringLiteral("mandolin")));
    QCOMPARE(model.PasswordText(), QStringLiteral("violin"));
    model.Handle(event);
  }
  QVERIFY(bench.Saves().empty());
  const QString& failure = model.View().failure;
  QVERIFY2(failure.startsWith(QStringLiteral("The password could not be hashed: libsodium could "
                                             "not make its Argon2id hash with 1099511627776 KiB")),
           qPrintable(failure));
  QVERIFY2(failure.endsWith(QStringLiteral("The password was not changed: the previous one stays "
                                           "in force.")),
           qPrintable(failure));
  QVERIFY(model.Effective().Matches(QStringLiteral("mandolin")));
  QVERIFY(model.PasswordText().isEmpty());

  // The next event has nothing to report, and a change that can be hashed goes through.
  model.Handle(AccessEvent::ChangePassword);
  QVERIFY(model.View().failure.isEmpty());
  model.PasswordTyped(QStringLiteral("violin"));
  model.Handle(AccessEvent::PasswordClicked);
  QCOMPARE(bench.Saves().size(), std::size_t{1});
  QVERIFY(bench.Saves()[0].Matches(QStringLiteral("violin")));
}

// Runs without a GUI application, since only the core model is driven.
QTEST_GUILESS_MAIN(AccessModelTest)
#include "test_access_model.moc"

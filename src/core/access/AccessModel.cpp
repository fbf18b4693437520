#include "core/access/AccessModel.h"

#include <utility>

AccessModel::AccessModel(SaveSettings save) : save_(std::move(save)) {}

const std::vector<AccessModel::Row>& AccessModel::Table() {
  using enum AccessEvent;
  using C = Condition;
  using S = Step;
  // Rows are tried in order; the first whose event and condition hold runs its steps.
  static const std::vector<Row> table = {
      {ModeButton, C::ModeIsOperator, {S::ShowEntry, S::Arm}},
      // Leaving Programmer mode needs no password; an open password change stays as it is.
      {ModeButton, C::ModeIsProgrammer, {S::ApplyOperator}},
      {Enter, C::EntryFilledAndMatches, {S::HideEntry, S::ApplyProgrammer, S::Disarm}},
      {Enter, C::EntryFilledAndDiffers, {S::HideEntry, S::Disarm, S::EmptyEntry}},
      // Enter before anything is typed leaves the log-in prompt as it is, still armed, and writes
      // nothing: the right password typed next must still log in. Where no password is stored,
      // the empty entry is the right one.
      {Enter, C::PromptOpenEntryEmptyPasswordFilled, {S::ShowEntry, S::Arm}},
      {Enter, C::PromptOpenEntryEmptyPasswordEmpty, {S::HideEntry, S::ApplyProgrammer, S::Disarm}},
      // An empty entry ends a password change, unless the new password is empty: only a click
      // into the box saves that.
      {Enter, C::EntryEmptyPasswordFilled, {S::HidePassword, S::SaveAndSettle, S::Disarm}},
      {Enter, C::EntryEmptyPasswordEmpty, {S::Disarm}},
      // A refused click keeps the entry's text for the next prompt; Enter stays armed either way.
      {EntryClicked, C::EntryMatches, {S::HideEntry, S::ApplyProgrammer}},
      {EntryClicked, C::EntryDiffers, {S::HideEntry}},
      {PasswordClicked, C::Always, {S::HidePassword, S::SaveAndSettle}},
      // In Programmer mode the entry is empty, so this asks whether a password is stored. The box
      // opens empty and stands for the current password until the user edits it.
      {ChangePassword, C::EntryDiffers, {S::Settle, S::ShowPassword, S::Arm}},
  };
  return table;
}

void AccessModel::SetStored(const StoredPassword& password) {
  stored_ = password;
  on_disk_ = password;
  EmptyPasswordBox();
}

void AccessModel::ApplyStartMode() {
  if (!stored_.IsStartPassword()) SetMode(AccessMode::Operator);
}

bool AccessModel::Handle(AccessEvent event) {
  const AccessMode before = view_.mode;
  view_.focus = PromptBox::None;
  view_.failure.clear();
  for (const Row& row : Table()) {
    if (row.event != event || !Holds(row.condition)) continue;
    for (const Step step : row.steps) Run(step);
    break;
  }
  return view_.mode != before;
}

void AccessModel::EntryTyped(const QString& text) { view_.entry = text; }

void AccessModel::PasswordTyped(const QString& text) {
  if (text == typed_ && edited_) return;
  typed_ = text;
  edited_ = true;
  typed_hash_.reset();
}

void AccessModel::SetMode(AccessMode mode) {
  view_.mode = mode;
  if (mode == AccessMode::Programmer) view_.entry.clear();
}

bool AccessModel::Holds(Condition condition) const {
  const bool entry_empty = view_.entry.isEmpty();
  switch (condition) {
    case Condition::Always:
      return true;
    case Condition::ModeIsOperator:
      return view_.mode == AccessMode::Operator;
    case Condition::ModeIsProgrammer:
      return view_.mode == AccessMode::Programmer;
    case Condition::EntryFilledAndMatches:
      return !entry_empty && Matches(view_.entry);
    case Condition::EntryFilledAndDiffers:
      return !entry_empty && !Matches(view_.entry);
    case Condition::PromptOpenEntryEmptyPasswordFilled:
      return PromptOnlyOpen() && entry_empty && !StandsForEmpty();
    case Condition::PromptOpenEntryEmptyPasswordEmpty:
      return PromptOnlyOpen() && entry_empty && StandsForEmpty();
    case Condition::EntryEmptyPasswordFilled:
      return entry_empty && !StandsForEmpty();
    case Condition::EntryEmptyPasswordEmpty:
      return entry_empty && StandsForEmpty();
    case Condition::EntryMatches:
      return Matches(view_.entry);
    case Condition::EntryDiffers:
      return !Matches(view_.entry);
  }
  return false;
}

void AccessModel::Run(Step step) {
  switch (step) {
    case Step::ShowEntry:
      view_.entry_shown = true;
      view_.label_shown = true;
      view_.focus = PromptBox::Entry;
      break;
    case Step::ShowPassword:
      view_.password_shown = true;
      view_.label_shown = true;
      view_.focus = PromptBox::Password;
      break;
    case Step::HideEntry:
      view_.entry_shown = false;
      view_.label_shown = false;
      break;
    case Step::HidePassword:
      view_.password_shown = false;
      view_.label_shown = false;
      break;
    case Step::ApplyOperator:
      SetMode(AccessMode::Operator);
      break;
    case Step::ApplyProgrammer:
      SetMode(AccessMode::Programmer);
      break;
    case Step::Arm:
      view_.enter_armed = true;
      break;
    case Step::Disarm:
      view_.enter_armed = false;
      break;
    case Step::EmptyEntry:
      view_.entry.clear();
      break;
    case Step::SaveAndSettle: {
      // What was typed is in force only once it is on disk; the box keeps nothing typed either way.
      const std::optional<StoredPassword> password = StandingFor();
      if (password && save_(*password, edited_)) {
        on_disk_ = *password;
        stored_ = *password;
      } else {
        stored_ = on_disk_;
      }
      EmptyPasswordBox();
      break;
    }
    case Step::Settle:
      Settle();
      break;
  }
}

bool AccessModel::Matches(const QString& entry) const {
  return edited_ ? typed_ == entry : stored_.Matches(entry);
}

bool AccessModel::PromptOnlyOpen() const {
  // A password change left open under the prompt is still finished by Enter.
  return view_.entry_shown && !view_.password_shown;
}

bool AccessModel::StandsForEmpty() const { return edited_ ? typed_.isEmpty() : stored_.IsEmpty(); }

StoredPassword AccessModel::Effective() const {
  if (!edited_) return stored_;
  const Result<StoredPassword> typed = TypedHash();
  return typed ? *typed : stored_;
}

Result<StoredPassword> AccessModel::TypedHash() const {
  // Hashing takes a noticeable moment; every save while the box is edited writes the same hash.
  if (typed_hash_) return *typed_hash_;
  Result<StoredPassword> hashed = StoredPassword::FromClear(typed_);
  if (hashed) typed_hash_ = *hashed;
  return hashed;
}

std::optional<StoredPassword> AccessModel::StandingFor() {
  if (!edited_) return stored_;
  Result<StoredPassword> typed = TypedHash();
  if (typed) return std::move(typed).Value();
  view_.failure = QStringLiteral(
                      "The password could not be hashed: %1.\n\nThe password was not "
                      "changed: the previous one stays in force.")
                      .arg(typed.Error());
  return std::nullopt;
}

void AccessModel::Settle() {
  if (const std::optional<StoredPassword> password = StandingFor()) stored_ = *password;
  EmptyPasswordBox();
}

void AccessModel::EmptyPasswordBox() {
  typed_.clear();
  edited_ = false;
  typed_hash_.reset();
}

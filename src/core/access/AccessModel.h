#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/common/Result.h"
#include "core/settings/StoredPassword.h"

enum class AccessMode { Operator, Programmer };

// The two password boxes of the prompt. Both lie in one place, under the prompt label.
enum class PromptBox { None, Entry, Password };

// What the user does with the mode and password controls.
enum class AccessEvent {
  ModeButton,       // a click on the mode button
  Enter,            // the Enter command: the Enter key while it is armed, or its hidden button
  EntryClicked,     // a click into the shown entry box
  PasswordClicked,  // a click into the shown password box
  ChangePassword,   // a click on Change Password
};

// What the window shows of the access controls after an event.
struct AccessView {
  AccessMode mode = AccessMode::Programmer;
  bool entry_shown = false;  // hidden boxes keep their texts
  bool password_shown = false;
  bool label_shown = false;
  bool enter_armed = false;           // Enter presses the Enter command wherever the focus is
  QString entry;                      // the entry box's text
  PromptBox focus = PromptBox::None;  // the box the last event gave the focus to
  QString failure;  // what went wrong in the last event, for a message box; empty for nothing

  friend bool operator==(const AccessView&, const AccessView&) = default;
};

// The Operator and Programmer modes and the password change, without a window: the states and
// transitions are a table of rows, each an event with a condition and the steps it runs. The window
// forwards the user's events and typing here and shows what View() says; it applies a layout when
// the mode changes.
//
// The password box stands for the stored password until the user edits it, and for its typed text
// from then on; a save writes the password it stands for. A change that could not be saved is not
// in force either: the password stays what the settings file holds. Nor is a typed password that
// could not be hashed: the saves write the password in force, and the event that ends the change
// tells the user (View().failure).
class AccessModel {
 public:
  // Saves the whole settings file with this password (typed: a password the user typed, rather
  // than the one in force); true once it is on disk. A failure has been reported to the user.
  using SaveSettings = std::function<bool(const StoredPassword&, bool typed)>;

  explicit AccessModel(SaveSettings save);

  // The password read from the settings file at start-up; the box is emptied and unedited.
  void SetStored(const StoredPassword& password);
  // Any save of the settings file that reached the disk, with the password it wrote: a change
  // that cannot be saved later falls back to it.
  void MarkOnDisk(const StoredPassword& password) { on_disk_ = password; }
  // The mode a start begins in: Programmer when the stored password is "916".
  void ApplyStartMode();

  // Runs one event; returns whether the mode changed, so that the window applies its layout.
  bool Handle(AccessEvent event);
  // The user's typing in the two boxes.
  void EntryTyped(const QString& text);
  void PasswordTyped(const QString& text);
  // The layouts: Programmer empties the entry.
  void SetMode(AccessMode mode);

  const AccessView& View() const { return view_; }
  // The password every settings save writes: the one the password box stands for, or the one in
  // force while a typed password cannot be hashed.
  StoredPassword Effective() const;
  // The text of the password box, as typed since it was last emptied.
  const QString& PasswordText() const { return typed_; }

 private:
  enum class Condition {
    Always,
    ModeIsOperator,
    ModeIsProgrammer,
    EntryFilledAndMatches,
    EntryFilledAndDiffers,
    PromptOpenEntryEmptyPasswordFilled,
    PromptOpenEntryEmptyPasswordEmpty,
    EntryEmptyPasswordFilled,
    EntryEmptyPasswordEmpty,
    EntryMatches,
    EntryDiffers,
  };
  enum class Step {
    ShowEntry,
    ShowPassword,
    HideEntry,
    HidePassword,
    ApplyOperator,
    ApplyProgrammer,
    Arm,
    Disarm,
    EmptyEntry,
    SaveAndSettle,
    Settle,
  };
  struct Row {
    AccessEvent event;
    Condition condition;
    std::vector<Step> steps;
  };
  static const std::vector<Row>& Table();

  bool Holds(Condition condition) const;
  bool Matches(const QString& entry) const;
  bool StandsForEmpty() const;
  // The log-in prompt is shown, and no password change is open with it.
  bool PromptOnlyOpen() const;
  // The typed password's hash, made once for each text.
  Result<StoredPassword> TypedHash() const;
  // The password the box stands for; nothing, with the failure in the view, when a typed password
  // cannot be hashed.
  std::optional<StoredPassword> StandingFor();
  void Run(Step step);
  void Settle();
  void EmptyPasswordBox();

  SaveSettings save_;
  AccessView view_;
  StoredPassword stored_;
  StoredPassword on_disk_;
  bool edited_ = false;
  QString typed_;
  mutable std::optional<StoredPassword> typed_hash_;
};

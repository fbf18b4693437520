#include "ui/station/PasswordFlows.h"

#include "ui/station/QuarvilTest.h"

namespace {

const QString kOperatorCaption = QStringLiteral("Operator");
const QString kProgrammerCaption = QStringLiteral("Programmer");

}  // namespace

PasswordFlows::PasswordFlows(QuarvilTest& window) : QObject(&window), window_(window) {
  connect(window_.cmdOperatorProgrammer, &QPushButton::clicked, this,
          &PasswordFlows::ModeButtonClicked);
  connect(window_.cmdEnterPassword, &QPushButton::clicked, this, &PasswordFlows::EnterCommand);
  connect(window_.txtPasswordEntry, &TextBox::clicked, this, &PasswordFlows::EntryClicked);
  connect(window_.txtPassword, &TextBox::clicked, this, &PasswordFlows::PasswordBoxClicked);
  connect(window_.cmdChangePassword, &QPushButton::clicked, this,
          &PasswordFlows::ChangePasswordClicked);
}

void PasswordFlows::ModeButtonClicked() {
  const QString mode = window_.cmdOperatorProgrammer->text();
  if (mode == kOperatorCaption) {
    // The entry keeps whatever a click refused earlier.
    window_.txtPasswordEntry->show();
    window_.Label9->show();
    window_.txtPasswordEntry->setFocus();
    SetEnterArmed(true);
  } else if (mode == kProgrammerCaption) {
    // Leaving needs no password; an open password change stays as it is.
    window_.ApplyOperatorMode();
  }
}

void PasswordFlows::EnterCommand() {
  const QString entry = window_.txtPasswordEntry->text();
  if (!entry.isEmpty()) {
    const bool accepted = window_.txtPassword->Matches(entry);
    HidePrompt(window_.txtPasswordEntry);
    if (!accepted) {
      SetEnterArmed(false);
      window_.txtPasswordEntry->clear();
      return;
    }
    window_.ApplyProgrammerMode();
  } else if (!window_.txtPassword->StandsForEmpty()) {
    // An empty new password does not close the change on Enter; only a click into the box does.
    FinishChange();
  }
  SetEnterArmed(false);
}

void PasswordFlows::EntryClicked() {
  const bool accepted = window_.txtPassword->Matches(window_.txtPasswordEntry->text());
  // A refused entry keeps its text for the next prompt; the Enter key stays armed either way.
  HidePrompt(window_.txtPasswordEntry);
  if (accepted) window_.ApplyProgrammerMode();
}

void PasswordFlows::PasswordBoxClicked() { FinishChange(); }

void PasswordFlows::ChangePasswordClicked() {
  // In Programmer mode the entry is empty, so this asks whether a password is stored.
  if (window_.txtPassword->Matches(window_.txtPasswordEntry->text())) return;
  // The box opens empty and stands for the current password until the user edits it.
  window_.txtPassword->Settle();
  window_.txtPassword->show();
  window_.Label9->show();
  window_.txtPassword->setFocus();
  SetEnterArmed(true);
}

void PasswordFlows::HidePrompt(QWidget* box) {
  box->hide();
  window_.Label9->hide();
}

void PasswordFlows::FinishChange() {
  HidePrompt(window_.txtPassword);
  const bool edited = window_.txtPassword->IsEdited();
  if (!window_.SaveStationSettings(edited ? QStringLiteral("The password was not changed: the "
                                                           "previous one stays in force.")
                                          : QString())) {
    // A password that is not on disk is not in force either.
    window_.txtPassword->SetStored(window_.PasswordOnDisk());
    return;
  }
  // What was typed has been hashed; the hidden box keeps only the hash from here on.
  window_.txtPassword->Settle();
}

void PasswordFlows::SetEnterArmed(bool armed) { window_.cmdEnterPassword->setDefault(armed); }

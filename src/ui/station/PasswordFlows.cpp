#include "ui/station/PasswordFlows.h"

#include "core/access/AccessModel.h"
#include "core/common/Dialogs.h"
#include "ui/station/QuarvilTest.h"

PasswordFlows::PasswordFlows(QuarvilTest& window)
    : QObject(&window), window_(window), model_(window.Access()) {
  const auto forward = [this](AccessEvent event) {
    return [this, event] { Forward(static_cast<int>(event)); };
  };
  connect(window_.cmdOperatorProgrammer, &QPushButton::clicked, this,
          forward(AccessEvent::ModeButton));
  connect(window_.cmdEnterPassword, &QPushButton::clicked, this, forward(AccessEvent::Enter));
  connect(window_.txtPasswordEntry, &TextBox::clicked, this, forward(AccessEvent::EntryClicked));
  connect(window_.txtPassword, &TextBox::clicked, this, forward(AccessEvent::PasswordClicked));
  connect(window_.cmdChangePassword, &QPushButton::clicked, this,
          forward(AccessEvent::ChangePassword));
  // Only the user's typing counts as an edit: the password box stands for the stored password
  // until the user edits it.
  connect(window_.txtPasswordEntry, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.EntryTyped(text); });
  connect(window_.txtPassword, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.PasswordTyped(text); });
}

void PasswordFlows::Forward(int event) {
  if (model_.Handle(static_cast<AccessEvent>(event))) window_.RenderMode();
  Render();
}

void PasswordFlows::Render() {
  const AccessView& view = model_.View();
  if (window_.txtPasswordEntry->text() != view.entry) window_.txtPasswordEntry->setText(view.entry);
  if (window_.txtPassword->text() != model_.PasswordText()) {
    window_.txtPassword->setText(model_.PasswordText());
  }
  window_.txtPasswordEntry->setVisible(view.entry_shown);
  window_.txtPassword->setVisible(view.password_shown);
  window_.Label9->setVisible(view.label_shown);
  if (view.focus == PromptBox::Entry) window_.txtPasswordEntry->setFocus();
  if (view.focus == PromptBox::Password) window_.txtPassword->setFocus();
  window_.cmdEnterPassword->setDefault(view.enter_armed);
  if (!view.failure.isEmpty()) {
    window_.dialogs().MessageBox(view.failure, QStringLiteral("Error"), MessageButtons::Ok,
                                 MessageIcon::Exclamation);
  }
}

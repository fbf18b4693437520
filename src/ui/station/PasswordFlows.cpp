#include "ui/station/PasswordFlows.h"

#include <QLabel>
#include <QPushButton>

#include "core/access/AccessModel.h"
#include "core/common/Dialogs.h"
#include "ui/toolkit/Clickable.h"

PasswordFlows::PasswordFlows(const PasswordControls& controls, AccessModel& model, Dialogs& dialogs,
                             std::function<void()> render_mode, QObject* parent)
    : QObject(parent),
      controls_(controls),
      model_(model),
      dialogs_(dialogs),
      render_mode_(std::move(render_mode)) {
  const auto forward = [this](AccessEvent event) {
    return [this, event] { Forward(static_cast<int>(event)); };
  };
  connect(controls_.mode_button, &QPushButton::clicked, this, forward(AccessEvent::ModeButton));
  connect(controls_.enter_command, &QPushButton::clicked, this, forward(AccessEvent::Enter));
  connect(controls_.entry, &TextBox::clicked, this, forward(AccessEvent::EntryClicked));
  connect(controls_.password, &TextBox::clicked, this, forward(AccessEvent::PasswordClicked));
  connect(controls_.change_password, &QPushButton::clicked, this,
          forward(AccessEvent::ChangePassword));
  // Only the user's typing counts as an edit: the password box stands for the stored password
  // until the user edits it.
  connect(controls_.entry, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.EntryTyped(text); });
  connect(controls_.password, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.PasswordTyped(text); });
}

void PasswordFlows::Forward(int event) {
  if (model_.Handle(static_cast<AccessEvent>(event))) render_mode_();
  Render();
}

void PasswordFlows::Render() {
  const AccessView& view = model_.View();
  if (controls_.entry->text() != view.entry) controls_.entry->setText(view.entry);
  if (controls_.password->text() != model_.PasswordText()) {
    controls_.password->setText(model_.PasswordText());
  }
  controls_.entry->setVisible(view.entry_shown);
  controls_.password->setVisible(view.password_shown);
  controls_.prompt->setVisible(view.label_shown);
  if (view.focus == PromptBox::Entry) controls_.entry->setFocus();
  if (view.focus == PromptBox::Password) controls_.password->setFocus();
  controls_.enter_command->setDefault(view.enter_armed);
  if (!view.failure.isEmpty()) {
    dialogs_.MessageBox(view.failure, QStringLiteral("Error"), MessageButtons::Ok,
                        MessageIcon::Exclamation);
  }
}

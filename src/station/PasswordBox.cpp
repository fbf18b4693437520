#include "station/PasswordBox.h"

PasswordBox::PasswordBox(QWidget* parent) : TextBox(parent) {
  connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
}

void PasswordBox::SetStored(const StoredPassword& password) {
  stored_ = password;
  OpenForChange();
}

void PasswordBox::OpenForChange() {
  clear();
  edited_ = false;
}

StoredPassword PasswordBox::Effective() const {
  return edited_ ? StoredPassword::FromClear(text()) : stored_;
}

bool PasswordBox::StandsForEmpty() const { return edited_ ? text().isEmpty() : stored_.IsEmpty(); }

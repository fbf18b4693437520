#include "ui/station/PasswordBox.h"

PasswordBox::PasswordBox(QWidget* parent) : TextBox(parent) {
  connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
  connect(this, &QLineEdit::textChanged, this, [this] { typed_hash_.reset(); });
}

void PasswordBox::SetStored(const StoredPassword& password) {
  stored_ = password;
  Empty();
}

void PasswordBox::Settle() {
  stored_ = Effective();
  Empty();
}

void PasswordBox::Empty() {
  clear();
  edited_ = false;
  typed_hash_.reset();
}

StoredPassword PasswordBox::Effective() const {
  if (!edited_) return stored_;
  // Hashing takes a noticeable moment; every save while the box is edited writes the same hash.
  if (!typed_hash_) typed_hash_ = StoredPassword::FromClear(text());
  return *typed_hash_;
}

bool PasswordBox::StandsForEmpty() const { return edited_ ? text().isEmpty() : stored_.IsEmpty(); }

bool PasswordBox::Matches(const QString& entry) const {
  return edited_ ? text() == entry : stored_.Matches(entry);
}

#pragma once

#include "ui/toolkit/Clickable.h"
#include "core/settings/StoredPassword.h"

#include <optional>

// The hidden, masked box that holds the stored Programmer password. The password itself is never
// put into the box: the box keeps the stored password as its hash, and its text is only what the
// user types in place of the password during a change. Until the user edits the box, it stands
// for the stored password; once edited, it stands for its text.
class PasswordBox : public TextBox {
  Q_OBJECT
 public:
  explicit PasswordBox(QWidget* parent = nullptr);

  // Makes password the stored one, as read from the settings file; the box is emptied and unedited.
  void SetStored(const StoredPassword& password);
  // The password held as stored; it may be older than the one an edited box stands for.
  const StoredPassword& Stored() const { return stored_; }

  // The password the box stands for becomes the stored one, held only as its hash; the box is
  // emptied and unedited. Done when a change opens and once it is finished, so that typed text
  // never lingers in the box.
  void Settle();
  bool IsEdited() const { return edited_; }

  // The password the box stands for: the stored one while unedited, else the typed text, hashed
  // once for as long as the text stays the same.
  StoredPassword Effective() const;
  // Whether the password the box stands for is empty.
  bool StandsForEmpty() const;
  // Whether entry is exactly the password the box stands for (letter case and blanks count).
  bool Matches(const QString& entry) const;

 private:
  void Empty();

  StoredPassword stored_;
  bool edited_ = false;
  mutable std::optional<StoredPassword> typed_hash_;
};

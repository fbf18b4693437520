#pragma once

#include "app/Clickable.h"
#include "station/StoredPassword.h"

// The hidden, masked box that holds the stored Programmer password. The password itself is never
// put into the box: the box holds the stored hash, and its text is what the user types in place of
// the password during a change. Until the user edits the box, it stands for the stored password.
class PasswordBox : public TextBox {
  Q_OBJECT
 public:
  explicit PasswordBox(QWidget* parent = nullptr);

  // Makes password the stored one; the box is emptied and unedited.
  void SetStored(const StoredPassword& password);
  const StoredPassword& Stored() const { return stored_; }

  // Empties the box for a change; it stands for the stored password until edited.
  void OpenForChange();
  bool IsEdited() const { return edited_; }

  // The password the box stands for: the stored one while unedited, else the typed text.
  StoredPassword Effective() const;
  // Whether the password the box stands for is empty.
  bool StandsForEmpty() const;

 private:
  StoredPassword stored_;
  bool edited_ = false;
};

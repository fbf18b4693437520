#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "core/common/Dialogs.h"
#include "ui/help/HelpActivation.h"
#include "ui/toolkit/MultiLineTextBox.h"

class Dialogs;

// The help editor: loads the guide at activation and saves it with Save or Esc.
//
// Unsaved edits are never thrown away behind the user's back: an activation reloads the guide
// only while the text holds no unsaved edits, and closing with unsaved edits asks first. After a
// guide was refused (too large, or unreadable) the text does not hold the file, so it is locked
// and Save refuses to write it over the file until a load succeeds.
class QuarvelTestHelpEdit : public QWidget {
  Q_OBJECT
 public:
  explicit QuarvelTestHelpEdit(Dialogs& dialogs, QWidget* parent = nullptr);

  // Save (click on cmdSave, or Esc). True when the guide was written.
  bool Save();

  bool HasUnsavedEdits() const;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LoadGuide();
  void RefuseLoad(const QString& message, const QString& title, MessageIcon icon);
  void ShowText(const QStringList& lines);
  bool CharactersFitCodePage();
  QString CurrentFile() const { return lblCurrentFile->text(); }

  // Controls, in tab order; lblCurrentFile is invisible and names the file Save writes.
  MultiLineTextBox* TextDisplay;
  QPushButton* cmdSave;
  QLabel* lblCurrentFile;

  Dialogs& dialogs_;
  HelpActivation activation_{this};
  bool load_refused_ = false;
};

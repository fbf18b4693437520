#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "core/common/Dialogs.h"
#include "core/help/GuideEditing.h"
#include "ui/help/HelpActivation.h"
#include "ui/toolkit/MultiLineTextBox.h"

class Dialogs;

// The help editor: loads the guide at activation and saves it with Save or Esc. What is read,
// what may be written and what closing asks are GuideEditing's; the editor forwards activation,
// Save, Esc and closing to it and renders what it says: the text, its lock, the refused
// character, the title.
class QuarvelTestHelpEdit : public QWidget {
  Q_OBJECT
 public:
  QuarvelTestHelpEdit(Dialogs& dialogs, StationFolder station, QWidget* parent = nullptr);

  // Save (click on cmdSave, or Esc). True when the guide was written.
  bool Save();

  bool HasUnsavedEdits() const;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LoadGuide();
  void ShowText(const QStringList& lines);
  void Select(const OutsideCodePage& character);

  // Controls, in tab order; lblCurrentFile is invisible and names the file Save writes.
  MultiLineTextBox* TextDisplay;
  QPushButton* cmdSave;
  QLabel* lblCurrentFile;

  GuideEditing guide_;
  HelpActivation activation_{this};
};

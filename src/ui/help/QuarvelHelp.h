#pragma once

#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "core/common/StationFolder.h"
#include "ui/help/HelpActivation.h"

class Dialogs;

// The help viewer: lists the guide line by line, read afresh at every activation.
class QuarvelHelp : public QWidget {
  Q_OBJECT
 public:
  QuarvelHelp(Dialogs& dialogs, StationFolder station, QWidget* parent = nullptr);

 signals:
  // A click on "Edit Help": the editor is to be shown.
  void EditHelpRequested();

 protected:
  bool event(QEvent* event) override;

 private:
  void ListGuide();

  // Controls, in tab order.
  QListWidget* lstHelp;
  QPushButton* cmdEditHelp;

  Dialogs& dialogs_;
  StationFolder station_;
  HelpActivation activation_{this};
};

#pragma once

#include "core/common/Dialogs.h"

// The real dialogs, built on QMessageBox and QInputDialog.
class QtDialogs : public Dialogs {
 public:
  int MessageBox(const QString& text, const QString& title, MessageButtons buttons,
                 MessageIcon icon) override;
  QString InputBox(const QString& prompt, const QString& title) override;
  QTime CurrentTime() override;
};

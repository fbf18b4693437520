#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QTime>
#include <functional>

#include "core/common/Dialogs.h"

// Stands in for the person at the station: answers every message box and input box from a script
// and records what was shown.
class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    QString text;
    QString title;
    MessageButtons buttons;
    MessageIcon icon;
  };

  int MessageBox(const QString& text, const QString& title, MessageButtons buttons,
                 MessageIcon icon) override;
  QString InputBox(const QString& prompt, const QString& title) override;
  QTime CurrentTime() override { return now; }

  // Answers for the next boxes, in order; without one a box gets its default button (OK or Yes, or
  // Cancel where that is the default).
  void AnswerNext(int result) { answers_.enqueue(result); }
  void TypeNext(const QString& text) { inputs_.enqueue(text); }
  // Called while a box is open, before it is answered (to look at the station meanwhile).
  std::function<void(const Shown&)> on_message;

  QList<Shown> messages;
  QList<Shown> inputs;  // prompt as text
  QTime now = QTime(14, 5, 9);

 private:
  QQueue<int> answers_;
  QQueue<QString> inputs_;
};

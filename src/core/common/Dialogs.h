#pragma once

#include <QString>
#include <QTime>

// Buttons of a message box; the first button is the default one, except for YesNoDefaultCancel:
// Yes, No and Cancel with Cancel the default, for a question where Yes and No each give something
// up.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultCancel };
enum class MessageIcon { None, Exclamation };

// Results of a message box, with the values operators' procedures refer to.
enum MessageResult : int { kResultOk = 1, kResultCancel = 2, kResultYes = 6, kResultNo = 7 };

// The program's title, shown by a box that is given no title of its own.
inline constexpr const char* kProgramTitle = "QuarvelTest";

// Everything that waits for a person or reads the clock goes through here, so that tests can
// answer the dialogs and set the time.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Modal message box. An empty title shows the program's title. Esc gives Cancel where there is
  // one (No for Yes/No).
  virtual int MessageBox(const QString& text, const QString& title, MessageButtons buttons,
                         MessageIcon icon) = 0;

  // Modal input box with one entry that starts empty: OK gives the typed text, Cancel empty text.
  virtual QString InputBox(const QString& prompt, const QString& title) = 0;

  virtual QTime CurrentTime() = 0;
};

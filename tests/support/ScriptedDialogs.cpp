#include "support/ScriptedDialogs.h"

int ScriptedDialogs::MessageBox(const QString& text, const QString& title, MessageButtons buttons,
                                MessageIcon icon) {
  const Shown shown{text, title, buttons, icon};
  messages.append(shown);
  if (on_message) on_message(shown);
  if (!answers_.isEmpty()) return answers_.dequeue();
  if (buttons == MessageButtons::YesNoDefaultCancel) return kResultCancel;
  return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? kResultYes
                                                                                    : kResultOk;
}

QString ScriptedDialogs::InputBox(const QString& prompt, const QString& title) {
  inputs.append({prompt, title, MessageButtons::OkCancel, MessageIcon::None});
  return inputs_.isEmpty() ? QString() : inputs_.dequeue();
}

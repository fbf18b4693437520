#include "ui/toolkit/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {

QString TitleOrProgram(const QString& title) {
  return title.isEmpty() ? QString::fromLatin1(kProgramTitle) : title;
}

std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return {{QMessageBox::Ok, kResultOk}};
    case MessageButtons::OkCancel:
      return {{QMessageBox::Ok, kResultOk}, {QMessageBox::Cancel, kResultCancel}};
    case MessageButtons::YesNo:
      return {{QMessageBox::Yes, kResultYes}, {QMessageBox::No, kResultNo}};
    case MessageButtons::YesNoCancel:
    case MessageButtons::YesNoDefaultCancel:
      return {{QMessageBox::Yes, kResultYes},
              {QMessageBox::No, kResultNo},
              {QMessageBox::Cancel, kResultCancel}};
  }
  return {{QMessageBox::Ok, kResultOk}};
}

}  // namespace

int QtDialogs::MessageBox(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                  TitleOrProgram(title), text, QMessageBox::NoButton, QApplication::activeWindow());
  // Texts come from files too (the About box): a "<b>" in one must show as typed, not as markup.
  box.setTextFormat(Qt::PlainText);
  const auto mapping = ButtonsOf(buttons);
  for (const auto& [button, result] : mapping) box.addButton(button);
  if (buttons == MessageButtons::YesNoDefaultCancel) {
    box.setDefaultButton(QMessageBox::Cancel);
  } else {
    box.setDefaultButton(mapping.front().first);
  }
  if (buttons == MessageButtons::YesNo) box.setEscapeButton(QMessageBox::No);
  box.exec();
  const auto clicked = box.standardButton(box.clickedButton());
  for (const auto& [button, result] : mapping) {
    if (button == clicked) return result;
  }
  return buttons == MessageButtons::Ok
             ? kResultOk
             : (buttons == MessageButtons::YesNo ? kResultNo : kResultCancel);
}

QString QtDialogs::InputBox(const QString& prompt, const QString& title) {
  bool ok = false;
  const QString text = QInputDialog::getText(QApplication::activeWindow(), TitleOrProgram(title),
                                             prompt, QLineEdit::Normal, QString(), &ok);
  return ok ? text : QString();
}

QTime QtDialogs::CurrentTime() { return QTime::currentTime(); }

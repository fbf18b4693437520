#pragma once

#include <QLabel>
#include <QLineEdit>

// A label that raises a click event.
class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A one-line text box. Its maximum length limits typing and pasting only: text set by the program
// is never cut (QLineEdit's own maxLength would cut it). A mouse click inside the box raises its
// click event.
class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent = nullptr);

  void SetMaxLength(int max_length) { max_length_ = max_length; }
  int MaxLength() const { return max_length_; }

 signals:
  void clicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int RoomLeft() const;
  void PasteWithinLimit();

  int max_length_ = 0;  // 0: no limit
};

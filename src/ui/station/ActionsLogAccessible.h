#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>

class ActionsLogView;

// What a screen reader is told of the actions log: a list whose items are its lines, as it is
// told of any list box.
class ActionsLogAccessible : public QAccessibleWidget {
 public:
  explicit ActionsLogAccessible(ActionsLogView* view);
  ~ActionsLogAccessible() override;
  ActionsLogAccessible(const ActionsLogAccessible&) = delete;
  ActionsLogAccessible& operator=(const ActionsLogAccessible&) = delete;

  // Makes every actions log in the process answer as a list (once is enough).
  static void Install();

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

 private:
  ActionsLogView* View() const;

  // A line's interface stands for a row, and reads the line in that row when asked: a new line
  // at the top moves every line down a row, and a screen reader then finds it at its new row.
  mutable QHash<int, QAccessible::Id> lines_;
};

// One line of the actions log, for a screen reader.
class ActionsLogLineAccessible : public QAccessibleInterface {
 public:
  ActionsLogLineAccessible(ActionsLogView* view, int row);

  int Row() const { return row_; }

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override;
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QString text(QAccessible::Text kind) const override;
  void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override;

 private:
  QPointer<ActionsLogView> view_;
  int row_;
};

#pragma once

#include <QListWidget>
#include <QStringList>

// A list box that keeps its items in alphabetical order whatever the order in which they are
// added: letter case is ignored first and breaks ties only, as operators read a list.
class SortedListBox : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;

  // Replaces all items at once, sorted in one pass (a hundred thousand tests list at once).
  void SetItemsSorted(QStringList texts);

  static bool ComesBefore(const QString& a, const QString& b);
};

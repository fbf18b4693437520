#include "ui/toolkit/SortedListBox.h"

#include <algorithm>

bool SortedListBox::ComesBefore(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void SortedListBox::SetItemsSorted(QStringList texts) {
  std::stable_sort(texts.begin(), texts.end(), &SortedListBox::ComesBefore);
  clear();
  addItems(texts);
}

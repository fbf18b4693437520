#include <QTest>

#include "ui/toolkit/SortedListBox.h"

class SortedListBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void KeepsAlphabeticalOrder_data();
  void KeepsAlphabeticalOrder();
};

void SortedListBoxTest::KeepsAlphabeticalOrder_data() {
  QTest::addColumn<QStringList>("added");
  QTest::addColumn<QStringList>("listed");
  QTest::newRow("case ignored first, then upper case before lower")
      << QStringList{"b", "B", "a", "abc", "ABD", "A", "ab"}
      << QStringList{"A", "a", "ab", "abc", "ABD", "B", "b"};
  QTest::newRow("a shorter text first") << QStringList{"PSU-10", "psu-1", "PSU-1", "PSU"}
                                        << QStringList{"PSU", "PSU-1", "psu-1", "PSU-10"};
  QTest::newRow("a case difference decided further on")
      << QStringList{"Load-B", "LOAD-a", "load-A"} << QStringList{"LOAD-a", "load-A", "Load-B"};
  QTest::newRow("letters beyond ASCII")
      << QStringList{"\u00e9", "f", "\u00c4", "Zeta", "\u00e4", "zeta2", "E"}
      << QStringList{"E", "f", "Zeta", "zeta2", "\u00c4", "\u00e4", "\u00e9"};
  QTest::newRow("beyond the sixteenth character")
      << QStringList{"Scope-0000000001-b", "Scope-0000000001-A", "SCOPE-0000000001-a",
                     "Scope-0000000001-\u00e9", "Scope-0000000001"}
      << QStringList{"Scope-0000000001", "SCOPE-0000000001-a", "Scope-0000000001-A",
                     "Scope-0000000001-b", "Scope-0000000001-\u00e9"};
  QTest::newRow("twins kept") << QStringList{"x", "X", "x"} << QStringList{"X", "x", "x"};
  QTest::newRow("empty text first") << QStringList{"a", ""} << QStringList{"", "a"};
}

void SortedListBoxTest::KeepsAlphabeticalOrder() {
  QFETCH(QStringList, added);
  QFETCH(QStringList, listed);
  SortedListBox list;
  list.SetItemsSorted(added);
  QStringList shown;
  for (int row = 0; row < list.count(); ++row) shown << list.Text(row);
  QCOMPARE(shown, listed);
  QCOMPARE(list.SelectedRow(), -1);
}

QTEST_MAIN(SortedListBoxTest)
#include "test_sorted_list_box.moc"

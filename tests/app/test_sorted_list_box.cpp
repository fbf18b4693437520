#include <QItemSelectionModel>
#include <QTest>

#include "ui/toolkit/SortedListBox.h"

class SortedListBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void KeepsAlphabeticalOrder_data();
  void KeepsAlphabeticalOrder();
  void ItemsAddedOneByOneTakeTheirPlace_data();
  void ItemsAddedOneByOneTakeTheirPlace();
  void SelectionStaysOnItsItem_data();
  void SelectionStaysOnItsItem();
};

namespace {

QStringList Shown(const SortedListBox& list) {
  QStringList shown;
  for (int row = 0; row < list.count(); ++row) shown << list.Text(row);
  return shown;
}

}  // namespace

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
  QCOMPARE(Shown(list), listed);
  QCOMPARE(list.SelectedRow(), -1);
}

// Another station's added tests go into the list one at a time, where a whole read would put them;
// removing them again leaves the others in their order, and finds each one by its exact text.
void SortedListBoxTest::ItemsAddedOneByOneTakeTheirPlace_data() { KeepsAlphabeticalOrder_data(); }

void SortedListBoxTest::ItemsAddedOneByOneTakeTheirPlace() {
  QFETCH(QStringList, added);
  QFETCH(QStringList, listed);
  SortedListBox list;
  list.SetItemsSorted({added.front()});
  for (const QString& text : added.mid(1)) list.InsertItem(text);
  QCOMPARE(Shown(list), listed);
  for (const QString& text : added) QCOMPARE(list.Text(list.RowOf(text)), text);

  QStringList left = listed;
  for (const QString& text : added) {
    QVERIFY(list.RemoveItem(text));
    left.removeOne(text);
    QCOMPARE(Shown(list), left);
  }
  QVERIFY(!list.RemoveItem(added.front()));
}

void SortedListBoxTest::SelectionStaysOnItsItem_data() {
  QTest::addColumn<QString>("added");
  QTest::addColumn<QString>("removed");
  QTest::addColumn<QString>("selected_after");
  QTest::newRow("added before it") << "A0"
                                   << ""
                                   << "C";
  QTest::newRow("added after it") << "D"
                                  << ""
                                  << "C";
  QTest::newRow("another removed before it") << ""
                                             << "B"
                                             << "C";
  QTest::newRow("it removed") << ""
                              << "C"
                              << "";
}

void SortedListBoxTest::SelectionStaysOnItsItem() {
  QFETCH(QString, added);
  QFETCH(QString, removed);
  QFETCH(QString, selected_after);
  SortedListBox list;
  list.SetItemsSorted({"E", "C", "A", "B"});
  list.setCurrentRow(list.RowOf(QStringLiteral("C")));
  bool program_only = true;
  connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, &list,
          [&] { program_only = program_only && list.ProgramIsSelecting(); });

  if (!added.isEmpty()) list.InsertItem(added);
  if (!removed.isEmpty()) QVERIFY(list.RemoveItem(removed));

  QCOMPARE(list.Text(list.SelectedRow()), selected_after);
  QCOMPARE(list.currentRow(), list.SelectedRow());
  QVERIFY(program_only);
}

QTEST_MAIN(SortedListBoxTest)
#include "test_sorted_list_box.moc"

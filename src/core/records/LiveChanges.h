#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

#include "core/records/LibraryChange.h"

class ChangeWatch;
class RecordView;
class IdListView;

// Shows at a station what other stations and programs change in its test database, as they
// change it: the test list and the test shown in the main view.
//
// A shared library names each change; the station applies it to its list in place (an item added,
// removed or renamed, the selection kept on its item) and reads the shown test again only when
// that test is the one changed, keeping typed changes as RecordView::RereadCurrent does. The
// whole list is read again only when the library says "reload", after the listener
// was lost (changes may have been missed meanwhile), when a change does not fit the list as it
// stands (the list was read while the change was on its way), or for a burst too large to be
// worth applying one by one. An import is heard once, naming the rows of the library's change
// history it wrote: those rows are read (not the whole list) and applied in place like named
// changes; a library without a history, or a range too long, reads the whole list. A SQLite file
// names nothing: each of its changes reads the list again. Changes that arrive within kGatherMs are
// shown together, with one whole read at most.
//
// While a command runs, changes wait for its end: a command waiting on a question reads the list
// and moves the view itself.
//
// The watch is the engine's (StoreEngine::OpenWatch): a library's listener connects on a thread
// of its own, so a server that is frozen or gone never holds the window, neither at the start nor
// when a command ends and the listener is made anew; the list stays marked stale until the
// listener is heard again, and then is read anew.
class LiveChanges : public QObject {
  Q_OBJECT
 public:
  static constexpr int kGatherMs = 100;
  // More changes than this in one burst: one whole read costs less than applying them.
  static constexpr int kMostApplied = 500;
  // An import names the rows of the change history it wrote: up to this many are read and applied
  // in place (one indexed read), more are read as the whole list.
  static constexpr std::int64_t kMostCaughtUp = 20000;

  LiveChanges(RecordView& main, IdListView& list, QObject* parent = nullptr);
  ~LiveChanges() override;

  // Listens for other stations' changes when the main view's database is a shared library, and
  // watches a SQLite file for other programs' changes; for when the record store has been opened.
  // A library that cannot be heard marks the list stale, and the next catch-up tries again.
  void Watch();
  // Whether other programs' changes are heard now (a library's listener may still be connecting).
  bool Hearing() const;

  // A command begins: changes wait.
  void Hold();
  // The command ended. With catch_up, listens again if the library was lost (and reads the list
  // anew), and shows what waited; without (the command failed on the store, and the library is
  // left alone until the next one), what waited is shown a moment later.
  void Release(bool catch_up);
  // The command changed the library in a way its own list does not show: the list is read anew
  // at its end.
  void ReadAllAfterCommand();
  // The command added a test under this ID, stored under this key. The station never hears its
  // own changes, but may yet hear that another program removed an older test of the same ID
  // (the reason it could add one): that removal leaves this test listed.
  void AddedHere(const QString& id, std::int64_t key);

  // How often the whole list was read, and how many changes were applied in place.
  int FullReads() const { return full_reads_; }
  int AppliedInPlace() const { return applied_in_place_; }

 private:
  void Receive(const QList<LibraryChange>& changes);
  // The library is heard again after a loss: what changed meanwhile was not heard.
  void Restored();
  void Gather();
  bool HasWaiting() const { return read_all_ || !waiting_.isEmpty(); }
  void CatchUp();
  void ShowWaiting();
  // False when the change does not fit the list: the list is then read whole.
  bool ApplyInPlace(const LibraryChange& change);
  // Whether a removal of this ID concerns a test older than the one this station added since;
  // nothing when the removal names no key and the station added a test of that ID.
  std::optional<bool> RemovesOlderThanAddedHere(const LibraryChange& removal) const;
  // Reads an import's rows of the change history and applies them; false when they cannot be
  // read or do not fit the list (the list is then read whole).
  bool CatchUpImport(const LibraryChange& import);
  void ReadAll();
  void RereadShown();

  RecordView& main_;
  IdListView& list_;
  std::unique_ptr<ChangeWatch> watch_;
  QTimer gather_;
  QList<LibraryChange> waiting_;
  // The keys of the tests this station added, by ID; a library's keys only ever grow.
  std::map<QString, std::int64_t> added_here_;
  bool read_all_ = false;  // the next showing reads the whole list
  bool held_ = false;      // a command runs
  int full_reads_ = 0;
  int applied_in_place_ = 0;
};

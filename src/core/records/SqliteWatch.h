#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>

class RecordView;

// Notices the changes other programs make to a station's SQLite file (the library tool's
// import, another station on the same file): SQLite sends no notice, so the watch asks the
// view's own connection every poll whether another connection has committed since. The view's
// own stores never count.
class SqliteWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 1000;

  // Watches the file the view has open; the view must outlive the watch.
  explicit SqliteWatch(RecordView& view, QObject* parent = nullptr);

  // Asks at once, as the timer does: true when another connection has committed since last
  // asked (and Changed has been sent).
  bool Poll();

 signals:
  void Changed();

 private:
  RecordView& view_;
  QTimer timer_;
  std::optional<std::int64_t> last_;
};

#pragma once

#include <QObject>

class QuarvilTest;
class GpibDriver;

// Runs cmdLoadTest, the actions log and the GPIB driver of the main window.
class LoadTest : public QObject {
  Q_OBJECT
 public:
  LoadTest(QuarvilTest& window, GpibDriver& driver);

 private:
  QuarvilTest& window_;
  GpibDriver& driver_;
};

#pragma once

#include <memory>

class Dialogs;
class GpibDriver;
class QuarvilTest;

// The whole station: the main window with every command connected to it.
class Station {
 public:
  Station(Dialogs& dialogs, GpibDriver& driver);
  ~Station();

  QuarvilTest& Window() { return *window_; }

  // Shows the main window and asks for its activation, so that the start-up runs at once even
  // where the desktop does not activate new windows by itself.
  void Show();

 private:
  std::unique_ptr<QuarvilTest> window_;
};

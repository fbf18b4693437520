#include "loading/LoadTest.h"

#include "gpib/GpibDriver.h"
#include "station/QuarvilTest.h"

LoadTest::LoadTest(QuarvilTest& window, GpibDriver& driver)
    : QObject(&window), window_(window), driver_(driver) {
  driver_.MarkSetupNotDone();
}

// Built with the core's include path only by the test next to it, which expects the build to stop
// at the core's guard: a widget in the core must never compile.
#include <QtWidgets/QWidget>

int CoreWidgetProbe() { return sizeof(QWidget); }

#pragma once

class QWidget;

// A left click in the middle of a control, delivered as the window system delivers a person's
// click: to the native window first, so that the station's focus checks see it as they would.
void ClickAsUser(QWidget* control);

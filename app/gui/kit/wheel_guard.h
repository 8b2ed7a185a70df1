#pragma once

class QObject;

// Keeps the mouse wheel from changing a closed choice (combo box) or number box the pointer
// merely passes over while the user scrolls a panel: such a box takes the wheel only once it
// has the keyboard focus from a click or Tab; otherwise the wheel scrolls what holds it.
// Installed once on the application.
void installWheelGuard(QObject *application);

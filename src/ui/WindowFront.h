#pragma once

class QWidget;

namespace pallimar {

// Shows `window` in front, centred on the primary screen when `centre` (its first showing), and asks
// for the focus: a tray program has no window in front to hand over from.
void showInFront(QWidget& window, bool centre);

} // namespace pallimar

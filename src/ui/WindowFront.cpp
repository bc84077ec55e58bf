#include "ui/WindowFront.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pallimar {

void showInFront(QWidget& window, bool centre) {
    if (centre)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace pallimar

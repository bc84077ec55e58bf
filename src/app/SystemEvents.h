#pragma once

#include "app/DesktopStyle.h"

#include <QObject>

namespace pallimar {

// The system notifications the update cycle reacts to.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The desktop's style as last heard; nothing asked until the desktop's reader says otherwise.
    const DesktopStyle& desktopStyle() const { return desktopStyle_; }
    // Where the reader of the desktop's preferences reports; a change emits desktopStyleChanged().
    void setDesktopStyle(const DesktopStyle& style) {
        if (style == desktopStyle_)
            return;
        desktopStyle_ = style;
        emit desktopStyleChanged();
    }

signals:
    void wake();                // the machine woke from sleep
    void screenChanged();       // a monitor was added or removed, or changed size or scale
    void spaceChanged();        // the user switched workspace
    void systemLocaleChanged(); // the system's language or formats changed
    void desktopStyleChanged(); // the desktop switched between light and dark, or asks for contrast

private:
    DesktopStyle desktopStyle_;
};

} // namespace pallimar

#pragma once

#include <QObject>

namespace pallimar {

// The system notifications the update cycle reacts to.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void wake();                // the machine woke from sleep
    void screenChanged();       // a monitor was added or removed, or changed size or scale
    void spaceChanged();        // the user switched workspace
    void systemLocaleChanged(); // the system's language or formats changed
};

} // namespace pallimar

#pragma once

#include "ui/CalendarsWindow.h"

#include <QList>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace pallimar {

class DesktopCalendarList;

// The desktop's own calendars (online accounts, the personal calendar): a box for each, with its
// colour, name and account; a click shows or hides the calendar's events at once.
class DesktopCalendarsSection : public CalendarsSection {
    Q_OBJECT
public:
    // `calendars` stays while the section lives.
    explicit DesktopCalendarsSection(DesktopCalendarList& calendars, QWidget* parent = nullptr);

    void refresh(const QString& language) override;

    const QList<QCheckBox*>& boxes() const { return boxes_; }
    QLabel* emptyNote() const { return empty_; }

private:
    DesktopCalendarList& calendars_;
    QLabel* heading_;
    QLabel* description_;
    QLabel* empty_;
    QVBoxLayout* rows_;
    QList<QCheckBox*> boxes_;
};

} // namespace pallimar

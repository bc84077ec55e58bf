#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pallimar {

// One part of the Calendars window: a kind of calendar the wallpaper can show.
class CalendarsSection : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Redraws every text in `language` and every row from the section's model.
    virtual void refresh(const QString& language) = 0;
};

// The window that lists where today's events come from besides Google: one section per kind of
// calendar, one below the other, each a widget of its own. Closing only hides it.
class CalendarsWindow : public QWidget {
    Q_OBJECT
public:
    // `language` is asked afresh on every refresh.
    explicit CalendarsWindow(std::function<QString()> language, QWidget* parent = nullptr);

    // Adds `section` below the others; the window owns it from now on.
    void addSection(CalendarsSection* section);
    const QList<CalendarsSection*>& sections() const { return sections_; }

    void refresh();
    // Shows the window, centred the first time, and brings it to the front.
    void present();

private:
    const std::function<QString()> language_;
    QVBoxLayout* sectionsLayout_;
    QList<CalendarsSection*> sections_;
    bool placed_ = false;
};

} // namespace pallimar

#pragma once

#include "ui/CalendarsWindow.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace pallimar {

class App;
class CalendarsFeature;
class IcsSubscriptions;
class SettingsStore;
struct IcsAddress;

// The user's subscriptions to calendars published at an ICS address: each with its name and how its
// last download went, a button to add one (a name and an address) and one to remove the selected one.
class IcsSubscriptionsSection : public CalendarsSection {
    Q_OBJECT
public:
    // `subscriptions` stays while the section lives.
    explicit IcsSubscriptionsSection(IcsSubscriptions& subscriptions, QWidget* parent = nullptr);

    // Makes the program's subscriptions, joins them to the agenda after the sources already there and
    // gives the Calendars window their section.
    static IcsSubscriptions* forThisProgram(App& app, SettingsStore& store, CalendarsFeature& calendars,
                                            QObject* owner);

    void refresh(const QString& language) override;

    QListWidget* list() const { return list_; }

private:
    void askForSubscription();
    void removeSelected();

    IcsSubscriptions& subscriptions_;
    QString language_;
    QLabel* heading_;
    QLabel* description_;
    QListWidget* list_;
    QPushButton* add_;
    QPushButton* remove_;
};

} // namespace pallimar

#include "ui/CalendarsFeature.h"

#include "TrayFixture.h"
#include "desktopcalendars/DesktopCalendars.h"
#include "support/FakeAgendaSource.h"
#include "ui/CalendarsWindow.h"
#include "ui/DesktopCalendarsSection.h"
#include "ui/PallimarWindow.h"
#include "ui/Tray.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace pallimar {
namespace {

// The desktop's calendars as the window sees them, without a calendar service.
class FakeDesktopCalendars final : public DesktopCalendarList {
public:
    QList<DesktopCalendar> listed;

    QList<DesktopCalendar> calendars() const override { return listed; }
    void setShown(const QString& uid, bool shown) override {
        for (DesktopCalendar& calendar : listed)
            if (calendar.uid == uid)
                calendar.shown = shown;
        onListChange_();
    }
    void setOnListChange(std::function<void()> onListChange) override {
        onListChange_ = std::move(onListChange);
    }
    void change() { onListChange_(); }

private:
    std::function<void()> onListChange_;
};

// A further kind of calendar below the desktop's.
class PlainSection final : public CalendarsSection {
public:
    using CalendarsSection::CalendarsSection;
    void refresh(const QString& language) override { refreshedIn = language; }
    QString refreshedIn;
};

class CalendarsWindowTest : public fakes::TrayFixture {
protected:
    void SetUp() override {
        // A source that answers later, as the desktop's does: an answer within the tick would start
        // another update cycle from inside this one.
        source.answer = fakes::FakeAgendaSource::Answer::never;
        makeAppAndTray();
        feature = std::make_unique<CalendarsFeature>(*app);
        feature->addDesktopCalendars(source, calendars);
        feature->install(*tray);
        app->launch();
    }

    QStringList rows() const {
        QStringList out;
        for (const QCheckBox* box : section()->boxes())
            out << box->text() + (box->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
        return out;
    }
    DesktopCalendarsSection* section() const {
        return static_cast<DesktopCalendarsSection*>(feature->window()->sections().first());
    }

    fakes::FakeAgendaSource source;
    FakeDesktopCalendars calendars;
    std::unique_ptr<CalendarsFeature> feature;
};

TEST_F(CalendarsWindowTest, ListsTheDesktopsCalendarsAndABoxShowsOrHidesOne) {
    calendars.listed = {{"work", "Team & Projects", "Nextcloud", "#3465a4", true},
                        {"system-calendar", "Personal", "", "", false}};
    // From the Pallimar window as from the menu: the item beside "Google Calendar…".
    tray->showWindow();
    auto* button = qobject_cast<QPushButton*>(tray->window()->control(TrayEntry::Id::calendars));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Calendars…"));
    button->click();
    CalendarsWindow* window = feature->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Calendars"));
    EXPECT_EQ(rows(), QStringList({"Team && Projects — Nextcloud [x]", "Personal — On this computer [ ]"}));
    EXPECT_FALSE(section()->emptyNote()->isVisibleTo(window));

    section()->boxes().at(1)->click();
    EXPECT_TRUE(calendars.listed.at(1).shown);
    EXPECT_EQ(rows().at(1), QStringLiteral("Personal — On this computer [x]"));

    // A calendar leaves the desktop, and the language changes: the window follows both.
    calendars.listed.removeFirst();
    app->chooseLanguage(QStringLiteral("de"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kalender"));
    EXPECT_EQ(rows(), QStringList({"Personal — Auf diesem Computer [x]"}));
    calendars.listed.clear();
    calendars.change();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(section()->emptyNote()->isVisibleTo(window));
    EXPECT_EQ(section()->emptyNote()->text(), QStringLiteral("Keine Desktop-Kalender gefunden."));
}

TEST_F(CalendarsWindowTest, FurtherSectionsGoBelowTheDesktopsCalendars) {
    auto* later = new PlainSection;
    feature->addSection([] { return new PlainSection; });
    feature->openWindow();
    feature->window()->addSection(later);
    ASSERT_EQ(feature->window()->sections().size(), 3);
    QCoreApplication::processEvents(); // a widget added to a shown window shows from the event loop
    feature->window()->layout()->activate();
    EXPECT_TRUE(later->isVisible());
    EXPECT_EQ(later->refreshedIn, QStringLiteral("en"));
    EXPECT_EQ(later->parentWidget(), feature->window());
    EXPECT_GT(later->geometry().top(), section()->geometry().bottom());
}

} // namespace
} // namespace pallimar

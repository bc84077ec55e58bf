#include "support/FakeAgendaSource.h"
#include "ui/TrayFixture.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace pallimar {
namespace {

using Answer = fakes::FakeAgendaSource::Answer;

// The menu's calendar error: there while every source in use fails, gone once one works (with events
// today or not), and a click on it opens the Calendars window, where each source tells its own error.
class CalendarErrorEntryTest : public fakes::TrayFixture {
protected:
    void SetUp() override {
        makeAppAndTray();
        tray->showCalendars = [this] { ++calendarsOpened; };
        app->agenda().add(failing);
        app->agenda().add(working);
        failing.answer = Answer::failure;
        working.answer = Answer::events;
        app->launch();
        // The test rebuilds the menu itself: a source answering within the app's own tick would
        // start another update cycle from inside it.
        failing.setOnChange([] {});
        working.setOnChange([] {});
    }

    QAction* entry(const QString& title) const {
        for (QAction* action : tray->currentMenu()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    fakes::FakeAgendaSource failing;
    fakes::FakeAgendaSource working;
    int calendarsOpened = 0;
};

TEST_F(CalendarErrorEntryTest, ShowsOnlyWhileEverySourceInUseFails) {
    const QString title = QStringLiteral("Error — events could not be fetched");
    app->agenda().tick(true, false);
    tray->menu();
    EXPECT_EQ(entry(title), nullptr) << "another source works, with nothing today";

    working.answer = Answer::failure;
    app->agenda().tick(true, false);
    tray->menu();
    QAction* error = entry(title);
    ASSERT_NE(error, nullptr);
    error->trigger();
    EXPECT_EQ(calendarsOpened, 1);

    working.answer = Answer::events;
    working.next = {{"k", "Standup", clock.now(), clock.now().addSecs(900), false}};
    app->agenda().tick(true, false);
    tray->menu();
    EXPECT_EQ(entry(title), nullptr);

    working.inUse = false;
    tray->menu();
    EXPECT_NE(entry(title), nullptr) << "the only source in use fails";
}

} // namespace
} // namespace pallimar

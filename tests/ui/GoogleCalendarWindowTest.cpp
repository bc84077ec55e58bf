/*
 * Drives the calendar window through a real controller that runs on fakes. make() brings the
 * controller to the wanted state by answering the requests queued in the fake client, and builds
 * the window last; the tests then click, refresh or measure it and compare labels, boxes, geometry
 * and the stored selection. A request stays open until a test answers it with next(), so the order
 * of those calls is part of each test: connection check, calendar list, events. The language is
 * read through a callback, so a test can change it under a living window.
 */
#include "ui/GoogleCalendarWindow.h"

#include "FakeCalendarClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace pallimar;
using namespace pallimar::fakes;
using State = GoogleCalendarController::State;

namespace {

const QString selectionKey = QString::fromLatin1(GoogleCalendarController::selectionKey);

GoogleCalendarEntry calendar(const QString& id, const QString& summary, bool primary = false) {
    return GoogleCalendarEntry{id, summary, primary ? std::optional(true) : std::nullopt, std::nullopt,
                               std::nullopt};
}

// Each entry stands for one rule tested below: the primary calendar is checked while no selection
// is saved, an "&" in a title has to survive, and an empty summary is replaced by the ID.
const QList<GoogleCalendarEntry> account{
    calendar("me@example.com", "Anna Nowak", true),
    calendar("team@group.calendar.google.com", "Team & projects"),
    calendar("holidays@group.v.calendar.google.com", ""),
};

class WindowTest : public ::testing::Test, protected ControllerOnFakes {
protected:
    // The window is built on *controller, so it is declared after it and destroyed before it.
    std::unique_ptr<GoogleCalendarController> controller;
    std::unique_ptr<GoogleCalendarWindow> window;
    QString language = QStringLiteral("en");

    // A controller in `state`; `connected` also lists `calendars`.
    void make(State state, const QList<GoogleCalendarEntry>& calendars = account) {
        // The old window goes before the controller it was built on is replaced. The null pointer
        // also tells onChange that there is nothing to redraw while the new controller is being
        // set up.
        window.reset();
        const bool configured = state != State::unconfigured;
        controller = makeController(
            configured ? std::optional(GoogleOAuthConfiguration{"1-a.apps.googleusercontent.com", "s"})
                       : std::nullopt);
        // Like the application: every change redraws the window and runs an update, which ticks.
        controller->onChange = [this] {
            if (window)
                window->refresh();
            controller->tick(true, false);
        };
        // A configured controller begins in `restoring`, so that state is reached by not calling
        // restore(). The others answer the connection check: true leads to `connected`, false to
        // `disconnected`, from where connect() goes on to `connecting`.
        if (configured && state != State::restoring) {
            controller->restore();
            FakeCalendarClient::next(google->connectionChecks)(state == State::connected);
            if (state == State::connected)
                FakeCalendarClient::next(google->calendarRequests)(calendars);
            else if (state == State::connecting)
                controller->connect(QStringLiteral("en"));
        }
        // ASSERT_EQ returns from the function it stands in, which is why make() has to return
        // void.
        ASSERT_EQ(controller->state(), state);
        window = std::make_unique<GoogleCalendarWindow>(*controller, [this] { return language; });
    }

    // Reads the boxes, not the store, so unsaved ticks count. The window names each box after its
    // calendar's ID, and the result follows the order of the list.
    QStringList checkedIDs() const {
        QStringList ids;
        for (const QCheckBox* box : window->boxes())
            if (box->isChecked())
                ids.append(box->objectName());
        return ids;
    }
};

TEST_F(WindowTest, ButtonsFollowTheControllerState) {
    struct Case {
        State state;
        const char* connectTitle;
        bool connectEnabled;
        bool cancelShown;
        bool listUsable; // reload and save
        const char* status;
    };
    // The first three rows differ in one thing: only `disconnected` lets the user click the
    // connect button.
    const QList<Case> cases{
        {State::unconfigured, "Connect to Google", false, false, false, "No Google account connected."},
        {State::disconnected, "Connect to Google", true, false, false, "No Google account connected."},
        {State::restoring, "Connect to Google", false, false, false, "No Google account connected."},
        {State::connecting, "Connect to Google", false, true, false, "Complete sign-in in your browser."},
        {State::connected, "Disconnect Google account", true, false, true, "Connected to Google"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        make(c.state);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Google Calendar"));
        EXPECT_EQ(window->findChild<QLabel*>("title")->text(), QStringLiteral("Today's events"));
        EXPECT_EQ(window->statusLabel()->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(window->connectButton()->text(), QString::fromUtf8(c.connectTitle));
        EXPECT_EQ(window->connectButton()->isEnabled(), c.connectEnabled);
        // The window is not shown in this test, so isVisible() would be false for each widget.
        // isHidden() tells whether the button itself was hidden.
        EXPECT_EQ(window->cancelButton()->isHidden(), !c.cancelShown);
        EXPECT_EQ(window->cancelButton()->text(), QStringLiteral("Cancel sign-in"));
        EXPECT_EQ(window->reloadButton()->isEnabled(), c.listUsable);
        EXPECT_EQ(window->saveButton()->isEnabled(), c.listUsable);
        EXPECT_EQ(window->reloadButton()->text(), QStringLiteral("Reload calendar list"));
        EXPECT_EQ(window->saveButton()->text(), QStringLiteral("Save selection"));
    }

    // Connected: the boxes are usable, reload and save wait while the list loads.
    ASSERT_EQ(window->boxes().size(), 3);
    EXPECT_TRUE(window->boxes()[0]->isEnabled());
    // The loop ended on the connected case, which is still in place. The new request stays
    // unanswered until next() below, and that keeps the controller loading during these checks.
    controller->reloadCalendars();
    EXPECT_FALSE(window->reloadButton()->isEnabled());
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_TRUE(window->boxes()[0]->isEnabled());

    // A fetch that ends the connection keeps the list on show, but not for editing.
    FakeCalendarClient::next(google->calendarRequests)(account);
    FakeCalendarClient::next(google->eventRequests).done(googleFailure(GoogleCalendarError::reconnect));
    ASSERT_EQ(window->boxes().size(), 3);
    for (const QCheckBox* box : window->boxes())
        EXPECT_FALSE(box->isEnabled());
}

TEST_F(WindowTest, UnsavedChoicesSurviveRefreshesThatKeepTheList) {
    make(State::connected);
    EXPECT_EQ(checkedIDs(), QStringList{"me@example.com"});
    // The edit turns the default round, primary off and team on, so that keeping it and falling
    // back to the saved selection give different results.
    window->boxes()[0]->setChecked(false);
    window->boxes()[1]->setChecked(true);
    // Holds the box pointers themselves: equal lists later mean that the same widgets are still
    // there, not new ones that look alike.
    const QList<QCheckBox*> edited = window->boxes();

    // Status and loading changes, and a list that comes back the same, leave the edit alone.
    controller->reloadCalendars();
    FakeCalendarClient::next(google->calendarRequests)(account);
    FakeCalendarClient::next(google->eventRequests).done(QList<AgendaEvent>{});
    EXPECT_EQ(window->boxes(), edited);
    EXPECT_EQ(checkedIDs(), QStringList{"team@group.calendar.google.com"});

    // A changed list replaces it with the saved selection.
    controller->reloadCalendars();
    FakeCalendarClient::next(google->calendarRequests)(account.mid(0, 2));
    // Two boxes against three are unequal whatever addresses the new ones get. The old pointers
    // are compared here, not followed.
    EXPECT_NE(window->boxes(), edited);
    EXPECT_EQ(checkedIDs(), QStringList{"me@example.com"});
}

TEST_F(WindowTest, StatusNamesTheCalendarsThatCouldNotBeRead) {
    // Saved before make(), so that the new controller finds both calendars selected and the
    // refusal below concerns one the user chose.
    store.setStringList(selectionKey, {"me@example.com", "team@group.calendar.google.com"});
    make(State::connected);
    // The agenda has no events and gives the unreadable calendar by its ID. The status is expected
    // to show its title instead, with the single "&" that a box would have to double.
    FakeCalendarClient::next(google->eventRequests)
        .done(GoogleAgenda({}, {"team@group.calendar.google.com"}));
    const struct {
        const char* language;
        const char* status;
    } cases[] = {
        {"en", "Cannot access the calendar “Team & projects”. Check your calendar selection."},
        {"pl", "Brak dostępu do kalendarza „Team & projects”. Sprawdź wybór kalendarzy."},
        {"de", "Kein Zugriff auf den Kalender „Team & projects“. Prüfe deine Auswahl."},
        {"fr", "Impossible d’accéder à l’agenda « Team & projects ». Vérifiez votre sélection."},
    };
    for (const auto& c : cases) {
        // The controller stays as it is. refresh() alone has to rebuild the status in the new
        // language.
        language = QString::fromLatin1(c.language);
        window->refresh();
        EXPECT_EQ(window->statusLabel()->text(), QString::fromUtf8(c.status));
    }
}

TEST_F(WindowTest, ListRowsAndHeight) {
    struct Case {
        int calendars;
        int height;
    };
    // Rows are 30 apart, start at 4 and are 26 high; 12 more follow the last one. Seven calendars
    // need 4 + 6 * 30 + 26 + 12 = 222. Six would need 192, which is below the minimum of 194, so
    // they get the same height as an empty list.
    for (const Case& c : QList<Case>{{0, 194}, {6, 194}, {7, 222}}) {
        SCOPED_TRACE(c.calendars);
        QList<GoogleCalendarEntry> list;
        for (int i = 0; i < c.calendars; ++i)
            list.append(calendar(QStringLiteral("c%1").arg(i), QStringLiteral("Calendar %1").arg(i)));
        make(State::connected, list);
        EXPECT_EQ(window->list()->widget()->size(), QSize(468, c.height));
        ASSERT_EQ(window->boxes().size(), c.calendars);
        for (int i = 0; i < c.calendars; ++i)
            EXPECT_EQ(window->boxes()[i]->geometry(), QRect(12, 4 + 30 * i, 444, 26));
    }
    // Titles are shown as written, and a calendar without a summary under its ID.
    make(State::connected);
    // In a box's text a single "&" marks the shortcut letter and is not drawn, so a literal one
    // has to be doubled.
    EXPECT_EQ(window->boxes()[1]->text(), QStringLiteral("Team && projects"));
    EXPECT_EQ(window->boxes()[2]->text(), QStringLiteral("holidays@group.v.calendar.google.com"));
}

TEST_F(WindowTest, LayoutMatchesTheDesignInTopLeftCoordinates) {
    // The state in which the cancel button is on show. The window itself is not shown, so the
    // frames must be in place once it is built, not at its first display.
    make(State::connecting);
    EXPECT_EQ(window->size(), QSize(540, 495));
    const QList<std::pair<QWidget*, QRect>> frames{
        {window->findChild<QLabel*>("title"), QRect(24, 27, 492, 25)},
        {window->statusLabel(), QRect(24, 62, 492, 50)},
        {window->findChild<QLabel*>("description"), QRect(24, 116, 492, 54)},
        {window->connectButton(), QRect(20, 179, 235, 32)},
        {window->cancelButton(), QRect(263, 179, 252, 32)},
        {window->list(), QRect(24, 227, 492, 196)},
        {window->reloadButton(), QRect(20, 443, 230, 32)},
        {window->saveButton(), QRect(271, 443, 248, 32)},
    };
    for (const auto& [widget, expected] : frames)
        EXPECT_EQ(widget->geometry(), expected) << widget->objectName().toStdString();
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Colour channels are stored gamma-encoded. They have to be made linear before they are
        // weighted, with a straight line near black and a power curve above it.
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is at least 1. The 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05
    // = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The help text is secondary, yet as readable as body text must be: 4.5:1 against the window.
TEST_F(WindowTest, HelpTextMeetsBodyTextContrast) {
    make(State::disconnected);
    const QLabel* description = window->findChild<QLabel*>("description");
    ASSERT_NE(description, nullptr);
    const QColor ground = window->palette().color(QPalette::Window);
    // The label may draw with a role other than WindowText, so the colour is taken from the role
    // it really uses.
    QColor text = description->palette().color(description->foregroundRole());
    // A translucent colour (as the placeholder grey is) reads as its blend with the ground.
    const auto blend = [&](double t, double g) { return t * text.alphaF() + g * (1 - text.alphaF()); };
    // Black at half opacity on white becomes a middle grey, 0.5 in each channel. `blend` reads the
    // alpha of `text` by reference; the three calls are done before the assignment replaces it
    // with an opaque colour.
    text = QColor::fromRgbF(blend(text.redF(), ground.redF()), blend(text.greenF(), ground.greenF()),
                            blend(text.blueF(), ground.blueF()));
    EXPECT_GE(contrast(text, ground), 4.5) << text.name().toStdString();
    EXPECT_NE(text, window->palette().color(QPalette::WindowText)); // still set apart from the status
}

TEST_F(WindowTest, ButtonsDriveTheController) {
    make(State::disconnected);
    window->present();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(google->calendarRequests.empty()) << "no request while not connected";

    // Set before the click, because the sign-in receives the language at the moment it is started.
    language = QStringLiteral("fr");
    window->connectButton()->click();
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(signIns[0]->language, QStringLiteral("fr"));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("Terminez la connexion dans votre navigateur."));
    EXPECT_FALSE(window->cancelButton()->isHidden());
    window->cancelButton()->click();
    EXPECT_EQ(controller->state(), State::disconnected);
    EXPECT_TRUE(window->cancelButton()->isHidden());

    make(State::connected);
    window->present();
    EXPECT_EQ(google->calendarRequests.size(), 1u) << "opening asks for a fresh list";
    // next() takes the request off the queue, so the reload below brings the count back to 1, not
    // to 2.
    FakeCalendarClient::next(google->calendarRequests)(account);
    window->reloadButton()->click();
    EXPECT_EQ(google->calendarRequests.size(), 1u);
    FakeCalendarClient::next(google->calendarRequests)(account);

    // Choosing no calendar at all is allowed: saving stores the empty list and closes the window
    // like any other choice.
    for (QCheckBox* box : window->boxes())
        box->setChecked(false);
    window->saveButton()->click();
    EXPECT_EQ(store.stringList(selectionKey), QStringList{});
    EXPECT_FALSE(window->isVisible());

    window->present();
    window->connectButton()->click();
    EXPECT_EQ(controller->state(), State::disconnected);
    // Disconnecting by hand empties the list, whereas a connection lost during a fetch leaves it
    // visible but disabled.
    EXPECT_TRUE(window->boxes().isEmpty());
}

// Keyboard users: Tab goes through what can be used now, in reading order, and Esc closes.
TEST_F(WindowTest, TabOrderAndEscapeInEveryState) {
    const struct {
        State state;
        QStringList stops;
    } cases[] = {
        {State::disconnected, {"connect"}},
        {State::connecting, {"cancel"}},
        {State::connected,
         {"connect", "me@example.com", "team@group.calendar.google.com",
          "holidays@group.v.calendar.google.com", "reload", "save"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        make(c.state);
        // The buttons get names so that the visited widgets can be compared with `stops`. The
        // boxes already carry their calendar IDs.
        window->connectButton()->setObjectName(QStringLiteral("connect"));
        window->cancelButton()->setObjectName(QStringLiteral("cancel"));
        window->reloadButton()->setObjectName(QStringLiteral("reload"));
        window->saveButton()->setObjectName(QStringLiteral("save"));
        window->show();
        window->activateWindow();
        // Without an active window the application has no focus widget, and the Tab presses could
        // not be followed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QStringList visited;
        for (int i = 0; i < c.stops.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                            Qt::Key_Tab);
            visited.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                       : QString());
        }
        // The chain is a ring: where it starts depends on the first focus, the order does not.
        const qsizetype first = visited.indexOf(c.stops.first());
        ASSERT_NE(first, -1) << visited.join(u',').toStdString();
        // Turns the ring to begin at the first stop. If Tab starts at "reload", `visited` is
        // reload, save, connect and the three calendars; `first` is 2, and those two move to the
        // end. There are as many presses as stops, so a widget that should not be in the chain
        // pushes an expected one out and the comparison fails.
        EXPECT_EQ(visited.mid(first) + visited.first(first), c.stops);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
}

// At the desktop's font size, in every language: no button or box text is cut off. A text too wide
// for its button is shortened with an ellipsis and kept whole in the tooltip and accessible name.
TEST_F(WindowTest, TextsFitInEveryLanguageAtDesktopFontSizes) {
    // The font belongs to the whole application, so it is put back at the end for the tests that
    // follow.
    const QFont original = QApplication::font();
    QList<GoogleCalendarEntry> calendars = account;
    // Far too wide for a row, to force the ellipsis; the "&" shows whether the tooltip has the
    // title as written.
    calendars.append(calendar(QStringLiteral("long"), QString(60, u'W') + QStringLiteral(" & more")));
    for (const qreal points : {10.0, 11.0, 13.0}) {
        QFont font = original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        for (const char* code : {"pl", "en", "de", "fr"}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 pt").arg(code).arg(points).toStdString());
            language = QString::fromLatin1(code);
            make(State::unconfigured);
            window->useClientFile = [](const QString&) { return Status(); };
            // useClientFile was set after the window was built, so the window has to be redrawn
            // before its button is measured.
            window->refresh();
            QPushButton* clientFile = window->clientFileButton();
            EXPECT_LE(clientFile->sizeHint().width(), clientFile->width())
                << clientFile->text().toStdString();
            // Checked apart from the buttons below, because its own title ends in "…" even when
            // nothing was shortened.
            EXPECT_TRUE(clientFile->toolTip().isEmpty()) << "shown whole";
            for (const State state : {State::disconnected, State::connected}) {
                make(state, calendars);
                QList<QAbstractButton*> buttons{window->connectButton(), window->cancelButton(),
                                                window->reloadButton(), window->saveButton()};
                for (QCheckBox* box : window->boxes())
                    buttons.append(box);
                for (QAbstractButton* button : buttons) {
                    // The size hint is the width the text needs in the current font. If it is no
                    // larger than the button, nothing is cut off.
                    EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
                    EXPECT_FALSE(button->accessibleName().isEmpty());
                    // Holds both ways: a shortened text must have a tooltip, and one shown whole
                    // must not.
                    EXPECT_EQ(button->toolTip().isEmpty(), !button->text().contains(u'…'));
                }
            }
            EXPECT_FALSE(window->list()->accessibleName().isEmpty());
        }
    }
    // The long title is elided, and read out and shown whole.
    QCheckBox* longTitle = window->boxes().last();
    EXPECT_TRUE(longTitle->text().endsWith(u'…'));
    EXPECT_EQ(longTitle->toolTip(), QString(60, u'W') + QStringLiteral(" & more"));
    EXPECT_EQ(longTitle->accessibleName(), longTitle->toolTip());
    QApplication::setFont(original);
}

// Renders the window in three states; with PALLIMAR_SCREENSHOTS set to a folder, keeps the pictures.
TEST_F(WindowTest, Screenshots) {
    const QString folder = qEnvironmentVariable("PALLIMAR_SCREENSHOTS");
    const auto shoot = [&](const char* name) {
        // grab() paints the window into a picture without showing it. The picture is in device
        // pixels, so at a ratio of 2 it measures 1080 by 990 and is divided back to 540 by 495.
        const QPixmap picture = window->grab();
        EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(540, 495));
        // Without a folder nothing is written, but the three states are still painted and their
        // size is checked.
        if (!folder.isEmpty()) {
            EXPECT_TRUE(picture.save(QDir(folder).filePath(QString::fromLatin1(name) + ".png")));
        }
    };
    make(State::unconfigured);
    // Stands in for the file dialog, so chooseClientFile() gets a path at once and hands it on to
    // the refusal set below.
    window->pickClientFile = [] { return QStringLiteral("/home/anna/Downloads/client_secret_web.json"); };
    window->useClientFile = [](const QString&) -> Status {
        // The refusal carries a long file name without spaces, a hard case for the status label's
        // fixed frame.
        return std::unexpected(platformError(
            QStringLiteral(
                "Plik %1 nie jest plikiem klienta Google typu „Aplikacja komputerowa”. Nic nie zmieniono."),
            {QStringLiteral("client_secret_1234567890-abcdefghijklmnopqrstuvwxyz012345.apps."
                            "googleusercontent.com.json")}));
    };
    window->chooseClientFile();
    shoot("calendar-window-client-file-refused");
    make(State::disconnected);
    shoot("calendar-window-disconnected");
    make(State::connecting);
    shoot("calendar-window-connecting");
    QList<GoogleCalendarEntry> many = account;
    // Five more make eight calendars. Their rows need 4 + 7 * 30 + 26 + 12 = 252, more than the
    // list's height of 196, so the picture has a list that scrolls.
    for (int i = 1; i <= 5; ++i)
        many.append(calendar(QStringLiteral("extra%1").arg(i), QStringLiteral("Shared calendar %1").arg(i)));
    make(State::connected, many);
    shoot("calendar-window-connected");
}

} // namespace

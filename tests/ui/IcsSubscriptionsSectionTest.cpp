// Runs under scripts/with-keyring: the subscriptions keep their addresses in a real gnome-keyring.
// With PALLIMAR_SCREENSHOTS set to a folder, the window is also saved there in each language.
#include "ui/IcsSubscriptionsSection.h"

#include "FakeGoogleServer.h"
#include "app/AppFixture.h"
#include "core/QtScheduler.h"
#include "ics/IcsTestFiles.h"
#include "l10n/Translation.h"
#include "subscriptions/IcsAddressKeyring.h"
#include "subscriptions/IcsSubscriptions.h"
#include "support/FakeClock.h"
#include "support/MemorySettingsStore.h"
#include "ui/CalendarsFeature.h"
#include "ui/CalendarsWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pallimar;
using namespace std::chrono_literals;

namespace {

// One event, from 09:00 to 10:00 UTC on the day the fixture's clock stands at. The lines end in
// CRLF, as iCalendar asks.
const QByteArray feed =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270104T090000Z\r\n"
    "DTEND:20270104T100000Z\r\nSUMMARY:Practice\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// Subscriptions with their addresses in the keyring and copies in a folder of the test's own.
class IcsSubscriptionsSectionTest : public ::testing::Test {
protected:
    void SetUp() override { subscriptions.restore(); }
    // The settings and the copies go with the fixture, but the keyring lies outside it and would
    // keep the addresses for later runs. This also runs after a failed ASSERT in the test body.
    void TearDown() override {
        for (const IcsSubscriptionStatus& status : subscriptions.statuses())
            subscriptions.remove(status.id);
    }

    fakes::FakeGoogleServer server;
    fakes::MemorySettingsStore settings;
    // Noon on the feed's own day, two hours after its event has ended.
    fakes::FakeClock clock{QDateTime(QDate(2027, 1, 4), QTime(12, 0), QTimeZone::utc())};
    // Real time, unlike the clock: the tests wait with waitUntil() for what runs here instead of
    // advancing it.
    QtScheduler scheduler;
    QNetworkAccessManager network;
    IcsAddressKeyring keyring{QStringLiteral("org.pallimar.Test"), scheduler};
    QTemporaryDir copies;
    // Declared last because it is built from the members above. Members are destroyed in reverse
    // order, so it goes while they still exist.
    IcsSubscriptions subscriptions{{settings, clock, scheduler, network, keyring, copies.path()}};
};

// One feed answers 200 and the other 404, so the list has a good and a failed row. One window then
// shows both in English and in Polish.
TEST_F(IcsSubscriptionsSectionTest, ListsEachSubscriptionWithHowItsDownloadWent) {
    server.scriptAlways("/club.ics", fakes::answer(200, feed));
    server.scriptAlways("/school.ics", fakes::answer(404));
    for (const char* name : {"club", "school"}) {
        bool added = false;
        const QUrl url = server.url(QString::fromLatin1(name) + ".ics");
        subscriptions.add(QStringLiteral("Tennis %1").arg(QLatin1String(name)), {url, true},
                          [&](Status) { added = true; });
        // The next feed is added only after this one is in, so club gets index 0 and school index
        // 1, as the checks below expect.
        ASSERT_TRUE(fakes::waitUntil([&] { return added; }, 30s));
    }
    // Two requests at the server do not mean that two answers were handled, so the wait also asks
    // for the error on the second status. One failed feed must not make the subscriptions as a
    // whole count as failing. value(1) gives a default status while the list is shorter.
    ASSERT_TRUE(fakes::waitUntil(
        [&] {
            return server.requests().size() == 2 && subscriptions.state() != SourceState::failing &&
                   subscriptions.statuses().value(1).error.has_value();
        },
        30s));
    // The window reads this variable through its lambda, so a new value followed by present() is
    // enough to change the language.
    QString language = QStringLiteral("en");
    CalendarsWindow window([&] { return language; });
    auto* section = new IcsSubscriptionsSection(subscriptions);
    window.addSection(section);
    for (const char* code : {"en", "pl"}) {
        language = QString::fromLatin1(code);
        window.present();
        window.resize(560, window.sizeHint().height());
        fakes::waitUntil([] { return false; }, 300ms); // let the window be drawn
        ASSERT_EQ(section->list()->count(), 2);
        EXPECT_TRUE(section->list()->item(0)->text().startsWith("Tennis club\n"));
        // The English and the Polish phrase do not contain each other, so a row left in the first
        // language fails on the second pass.
        EXPECT_TRUE(section->list()->item(1)->text().contains(code == QLatin1String("en") ? "HTTP status 404"
                                                                                          : "kodem HTTP 404"))
            << section->list()->item(1)->text().toStdString();
        if (const QByteArray folder = qgetenv("PALLIMAR_SCREENSHOTS"); !folder.isEmpty())
            window.grab().save(QDir(QString::fromLocal8Bit(folder))
                                   .filePath(QStringLiteral("subscriptions-%1.png").arg(language)));
    }
}

// Runs `handle` on the next modal window to open (a dialog or a message box), from the event loop.
void onNextModal(std::function<void(QWidget*)> handle, QWidget* previous = nullptr) {
    // Call this before the step that opens the window: that step blocks until the window closes,
    // and the timer still fires in the window's own event loop.
    QTimer::singleShot(50ms, [handle = std::move(handle), previous] {
        QWidget* modal = QApplication::activeModalWidget();
        // Nothing is open yet, or only the window the caller already knows: look again in 50 ms,
        // with no limit on the number of tries.
        if (!modal || modal == previous)
            return onNextModal(handle, previous);
        handle(modal);
    });
}

void saveScreenshot(QWidget* widget, const QString& name) {
    if (const QByteArray folder = qgetenv("PALLIMAR_SCREENSHOTS"); !folder.isEmpty())
        widget->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
}

// Typing an http address into the dialog: the warning comes first, Cancel there adds nothing, and
// "Add anyway" adds it.
TEST_F(IcsSubscriptionsSectionTest, APlainHttpAddressIsAddedOnlyAfterTheWarning) {
    server.scriptAlways("/plain.ics", fakes::answer(200, feed));
    const QString language = QStringLiteral("de");
    CalendarsWindow window([&] { return language; });
    auto* section = new IcsSubscriptionsSection(subscriptions);
    window.addSection(section);
    window.present();
    QPushButton* add = nullptr;
    // The source texts are Polish, so tr() gives the German caption the button carries. Without a
    // match `add` stays null and the test stops before clicking.
    for (QPushButton* button : section->findChildren<QPushButton*>())
        if (button->text() == pallimar::tr(QStringLiteral("Dodaj…"), language))
            add = button;
    ASSERT_NE(add, nullptr);

    // Cancel comes first, while the list is still empty: the expected count is 0 after the first
    // pass and 1 after the second.
    for (const bool agree : {false, true}) {
        bool warned = false;
        onNextModal([&](QWidget* dialog) {
            // The fields are known by position only: the name first, the address second.
            // Reordering them in the dialog breaks this.
            const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
            fields.value(0)->setText(QStringLiteral("Schwimmverein"));
            fields.value(1)->setText(server.url("plain.ics").toString());
            saveScreenshot(dialog, QStringLiteral("add-dialog-de.png"));
            // Set up before Ok is pressed, since Ok brings the warning. The add dialog is passed
            // as `previous` because it is still modal and would otherwise be taken for the
            // warning.
            onNextModal(
                [&](QWidget* box) {
                    warned = true;
                    saveScreenshot(box, QStringLiteral("http-warning-de.png"));
                    auto* question = qobject_cast<QMessageBox*>(box);
                    // Chosen by role rather than caption, so the German wording can change freely.
                    for (QAbstractButton* button : question->buttons())
                        if (question->buttonRole(button) ==
                            (agree ? QMessageBox::AcceptRole : QMessageBox::RejectRole))
                            button->click();
                },
                dialog);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // Returns once the dialogs are closed, so the handlers have finished with the loop's
        // variables they hold by reference.
        add->click();
        EXPECT_TRUE(warned);
        ASSERT_TRUE(
            fakes::waitUntil([&] { return subscriptions.statuses().size() == (agree ? 1 : 0); }, 30s));
    }
    ASSERT_TRUE(fakes::waitUntil(
        [&] { return subscriptions.statuses().value(0).state == IcsSubscriptionStatus::State::current; },
        30s));
    EXPECT_EQ(subscriptions.statuses().value(0).name, "Schwimmverein");
}

// The program's subscriptions, quit while a feed is still coming: the download in flight ends before
// the network and the scheduler it uses go.
class ProgramSubscriptionsTest : public fakes::AppFixture {};

// The answer is held back so that the subscription is surely in mid-download when its owner goes.
TEST_F(ProgramSubscriptionsTest, QuittingDuringADownloadEndsIt) {
    fakes::FakeGoogleServer server;
    fakes::FakeAnswer held = fakes::answer(200, feed);
    held.held = true;
    server.scriptAlways("/slow.ics", held);
    App& app = launch();
    auto owner = std::make_unique<QObject>();
    auto* calendars = new CalendarsFeature(app, owner.get());
    IcsSubscriptions* subscriptions =
        IcsSubscriptionsSection::forThisProgram(app, store, *calendars, owner.get());
    bool added = false;
    // `added` becomes true only when adding succeeded; a failure lets the wait below run out.
    subscriptions->add(QStringLiteral("Slow"), {server.url("slow.ics"), true},
                       [&](Status done) { added = done.has_value(); });
    ASSERT_TRUE(fakes::waitUntil([&] { return added && server.requests().size() == 1; }, 30s));
    ASSERT_EQ(subscriptions->statuses().value(0).state, IcsSubscriptionStatus::State::downloading);
    // Destroys the features while the server and the app still exist. Nothing is checked
    // afterwards: the test passes if this returns and the teardown goes through.
    owner.reset();
}

} // namespace

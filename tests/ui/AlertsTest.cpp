/*
 * Builds the app's message boxes in several languages and compares their texts, buttons and icon
 * with fixed strings and values. The boxes are inspected without being shown, except the login
 * question, which also runs modally while a queued callback clicks its buttons.
 */
#include "ui/Alerts.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace pallimar {
namespace {

QStringList buttonTitles(const QMessageBox& box) {
    QStringList titles;
    for (QAbstractButton* button : box.buttons())
        titles << button->text();
    return titles;
}

TEST(Alerts, MoveAlertSpeaksOfAPermanentLocation) {
    const auto english = makeMoveAlert(QStringLiteral("en"));
    EXPECT_EQ(english->text(), QStringLiteral("<b>Move the app to a permanent location</b>"));
    EXPECT_EQ(english->informativeText(),
              QStringLiteral("<p>Copy the app to a folder on your own disk, then open it from there.</p>"));
    // The whole list is compared, so a second button would fail here as much as a wrong title.
    EXPECT_EQ(buttonTitles(*english), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(makeMoveAlert(QStringLiteral("pl"))->text(),
              QStringLiteral("<b>Przenieś aplikację w stałe miejsce</b>"));
}

TEST(Alerts, LoginQuestionOffersYesFirst) {
    const auto box = makeLoginQuestion(QStringLiteral("de"));
    EXPECT_EQ(box->text(), QStringLiteral("<b>Bei der Anmeldung öffnen?</b>"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Ja"));
    EXPECT_TRUE(buttonTitles(*box).contains(QStringLiteral("Nicht jetzt")));
    // True with a tray and without one: it names the choice, not a menu that may not exist.
    EXPECT_EQ(
        box->informativeText(),
        QStringLiteral("<p>Die App aktualisiert deinen Hintergrund nach der Anmeldung jeden Tag. Du kannst "
                       "das später mit „Bei der Anmeldung öffnen“ ändern.</p>"));
    // The app's own icon, installed or not: its coloured ground, not a black glyph.
    const QImage icon = box->iconPixmap().toImage();
    // Stops the test before a null image, which has no pixels, is sampled below.
    ASSERT_FALSE(icon.isNull());
    // Samples the left part at mid height, pixel (8, 32) of a 64 × 64 icon. Black and grey have
    // saturation 0 of 255, so only a clearly coloured ground passes.
    EXPECT_GT(icon.pixelColor(icon.width() / 8, icon.height() / 2).hsvSaturation(), 100);

    for (const bool yes : {true, false}) {
        // Queued before the call below, which blocks in its own event loop; that loop then runs
        // the click.
        QTimer::singleShot(0, [yes] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            // With yes true this picks the default button, with yes false the other one.
            for (QAbstractButton* button : shown->buttons())
                if ((button == shown->defaultButton()) == yes)
                    button->click();
        });
        EXPECT_EQ(runLoginQuestion(QStringLiteral("en")), yes);
    }
}

TEST(Alerts, ErrorDetailsShowTheErrorOrThatThereIsNone) {
    // Whatever the description holds is shown as text, never as markup.
    const auto failed =
        makeErrorDetails(QStringLiteral("<img src=\"/etc/x\"> & <b>no</b>"), QStringLiteral("en"));
    EXPECT_EQ(failed->text(), QStringLiteral("<b>Could not set wallpaper</b>"));
    EXPECT_EQ(failed->informativeText(),
              QStringLiteral("<p>&lt;img src=&quot;/etc/x&quot;&gt; &amp; &lt;b&gt;no&lt;/b&gt;</p>"));
    // No error at all still gives a text, in the language asked for.
    EXPECT_EQ(makeErrorDetails(std::nullopt, QStringLiteral("fr"))->informativeText(),
              QStringLiteral("<p>Aucune erreur</p>"));
}

} // namespace
} // namespace pallimar

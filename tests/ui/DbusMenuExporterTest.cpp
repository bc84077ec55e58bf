/*
 * Checks what a panel sees of a QMenu that is exported over D-Bus. Two tests call the exporter
 * directly on a connection that was never opened, so they need no bus: they start at id 0, take
 * the item ids from children() and read each item through properties(). The last test starts a
 * dbus-daemon and sends GetProperty from a second connection, because whether a reply comes back
 * at all shows only on a real bus.
 */
#include "ui/DbusMenuExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

namespace pallimar {
namespace {

QString label(const DbusMenuExporter& exporter, int id) {
    return exporter.properties(id, {}).value(QStringLiteral("label")).toString();
}

// The tray refills one menu with new items on every change; panels read it again each time. A new
// item allocated where a deleted one was must read as itself, never as a blank stranger.
TEST(DbusMenuExporter, ARebuiltMenuReadsAsItsNewItems) {
    QMenu menu;
    DbusMenuExporter exporter(&menu, QDBusConnection(QStringLiteral("none")));
    QList<int> seen;
    for (int round = 0; round < 50; ++round) {
        // Deleting an action also takes it out of the menu. The new items are allocated right
        // after, so they can land on the addresses just freed; fifty rounds make such a reuse
        // likely.
        qDeleteAll(menu.actions());
        menu.addAction(QStringLiteral("Custom &text… %1").arg(round));
        menu.addAction(QStringLiteral("Grain_%1").arg(round))->setCheckable(true);
        exporter.menuChanged();
        const QList<int> ids = exporter.children(0);
        ASSERT_EQ(ids.size(), 2);
        // Qt marks the shortcut letter with "&", the menu protocol with "_". So "&text" is
        // expected as "_text", and a plain underscore comes out doubled: "Grain_7" reads
        // "Grain__7".
        EXPECT_EQ(label(exporter, ids[0]), QStringLiteral("Custom _text… %1").arg(round));
        EXPECT_EQ(label(exporter, ids[1]), QStringLiteral("Grain__%1").arg(round));
        for (const int id : ids)
            EXPECT_FALSE(seen.contains(id)) << "an old number for a new item";
        seen += ids;
    }
}

TEST(DbusMenuExporter, ItemsSayWhatKindTheyAre) {
    QMenu menu;
    QMenu* palettes = menu.addMenu(QStringLiteral("Color palette"));
    // Ocean and Grain are both checkable. Ocean is also in an action group, exclusive by default,
    // and is expected as "radio" where Grain is a "checkmark".
    auto* group = new QActionGroup(palettes);
    QAction* ocean = palettes->addAction(QStringLiteral("Ocean"));
    ocean->setCheckable(true);
    ocean->setChecked(true);
    group->addAction(ocean);
    QAction* grain = menu.addAction(QStringLiteral("Grain"));
    grain->setCheckable(true);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Pallimar"))->setEnabled(false);
    DbusMenuExporter exporter(&menu, QDBusConnection(QStringLiteral("none")));

    const QList<int> items = exporter.children(0);
    ASSERT_EQ(items.size(), 4);
    const QVariantMap submenu = exporter.properties(items[0], {});
    EXPECT_EQ(submenu.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    const QVariantMap radio = exporter.properties(exporter.children(items[0]).value(0), {});
    EXPECT_EQ(radio.value(QStringLiteral("toggle-type")), QStringLiteral("radio"));
    EXPECT_EQ(radio.value(QStringLiteral("toggle-state")), 1);
    const QVariantMap check = exporter.properties(items[1], {});
    EXPECT_EQ(check.value(QStringLiteral("toggle-type")), QStringLiteral("checkmark"));
    EXPECT_EQ(check.value(QStringLiteral("toggle-state")), 0);
    EXPECT_EQ(exporter.properties(items[2], {}).value(QStringLiteral("type")), QStringLiteral("separator"));
    EXPECT_EQ(exporter.properties(items[3], {}).value(QStringLiteral("enabled")), false);
    // Panels may ask for some properties only.
    EXPECT_EQ(exporter.properties(items[1], {QStringLiteral("label")}),
              (QVariantMap{{QStringLiteral("label"), QStringLiteral("Grain")}}));
}

// A bus of the test's own, with the menu on one connection and a panel on another.
class PrivateBus {
public:
    PrivateBus() {
        // --nofork keeps the daemon as this child process, so that kill() ends it, and
        // --print-address=1 writes the address to the standard output read below.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QDBusConnection connect(const QString& name) {
        // Qt returns the existing connection when a name is used twice, so two peers need two
        // names. They are kept because a named connection stays in Qt's table until it is
        // disconnected by name.
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// A panel asking for one property gets an answer, the value or an error, never silence: a property
// at its default value is not among an item's properties.
TEST(DbusMenuExporter, GetPropertyAnswersEveryQuestion) {
    // Declared first, so that the daemon ends after the exporter and both connection objects are
    // gone.
    PrivateBus bus;
    QDBusConnection menuSide = bus.connect(QStringLiteral("menu"));
    QDBusConnection panel = bus.connect(QStringLiteral("panel"));
    ASSERT_TRUE(menuSide.isConnected() && panel.isConnected());
    QMenu menu;
    menu.addAction(QStringLiteral("Grain"));
    DbusMenuExporter exporter(&menu, menuSide);
    const int item = exporter.children(0).value(0);

    struct Case {
        const char* name;
        int id;
        const char* property;
        QVariant value; // invalid: an error is the answer
    };
    const Case cases[] = {
        {"a property the item has", item, "label", QStringLiteral("Grain")},
        {"a property at its default", item, "enabled", QVariant()},
        {"an item that does not exist", 999, "label", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDBusMessage call = QDBusMessage::createMethodCall(menuSide.baseService(), DbusMenuExporter::path,
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("GetProperty"));
        call << c.id << QString::fromLatin1(c.property);
        // The exporter lives in this same thread. BlockWithGui runs an event loop during the wait,
        // which lets it answer; a plain block would hold up the answer until the 5000 ms are over.
        const QDBusMessage reply = panel.call(call, QDBus::BlockWithGui, 5000);
        // A timeout is an ErrorMessage too, so without this check silence would pass for the
        // expected error.
        EXPECT_NE(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.NoReply");
        if (c.value.isValid()) {
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), c.value);
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        }
    }
}

} // namespace
} // namespace pallimar

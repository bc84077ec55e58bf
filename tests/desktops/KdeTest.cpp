#include "DesktopPicturesContract.h"
#include "DesktopTesting.h"
#include "support/FakeScreenSource.h"

#include "app/linux/KdeDesktopPictures.h"

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

// Against a stand-in for Plasma's shell on a private session bus: it records every script, keeps
// the image a script writes, and prints it to a script that reads it.
namespace pallimar {
namespace {

// Decodes the JavaScript string literal that starts at `from`, as a JavaScript engine would.
QString decodeLiteral(const QString& script, qsizetype from) {
    QString text;
    for (qsizetype i = from + 1; i < script.size() && script[i] != u'"'; ++i) {
        if (script[i] == u'\\' && script.mid(i + 1, 1) == QStringLiteral("u")) {
            text += QChar(char16_t(script.mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 5;
        } else if (script[i] == u'\\') {
            text += script[++i];
        } else {
            text += script[i];
        }
    }
    return text;
}

class FakePlasmaShell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    QStringList scripts() const {
        QMutexLocker lock(&mutex_);
        return scripts_;
    }
    int desktopsOnScreen = 2; // one screen, two activities

public slots:
    QString evaluateScript(const QString& script) {
        QMutexLocker lock(&mutex_);
        scripts_.append(script);
        // The screen is the first geometry the script compares with.
        static const QRegularExpression geometry(QStringLiteral("g\\.x == (-?\\d+) && g\\.y == (-?\\d+)"));
        const QString screen = geometry.match(script).captured(0);
        const qsizetype write = script.indexOf(QStringLiteral("writeConfig(\"Image\", "));
        if (write >= 0) {
            images_[screen] = decodeLiteral(script, write + int(strlen("writeConfig(\"Image\", ")));
            return QString::number(desktopsOnScreen) + u'\n';
        }
        return images_.value(screen) + u'\n';
    }

private:
    mutable QMutex mutex_;
    QStringList scripts_;
    QHash<QString, QString> images_;
};

// Plasma's shell on the private bus, answering from its own thread (the backend's calls block the
// main one), for as long as the object lives.
class RunningShell {
public:
    RunningShell() {
        thread.start();
        shell.moveToThread(&thread);
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("plasma"));
        bus.registerObject(QStringLiteral("/PlasmaShell"), &shell, QDBusConnection::ExportAllSlots);
        registered = bus.registerService(QStringLiteral("org.kde.plasmashell"));
    }
    ~RunningShell() {
        QDBusConnection bus(QStringLiteral("plasma"));
        bus.unregisterService(QStringLiteral("org.kde.plasmashell"));
        bus.unregisterObject(QStringLiteral("/PlasmaShell"));
        QDBusConnection::disconnectFromBus(QStringLiteral("plasma"));
        thread.quit();
        thread.wait();
    }
    QThread thread;
    FakePlasmaShell shell;
    bool registered = false;
};

class KdeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(running.registered); }

    RunningShell running;
    FakePlasmaShell& shell = running.shell;
    KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
};

TEST_F(KdeTest, SetsEveryDesktopOfTheScreenAndReadsItBack) {
    const Screen screen = fakes::makeScreen(QStringLiteral("HDMI-A-1"), 1280, 720, 1.5, 1920);
    const QString file = QStringLiteral("/home/u/.local/share/Orvelle/ekran-HDMI-A-1-ab.png");
    ASSERT_TRUE(desktop.setPicture(screen, file));
    EXPECT_EQ(desktop.picture(screen), file);

    const QString script = shell.scripts().value(0);
    // Matched by geometry (logical or device pixels), never by name; zoomed and cropped.
    EXPECT_TRUE(
        script.contains(QStringLiteral("g.x == 1920 && g.y == 0 && g.width == 1280 && g.height == 720")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("g.x == 2880 && g.y == 0 && g.width == 1920 && g.height == 1080")));
    EXPECT_FALSE(script.contains(QStringLiteral("HDMI-A-1\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("writeConfig(\"FillMode\", 2)")));
    EXPECT_TRUE(script.contains(QStringLiteral("desktops()")));
}

TEST_F(KdeTest, AnyFileNameStaysOneStringLiteral) {
    const Screen screen = fakes::makeScreen(QStringLiteral("DP-1"), 1920, 1080, 1, 0);
    const QString nasty = QStringLiteral("/tmp/a\"); print(\"x\"); (\"\\b\nc\u2028d'\u00e9\U0001F600.png");
    ASSERT_TRUE(desktop.setPicture(screen, nasty));
    EXPECT_EQ(desktop.picture(screen), nasty);
    static const QRegularExpression oneLiteral(QStringLiteral(
        "writeConfig\\(\"Image\", \"(?:[\\x20\\x21\\x23-\\x5b\\x5d-\\x7e]|\\\\u[0-9a-f]{4})*\"\\);\n"));
    EXPECT_TRUE(oneLiteral.match(shell.scripts().value(0)).hasMatch())
        << shell.scripts().value(0).toStdString();

    EXPECT_EQ(javaScriptString(QStringLiteral("a\"b\\c\n\u2028\u00e9")),
              QStringLiteral("\"a\\u0022b\\u005cc\\u000a\\u2028\\u00e9\""));
}

TEST_F(KdeTest, AScreenPlasmaDoesNotHaveIsAnError) {
    shell.desktopsOnScreen = 0;
    const Status set = desktop.setPicture(fakes::makeScreen(QStringLiteral("DP-2"), 800, 600, 1, 0),
                                          QStringLiteral("/tmp/a.png"));
    ASSERT_FALSE(set);
    EXPECT_TRUE(set.error().description.startsWith(QStringLiteral("Plasma: ")));
}

TEST(KdeWithoutPlasmaTest, FailsWithTheBusError) {
    KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
    const Screen screen = fakes::makeScreen(QStringLiteral("DP-1"), 1920, 1080, 1, 0);
    EXPECT_FALSE(desktop.setPicture(screen, QStringLiteral("/tmp/a.png")));
    EXPECT_FALSE(desktop.picture(screen));
}

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;
using contract::TwoScreenDesktopPicturesContract;

INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(
    Fake,
    testing::Values(DesktopPicturesBackend{
        "Kde", [] {
            struct Environment {
                QTemporaryDir folder;
                RunningShell shell;
            };
            auto environment = std::make_shared<Environment>();
            return DesktopPicturesSubject{std::make_unique<KdeDesktopPictures>(QDBusConnection::sessionBus()),
                                          {fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000),
                                           fakes::makeScreen(QStringLiteral("HDMI-1"), 1920, 1080, 1, 1600)},
                                          environment->folder.path(),
                                          true,
                                          environment};
        }}));

} // namespace
} // namespace pallimar

#include "KdeTest.moc"

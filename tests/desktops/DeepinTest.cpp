/*
 * Checks that DeepinDesktopPictures keeps one picture per monitor through D-Bus calls keyed by
 * output name. The fake daemon answers on a thread of its own while the test's main thread makes
 * the blocking calls, so its map of pictures is shared by two threads and guarded by a mutex. One
 * templated test body runs under both interface names, and the same fake then serves the shared
 * contract suite with two monitors.
 */
#include "DesktopPicturesContract.h"
#include "DesktopTesting.h"
#include "support/FakeScreenSource.h"

#include "app/linux/DeepinDesktopPictures.h"
#include "l10n/ErrorText.h"

#include <QDBusContext>
#include <QHash>
#include <QMetaClassInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// Against a stand-in for Deepin's appearance daemon on a private session bus, under either name.
namespace pallimar {
namespace {

// Keeps a background per monitor name, as file URIs, and refuses a monitor it does not know.
class FakeAppearance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.deepin.dde.Appearance1")
public:
    // Returns a copy taken under the lock, because the test reads it from the main thread while
    // the slots run on the service's thread.
    QHash<QString, QString> backgrounds() const {
        QMutexLocker lock(&mutex_);
        return backgrounds_;
    }

public slots:
    void SetMonitorBackground(const QString& monitor, const QString& imageFile) {
        // Checked before locking: the list is const, so both threads may read it freely. A refused
        // monitor leaves the map unchanged.
        if (!monitors.contains(monitor)) {
            // This text travels back in the D-Bus error and must reappear in the backend's own
            // message, after "Deepin: ".
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("invalid monitor name"));
            return;
        }
        QMutexLocker lock(&mutex_);
        backgrounds_[monitor] = imageFile;
    }
    QString GetCurrentWorkspaceBackgroundForMonitor(const QString& monitor) {
        QMutexLocker lock(&mutex_);
        // A known monitor without a picture and an unknown one both give an empty string, not an
        // error, and the lookup adds no entry.
        return backgrounds_.value(monitor);
    }

public:
    const QStringList monitors{QStringLiteral("eDP-1"), QStringLiteral("HDMI-1")};

private:
    // Mutable so that the const getter can lock it too.
    mutable QMutex mutex_;
    QHash<QString, QString> backgrounds_;
};

// Deepin 20's daemon: the same methods under its older name.
class FakeAppearance20 : public FakeAppearance {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.deepin.daemon.Appearance")
};

template <typename Appearance> struct RunningAppearance : fakes::RunningService<Appearance> {
    // Reads the bus name from the class's own D-Bus interface entry. Qt searches the most derived
    // class first, so FakeAppearance20 gives its older name although it also inherits the newer
    // one.
    static QString service() {
        return QString::fromLatin1(
            Appearance::staticMetaObject
                .classInfo(Appearance::staticMetaObject.indexOfClassInfo("D-Bus Interface"))
                .value());
    }
    // The object path follows from the name: org.deepin.dde.Appearance1 is served at
    // /org/deepin/dde/Appearance1.
    RunningAppearance()
        : fakes::RunningService<Appearance>(service(), u'/' + service().replace(u'.', u'/')) {}
};

template <typename Appearance> void setsEachMonitorByOutputName() {
    RunningAppearance<Appearance> running;
    // Without the name on the bus every later call would fail for a reason that has nothing to do
    // with the backend.
    ASSERT_TRUE(running.registered);
    DeepinDesktopPictures desktop{QDBusConnection::sessionBus()};
    const Screen laptop = fakes::makeScreen(QStringLiteral("eDP-1"), 1440, 900, 2);
    const Screen external = fakes::makeScreen(QStringLiteral("HDMI-1"), 1920, 1080, 1, 1440);
    // The space and the # matter: in a URI they become %20 and %23, and a bare # would cut the
    // path off as a fragment. The plain path must still come back from picture().
    const QString file = QStringLiteral("/home/u/.local/share/Orvelle/ekran-eDP-1 #1-ab.png");
    ASSERT_TRUE(desktop.setPicture(laptop, file));
    EXPECT_EQ(running.object.backgrounds().value(QStringLiteral("eDP-1")),
              QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    EXPECT_EQ(desktop.picture(laptop), file);
    // Nothing was set for this monitor, so the daemon's empty answer has to read as no picture
    // rather than as an empty path.
    EXPECT_EQ(desktop.picture(external), std::nullopt);

    // DP-9 is not in the fake's list, which makes the daemon itself refuse the call.
    const Status refused = desktop.setPicture(fakes::makeScreen(QStringLiteral("DP-9"), 800, 600, 1, 3360),
                                              QStringLiteral("/tmp/a.png"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(logText(refused.error()),
              QStringLiteral("The desktop did not take the wallpaper (Deepin: invalid monitor name)."));
}

TEST(DeepinTest, Deepin23SetsEachMonitorByOutputName) {
    setsEachMonitorByOutputName<FakeAppearance>();
}

TEST(DeepinTest, Deepin20SetsEachMonitorByOutputName) {
    setsEachMonitorByOutputName<FakeAppearance20>();
}

// No RunningAppearance is created here, and those of other tests release their name when
// destroyed, so nobody on the private bus owns it.
TEST(DeepinTest, WithoutTheDaemonSaysSo) {
    DeepinDesktopPictures desktop{QDBusConnection::sessionBus()};
    const Status set = desktop.setPicture(fakes::makeScreen(QStringLiteral("eDP-1"), 1440, 900, 2),
                                          QStringLiteral("/tmp/a.png"));
    ASSERT_FALSE(set);
    EXPECT_EQ(logText(set.error()), QStringLiteral("Deepin’s appearance service is not running."));
}

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;

INSTANTIATE_TEST_SUITE_P(Fake, DesktopPicturesContract,
                         testing::Values(DesktopPicturesBackend{
                             "Deepin",
                             [] {
                                 // The subject holds this through a shared pointer, so the daemon
                                 // and the folder live as long as the backend needs them. Members
                                 // are destroyed in reverse order: the service stops before its
                                 // folder is removed.
                                 struct Environment {
                                     QTemporaryDir folder;
                                     RunningAppearance<FakeAppearance> appearance;
                                 };
                                 auto environment = std::make_shared<Environment>();
                                 return DesktopPicturesSubject{
                                     std::make_unique<DeepinDesktopPictures>(QDBusConnection::sessionBus()),
                                     {fakes::makeScreen(QStringLiteral("eDP-1"), 1600, 1000),
                                      fakes::makeScreen(QStringLiteral("HDMI-1"), 1920, 1080, 1, 1600)},
                                     environment->folder.path(),
                                     true,
                                     environment};
                             }}),
                         contract::backendName);

} // namespace
} // namespace pallimar

#include "DeepinTest.moc"

#include "system/LoginItem.h"

#include "core/BundleIdentifier.h"
#include "support/MemorySettingsStore.h"
#include "support/TempHome.h"
#include "support/WriteProtectedFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pallimar {
namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

class LoginItemTest : public testing::Test {
protected:
    fakes::TempHome home;
    QString entry = launchAgentURL();
    LoginItem item{entry, QStringLiteral("/usr/bin/pallimar"), false};
};

TEST_F(LoginItemTest, EntryLivesInTheAutostartFolderUnderTheBundleIdentifier) {
    EXPECT_EQ(entry, home.configHome() + QStringLiteral("/autostart/") + bundleIdentifier() +
                         QStringLiteral(".desktop"));
}

TEST_F(LoginItemTest, TurningOnWritesTheEntryAndOffDeletesIt) {
    EXPECT_FALSE(item.launchAtLoginEnabled());
    item.setLaunchAtLogin(true);
    EXPECT_TRUE(item.launchAtLoginEnabled());
    EXPECT_EQ(readFile(entry), QByteArray("[Desktop Entry]\nType=Application\nName=Pallimar\n"
                                          "Exec=\"/usr/bin/pallimar\"\nTerminal=false\nNoDisplay=true\n"
                                          "X-GNOME-Autostart-enabled=true\n"));
    item.setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(entry));
    item.setLaunchAtLogin(false); // a missing file is no error
    item.setLaunchAtLogin(true);
    EXPECT_TRUE(item.launchAtLoginEnabled());
}

TEST_F(LoginItemTest, NothingIsWrittenFromATemporaryLocationOrWithoutAProgram) {
    LoginItem(entry, QStringLiteral("/tmp/pallimar"), true).setLaunchAtLogin(true);
    LoginItem(entry, QString(), false).setLaunchAtLogin(true);
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(LoginItemTest, EntrySwitchedOffByTheDesktopReadsOffAndSurvivesTheStartUpRefresh) {
    const QByteArray header = "[Desktop Entry]\nType=Application\nExec=/old/pallimar\n";
    const struct {
        QByteArray tail;
        bool on;
    } cases[] = {
        {"", true},
        {"Hidden=true\n", false},
        {"Hidden = true\n", false},
        {"Hidden=false\n", true},
        {"X-GNOME-Autostart-enabled=false\n", false},
        {"X-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Action x]\nHidden=true\n", true}, // only the main group counts
        {"#Hidden=true\n", true},
    };
    for (const auto& c : cases) {
        writeFile(entry, header + c.tail);
        EXPECT_EQ(item.launchAtLoginEnabled(), c.on) << c.tail.constData();
        item.refresh();
        if (c.on)
            EXPECT_TRUE(readFile(entry).contains("Exec=\"/usr/bin/pallimar\"")) << c.tail.constData();
        else
            EXPECT_EQ(readFile(entry), header + c.tail);
    }
}

// The entry lives in the user's configuration, which may keep it in a dotfiles folder: it is read and
// rewritten through its link, which stays. A FIFO there neither holds the start up nor gets replaced.
TEST_F(LoginItemTest, AnEntryKeptElsewhereStaysThere) {
    const QString kept = home.path() + QStringLiteral("/dotfiles/pallimar.desktop");
    writeFile(kept, "[Desktop Entry]\nType=Application\nExec=/old/pallimar\n");
    QDir().mkpath(QFileInfo(entry).absolutePath());
    ASSERT_TRUE(QFile::link(kept, entry));
    EXPECT_TRUE(item.launchAtLoginEnabled());
    item.refresh();
    EXPECT_TRUE(QFileInfo(entry).isSymLink());
    EXPECT_TRUE(readFile(kept).contains("Exec=\"/usr/bin/pallimar\"")) << readFile(kept).constData();

    ASSERT_TRUE(QFile::remove(kept));
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    EXPECT_TRUE(item.launchAtLoginEnabled()); // there, if unreadable
    item.refresh();
    EXPECT_TRUE(QFileInfo(kept).exists() && !QFileInfo(kept).isFile());
}

TEST_F(LoginItemTest, RefreshWritesNothingWhenOff) {
    item.refresh();
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(LoginItemTest, AFailedWriteReadsAsOff) {
    const QString folder = QFileInfo(entry).absolutePath();
    QDir().mkpath(folder);
    if (!fakes::WriteProtectedFolder::supported(folder))
        GTEST_SKIP() << "cannot write-protect a folder here";
    fakes::WriteProtectedFolder locked(folder);
    item.setLaunchAtLogin(true);
    EXPECT_FALSE(item.launchAtLoginEnabled());
}

// The strongest check of the Exec quoting: real launchers start the program at that path with no
// argument. GLib's launcher (the one GNOME, XFCE and most autostart implementations use) runs the
// entry; the program is a script that records its own path and argument count.
TEST_F(LoginItemTest, ExecLineStartsExactlyTheProgramWhateverItsPathHolds) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (gio.isEmpty() || validator.isEmpty())
        GTEST_SKIP() << "gio or desktop-file-validate missing (scripts/bootstrap installs them)";
    const QString folder = home.path() + QStringLiteral("/apps");
    const QString report = home.path() + QStringLiteral("/report");
    // GLib checks that the program exists before it expands %% to %, so it refuses to start a
    // program whose path holds a percent sign even though the entry is correct and valid.
    const struct {
        QString name;
        bool glibStarts = true;
    } cases[] = {
        {QStringLiteral("plain")},
        {QStringLiteral("two words")},
        {QStringLiteral("quote\" and 'single'")},
        {QStringLiteral("back\\slash\\\\ and \\n")},
        {QStringLiteral("$HOME and $(touch pwned) and `touch pwned`")},
        {QStringLiteral("line\nbreak\tand tab")},
        {QStringLiteral("semi;colon & pipe | <angle> ~tilde *?#()")},
        {QStringLiteral("zażółć ünïcode")},
        {QStringLiteral("percent %f %u %% %"), false},
    };
    for (const auto& [name, glibStarts] : cases) {
        const QString program = folder + u'/' + name + QStringLiteral("/pallimar");
        writeFile(program, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$0\" > '" + report.toUtf8() + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(report);
        LoginItem(entry, program, false).setLaunchAtLogin(true);

        QProcess validate;
        validate.start(validator, {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData() << readFile(entry).constData();

        QProcess launch;
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.setWorkingDirectory(home.path());
        launch.start(gio, {QStringLiteral("launch"), entry});
        ASSERT_TRUE(launch.waitForFinished(30000));
        if (!glibStarts) {
            EXPECT_NE(launch.exitCode(), 0);
            continue;
        }
        ASSERT_EQ(launch.exitCode(), 0) << launch.readAll().constData() << readFile(entry).constData();
        // The launcher returns once the program is spawned; give the script time to finish.
        QDeadlineTimer deadline(30000);
        while (readFile(report).isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
        EXPECT_EQ(QString::fromUtf8(readFile(report)), QStringLiteral("0|") + program) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/pwned")));
}

TEST(LoginQuestion, AskedOnceAndOnlyWhenOff) {
    fakes::TempHome home;
    const QString entry = launchAgentURL();
    const LoginItem item(entry, QStringLiteral("/usr/bin/pallimar"), false);
    int asked = 0, changed = 0;
    bool answer = false;
    const auto ask = [&] {
        ++asked;
        return answer;
    };
    const auto onChange = [&] { ++changed; };

    // "Not now": nothing written, and the question never returns.
    fakes::MemorySettingsStore store;
    askLaunchAtLoginOnce(store, item, ask, onChange);
    EXPECT_EQ(store.boolean(QStringLiteral("loginAsked")), true);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(entry));
    answer = true;
    askLaunchAtLoginOnce(store, item, ask, onChange);
    EXPECT_EQ(asked, 1);

    // "Yes" on a fresh store writes the entry and rebuilds the menu.
    fakes::MemorySettingsStore fresh;
    askLaunchAtLoginOnce(fresh, item, ask, onChange);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(item.launchAtLoginEnabled());

    // Already on at the first start: settled without a question.
    fakes::MemorySettingsStore third;
    askLaunchAtLoginOnce(third, item, ask, onChange);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(third.boolean(QStringLiteral("loginAsked")), true);
}

} // namespace
} // namespace pallimar

/*
 * Runs the real `SwayDesktopPictures` with a shell script in place of swaymsg and checks the
 * commands it sends and what it remembers of them. Test and script talk through files in one
 * temporary folder: a test creates `fail` or `reload` to steer the script, and the script leaves
 * `arguments` and `calls` to be read back. The same backend then goes through the shared desktop
 * picture contract, with a new folder and script for each subject.
 */
#include "DesktopPicturesContract.h"
#include "support/FakeScreenSource.h"

#include "app/linux/SwayDesktopPictures.h"
#include "l10n/ErrorText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Against a stand-in swaymsg that records its arguments, one per line, and fails on request.
namespace pallimar {
namespace {

// Writes the stand-in swaymsg into `dir` and returns its path.
QString writeFakeSwaymsg(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("swaymsg"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The subscribe branch comes first and never ends, so a listening backend is not counted as a
    // call. It deletes `reload` before printing, which makes one file give one event. `arguments`
    // is overwritten and holds the latest call alone, while `calls` grows by one byte a call; both
    // are written before `fail` is looked at, so a failing call leaves its trace too.
    script.write(
        "#!/bin/sh\n"
        "d=$(dirname \"$0\")\n"
        "if [ \"$1 $2\" = '-t subscribe' ]; then\n"
        "  while :; do\n"
        "    [ -e \"$d/reload\" ] && rm \"$d/reload\" && echo '{\"change\":\"reload\",\"old\":null}'\n"
        "    sleep 0.05\n"
        "  done\n"
        "fi\n"
        "printf '%s\\n' \"$@\" > \"$d/arguments\"\n"
        "echo >> \"$d/calls\"\n"
        "[ -e \"$d/fail\" ] && { echo 'Error: unknown output' >&2; exit 2; }\n"
        "exit 0\n");
    // Flushes the text and gives up the write handle: Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class SwayTest : public ::testing::Test {
protected:
    QStringList arguments() const {
        QFile file(dir.filePath(QStringLiteral("arguments")));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    // The order of these members matters: the script is written into `dir`, and `desktop` is built
    // from the script's path. Destruction runs the other way, so the backend is gone before its
    // folder is removed.
    QTemporaryDir dir;
    QString swaymsg = writeFakeSwaymsg(dir);
    SwayDesktopPictures desktop{swaymsg};
    const Screen screen = fakes::makeScreen(QStringLiteral("HDMI-A-1"), 1920, 1080, 1, 0);
};

TEST_F(SwayTest, SetsTheOutputBackgroundAndRemembersIt) {
    const QString file = QStringLiteral("/home/u/.local/share/Orvelle/ekran-HDMI-A-1-0f.png");
    // sway cannot be asked: before a set of ours, what it shows is not known.
    EXPECT_EQ(desktop.shownPicture(screen), ShownPicture::unknown());
    ASSERT_TRUE(desktop.setPicture(screen, file));
    // The double quotes belong to the arguments themselves, because sway parses the command text
    // again after swaymsg has passed it on.
    EXPECT_EQ(arguments(), (QStringList{QStringLiteral("output"), QStringLiteral("\"HDMI-A-1\""),
                                        QStringLiteral("bg"), u'"' + file + u'"', QStringLiteral("fill")}));
    EXPECT_EQ(desktop.picture(screen), file);
    EXPECT_FALSE(desktop.picture(fakes::makeScreen(QStringLiteral("DP-1"), 1920, 1080, 1, 1920)));
}

// `swaymsg reload` drops backgrounds set at run time; the backend hears it and sets them again.
TEST_F(SwayTest, PutsThePictureBackAfterSwayReloadsItsConfig) {
    // The file's size is the number of calls, one newline each; it is 0 while the file does not
    // exist.
    const auto calls = [this] { return QFile(dir.filePath(QStringLiteral("calls"))).size(); };
    const QString file = QStringLiteral("/data/ekran-HDMI-A-1-0f.png");
    ASSERT_TRUE(desktop.setPicture(screen, file));
    ASSERT_EQ(calls(), 1);
    QFile(dir.filePath(QStringLiteral("reload"))).open(QIODevice::WriteOnly);
    // Waits with the event loop running, so the backend can read the script's event and answer it;
    // a blocking sleep would hold that up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls() == 2; }, 5000));
    EXPECT_EQ(arguments(), (QStringList{QStringLiteral("output"), QStringLiteral("\"HDMI-A-1\""),
                                        QStringLiteral("bg"), u'"' + file + u'"', QStringLiteral("fill")}));
}

TEST_F(SwayTest, FailuresAndUnsafePathsAreErrors) {
    QFile(dir.filePath(QStringLiteral("fail"))).open(QIODevice::WriteOnly);
    const Status failed = desktop.setPicture(screen, QStringLiteral("/tmp/a.png"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(logText(failed.error()), QStringLiteral("swaymsg reported an error: Error: unknown output"));
    // A refused picture is not remembered, so it cannot be taken for the one on show.
    EXPECT_FALSE(desktop.picture(screen));

    // sway would split, expand or chain these; they never reach it.
    for (const char* path : {"/tmp/a b.png", "/tmp/$(reboot).png", "/tmp/a\";exec x.png", "/tmp/a,b.png"}) {
        EXPECT_FALSE(desktop.setPicture(screen, QString::fromUtf8(path))) << path;
    }
}

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;
using contract::TwoScreenDesktopPicturesContract;

INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(
    Fake, testing::Values(DesktopPicturesBackend{
              "Sway", [] {
                  // The subject keeps this pointer as its last value, so the folder and the script
                  // in it stay after the lambda returns.
                  auto dir = std::make_shared<QTemporaryDir>();
                  return DesktopPicturesSubject{
                      std::make_unique<SwayDesktopPictures>(writeFakeSwaymsg(*dir)),
                      {fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000),
                       fakes::makeScreen(QStringLiteral("HDMI-A-1"), 1920, 1080, 1, 1600)},
                      dir->path(),
                      true,
                      dir};
              }}));

} // namespace
} // namespace pallimar

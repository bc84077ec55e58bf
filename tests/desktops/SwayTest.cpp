#include "FakeScreens.h"

#include "app/linux/SwayDesktopPictures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Against a stand-in swaymsg that records its arguments, one per line, and fails on request.
namespace pallimar {
namespace {

class SwayTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile script(swaymsg);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                     "[ -e \"$(dirname \"$0\")/fail\" ] && { echo 'Error: unknown output' >&2; exit 2; }\n"
                     "exit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList arguments() const {
        QFile file(dir.filePath(QStringLiteral("arguments")));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    QTemporaryDir dir;
    QString swaymsg = dir.filePath(QStringLiteral("swaymsg"));
    SwayDesktopPictures desktop{swaymsg};
    const Screen screen = fakes::monitor("HDMI-A-1", QRectF(0, 0, 1920, 1080));
};

TEST_F(SwayTest, SetsTheOutputBackgroundAndRemembersIt) {
    const QString file = QStringLiteral("/home/u/.local/share/Orvelle/ekran-HDMI-A-1-0f.png");
    EXPECT_FALSE(desktop.picture(screen));
    ASSERT_TRUE(desktop.setPicture(screen, file));
    EXPECT_EQ(arguments(), (QStringList{QStringLiteral("output"), QStringLiteral("\"HDMI-A-1\""),
                                        QStringLiteral("bg"), u'"' + file + u'"', QStringLiteral("fill")}));
    EXPECT_EQ(desktop.picture(screen), file);
    EXPECT_FALSE(desktop.picture(fakes::monitor("DP-1", QRectF(1920, 0, 1920, 1080))));
}

TEST_F(SwayTest, FailuresAndUnsafePathsAreErrors) {
    QFile(dir.filePath(QStringLiteral("fail"))).open(QIODevice::WriteOnly);
    const Status failed = desktop.setPicture(screen, QStringLiteral("/tmp/a.png"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description, QStringLiteral("sway: Error: unknown output"));
    EXPECT_FALSE(desktop.picture(screen));

    // sway would split, expand or chain these; they never reach it.
    for (const char* path : {"/tmp/a b.png", "/tmp/$(reboot).png", "/tmp/a\";exec x.png", "/tmp/a,b.png"}) {
        EXPECT_FALSE(desktop.setPicture(screen, QString::fromUtf8(path))) << path;
    }
}

} // namespace
} // namespace pallimar

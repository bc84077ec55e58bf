#include "DesktopPicturesContract.h"
#include "l10n/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace pallimar::contract {
namespace {

QString writePicture(const QString& folder, const QString& name, QRgb colour) {
    QImage image(16, 10, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(folder).absoluteFilePath(name);
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

} // namespace

// A test program joins the contracts its session can keep: one screen, two, or both.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DesktopPicturesContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TwoScreenDesktopPicturesContract);

std::string backendName(const testing::TestParamInfo<DesktopPicturesBackend>& info) {
    return info.param.name;
}

// After a successful set, the screen's picture is that very file; the next set replaces it; a set
// on one screen leaves the others alone. A backend that cannot set says so in words.
TEST_P(DesktopPicturesContract, ReadingGivesBackTheFileJustSet) {
    DesktopPicturesSubject subject = GetParam().make();
    ASSERT_TRUE(subject.pictures);
    ASSERT_FALSE(subject.screens.isEmpty());
    DesktopPictures& pictures = *subject.pictures;

    const QString first = writePicture(subject.pictureFolder, QStringLiteral("ekran-first.png"), 0xff336699);
    const QString second =
        writePicture(subject.pictureFolder, QStringLiteral("ekran-second.png"), 0xff993366);
    const Screen& screen = subject.screens.front();

    const auto set = pictures.setPicture(screen, first);
    if (!subject.setsSucceed) {
        ASSERT_FALSE(set.has_value());
        EXPECT_FALSE(logText(set.error()).isEmpty());
        EXPECT_NE(pictures.picture(screen), std::optional(first));
        return;
    }
    ASSERT_TRUE(set.has_value()) << logText(set.error()).toStdString();
    EXPECT_EQ(pictures.picture(screen), std::optional(first));

    // Setting what is already shown is harmless and keeps it.
    ASSERT_TRUE(pictures.setPicture(screen, first).has_value());
    EXPECT_EQ(pictures.picture(screen), std::optional(first));

    QList<std::optional<QString>> others;
    for (qsizetype i = 1; i < subject.screens.size(); ++i)
        others.append(pictures.picture(subject.screens[i]));
    ASSERT_TRUE(pictures.setPicture(screen, second).has_value());
    EXPECT_EQ(pictures.picture(screen), std::optional(second));
    for (qsizetype i = 1; i < subject.screens.size(); ++i)
        EXPECT_EQ(pictures.picture(subject.screens[i]), others[i - 1]) << "screen " << i;
}

// Each screen keeps its own picture.
TEST_P(TwoScreenDesktopPicturesContract, EveryScreenKeepsItsOwnPicture) {
    DesktopPicturesSubject subject = GetParam().make();
    ASSERT_TRUE(subject.pictures);
    ASSERT_TRUE(subject.setsSucceed);
    ASSERT_GE(subject.screens.size(), 2);
    DesktopPictures& pictures = *subject.pictures;
    QStringList files;
    for (qsizetype i = 0; i < subject.screens.size(); ++i) {
        files.append(writePicture(subject.pictureFolder, QStringLiteral("ekran-%1.png").arg(i),
                                  qRgb(int(40 * i), 90, 120)));
        const auto set = pictures.setPicture(subject.screens[i], files.back());
        ASSERT_TRUE(set.has_value()) << logText(set.error()).toStdString();
    }
    for (qsizetype i = 0; i < subject.screens.size(); ++i)
        EXPECT_EQ(pictures.picture(subject.screens[i]), std::optional(files[i])) << "screen " << i;
}

} // namespace pallimar::contract

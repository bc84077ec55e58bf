/*
 * Runs the shared desktop-picture contract against two backends and checks the wording of one
 * backend's refusals. The fake joins both the one-screen and the two-screen contracts. The backend
 * that refuses every set joins only the first, with its subject marked so that the contract
 * expects an error. A subject is built inside each contract test, so no pictures or folder carry
 * over from one test to the next.
 */
#include "DesktopPicturesContract.h"

#include "app/NoDesktopPictures.h"
#include "l10n/ErrorText.h"
#include "support/FakeDesktopPictures.h"
#include "support/FakeScreenSource.h"

#include <QTemporaryDir>

namespace pallimar {
namespace {

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;
using contract::TwoScreenDesktopPicturesContract;
using fakes::makeScreen;

DesktopPicturesSubject subjectWith(std::unique_ptr<DesktopPictures> pictures, bool setsSucceed) {
    // Shared because the subject's environment member takes it over: QTemporaryDir deletes its
    // directory when destroyed, so without that owner pictureFolder would name a missing folder by
    // the time the contract writes its pictures.
    auto folder = std::make_shared<QTemporaryDir>();
    return DesktopPicturesSubject{std::move(pictures),
                                  {makeScreen("DP-1", 1600, 1000), makeScreen("HDMI-1", 1920, 1080, 1, 1600)},
                                  folder->path(),
                                  setsSucceed,
                                  folder};
}

const DesktopPicturesBackend fake{
    "Fake", [] { return subjectWith(std::make_unique<fakes::FakeDesktopPictures>(), true); }};

INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(Local, testing::Values(fake));

// It takes no picture on any screen, so it has only the one-screen half of the contract to keep.
INSTANTIATE_TEST_SUITE_P(
    NoDesktop, DesktopPicturesContract,
    testing::Values(DesktopPicturesBackend{
        "NoDesktop",
        [] { return subjectWith(std::make_unique<NoDesktopPictures>(QStringLiteral("Foo:Bar")), false); }}),
    contract::backendName);

TEST(NoDesktopPictures, NamesTheDesktopItFound) {
    const Screen screen = makeScreen("DP-1", 1600, 1000);
    NoDesktopPictures named(QStringLiteral("Foo:Bar"));
    EXPECT_EQ(
        logText(named.setPicture(screen, QStringLiteral("/x.png")).error()),
        QStringLiteral("This desktop (XDG_CURRENT_DESKTOP=Foo:Bar) is not supported, so the app cannot set "
                       "the wallpaper."));
    // No value stands for an unset variable and gets its own sentence, while a set one is quoted
    // whole, colon included.
    NoDesktopPictures unnamed(std::nullopt);
    EXPECT_EQ(
        logText(unnamed.setPicture(screen, QStringLiteral("/x.png")).error()),
        QStringLiteral("The desktop is not known (XDG_CURRENT_DESKTOP is not set), so the app cannot set the "
                       "wallpaper."));
    EXPECT_EQ(named.picture(screen), std::nullopt);
}

} // namespace
} // namespace pallimar

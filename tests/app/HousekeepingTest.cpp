/*
 * Builds folders of wallpapers and old screen saver bundles in a temporary home, runs the cleanup
 * on them and compares what is left on disk. Two kinds of cleanup are covered: pruning generated
 * wallpapers against a list of kept files, and removing a retired screen saver bundle and its
 * manifest. The second fixture extends the first, so both work on the same home and wallpaper
 * folder. In many cases the cleanup must report success and yet delete nothing, which is why the
 * return value and the remaining files are checked separately.
 */
#include "app/Housekeeping.h"

#include "core/BundleIdentifier.h"
#include "l10n/ErrorText.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/WriteProtectedFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallimar {
namespace {

class Housekeeping : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }

    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    // Truncates a file that already exists, so a name can be written again in a loop. The data is
    // on disk on return, because the local QFile closes when it goes out of scope.
    QString write(const QString& name, const QByteArray& data = "png") const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(data);
        return path(name);
    }

    // Hidden is needed for dot names and System for dangling links, which would otherwise be
    // missing from the list. The order is case-sensitive, so "ekran-DP-1-eee.png.bak" comes before
    // "ekran-dangling.png", and the expected lists must follow it.
    QStringList entries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }

    // Must stay declared before folder, whose initializer calls home.dataHome(): members are
    // initialized in order of declaration.
    fakes::TempHome home;
    QString folder = QDir(home.dataHome()).filePath(QStringLiteral("Orvelle"));
};

// Only generated files go: foreign names, capitals, hidden files, links and folders stay.
TEST_F(Housekeeping, DeletesOnlyGeneratedFilesNotKept) {
    const QString kept = write(QStringLiteral("ekran-DP-1-bbb.png"));
    write(QStringLiteral("ekran-DP-1-aaa.png"));
    write(QStringLiteral("ekran-HDMI-1-ccc.png"));
    write(QStringLiteral("holiday.png"));
    write(QStringLiteral("ekran-DP-1-ddd.PNG"));
    write(QStringLiteral("ekran-DP-1-eee.png.bak"));
    write(QStringLiteral(".ekran-hidden.png"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("ekran-folder.png")));
    const QString outside = QDir(home.path()).filePath(QStringLiteral("precious.png"));
    QFile(outside).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("ekran-link.png"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone.png")), path(QStringLiteral("ekran-dangling.png"))));

    // Of the twelve entries only the unkept aaa and ccc files go. ccc belongs to another screen,
    // so keeping a file for DP-1 does not protect the files of HDMI-1.
    ASSERT_TRUE(pruneGeneratedWallpapers(folder, {kept}).has_value());
    EXPECT_EQ(entries(), (QStringList{".ekran-hidden.png", "ekran-DP-1-bbb.png", "ekran-DP-1-ddd.PNG",
                                      "ekran-DP-1-eee.png.bak", "ekran-dangling.png", "ekran-folder.png",
                                      "ekran-link.png", "holiday.png"}));
    EXPECT_TRUE(QFile::exists(outside));
}

// When in doubt about a kept file, nothing at all is deleted.
TEST_F(Housekeeping, DoubtfulKeptFilesStopEverything) {
    // Exists, has content and bears a generated name, so its place outside the folder is the only
    // thing that makes it doubtful.
    const QString other = QDir(home.path()).filePath(QStringLiteral("ekran-DP-1-elsewhere.png"));
    QFile elsewhere(other);
    ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    elsewhere.write("png");
    elsewhere.close();
    const QString good = path(QStringLiteral("ekran-DP-1-good.png"));
    const QString link = path(QStringLiteral("ekran-DP-1-link.png"));
    const QString subfolder = path(QStringLiteral("ekran-DP-1-folder.png"));
    // Each doubtful file is paired with a good one, to show that one good entry does not make the
    // list acceptable. The last case is an empty list, which must mean "delete nothing" and not
    // "keep nothing". The empty file is created while this array is built, before the loop runs.
    const struct {
        const char* what;
        QStringList kept;
    } cases[] = {
        {"empty", {good, write(QStringLiteral("ekran-HDMI-1-empty.png"), QByteArray())}},
        {"link", {good, link}},
        {"elsewhere", {good, other}},
        {"folder", {good, subfolder}},
        {"none", {}},
    };
    // The link and the folder are made in the first round; later attempts fail because the names
    // are taken, and their results are ignored. The old file is a sure candidate for deletion in
    // every round, so its survival shows that the kept list stopped the pruning.
    for (const auto& c : cases) {
        write(QStringLiteral("ekran-DP-1-good.png"));
        write(QStringLiteral("ekran-DP-1-old.png"));
        QFile::link(good, link);
        QDir(folder).mkdir(QStringLiteral("ekran-DP-1-folder.png"));
        ASSERT_TRUE(pruneGeneratedWallpapers(folder, c.kept).has_value()) << c.what;
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("ekran-DP-1-old.png")))) << c.what;
    }
}

// A kept file that is gone counts as a failure, unlike the doubtful ones above, which end in
// success. Both leave the old file alone.
TEST_F(Housekeeping, MissingKeptFileIsAnError) {
    write(QStringLiteral("ekran-DP-1-old.png"));
    const auto pruned = pruneGeneratedWallpapers(folder, {path(QStringLiteral("ekran-DP-1-gone.png"))});
    ASSERT_FALSE(pruned.has_value());
    EXPECT_TRUE(logText(pruned.error()).contains(QStringLiteral("ekran-DP-1-gone.png")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("ekran-DP-1-old.png"))));
}

TEST_F(Housekeeping, KeptFilesAreComparedAsStandardPaths) {
    const QString kept = write(QStringLiteral("ekran-DP-1-new.png"));
    write(QStringLiteral("ekran-DP-1-old.png"));
    // Cleans up to the path of the new file: "/../Orvelle" leads back into the folder and "/."
    // adds nothing. Compared as plain text it would match no entry, and the wallpaper to be kept
    // would be deleted.
    const QString roundabout = folder + QStringLiteral("/../Orvelle/./ekran-DP-1-new.png");
    ASSERT_TRUE(pruneGeneratedWallpapers(folder + QStringLiteral("/"), {roundabout}).has_value());
    EXPECT_EQ(entries(), QStringList{"ekran-DP-1-new.png"});
}

// A name that is not valid UTF-8 is handled by its bytes: it is deleted like any generated file, and
// an entry that cannot be examined is skipped, not fatal to the rest.
TEST_F(Housekeeping, WorksOnRawNamesAndSkipsEntriesThatFail) {
    const QString kept = write(QStringLiteral("ekran-DP-1-new.png"));
    write(QStringLiteral("ekran-DP-1-old.png"));
    // The bytes FF and FE never occur in UTF-8, so this name cannot pass through QString unharmed.
    // That is why it is created with open and checked with access, both of which take raw bytes.
    const QByteArray foreign = QFile::encodeName(folder) + "/ekran-\xff\xfe.png";
    const int fd = ::open(foreign.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    EXPECT_TRUE(pruneGeneratedWallpapers(folder, {kept}));
    EXPECT_EQ(entries(), QStringList{"ekran-DP-1-new.png"});
    EXPECT_NE(::access(foreign.constData(), F_OK), 0) << "the foreign file is a generated name too";
}

// A linked wallpaper folder is not ours: nothing is deleted through it.
TEST_F(Housekeeping, NeverPrunesThroughALinkedFolder) {
    const QString target = QDir(home.path()).filePath(QStringLiteral("elsewhere"));
    // SetUp has already made the folder, and a link cannot be created at a name that is taken.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QFile::link(target, folder));
    // Written through the link, so both files land in the target. The kept file is then present
    // and not empty, which leaves the linked folder as the reason for the refusal.
    const QString kept = write(QStringLiteral("ekran-DP-1-new.png"));
    write(QStringLiteral("ekran-DP-1-old.png"));
    EXPECT_FALSE(pruneGeneratedWallpapers(folder, {kept}));
    EXPECT_TRUE(QFile::exists(QDir(target).filePath(QStringLiteral("ekran-DP-1-old.png"))));
}

class RetiredFiles : public Housekeeping {
protected:
    QString bundle() const {
        return QDir(home.dataHome()).filePath(QStringLiteral("Screen Savers/Orvelle.saver"));
    }

    // Can be called again on an existing bundle: the folders are left as they are and the plist is
    // overwritten. The Resources folder gives the bundle a second subfolder, so removing it takes
    // a recursive delete.
    void makeBundle(const QByteArray& plist) const {
        ASSERT_TRUE(QDir().mkpath(bundle() + QStringLiteral("/Contents/Resources")));
        QFile file(bundle() + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plist);
    }

    // The identifier comes last, after another string and an array with a string inside. A reader
    // that took the first string, or lost its place after the nested one, would get "Orvelle" or
    // "1" instead.
    static QByteArray plistNaming(const QString& identifier) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist SYSTEM \"PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\"><dict>\n"
                              "  <key>CFBundleName</key><string>Orvelle</string>\n"
                              "  <key>CFBundleVersions</key><array><string>1</string></array>\n"
                              "  <key>CFBundleIdentifier</key><string>%1</string>\n"
                              "</dict></plist>\n")
            .arg(identifier)
            .toUtf8();
    }
};

TEST_F(RetiredFiles, OwnScreenSaverBundleIsRemoved) {
    // Two identifiers count as our own: the one passed in with ".screensaver" added, and the
    // program's own bundleIdentifier() with the same ending. The bundle is rebuilt each round
    // because the round before deleted it.
    for (const QString& identifier : {QStringLiteral("com.example.app.screensaver"),
                                      bundleIdentifier() + QStringLiteral(".screensaver")}) {
        makeBundle(plistNaming(identifier));
        ASSERT_TRUE(removeRetiredScreenSaver(home.dataHome(), QStringLiteral("com.example.app")).has_value());
        EXPECT_FALSE(QFile::exists(bundle())) << identifier.toStdString();
        EXPECT_TRUE(QDir(home.dataHome()).exists(QStringLiteral("Screen Savers")));
    }
}

TEST_F(RetiredFiles, ForeignOrUnreadableBundlesStay) {
    // Near misses: a foreign identifier, our own without the ".screensaver" ending, a binary
    // plist, the old brace syntax, the right text without its key, a value that is no string, and
    // a document cut off before its closing tags. The last one holds the right key and value, so a
    // match alone is not enough; the document must also be complete.
    const QByteArray plists[] = {
        plistNaming(QStringLiteral("com.other.saver.screensaver")),
        plistNaming(QStringLiteral("com.example.app")),
        QByteArray("bplist00\xd1\x01\x02"),
        QByteArray("{ CFBundleIdentifier = \"com.example.app.screensaver\"; }"),
        QByteArray("<plist><array><string>com.example.app.screensaver</string></array></plist>"),
        QByteArray("<plist><dict><key>CFBundleIdentifier</key><integer>1</integer></dict></plist>"),
        QByteArray("<plist><dict><key>CFBundleIdentifier</key><string>com.example.app.screensaver</string>"),
    };
    for (const QByteArray& plist : plists) {
        makeBundle(plist);
        ASSERT_TRUE(removeRetiredScreenSaver(home.dataHome(), QStringLiteral("com.example.app")).has_value());
        EXPECT_TRUE(QFile::exists(bundle())) << plist.toStdString();
    }
    const QString plist = bundle() + QStringLiteral("/Contents/Info.plist");
    // Without a plist nothing tells whose bundle it is, so it stays, and this is no error.
    QFile::remove(plist);
    ASSERT_TRUE(removeRetiredScreenSaver(home.dataHome(), QStringLiteral("com.example.app")).has_value());
    EXPECT_TRUE(QFile::exists(bundle()));
    // A FIFO would hold the start up for good; a link to our own plist is not ours.
    const QString real = QDir(home.path()).filePath(QStringLiteral("Info.plist"));
    QFile own(real);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(plistNaming(QStringLiteral("com.example.app.screensaver")));
    own.close();
    for (const auto& make :
         {std::function<bool()>([&] { return ::mkfifo(QFile::encodeName(plist).constData(), 0600) == 0; }),
          std::function<bool()>([&] { return QFile::link(real, plist); })}) {
        // Both mkfifo and link refuse a name that exists, so whatever the step before left there
        // has to go first.
        QFile::remove(plist);
        ASSERT_TRUE(make());
        ASSERT_TRUE(removeRetiredScreenSaver(home.dataHome(), QStringLiteral("com.example.app")).has_value());
        EXPECT_TRUE(QFile::exists(bundle()));
    }
}

TEST_F(RetiredFiles, LinkedBundleStays) {
    const QString real = QDir(home.path()).filePath(QStringLiteral("real.saver"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/Contents")));
    QFile plist(real + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    // The plist names our own screen saver, so the bundle would be removed if it were a real
    // folder; only the link protects it.
    plist.write(plistNaming(QStringLiteral("com.example.app.screensaver")));
    plist.close();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(bundle()).path()));
    ASSERT_TRUE(QFile::link(real, bundle()));
    ASSERT_TRUE(removeRetiredScreenSaver(home.dataHome(), QStringLiteral("com.example.app")).has_value());
    EXPECT_TRUE(QFileInfo(bundle()).isSymLink());
    EXPECT_TRUE(QFile::exists(real + QStringLiteral("/Contents/Info.plist")));
}

TEST_F(RetiredFiles, ManifestIsRemovedOnlyAsARegularFile) {
    const QString manifest = path(QStringLiteral("screensaver.json"));
    write(QStringLiteral("screensaver.json"));
    ASSERT_TRUE(removeRetiredScreenSaverManifest(folder).has_value());
    EXPECT_FALSE(QFile::exists(manifest));

    const QString target = write(QStringLiteral("target.json"));
    ASSERT_TRUE(QFile::link(target, manifest));
    ASSERT_TRUE(removeRetiredScreenSaverManifest(folder).has_value());
    EXPECT_TRUE(QFileInfo(manifest).isSymLink());
    // Removes the link and not its target, which frees the name for the folder made next.
    QFile::remove(manifest);

    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("screensaver.json")));
    ASSERT_TRUE(removeRetiredScreenSaverManifest(folder).has_value());
    EXPECT_TRUE(QFileInfo(manifest).isDir());
    // A wallpaper folder that does not exist is a success: there is nothing to remove.
    EXPECT_TRUE(
        removeRetiredScreenSaverManifest(QDir(home.path()).filePath(QStringLiteral("none"))).has_value());
}

TEST_F(RetiredFiles, FailuresAreLoggedAndTheOtherRemovalStillRuns) {
    if (!fakes::WriteProtectedFolder::supported(folder))
        GTEST_SKIP() << "cannot write-protect a folder here";
    // The cleanup called below takes no identifier, so the bundle has to carry the program's own
    // to be recognized.
    makeBundle(plistNaming(bundleIdentifier() + QStringLiteral(".screensaver")));
    write(QStringLiteral("screensaver.json"));
    fakes::LogCapture log;
    {
        // Deleting an entry needs write permission on the folder that holds it, so the bundle's
        // parent is protected and not the bundle itself.
        const fakes::WriteProtectedFolder savers(QFileInfo(bundle()).path());
        const fakes::WriteProtectedFolder wallpapers(folder);
        removeRetiredScreenSaverFiles(home.dataHome(), folder);
    }
    // One line for each failed removal, the bundle's first and the manifest's second. The second
    // line proves that the first failure did not end the cleanup. The size is asserted because the
    // checks below index into the list.
    ASSERT_EQ(log.lines.size(), 2) << log.lines.join(u'\n').toStdString();
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("Pallimar: retired screen saver cleanup: ")));
    EXPECT_TRUE(
        log.lines[1].startsWith(QStringLiteral("Pallimar: retired manifest cleanup: Could not delete ")));
}

} // namespace
} // namespace pallimar

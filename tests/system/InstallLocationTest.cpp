/*
 * Checks how the program works out where it is running from, using literal mount tables, paths and
 * environments, so the results do not depend on the machine's own mounts. Parsing, the
 * temporary-location decision and the choice of program path are tested separately, the second on
 * hand-built mounts rather than on parser output.
 */
#include "system/InstallLocation.h"

#include <gtest/gtest.h>

namespace pallimar {
namespace {

TEST(InstallLocation, MountTableIsParsedWithEscapesAndReadOnlyFlag) {
    // Mount tables write a space inside a path as the octal escape \040, doubled here for the C++
    // literal. The last line lacks the needed fields and must be skipped, which leaves three
    // mounts.
    const QByteArray table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                             "/dev/sr0 /media/ann/My\\040Disk iso9660 ro,nosuid,nodev 0 0\n"
                             "tmpfs /run/user/1000 tmpfs rw,nosuid,mode=700 0 0\n"
                             "broken-line\n";
    const std::vector<Mount> mounts = parseMounts(table);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[1].point, QStringLiteral("/media/ann/My Disk"));
    EXPECT_TRUE(mounts[1].readOnly);
    EXPECT_FALSE(mounts[0].readOnly);
    // "ro" must be a whole option, not part of one such as "errors=remount-ro".
    EXPECT_FALSE(parseMounts("/dev/sdb1 /mnt/usb vfat rw,errors=remount-ro 0 0")[0].readOnly);
}

TEST(InstallLocation, TemporaryLocations) {
    // Mounts nest on purpose: "/mnt/rw/pallimar" lies under "/", the read-only "/mnt" and the
    // writable "/mnt/rw". The deepest one has to decide, giving false, while "/mnt/pallimar" falls
    // to "/mnt" and gives true.
    const std::vector<Mount> mounts = {
        {QStringLiteral("/"), false},
        {QStringLiteral("/media/ann/CDROM"), true},
        {QStringLiteral("/media/ann/USB"), false},
        {QStringLiteral("/run/media/ann/Image"), true},
        {QStringLiteral("/mnt"), true},
        {QStringLiteral("/mnt/rw"), false},
        {QStringLiteral("/Volumes/Pallimar"), true},
        {QStringLiteral("/Volumes/Data"), false},
        {QStringLiteral("/opt/ro"), true},
    };
    // The cases pin three rules: prefixes match whole path components, so "/tmpfiles" is not
    // "/tmp"; "/tmp" counts as temporary although its mount here is writable; and ".." is resolved
    // first, turning "/media/../tmp/pallimar" into "/tmp/pallimar".
    const struct {
        const char* path;
        bool temporary;
    } cases[] = {
        {"/usr/bin/pallimar", false},
        {"/home/ann/Apps/pallimar", false},
        {"/private/var/folders/x/AppTranslocation/1234/d/Pallimar.app", true},
        {"/tmp/pallimar", true},
        {"/tmp/.mount_PallimXYZ/usr/bin/pallimar", true},
        {"/tmpfiles/pallimar", false},
        {"/media/ann/CDROM/pallimar", true},
        {"/media/ann/USB/pallimar", false},
        {"/media/ann/CDROMX/pallimar", false}, // a sibling whose name merely starts the same
        {"/run/media/ann/Image/bin/pallimar", true},
        {"/mnt/pallimar", true},
        {"/mnt/rw/pallimar", false},
        {"/Volumes/Pallimar/Pallimar.app", true},
        {"/Volumes/Data/Pallimar.app", false},
        {"/opt/ro/pallimar", false}, // read-only, but an installation rather than a removable disk
        {"/media/../tmp/pallimar", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runningFromTemporaryLocation(QString::fromUtf8(c.path), mounts), c.temporary) << c.path;
    // Without a mount table an unknown volume counts as writable.
    EXPECT_FALSE(runningFromTemporaryLocation(QStringLiteral("/media/ann/CDROM/pallimar"), {}));
}

TEST(InstallLocation, ProgramPathIsTheAppImageOnlyInsideItsMount) {
    // The executable lies below the APPDIR set next, which is what lets APPIMAGE be taken as the
    // program's path.
    const QString executable = QStringLiteral("/tmp/.mount_PallimXYZ/usr/bin/pallimar");
    QProcessEnvironment inside;
    inside.insert(QStringLiteral("APPIMAGE"), QStringLiteral("/home/ann/Apps/Pallimar.AppImage"));
    inside.insert(QStringLiteral("APPDIR"), QStringLiteral("/tmp/.mount_PallimXYZ"));
    EXPECT_EQ(programPath(executable, inside), QStringLiteral("/home/ann/Apps/Pallimar.AppImage"));

    // Variables inherited from some other AppImage that started a shell do not describe this program.
    EXPECT_EQ(programPath(QStringLiteral("/usr/bin/pallimar"), inside), QStringLiteral("/usr/bin/pallimar"));
    // Only the APPIMAGE value changes here: a relative path is not accepted, so the executable's
    // own path is returned, just as with an empty environment.
    QProcessEnvironment relative = inside;
    relative.insert(QStringLiteral("APPIMAGE"), QStringLiteral("Pallimar.AppImage"));
    EXPECT_EQ(programPath(executable, relative), executable);
    EXPECT_EQ(programPath(executable, QProcessEnvironment()), executable);
}

} // namespace
} // namespace pallimar

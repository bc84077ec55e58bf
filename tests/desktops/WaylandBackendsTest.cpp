#include "DesktopPicturesContract.h"
#include "support/FakeDesktopPictures.h"
#include "support/FakeScreenSource.h"
#include "support/ShellScript.h"

#include "app/linux/CosmicDesktopPictures.h"
#include "app/linux/HyprlandDesktopPictures.h"
#include "app/linux/OutputPixels.h"
#include "app/linux/PrimaryOutputDesktopPictures.h"
#include "app/linux/SwaybgDesktopPictures.h"
#include "app/linux/WaylandOutputs.h"
#include "l10n/ErrorText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <wayland-client-protocol.h>

// The backends of compositors without a desktop of their own, against stand-ins for their tools: a
// swaybg that only stays alive, a hyprctl that answers as hyprpaper 0.7 or 0.8 does, and COSMIC's
// files checked by a parser as strict as its background service.
namespace pallimar {
namespace {

using namespace std::chrono_literals;

using fakes::writeScript;

// A file that cannot be opened gives the same empty result as an empty one. The helpers below rely
// on that: no PID file reads as no PID, and a missing /proc entry as a process that is gone.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- swaybg -------------------------------------------------------------------------------------

// Stays alive like swaybg until told to end; one that finds "broken" beside it ends at once.
QString writeFakeSwaybg(const QString& folder) {
    return writeScript(QDir(folder).filePath(QStringLiteral("swaybg")),
                       "[ -e \"$(dirname \"$0\")/broken\" ] && exit 1\n"
                       "sleep 600 &\n"
                       "trap 'kill $!; exit 0' TERM\n"
                       "wait\n");
}

// The record starts with the PID, followed by a space and a second word that tells this process
// from a later one with the same number. A missing or unreadable record gives 0, which callers
// take as no swaybg.
qint64 recordedPid(const QString& runtime) {
    return readAll(QDir(runtime).filePath(QStringLiteral("swaybg.pid"))).split(' ').value(0).toLongLong();
}

// A zombie counts as ended: a killed process keeps its /proc entry until its parent collects it,
// and that may take longer than the test.
bool running(qint64 pid) {
    // The process name stands in parentheses and may itself hold spaces or a parenthesis, so the
    // state letter is found from the last one: in "42 (a) b) S 1" the letter two places after the
    // last ")" is S.
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

// Polls up to 100 times, 20 ms apart, so an ending process has about two seconds.
bool endsSoon(qint64 pid) {
    for (int i = 0; i < 100 && running(pid); ++i)
        QThread::msleep(20);
    // Asked once more after the loop, since the last sleep may be when the process ended.
    return !running(pid);
}

// A folder with a stand-in swaybg; whatever swaybg it recorded is ended with it.
struct SwaybgFolder {
    // Must stay the first member: the two below are initialised from it in order of declaration.
    // It is also destroyed last, after the destructor's body has read the PID file inside it.
    QTemporaryDir dir;
    // Only a name at this point. No folder is made here, so a test can first put a link or a
    // record of its own there.
    QString runtime = dir.filePath(QStringLiteral("runtime"));
    QString swaybg = writeFakeSwaybg(dir.path());

    // Each call gives a new backend over the same runtime folder and script, which is how a test
    // plays a restart of the program.
    std::unique_ptr<SwaybgDesktopPictures> make() const {
        return std::make_unique<SwaybgDesktopPictures>(runtime, swaybg, 100ms);
    }
    // The check for a positive PID matters: without a record it is 0, and kill with 0 would signal
    // the whole process group of the test itself.
    ~SwaybgFolder() {
        if (const qint64 pid = recordedPid(runtime); pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }
};

const Screen left = fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000);
// Starts at x 1600, just where the 1600 pixels of the left screen end.
const Screen right = fakes::makeScreen(QStringLiteral("HDMI-A-1"), 1920, 1080, 1, 1600);

// The arguments of a running process cannot be changed, so adding the second output takes a new
// process that carries both pictures, after which the first one has to go.
TEST(SwaybgTest, OneDetachedSwaybgShowsEveryOutputAndReplacesItsPredecessor) {
    SwaybgFolder folder;
    auto pictures = folder.make();
    ASSERT_TRUE(pictures->setPicture(left, QStringLiteral("/data/ekran-DP-1-a.png")));
    // Noted now because the next setPicture overwrites the record.
    const qint64 first = recordedPid(folder.runtime);
    ASSERT_TRUE(running(first));
    ASSERT_TRUE(pictures->setPicture(right, QStringLiteral("/data/ekran-HDMI-A-1-b.png")));
    const qint64 second = recordedPid(folder.runtime);
    EXPECT_NE(second, first);
    EXPECT_TRUE(endsSoon(first));

    // The kernel separates the arguments in cmdline with NUL bytes, so splitting there keeps any
    // spaces within a path.
    const QList<QByteArray> words = readAll(QStringLiteral("/proc/%1/cmdline").arg(second)).split('\0');
    // Each output's six words must stand together in this order, which ties a picture to its own
    // output. Which output comes first does not matter.
    const QByteArrayList expected[] = {{"-o", "DP-1", "-i", "/data/ekran-DP-1-a.png", "-m", "fill"},
                                       {"-o", "HDMI-A-1", "-i", "/data/ekran-HDMI-A-1-b.png", "-m", "fill"}};
    for (const QByteArrayList& pair : expected)
        EXPECT_NE(std::search(words.begin(), words.end(), pair.begin(), pair.end()), words.end())
            << pair.join(' ').data();

    // The picture survives the program: a new one adopts the running swaybg and reads it back.
    pictures.reset();
    // Destroying the backend must not end the process, or the wallpaper would vanish when the
    // program quits.
    EXPECT_TRUE(running(second));
    // This object has set nothing itself, so both paths can only come from what the first one left
    // behind.
    const auto restarted = folder.make();
    EXPECT_EQ(restarted->picture(left), QStringLiteral("/data/ekran-DP-1-a.png"));
    EXPECT_EQ(restarted->picture(right), QStringLiteral("/data/ekran-HDMI-A-1-b.png"));
}

// A PID alone proves little, as the system gives numbers out again. This process even runs the
// same script and names the same output, so only the second word of the record tells it apart.
TEST(SwaybgTest, NeverTakesAnotherSwaybgForItsOwn) {
    SwaybgFolder folder;
    // Someone else's swaybg, and a PID file that names it but not its start.
    qint64 foreign = 0;
    // Started detached, outside the backend, and its PID kept so that the test can end it: the
    // record will name another process by then.
    ASSERT_TRUE(QProcess::startDetached(
        folder.swaybg,
        {QStringLiteral("-o"), QStringLiteral("DP-1"), QStringLiteral("-i"), QStringLiteral("/theirs.png")},
        QString(), &foreign));
    QDir().mkpath(folder.runtime);
    QFile record(QDir(folder.runtime).filePath(QStringLiteral("swaybg.pid")));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    // The number is right and the 1 after it does not match this process, as when a recorded
    // swaybg has ended and its PID went to another.
    record.write(QByteArray::number(foreign) + " 1\n");
    record.close();

    auto pictures = folder.make();
    // Its command line does name DP-1 and a picture, yet that must not be reported as ours.
    EXPECT_EQ(pictures->picture(left), std::nullopt);
    ASSERT_TRUE(pictures->setPicture(left, QStringLiteral("/data/mine.png")));
    // A TERM sent by mistake needs a moment to take effect. Without this pause the next check
    // could pass before the process had ended.
    QThread::msleep(300);
    EXPECT_TRUE(running(foreign));
    ::kill(pid_t(foreign), SIGTERM);
}

// A new swaybg has to prove that it stays up before the old one is ended and the record changed.
// In the other order a failed start would leave the screen bare.
TEST(SwaybgTest, FailuresKeepThePictureShownAndSayWhy) {
    SwaybgFolder folder;
    auto pictures = folder.make();
    ASSERT_TRUE(pictures->setPicture(left, QStringLiteral("/data/a.png")));
    const qint64 shown = recordedPid(folder.runtime);

    // A swaybg that cannot show anything ends at once; the old one stays.
    QFile(folder.dir.filePath(QStringLiteral("broken"))).open(QIODevice::WriteOnly);
    EXPECT_FALSE(pictures->setPicture(left, QStringLiteral("/data/b.png")));
    EXPECT_TRUE(running(shown));
    // The failed path must not be remembered either: the answer is still a.png, which the
    // surviving process shows.
    EXPECT_EQ(pictures->picture(left), QStringLiteral("/data/a.png"));

    // Uses the same runtime folder but a program path where nothing exists, so the launch itself
    // fails, unlike the start above that ended early.
    const Status missing = SwaybgDesktopPictures(folder.runtime, folder.dir.filePath(QStringLiteral("none")))
                               .setPicture(left, QStringLiteral("/data/b.png"));
    ASSERT_FALSE(missing);
    // Compared in full because the user reads this sentence to learn which package to install.
    EXPECT_EQ(logText(missing.error()),
              QStringLiteral("swaybg, which shows the wallpaper in this Wayland session, "
                             "was not found. Install the swaybg package."));
}

// The runtime folder and the PID file are ours alone: nothing is changed or read through a link there,
// and a FIFO in the record's place holds nothing up.
TEST(SwaybgTest, NeverGoesThroughALinkInItsRuntimeFolder) {
    SwaybgFolder folder;
    // stat follows links, so this gives the mode of the folder or file a link leads to. The mask
    // keeps the permission bits and drops the file type.
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    };
    const QString shared = folder.dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // Set explicitly so that the umask has no say and any tightening of the mode through the link
    // would show below.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(shared, folder.runtime));
    // The link leads to a usable folder, so the refusal comes from its being a link and not from a
    // failed write.
    const Status refused = folder.make()->setPicture(left, QStringLiteral("/data/a.png"));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(logText(refused.error()).contains(QStringLiteral("symbolic link")))
        << logText(refused.error()).toStdString();
    // Refusing is not enough: the folder behind the link must have kept its mode and received no
    // file.
    EXPECT_EQ(modeOf(shared), 0755u);
    EXPECT_TRUE(QDir(shared).isEmpty());
    // Removes the link itself, not the folder it leads to, which frees the name for a real folder.
    ASSERT_TRUE(QFile::remove(folder.runtime));

    // A link in the record's place is replaced; the file it names keeps its content.
    ASSERT_TRUE(QDir().mkpath(folder.runtime));
    const QString record = QDir(folder.runtime).filePath(QStringLiteral("swaybg.pid"));
    const QString outside = folder.dir.filePath(QStringLiteral("outside"));
    QFile theirs(outside);
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    // Has the form of a record, a PID and a second word, so a backend that followed the link would
    // find something it could parse.
    theirs.write("1 1\n");
    theirs.close();
    ASSERT_TRUE(QFile::link(outside, record));
    auto pictures = folder.make();
    ASSERT_TRUE(pictures->setPicture(left, QStringLiteral("/data/a.png")));
    // Writing through the link would have changed this file. The record must instead be a new
    // regular file put in the link's place.
    EXPECT_EQ(readAll(outside), "1 1\n");
    EXPECT_FALSE(QFileInfo(record).isSymLink());
    EXPECT_EQ(pictures->picture(left), QStringLiteral("/data/a.png"));

    // A FIFO reads as no record at all, and a new one takes its place.
    const qint64 shown = recordedPid(folder.runtime);
    ASSERT_TRUE(QFile::remove(record));
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a careless read would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
    EXPECT_EQ(pictures->picture(left), std::nullopt);
    ::kill(pid_t(shown), SIGTERM);
    ASSERT_TRUE(pictures->setPicture(left, QStringLiteral("/data/b.png")));
    EXPECT_EQ(pictures->picture(left), QStringLiteral("/data/b.png"));
}

// ---- Hyprland -----------------------------------------------------------------------------------

// hyprctl as each hyprpaper answers: every request is logged, one per line.
QString writeFakeHyprctl(const QString& folder, const QByteArray& version) {
    // A request's second word is the command and the third its argument. 0.7 refuses a wallpaper
    // argument with two commas, so "DP-1,/p/a.png" is accepted and "DP-1,/p/a.png,cover" is not;
    // 0.8 refuses preload and unload. Each script ends with an echo and so exits with 0: a refusal
    // shows only in the text.
    QByteArray answers;
    if (version == "0.7")
        answers =
            "case \"$2\" in preload|unload) echo ok ;; wallpaper) case \"$3\" in *,*,*) echo 'wallpaper "
            "failed (not preloaded)' ;; *) echo ok ;; esac ;; *) echo 'invalid hyprpaper request' ;; esac\n";
    else if (version == "0.8")
        answers = "case \"$2\" in wallpaper) echo ok ;; *) echo 'invalid request' ;; esac\n";
    else
        answers = "echo \"Couldn't connect to /run/user/1000/hypr/x/.hyprpaper.sock. (3)\"\n";
    // Logging comes before answering, so refused requests are recorded too. "$*" joins the
    // arguments with spaces into lines such as "hyprpaper preload /p/a.png".
    return writeScript(QDir(folder).filePath(QStringLiteral("hyprctl")),
                       "echo \"$*\" >> \"$(dirname \"$0\")/requests\"\n" + answers);
}

// The list is the whole log in order, so a request too many fails the test as surely as a missing
// one.
struct HyprlandCase {
    const char* version;
    QStringList requests; // for DP-1 ← a, DP-1 ← b
};

// The answer to preload decides the dialect. 0.7 accepts it, so the wallpaper goes without a mode
// and the old picture is unloaded last, once the new one is set. 0.8 refuses it, so ",cover" is
// added and nothing is unloaded. Preload is sent again for the second picture.
TEST(HyprlandTest, SpeaksTheDialectHyprpaperAnswersIn) {
    const HyprlandCase cases[] = {
        {"0.7",
         {"hyprpaper preload /p/a.png", "hyprpaper wallpaper DP-1,/p/a.png", "hyprpaper preload /p/b.png",
          "hyprpaper wallpaper DP-1,/p/b.png", "hyprpaper unload /p/a.png"}},
        {"0.8",
         {"hyprpaper preload /p/a.png", "hyprpaper wallpaper DP-1,/p/a.png,cover",
          "hyprpaper preload /p/b.png", "hyprpaper wallpaper DP-1,/p/b.png,cover"}},
    };
    for (const HyprlandCase& c : cases) {
        // New for each case, so that the requests of one version do not end up in the log of the
        // other.
        SwaybgFolder folder;
        HyprlandDesktopPictures pictures(folder.make(), writeFakeHyprctl(folder.dir.path(), c.version));
        ASSERT_TRUE(pictures.setPicture(left, QStringLiteral("/p/a.png"))) << c.version;
        ASSERT_TRUE(pictures.setPicture(left, QStringLiteral("/p/b.png"))) << c.version;
        EXPECT_EQ(pictures.picture(left), QStringLiteral("/p/b.png"));
        // picture() was called just before, so an exact match also shows that reading the picture
        // sends hyprctl no request.
        EXPECT_EQ(QString::fromUtf8(readAll(folder.dir.filePath(QStringLiteral("requests"))))
                      .split(u'\n', Qt::SkipEmptyParts),
                  c.requests)
            << c.version;
        // 0 means that no PID file was written: the swaybg backend passed in as a fallback stayed
        // unused.
        EXPECT_EQ(recordedPid(folder.runtime), 0) << "no swaybg beside hyprpaper";
    }
}

TEST(HyprlandTest, WithoutHyprpaperOurSwaybgShowsThePicture) {
    SwaybgFolder folder;
    // A version the script does not know makes every request answer that hyprpaper's socket cannot
    // be reached.
    HyprlandDesktopPictures pictures(folder.make(), writeFakeHyprctl(folder.dir.path(), "none"));
    ASSERT_TRUE(pictures.setPicture(left, QStringLiteral("/p/a.png")));
    EXPECT_TRUE(running(recordedPid(folder.runtime)));
    EXPECT_EQ(pictures.picture(left), QStringLiteral("/p/a.png"));
    // "DP-1,/p/a,b.png" would read as three fields, with "b.png" where the mode belongs. Such a
    // path is refused in this session without hyprpaper too.
    EXPECT_FALSE(pictures.setPicture(left, QStringLiteral("/p/a,b.png"))) << "hyprpaper splits at commas";
}

// ---- COSMIC -------------------------------------------------------------------------------------

// cosmic-bg's entry: a closed set of fields, each of its type, the first four required.
::testing::AssertionResult isCosmicEntry(const QString& text, const QString& output, const QString& path) {
    // Four spaces, a name, a value and a comma that is required on the last field as well. The
    // value is checked separately, against the pattern for its name.
    static const QRegularExpression field(QString::fromUtf8(R"re(^    ([a-z_]+): (.*),$)re"));
    const QStringList lines = text.split(u'\n');
    // The text must end with the closing parenthesis: a line break after it would leave an empty
    // last line and be refused.
    if (lines.size() < 3 || lines.first() != QLatin1String("(") || lines.last() != QLatin1String(")"))
        return ::testing::AssertionFailure() << "not a struct: " << text.toStdString();
    // Group 1 of each pattern is the bare value, without quotes or Path(). In the two string
    // patterns a backslash must be followed by another character and a plain quote ends the
    // string, so an unescaped quote within a path fails.
    const QHash<QString, QRegularExpression> types = {
        {QStringLiteral("output"), QRegularExpression(QString::fromUtf8(R"re(^"((?:[^"\\]|\\.)*)"$)re"))},
        {QStringLiteral("source"),
         QRegularExpression(QString::fromUtf8(R"re(^Path\("((?:[^"\\]|\\.)*)"\)$)re"))},
        {QStringLiteral("filter_by_theme"), QRegularExpression(QStringLiteral("^(true|false)$"))},
        {QStringLiteral("rotation_frequency"), QRegularExpression(QStringLiteral("^([0-9]+)$"))},
        {QStringLiteral("filter_method"), QRegularExpression(QStringLiteral("^(Nearest|Linear|Lanczos)$"))},
        {QStringLiteral("scaling_mode"), QRegularExpression(QStringLiteral("^(Stretch|Zoom)$"))},
        {QStringLiteral("sampling_method"), QRegularExpression(QStringLiteral("^(Alphanumeric|Random)$"))},
    };
    QHash<QString, QString> values;
    // Takes the lines between the parentheses. A name outside the table is refused and so is one
    // seen before.
    for (const QString& line : lines.mid(1, lines.size() - 2)) {
        const auto match = field.match(line);
        if (!match.hasMatch() || !types.contains(match.captured(1)) || values.contains(match.captured(1)))
            return ::testing::AssertionFailure() << "unknown or repeated field: " << line.toStdString();
        const auto value = types.value(match.captured(1)).match(match.captured(2));
        if (!value.hasMatch())
            return ::testing::AssertionFailure() << "bad value: " << line.toStdString();
        // Undoes the escaping, quotes first and then backslashes: o\"brien\\x becomes o"brien\\x
        // and then o"brien\x.
        values.insert(match.captured(1), value.captured(1)
                                             .replace(QStringLiteral("\\\""), QStringLiteral("\""))
                                             .replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
    }
    for (const char* required : {"output", "source", "filter_by_theme", "rotation_frequency"})
        if (!values.contains(QString::fromLatin1(required)))
            return ::testing::AssertionFailure() << "missing " << required;
    // scaling_mode is not among the required fields, yet an entry without it fails here, because
    // the missing value is not "Zoom".
    if (values.value(QStringLiteral("output")) != output || values.value(QStringLiteral("source")) != path ||
        values.value(QStringLiteral("scaling_mode")) != QLatin1String("Zoom"))
        return ::testing::AssertionFailure() << "wrong values: " << text.toStdString();
    return ::testing::AssertionSuccess();
}

TEST(CosmicTest, WritesEntriesInTheServicesShapeAndKeepsTheUsersOwn) {
    QTemporaryDir dir;
    const QDir v1(dir.filePath(QStringLiteral("v1")));
    v1.mkpath(QStringLiteral("."));
    // The user's own entry for all outputs. It is later compared byte for byte, so even rewriting
    // it with the same meaning would fail.
    const QByteArray userAll =
        "(\n    output: \"all\",\n    source: Path(\"/usr/share/backgrounds/a.jpg\"),\n"
        "    filter_by_theme: true,\n    rotation_frequency: 300,\n)";
    QFile all(v1.filePath(QStringLiteral("all")));
    ASSERT_TRUE(all.open(QIODevice::WriteOnly));
    all.write(userAll);
    all.close();
    QFile list(v1.filePath(QStringLiteral("backgrounds")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Only eDP-1 is listed, so setting a picture for DP-1 has to extend the list and keep what it
    // held.
    list.write("[\n    \"eDP-1\",\n]");
    list.close();

    CosmicDesktopPictures pictures(v1.path());
    // Holds a quote and a backslash, the two characters that need escaping inside a quoted string.
    // Written as they are, they would end or alter the string.
    const QString odd = QStringLiteral("/home/o\"brien\\x/ekran-DP-1.png");
    ASSERT_TRUE(pictures.setPicture(left, odd));
    EXPECT_TRUE(isCosmicEntry(QString::fromUtf8(readAll(v1.filePath(QStringLiteral("output.DP-1")))),
                              QStringLiteral("DP-1"), odd));
    // The new output is added at the end, and eDP-1 keeps its place.
    EXPECT_EQ(parseCosmicStringList(QString::fromUtf8(readAll(v1.filePath(QStringLiteral("backgrounds"))))),
              (QStringList{QStringLiteral("eDP-1"), QStringLiteral("DP-1")}));
    // There was no such file before: setting a picture for one output creates it with false.
    EXPECT_EQ(readAll(v1.filePath(QStringLiteral("same-on-all"))), "false");
    EXPECT_EQ(readAll(v1.filePath(QStringLiteral("all"))), userAll);
    EXPECT_EQ(pictures.picture(left), odd);
    // HDMI-A-1 has no entry of its own, and the user's "all" entry is not reported as if it were
    // one.
    EXPECT_EQ(pictures.picture(right), std::nullopt);

    // A list it cannot read is not replaced.
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // A bare word where a quoted string belongs makes the list unreadable. Writing a new list over
    // it would lose the eDP-1 it still names.
    list.write("[\"eDP-1\", oops]");
    list.close();
    EXPECT_FALSE(pictures.setPicture(right, QStringLiteral("/p/b.png")));
    EXPECT_EQ(readAll(v1.filePath(QStringLiteral("backgrounds"))), "[\"eDP-1\", oops]");
    // No entry was left behind, so the list has to be read successfully before the output's file
    // is written.
    EXPECT_FALSE(QFile::exists(v1.filePath(QStringLiteral("output.HDMI-A-1"))));
}

// The folder is the user's configuration: files linked into a dotfiles folder are read and written
// through their links, which stay. Only regular files are read (a FIFO would hold the update up for good,
// a device never ends), and nothing is written through a link into either.
TEST(CosmicTest, WritesThroughTheUsersLinksAndReadsRegularFilesOnly) {
    QTemporaryDir dir;
    const QDir v1(dir.filePath(QStringLiteral("v1")));
    const QDir dotfiles(dir.filePath(QStringLiteral("dotfiles")));
    ASSERT_TRUE(v1.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(dotfiles.mkpath(QStringLiteral(".")));
    // Creates or empties the file and writes it out when the lambda returns. An ASSERT leaves only
    // the lambda, which must therefore return nothing.
    const auto put = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Clears the name first, because symlink fails where something exists; removing a link leaves
    // its target alone. A relative target counts from the folder of the link, so
    // "../dotfiles/backgrounds" leads out of v1 and into dotfiles.
    const auto link = [&](const QByteArray& target, const char* name) {
        const QString path = v1.filePath(QString::fromLatin1(name));
        QFile::remove(path);
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path).constData()), 0);
    };
    put(dotfiles.filePath(QStringLiteral("backgrounds")), "[\"DP-1\"]");
    put(dotfiles.filePath(QStringLiteral("same-on-all")), "false");
    put(dotfiles.filePath(QStringLiteral("output.DP-1")),
        cosmicEntry(QStringLiteral("DP-1"), "/p/old.png").toUtf8());
    for (const char* name : {"backgrounds", "same-on-all", "output.DP-1"})
        link("../dotfiles/" + QByteArray(name), name);

    CosmicDesktopPictures pictures(v1.path());
    EXPECT_EQ(pictures.picture(left), QStringLiteral("/p/old.png"));
    ASSERT_TRUE(pictures.setPicture(left, QStringLiteral("/p/new.png")));
    // Saving by renaming a new file over the name would replace the link with a regular file and
    // cut the user's dotfiles off from later changes.
    for (const char* name : {"backgrounds", "same-on-all", "output.DP-1"})
        EXPECT_TRUE(QFileInfo(v1.filePath(QString::fromLatin1(name))).isSymLink()) << name;
    // Read in the dotfiles folder itself, which shows that the new entry arrived behind the link.
    EXPECT_TRUE(isCosmicEntry(QString::fromUtf8(readAll(dotfiles.filePath(QStringLiteral("output.DP-1")))),
                              QStringLiteral("DP-1"), QStringLiteral("/p/new.png")));
    EXPECT_EQ(pictures.picture(left), QStringLiteral("/p/new.png"));

    // One FIFO stands in for two of the files in turn. With no writer at its other end, a blocking
    // open would never return, so a hang here means that the type was not checked first.
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    link(fifo, "backgrounds");
    EXPECT_EQ(pictures.picture(left), std::nullopt);
    EXPECT_FALSE(pictures.setPicture(right, QStringLiteral("/p/b.png")));
    // As with the unreadable list, the failure has to come before an entry is written.
    EXPECT_FALSE(QFile::exists(v1.filePath(QStringLiteral("output.HDMI-A-1"))));
    // The list is made readable again first, so that same-on-all is the only irregular file in the
    // next two checks.
    link("../dotfiles/backgrounds", "backgrounds");
    link(fifo, "same-on-all");
    EXPECT_EQ(pictures.picture(left), std::nullopt);
    EXPECT_FALSE(pictures.setPicture(left, QStringLiteral("/p/c.png")));
    struct stat info {};
    // Still a FIFO, so the refused update neither replaced it nor removed it.
    EXPECT_TRUE(::stat(fifo.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    // This device gives bytes without end, so reading to the end of the file would not finish. The
    // line after it restores same-on-all, which leaves the entry as the only reason for the empty
    // answer.
    link("/dev/zero", "output.DP-1");
    link("../dotfiles/same-on-all", "same-on-all");
    EXPECT_EQ(pictures.picture(left), std::nullopt);
}

// ---- Budgie on Wayland -------------------------------------------------------------------------

// One picture fills every output: the primary's own is set, the others share it, and the menu says so.
TEST(BudgieWaylandTest, ThePrimaryOutputsPictureIsShownOnAll) {
    // left comes first in the list and is the one treated as primary.
    fakes::FakeScreenSource screens({left, right});
    fakes::FakeDesktopPictures* desktop = nullptr;
    // The function receives a narrowed source that holds the primary alone, so the desktop it
    // makes knows of no other output.
    PrimaryOutputDesktopPictures pictures(screens, [&](const ScreenSource& primary) {
        EXPECT_EQ(primary.screens(), QList<Screen>{left});
        auto made = std::make_unique<fakes::FakeDesktopPictures>();
        // A plain pointer kept for looking at the calls. Ownership leaves with the return, so it
        // may be used only while pictures keeps the desktop.
        desktop = made.get();
        return made;
    });
    // Accepted and remembered but not passed on. The desktop is still unset, which is why
    // picture(right) has no answer yet.
    ASSERT_TRUE(pictures.setPicture(right, QStringLiteral("/p/right.png")));
    EXPECT_EQ(pictures.picture(right), std::nullopt) << "nothing is shown yet";
    ASSERT_TRUE(pictures.setPicture(left, QStringLiteral("/p/left.png")));
    // Exactly one call: the earlier picture for right did not reach the desktop, not even once the
    // primary's was set.
    ASSERT_EQ(desktop->sets.size(), 1);
    EXPECT_EQ(desktop->sets.front().file, QStringLiteral("/p/left.png"));
    EXPECT_EQ(pictures.picture(left), QStringLiteral("/p/left.png"));
    // Each output answers with the file set for it, although the screen of right shows left.png.
    EXPECT_EQ(pictures.picture(right), QStringLiteral("/p/right.png"));
    EXPECT_EQ(pictures.menuNote(),
              QStringLiteral("Pozostałe monitory pokazują tę samą tapetę co monitor główny."));
    // With a single output there are no others to explain. The note follows the source's present
    // list, not the one at construction.
    screens.list = {left};
    EXPECT_EQ(pictures.menuNote(), std::nullopt);
}

// ---- output pixels -----------------------------------------------------------------------------

TEST(OutputPixelsTest, CurrentModesTurnedWithTheOutput) {
    // The mode counts, not the scaled rect: HEADLESS-1 is 1600x1000, not 1066x666. DP-2 is turned
    // by 270 degrees, so 2560x1440 becomes 1440x2560, and the inactive DP-3 is left out.
    const QByteArray sway = R"([
      {"name": "HEADLESS-1", "active": true, "scale": 1.5, "transform": "normal",
       "current_mode": {"width": 1600, "height": 1000, "refresh": 60000}, "rect": {"width": 1066, "height": 666}},
      {"name": "DP-2", "active": true, "transform": "flipped-270", "current_mode": {"width": 2560, "height": 1440}},
      {"name": "DP-3", "active": false, "current_mode": {"width": 1920, "height": 1080}}])";
    EXPECT_EQ(swayOutputPixels(sway), (OutputPixels{{QStringLiteral("HEADLESS-1"), QSize(1600, 1000)},
                                                    {QStringLiteral("DP-2"), QSize(1440, 2560)}}));
    // Hyprland gives the transform as a number: 3 is a 270 degree turn and makes 1920x1080 into
    // 1080x1920. The scale of 1.67 changes nothing, DP-4 is left out as disabled, and DP-1, which
    // lacks that field, counts as enabled.
    const QByteArray hyprland = R"([
      {"name": "eDP-1", "width": 2880, "height": 1800, "scale": 1.67, "transform": 0, "disabled": false},
      {"name": "DP-1", "width": 1920, "height": 1080, "scale": 1.0, "transform": 3},
      {"name": "DP-4", "width": 1920, "height": 1080, "disabled": true}])";
    EXPECT_EQ(hyprlandOutputPixels(hyprland), (OutputPixels{{QStringLiteral("eDP-1"), QSize(2880, 1800)},
                                                            {QStringLiteral("DP-1"), QSize(1080, 1920)}}));
    // Text that cannot be parsed gives an empty map, the same as a tool that names no outputs.
    EXPECT_TRUE(swayOutputPixels("not json").isEmpty());
}

// What a Wayland compositor announces, output by output: its modes (flags, size) and its transform.
TEST(OutputPixelsTest, WaylandOutputsAtTheirCurrentModeTurned) {
    constexpr uint32_t current = WL_OUTPUT_MODE_CURRENT, preferred = WL_OUTPUT_MODE_PREFERRED;
    struct Case {
        QString name;
        QList<std::pair<uint32_t, QSize>> modes;
        int32_t transform;
        QSize pixels; // empty: Qt's numbers stand
    };
    // Quarter turns swap width and height, flipped or not; half turns do not. DP-1 takes its
    // current mode although the preferred one is larger and comes first. The last two give
    // nothing: one has no current mode, the other no name to file it under.
    const QList<Case> cases = {
        {QStringLiteral("DP-1"),
         {{preferred, QSize(3840, 2160)}, {current, QSize(2560, 1440)}, {0, QSize(1920, 1080)}},
         WL_OUTPUT_TRANSFORM_NORMAL,
         QSize(2560, 1440)},
        // A mode switch announces the new current mode after the old one.
        {QStringLiteral("eDP-1"),
         {{current | preferred, QSize(2880, 1800)}, {current, QSize(1440, 900)}},
         WL_OUTPUT_TRANSFORM_NORMAL,
         QSize(1440, 900)},
        {QStringLiteral("t90"), {{current, QSize(1600, 1000)}}, WL_OUTPUT_TRANSFORM_90, QSize(1000, 1600)},
        {QStringLiteral("t180"), {{current, QSize(1600, 1000)}}, WL_OUTPUT_TRANSFORM_180, QSize(1600, 1000)},
        {QStringLiteral("t270"), {{current, QSize(1600, 1000)}}, WL_OUTPUT_TRANSFORM_270, QSize(1000, 1600)},
        {QStringLiteral("f"), {{current, QSize(1600, 1000)}}, WL_OUTPUT_TRANSFORM_FLIPPED, QSize(1600, 1000)},
        {QStringLiteral("f90"),
         {{current, QSize(1600, 1000)}},
         WL_OUTPUT_TRANSFORM_FLIPPED_90,
         QSize(1000, 1600)},
        {QStringLiteral("f180"),
         {{current, QSize(1600, 1000)}},
         WL_OUTPUT_TRANSFORM_FLIPPED_180,
         QSize(1600, 1000)},
        {QStringLiteral("f270"),
         {{current, QSize(1600, 1000)}},
         WL_OUTPUT_TRANSFORM_FLIPPED_270,
         QSize(1000, 1600)},
        {QStringLiteral("HDMI-A-1"), {{preferred, QSize(1920, 1080)}}, WL_OUTPUT_TRANSFORM_NORMAL, QSize()},
        {QString(), {{current, QSize(1920, 1080)}}, WL_OUTPUT_TRANSFORM_NORMAL, QSize()},
    };
    QList<WaylandOutput> outputs;
    OutputPixels expected;
    for (const Case& c : cases) {
        // Starts without a mode. The modes are then announced in the order of the case, as later
        // current ones replace earlier ones.
        WaylandOutput output{c.name, {}, c.transform};
        for (const auto& [flags, size] : c.modes)
            output.announceMode(flags, size.width(), size.height());
        outputs.append(output);
        // An output of unknown size must be absent from the map. An entry with an empty size would
        // not compare equal.
        if (!c.pixels.isEmpty())
            expected.insert(c.name, c.pixels);
    }
    EXPECT_EQ(waylandOutputPixels(outputs), expected);
}

// A compositor that never answers, one that talks nonsense and one that is not there: nothing, in
// the time given, and Qt's numbers stand.
TEST(OutputPixelsTest, AWaylandCompositorThatFailsGivesNothingInTime) {
    QTemporaryDir dir;
    // Makes a Unix socket that listens and returns its descriptor, which the test closes itself.
    // The kernel completes a connection without an accept, so a client gets through and then waits
    // for an answer.
    const auto listening = [&](const char* name) {
        const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(name)));
        sockaddr_un address{};
        // The address was zeroed above, so the path copied next ends in a zero byte. It has to be
        // shorter than sun_path, which holds 108 bytes on Linux.
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(socket, 4), 0);
        return socket;
    };
    const int silent = listening("wayland-silent");
    const int babbling = listening("wayland-babbling");
    // Serves one client and then ends. It has to run beside the test, since the query below blocks
    // while it waits for these bytes.
    std::thread babbler([babbling] {
        const int client = ::accept(babbling, nullptr, nullptr);
        const char nonsense[] = "\x01\0\0\0\x07\0\x0c\0not wayland at all";
        // sizeof is needed because the text holds zero bytes, at which strlen would stop. Whether
        // the write succeeded does not matter here.
        [[maybe_unused]] const auto written = ::write(client, nonsense, sizeof nonsense);
        ::close(client);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(askWaylandOutputs(dir.filePath(QStringLiteral("wayland-silent")), 300).isEmpty());
    // Far above the 300 ms allowed, so a slow machine passes while an endless wait does not.
    EXPECT_LT(clock.elapsed(), 5000) << "it waited on a compositor that does not answer";
    EXPECT_TRUE(askWaylandOutputs(dir.filePath(QStringLiteral("wayland-babbling")), 5000).isEmpty());
    // No socket exists under this name, so here the connection itself fails.
    EXPECT_TRUE(askWaylandOutputs(dir.filePath(QStringLiteral("wayland-gone")), 300).isEmpty());
    EXPECT_TRUE(askWaylandOutputs(QString(), 300).isEmpty());
    // Can end only because the babbling query above connected: without a client, accept would go
    // on blocking. A thread that is still joinable when destroyed ends the program.
    babbler.join();
    ::close(silent);
    ::close(babbling);
}

// On X11, XWayland included, RandR gives Qt the real pixels; sway's and Hyprland's tools name the
// same outputs either way.
TEST(OutputPixelsTest, EveryWaylandSessionAsksItsCompositorWhereQtRunsOnWayland) {
    // For these kinds the platform Qt runs on decides: both Wayland names give a query and xcb
    // gives none. Unsupported is among them, so an unknown Wayland desktop is asked as well.
    for (const DesktopKind kind :
         {DesktopKind::Gnome, DesktopKind::Kde, DesktopKind::Wlroots, DesktopKind::Cosmic,
          DesktopKind::BudgieWayland, DesktopKind::Unsupported}) {
        EXPECT_TRUE(outputPixelQuery(kind, QStringLiteral("wayland")));
        EXPECT_TRUE(outputPixelQuery(kind, QStringLiteral("wayland-egl")));
        EXPECT_FALSE(outputPixelQuery(kind, QStringLiteral("xcb")));
    }
    EXPECT_TRUE(outputPixelQuery(DesktopKind::Sway, QStringLiteral("xcb")));
    EXPECT_TRUE(outputPixelQuery(DesktopKind::Hyprland, QStringLiteral("xcb")));
}

// ---- the shared contract -----------------------------------------------------------------------

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;

// Hands the subject a share in the folder as its last field, so the script, the runtime folder and
// the files stay in place after the function that built them has returned.
DesktopPicturesSubject subject(std::unique_ptr<DesktopPictures> pictures,
                               std::shared_ptr<SwaybgFolder> folder) {
    return DesktopPicturesSubject{std::move(pictures), {left, right}, folder->dir.path(), true, folder};
}

// Each entry holds a function instead of a finished backend, so every call builds its own folder
// and no files or processes are shared between subjects.
INSTANTIATE_TEST_SUITE_P(
    Wayland, DesktopPicturesContract,
    testing::Values(
        DesktopPicturesBackend{"Swaybg",
                               [] {
                                   auto folder = std::make_shared<SwaybgFolder>();
                                   return subject(folder->make(), folder);
                               }},
        DesktopPicturesBackend{"Hyprpaper07",
                               [] {
                                   // The folder serves twice: it holds the fake hyprctl and
                                   // supplies the swaybg backend that Hyprland falls back on.
                                   auto folder = std::make_shared<SwaybgFolder>();
                                   return subject(
                                       std::make_unique<HyprlandDesktopPictures>(
                                           folder->make(), writeFakeHyprctl(folder->dir.path(), "0.7")),
                                       folder);
                               }},
        DesktopPicturesBackend{
            "BudgieWayland",
            [] {
                // Held by a shared pointer because the backend is given the source by reference,
                // which would dangle once this function returned.
                auto screens = std::make_shared<fakes::FakeScreenSource>(QList<Screen>{left, right});
                auto folder = std::make_shared<SwaybgFolder>();
                auto pictures =
                    std::make_unique<PrimaryOutputDesktopPictures>(*screens, [](const ScreenSource&) {
                        // The desktop is a fake in memory, so this entry exercises the rule about
                        // the primary output and starts no process.
                        return std::make_unique<fakes::FakeDesktopPictures>();
                    });
                // Written out instead of calling subject(), because two things must be kept alive
                // here. The pair puts the screens and the folder into the one field for that.
                return DesktopPicturesSubject{
                    std::move(pictures),
                    {left, right},
                    folder->dir.path(),
                    true,
                    std::make_shared<
                        std::pair<std::shared_ptr<fakes::FakeScreenSource>, std::shared_ptr<SwaybgFolder>>>(
                        screens, folder)};
            }},
        DesktopPicturesBackend{"Cosmic",
                               [] {
                                   // Used only as a temporary folder here. Its "v1" does not exist
                                   // when the backend is made, so the contract starts without a
                                   // list or entries.
                                   auto folder = std::make_shared<SwaybgFolder>();
                                   return subject(std::make_unique<CosmicDesktopPictures>(
                                                      folder->dir.filePath(QStringLiteral("v1"))),
                                                  folder);
                               }}),
    contract::backendName);

} // namespace
} // namespace pallimar

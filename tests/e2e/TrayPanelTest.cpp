// The whole program in a private XFCE session with a panel: what a user sees and chooses in the tray
// reaches the settings, the autostart folder and the desktop.
#include "DbusMenu.h"
#include "DesktopTesting.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pallimar::e2e {
namespace {

using fakes::grabRootWindow;
using fakes::run;
using fakes::waitUntil;
using namespace std::chrono_literals;

constexpr int panelHeight = 32;

QString configHome() {
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

QJsonObject storedSettings() {
    QFile file(configHome() + QStringLiteral("/pallimar/settings.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The picture xfdesktop shows on the only monitor of the session.
QString desktopPicture() {
    return run(QStringLiteral("xfconf-query"),
               {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                QStringLiteral("/backdrop/screen0/monitorscreen/workspace0/last-image")})
        .value_or(QString())
        .trimmed();
}

// Screenshots for people to look at, when PALLIMAR_SCREENSHOTS names a folder.
void keepScreenshot(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("PALLIMAR_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Where the panel strip changed between two screenshots: the tray icon, if it appeared.
std::optional<QPoint> changedSpot(const QImage& before, const QImage& after) {
    QRect changed;
    for (int y = 0; y < panelHeight; ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    if (changed.width() < 8 || changed.height() < 8)
        return std::nullopt;
    return changed.center();
}

// Copies `from` into `to`, folders included.
bool copyTree(const QString& from, const QString& to) {
    const QFileInfo source(from);
    if (source.isFile())
        return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries))
        if (!copyTree(entry.filePath(), QDir(to).filePath(entry.fileName())))
            return false;
    return true;
}

class TrayPanel : public testing::Test {
protected:
    // The program refuses to run from /tmp, where build trees of throw-away clones often live, so it
    // runs from a copy of its bin/, lib/ and share/ folders in /var/tmp.
    static void SetUpTestSuite() {
        installed = std::make_unique<QTemporaryDir>(QStringLiteral("/var/tmp/pallimar-e2e-XXXXXX"));
        const QDir build = QFileInfo(QStringLiteral(PALLIMAR_PROGRAM)).dir();
        const QDir copy(installed->path());
        ASSERT_TRUE(copyTree(build.filePath(QStringLiteral("pallimar")),
                             copy.filePath(QStringLiteral("bin/pallimar"))));
        // Its tray module, resources and icons, as an installed tree has them.
        for (const QString& folder : {QStringLiteral("lib"), QStringLiteral("share")})
            ASSERT_TRUE(copyTree(build.filePath(QStringLiteral("../") + folder), copy.filePath(folder)));
    }
    static void TearDownTestSuite() { installed.reset(); }
    static inline std::unique_ptr<QTemporaryDir> installed;

    void SetUp() override { ASSERT_TRUE(bus.isConnected()); }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000))
                program.kill();
            program.waitForFinished(5000);
        }
    }

    void seedSettings(const QJsonObject& values) {
        QDir().mkpath(configHome() + QStringLiteral("/pallimar"));
        QFile file(configHome() + QStringLiteral("/pallimar/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(values).toJson());
    }

    // Starts the program as the desktop does, with no argument.
    static void launch(QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(installed->filePath(QStringLiteral("bin/pallimar")), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    void start() {
        launch(program);
        ASSERT_TRUE(waitUntil([&] { return (item = registeredItem(bus)).has_value(); }, 60s))
            << "the program never registered a tray item";
    }

    // A panel with a tray, started now and stopped when the result goes.
    static std::unique_ptr<QProcess, void (*)(QProcess*)> startPanel() {
        std::unique_ptr<QProcess, void (*)(QProcess*)> panel(new QProcess, [](QProcess* process) {
            process->closeWriteChannel(); // ends `cat`, and with it the panel
            process->waitForFinished(15000);
            delete process;
        });
        panel->setProcessChannelMode(QProcess::ForwardedChannels);
        panel->start(QStringLiteral(PALLIMAR_WITH_PANEL), {QStringLiteral("cat")});
        panel->waitForStarted(10000);
        return panel;
    }

    // Starts the program again while it runs: that copy must end at once, successfully.
    void launchAgain() {
        QProcess again;
        launch(again);
        ASSERT_TRUE(again.waitForFinished(15000)) << "the second copy kept running";
        EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again.exitCode(), 0);
    }

    // The Pallimar window, when it is on screen within `within`.
    static QString pallimarWindow(std::chrono::milliseconds within) {
        std::optional<QString> found;
        waitUntil(
            [&] {
                found =
                    run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^Pallimar$")});
                return found && !found->trimmed().isEmpty();
            },
            within);
        return found.value_or(QString()).trimmed().section(u'\n', 0, 0);
    }

    void keepWindowScreenshot(const QString& window, const QString& name) {
        waitUntil([] { return false; }, 700ms); // drawn
        const QStringList geometry = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                                     QStringLiteral("--shell"), window})
                                         .value_or(QString())
                                         .split(u'\n');
        const auto value = [&](const char* key) {
            for (const QString& line : geometry)
                if (line.startsWith(QLatin1String(key) + u'='))
                    return line.section(u'=', 1).toInt();
            return 0;
        };
        keepScreenshot(grabRootWindow().copy(value("X"), value("Y"), value("WIDTH"), value("HEIGHT")), name);
    }

    const MenuNode* menuItem(const QString& label) {
        layout = menuLayout(bus, *item);
        return layout ? layout->find(label) : nullptr;
    }

    bool isChecked(const QString& label) {
        const MenuNode* node = menuItem(label);
        return node && node->checked();
    }

    void click(const QString& label) {
        const MenuNode* node = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (node = menuItem(label)) != nullptr; }, 20s))
            << "no menu item " << label.toStdString();
        ASSERT_TRUE(clickMenuItem(bus, *item, node->id));
    }

    // Opens the menu with a click on the icon, as a user does, and keeps a screenshot of it. A left
    // click shows the program's own menu, a right click the panel's rendering of the exported one.
    void photographMenu(QPoint icon, int button, const QString& name) {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y()),
             QStringLiteral("click"), QString::number(button)});
        waitUntil([] { return false; }, 1500ms);
        keepScreenshot(grabRootWindow(), name);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        waitUntil([] { return false; }, 500ms);
    }

    // The program's visible dialog (its only kind of window), once it is on screen.
    QString dialogWindow() {
        std::optional<QString> found;
        waitUntil(
            [&] {
                found = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--classname"), QStringLiteral("^pallimar$")});
                return found && !found->trimmed().isEmpty();
            },
            30s);
        const QString window = found.value_or(QString()).trimmed().section(u'\n', 0, 0);
        if (!window.isEmpty())
            run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return window;
    }

    void press(const QString& window, const QString& key) {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), window, key});
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    QProcess program;
    std::optional<QString> item;
    std::optional<MenuNode> layout;
};

TEST_F(TrayPanel, EverySettingIsOneClickAwayAndReachesTheDesktop) {
    seedSettings({{QStringLiteral("loginAsked"), true}});
    const QImage before = grabRootWindow();
    start();

    // The icon shows in the panel, and the first wallpaper on the desktop.
    QString picture;
    ASSERT_TRUE(
        waitUntil([&] { return (picture = desktopPicture()).contains(QLatin1String("/Orvelle/")); }, 60s))
        << "the desktop never showed a wallpaper of ours: " << picture.toStdString();
    std::optional<QPoint> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = changedSpot(before, grabRootWindow())).has_value(); }, 20s))
        << "no icon appeared in the panel";
    keepScreenshot(grabRootWindow().copy(0, 0, 400, panelHeight), QStringLiteral("panel"));
    photographMenu(*icon, 1, QStringLiteral("menu-en"));

    // A palette: stored, and a different picture on the desktop.
    click(QStringLiteral("Ocean"));
    ASSERT_TRUE(waitUntil(
        [] { return storedSettings().value(QStringLiteral("palette")) == QStringLiteral("ocean"); }));
    ASSERT_TRUE(waitUntil([&] { return desktopPicture() != picture; }, 30s));
    picture = desktopPicture();

    // Readable text: off at first; stored, checked and drawn once chosen.
    EXPECT_FALSE(isChecked(QStringLiteral("Readable text")));
    click(QStringLiteral("Readable text"));
    ASSERT_TRUE(waitUntil([] { return storedSettings().value(QStringLiteral("readableText")) == true; }));
    EXPECT_TRUE(waitUntil([&] { return isChecked(QStringLiteral("Readable text")); }));
    ASSERT_TRUE(waitUntil([&] { return desktopPicture() != picture; }, 30s));
    picture = desktopPicture();
    waitUntil([] { return false; }, 1s);
    keepScreenshot(grabRootWindow(), QStringLiteral("wallpaper-readable-text"));

    // French: the menu speaks French at once.
    click(QStringLiteral("Français"));
    EXPECT_TRUE(waitUntil([&] { return menuItem(QStringLiteral("Palette de couleurs")) != nullptr; }));
    click(QStringLiteral("Polski"));
    EXPECT_TRUE(waitUntil([&] { return menuItem(QStringLiteral("Paleta kolorów")) != nullptr; }));
    photographMenu(*icon, 3, QStringLiteral("menu-pl"));

    // Open at login: a valid autostart entry appears.
    click(QStringLiteral("Uruchamiaj przy logowaniu"));
    const QString entry = configHome() + QStringLiteral("/autostart/org.pallimar.Pallimar.desktop");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(entry); }));
    EXPECT_TRUE(run(QStringLiteral("desktop-file-validate"), {entry}).has_value());
    EXPECT_TRUE(waitUntil([&] { return isChecked(QStringLiteral("Uruchamiaj przy logowaniu")); }));

    // The editor: typed text is saved, shown on the item and drawn on the wallpaper.
    click(QStringLiteral("Edytuj własny tekst…"));
    const QString window = dialogWindow();
    ASSERT_FALSE(window.isEmpty()) << "the editor never showed";
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--window"), window, QStringLiteral("Dzien dobry")});
    waitUntil([] { return false; }, 500ms);
    keepScreenshot(grabRootWindow(), QStringLiteral("editor"));
    press(window, QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil(
        [] { return storedSettings().value(QStringLiteral("customText")) == QStringLiteral("Dzien dobry"); },
        20s))
        << "stored: " << storedSettings().value(QStringLiteral("customText")).toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return itemToolTip(bus, *item) == QStringLiteral("Dzien dobry"); }));
    // Beside the icon, where the panel shows labels; this one does not, and the menu says so.
    EXPECT_EQ(itemText(bus, *item, QStringLiteral("XAyatanaLabel")), QStringLiteral("Dzien dobry"));
    EXPECT_EQ(itemText(bus, *item, QStringLiteral("XAyatanaLabelGuide")), QStringLiteral("Dzien dobry"));
    EXPECT_EQ(menuItem(QStringLiteral("Pokazuj tekst w panelu"))->enabled(), false);
    // A panel asks the item itself on a left click only when it ignores that the item is a menu.
    EXPECT_EQ(
        run(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"),
                                      QStringLiteral("-d"), item->section(u'/', 0, 0), QStringLiteral("-o"),
                                      QStringLiteral("/StatusNotifierItem"), QStringLiteral("-p")})
            .value_or(QString())
            .contains(QLatin1String("readonly b ItemIsMenu = true")),
        true);
    EXPECT_TRUE(waitUntil([&] { return desktopPicture() != picture; }, 30s));
    waitUntil([] { return false; }, 1s);
    keepScreenshot(grabRootWindow(), QStringLiteral("wallpaper-with-text"));
}

TEST_F(TrayPanel, FirstStartAsksOnceWhetherToOpenAtLogin) {
    const QString entry = configHome() + QStringLiteral("/autostart/org.pallimar.Pallimar.desktop");
    ASSERT_FALSE(QFile::exists(entry));
    start();
    const QString window = dialogWindow();
    ASSERT_FALSE(window.isEmpty()) << "no question at the first start";
    EXPECT_EQ(storedSettings().value(QStringLiteral("loginAsked")), true); // settled before the answer
    keepScreenshot(grabRootWindow(), QStringLiteral("login-question"));
    press(window, QStringLiteral("Return")); // the default answer: yes
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(entry); }));
    EXPECT_TRUE(waitUntil([&] { return isChecked(QStringLiteral("Open at login")); }));
}

// Without a panel at the start: the program waits for one, and meanwhile the window is the way in.
using LateOrNoPanel = TrayPanel;

TEST_F(LateOrNoPanel, TheItemAppearsWhenThePanelStartsLaterAndNoWindowOpens) {
    seedSettings(
        {{QStringLiteral("loginAsked"), true}, {QStringLiteral("languageMode"), QStringLiteral("fr")}});
    launch(program);
    QString picture;
    ASSERT_TRUE(
        waitUntil([&] { return (picture = desktopPicture()).contains(QLatin1String("/Orvelle/")); }, 60s));

    // The panel comes after the program, as when an autostart wins the race against it.
    auto panel = startPanel();
    ASSERT_TRUE(waitUntil([&] { return (item = registeredItem(bus)).has_value(); }, 30s))
        << "the item never reached the panel that started later";
    EXPECT_NE(menuItem(QStringLiteral("Palette de couleurs")), nullptr);
    EXPECT_NE(menuItem(QStringLiteral("Quitter jusqu’à la prochaine connexion")), nullptr);
    // Exclusive choices are radio items; settings that are on or off are check marks.
    ASSERT_NE(menuItem(QStringLiteral("Français")), nullptr);
    EXPECT_EQ(menuItem(QStringLiteral("Français"))->properties.value(QStringLiteral("toggle-type")),
              QStringLiteral("radio"));
    EXPECT_EQ(menuItem(QStringLiteral("Grain"))->properties.value(QStringLiteral("toggle-type")),
              QStringLiteral("checkmark"));
    // A tray came in time: no window opens by itself.
    EXPECT_TRUE(pallimarWindow(14s).isEmpty());

    // Started again: the running copy shows its window, this time without the no-tray line.
    launchAgain();
    const QString window = pallimarWindow(20s);
    ASSERT_FALSE(window.isEmpty()) << "a second launch showed no window";
    keepWindowScreenshot(window, QStringLiteral("window-with-tray-fr"));

    // The panel restarts: the item comes back into the new one.
    panel.reset();
    ASSERT_TRUE(waitUntil([&] { return !registeredItem(bus).has_value(); }, 20s));
    panel = startPanel();
    EXPECT_TRUE(waitUntil([&] { return registeredItem(bus).has_value(); }, 30s))
        << "the item never came back after the panel restarted";
}

TEST_F(LateOrNoPanel, WithoutATrayTheWindowOpensAndItsChoicesReachTheDesktop) {
    seedSettings({{QStringLiteral("loginAsked"), true}});
    launch(program);
    QString picture;
    ASSERT_TRUE(
        waitUntil([&] { return (picture = desktopPicture()).contains(QLatin1String("/Orvelle/")); }, 60s));
    const QString window = pallimarWindow(30s);
    ASSERT_FALSE(window.isEmpty()) << "no window without a tray";
    keepWindowScreenshot(window, QStringLiteral("window-no-tray-en"));

    // The palette list has the focus first; the next palette is one key away.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    press(window, QStringLiteral("Down"));
    ASSERT_TRUE(waitUntil(
        [] {
            return storedSettings().value(QStringLiteral("palette")).toString() !=
                       QStringLiteral("seasonal") &&
                   storedSettings().contains(QStringLiteral("palette"));
        },
        20s))
        << "choosing in the window stored nothing";
    EXPECT_TRUE(waitUntil([&] { return desktopPicture() != picture; }, 30s));
}

// The first start without a tray: the question comes first and alone, the window after it, in front,
// and the window's first choice then works.
TEST_F(LateOrNoPanel, WithoutATrayTheFirstStartAsksBeforeTheWindowOpens) {
    launch(program);
    const QString question = dialogWindow();
    ASSERT_FALSE(question.isEmpty()) << "no question at the first start";
    const auto visibleWindows = [] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--classname"), QStringLiteral("^pallimar$")})
            .value_or(QString())
            .split(u'\n', Qt::SkipEmptyParts);
    };
    // Well past the time the window opens without a tray: the question is still the only window.
    waitUntil([] { return false; }, 12s);
    EXPECT_EQ(visibleWindows(), QStringList{question.trimmed()});
    keepScreenshot(grabRootWindow(), QStringLiteral("first-start-no-tray-question"));
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}); // not now
    ASSERT_TRUE(waitUntil([&] { return !visibleWindows().contains(question.trimmed()); }, 20s))
        << "the question stayed";
    const QString window = pallimarWindow(20s);
    ASSERT_FALSE(window.isEmpty()) << "no window after the question";
    EXPECT_EQ(visibleWindows(), QStringList{window});
    keepWindowScreenshot(window, QStringLiteral("first-start-no-tray-window"));
    EXPECT_EQ(storedSettings().value(QStringLiteral("loginAsked")), true);

    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    press(window, QStringLiteral("Down"));
    EXPECT_TRUE(waitUntil(
        [] {
            return storedSettings().contains(QStringLiteral("palette")) &&
                   storedSettings().value(QStringLiteral("palette")).toString() != QStringLiteral("seasonal");
        },
        20s))
        << "the window's first choice stored nothing";
}

TEST_F(LateOrNoPanel, ASecondLaunchShowsTheWindowAndEndsSuccessfully) {
    // Someone without a tray on purpose: the window does not open by itself, a second launch opens it.
    seedSettings({{QStringLiteral("loginAsked"), true},
                  {QStringLiteral("languageMode"), QStringLiteral("pl")},
                  {QStringLiteral("skipWindowWithoutTray"), true}});
    launch(program);
    ASSERT_TRUE(waitUntil([&] { return desktopPicture().contains(QLatin1String("/Orvelle/")); }, 60s));
    launchAgain();
    const QString window = pallimarWindow(20s);
    ASSERT_FALSE(window.isEmpty()) << "a second launch showed no window";
    keepWindowScreenshot(window, QStringLiteral("window-second-launch-pl"));
    EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace
} // namespace pallimar::e2e

/*
 * Checks the single line displayProblem gives when Qt could not start, or that it gives none. The
 * environment and the three probes are passed in, so no display, compositor or plugin is needed. A
 * table covers the choice between Wayland and X11 in English, and a second test checks the German
 * and Polish wording.
 */
#include "app/linux/DisplayCheck.h"

#include <gtest/gtest.h>

namespace pallimar {
namespace {

// One session as the environment describes it and the machine answers, and what the program says.
struct DisplayCase {
    // An empty string in this or the next two fields leaves the variable unset instead of setting
    // it to an empty value.
    const char* display;
    const char* waylandDisplay;
    const char* sessionType;
    // The three flags are the probes' fixed answers, whichever display is asked about.
    bool waylandPlugin;
    bool waylandAnswers;
    bool xAnswers;
    // Compared with the whole message, so any change of wording must be made here as well.
    const char* problem; // nullptr: Qt can start
};

// The rows pin down which display counts. With type x11 and DISPLAY :99, a Wayland display that
// answers does not help: the X failure is reported. WAYLAND_DISPLAY alone marks a Wayland session
// even when the type is empty, and type wayland without that variable means wayland-0. When
// Wayland fails, the X reason follows after a semicolon. In the tty row all probes say yes, yet
// with neither variable set there is no session.
const DisplayCase cases[] = {
    {":0", "", "x11", false, false, true, nullptr},
    {":0", "", "", true, false, false,
     "pallimar: cannot start in this desktop session: cannot open the X display :0"},
    {":99", "", "x11", true, true, false,
     "pallimar: cannot start in this desktop session: cannot open the X display :99"},
    {"", "wayland-1", "wayland", true, true, false, nullptr},
    // Without the plugin, Qt falls back to XWayland where there is one.
    {":1", "wayland-1", "wayland", false, true, true, nullptr},
    {"", "wayland-1", "wayland", false, true, false,
     "pallimar: cannot start in this desktop session: Qt's Wayland platform plugin is not installed (Debian "
     "package qt6-wayland); DISPLAY is unset"},
    {":1", "wayland-1", "", false, true, false,
     "pallimar: cannot start in this desktop session: Qt's Wayland platform plugin is not installed (Debian "
     "package qt6-wayland); cannot open the X display :1"},
    {"", "", "wayland", true, false, false,
     "pallimar: cannot start in this desktop session: cannot connect to the Wayland display wayland-0; "
     "DISPLAY "
     "is unset"},
    {"", "", "tty", true, true, true,
     "pallimar: no desktop session to run in (DISPLAY and WAYLAND_DISPLAY are unset); --export renders a "
     "wallpaper without one, see --help"},
};

TEST(DisplayCheckTest, SaysWhyQtCannotStartInOneLine) {
    for (const DisplayCase& c : cases) {
        // Starts empty, so the variables of the session running the tests cannot leak into a case.
        QProcessEnvironment environment;
        const auto set = [&](const char* name, const char* value) {
            if (*value)
                environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        };
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.waylandDisplay);
        set("XDG_SESSION_TYPE", c.sessionType);
        set("XDG_RUNTIME_DIR", "/run/user/1000");
        // The lambdas refer to the current row and ignore the names they are given; the names are
        // checked through the messages instead.
        const DisplayProbes probes{[&] { return c.waylandPlugin; },
                                   [&](const QString&, const QString&) { return c.waylandAnswers; },
                                   [&](const QString&) { return c.xAnswers; }};
        const std::optional<QString> problem = displayProblem(environment, probes, QStringLiteral("en"));
        const std::string what = std::string(c.display) + " | " + c.waylandDisplay + " | " + c.sessionType;
        if (c.problem)
            EXPECT_EQ(problem, QString::fromUtf8(c.problem)) << what;
        else
            EXPECT_FALSE(problem) << what << ": " << problem->toStdString();

        // The platform a user chose is left to Qt.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Reuses the row's environment and probes, so rows that had a problem a moment ago must
        // now report none.
        EXPECT_FALSE(displayProblem(environment, probes, QStringLiteral("en"))) << what;
    }
}

TEST(DisplayCheckTest, SaysItInTheInterfaceLanguage) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":1"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1"));
    // The plugin is present but neither display answers, so the German message has to join two
    // translated reasons.
    const DisplayProbes probes{[] { return true; }, [](const QString&, const QString&) { return false; },
                               [](const QString&) { return false; }};
    EXPECT_EQ(displayProblem(environment, probes, QStringLiteral("de")),
              QStringLiteral("pallimar: Start in dieser Desktop-Sitzung nicht möglich: keine Verbindung zum "
                             "Wayland-Display wayland-1; das X-Display :1 lässt sich nicht öffnen"));
    // With nothing set, the same probes lead to the no-session message instead of a connection
    // failure.
    EXPECT_EQ(
        displayProblem(QProcessEnvironment(), probes, QStringLiteral("pl")),
        QStringLiteral("pallimar: brak sesji pulpitu, w której można by uruchomić aplikację (zmienne DISPLAY "
                       "i WAYLAND_DISPLAY nie są ustawione); opcja --export tworzy tapetę bez niej, zobacz "
                       "--help"));
}

} // namespace
} // namespace pallimar

/*
 * Keeps the desktop wallpaper in step with the date, the settings, the screens and the desktop
 * style. Heartbeats, system events, calendar changes and menu choices lead to update(), which
 * condenses what the picture depends on into one text key and, unless forced, applies a wallpaper
 * only when that key is new or a reapply is pending. recordSuccess() and recordFailure() then
 * store the key, error and retry time that the next pass checks. Setters that affect the picture
 * change the value in memory, write it to the store, then rebuild the menu and force a pass.
 */
#include "app/App.h"

#include "app/Housekeeping.h"
#include "calendar/CalendarDay.h"
#include "core/Log.h"
#include "l10n/AppLanguage.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"
#include "render/CustomText.h"

#include <QCryptographicHash>
#include <QLocale>

#include <algorithm>

namespace pallimar {
namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The shortest digits that read back as the same double, so 1.25 gives "1.25" and two scales that
// differ at all give different keys.
QString number(qreal value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The initializers read parts_, not the moved-from parameter, so parts_ must stay declared ahead
// of settings_ and wallpapers_ in the class: members are built in declaration order.
App::App(AppParts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts))
    , settings_(loadSettings(parts_.store, parts_.preferredLanguages()))
    , wallpapers_(parts_.wallpaperFolder, parts_.renderer, parts_.desktop) {
    // The rest of this class reaches the calendar only through these four hooks, so replacing them
    // swaps the calendar without touching agenda_.
    hooks.setCalendarOnChange = [this](std::function<void()> onChange) {
        agenda_.setOnChange(std::move(onChange));
    };
    hooks.tickCalendar = [this](bool enabled, bool force) { agenda_.tick(enabled, force); };
    hooks.calendarEvents = [this] { return agenda_.events(); };
    hooks.restoreCalendar = [this] { agenda_.restore(); };
    // Whoever wrote (the menu, the window, the calendar), the menu says whether changes are kept.
    parts_.store.onWriteErrorChanged = [this] {
        // Goes through the scheduler, so the menu is not rebuilt from inside the store's write.
        parts_.scheduler.schedule(0ms, this, [this] { hooks.rebuildMenu(); });
    };
}

App::~App() {
    // The callback captures this; a store that outlives the object must not call into it.
    parts_.store.onWriteErrorChanged = nullptr;
}

void App::launch() {
    if (!hooks.mayRun())
        return;
    hooks.createStatusItem();
    hooks.rebuildMenu();
    startServices();
}

// The first wallpaper pass comes from the last line, one second on. Until then displayReadyAt_
// holds back unforced passes, such as one set off by the calendar restore.
void App::startServices() {
    hooks.refreshLoginItem();
    parts_.scheduler.schedule(0ms, this, [this] { hooks.askLaunchAtLoginOnce(); });
    migrateSettings();
    removeRetiredScreenSaverFiles(parts_.libraryFolder, parts_.wallpaperFolder);
    connectSystemEvents();
    // Set before the restore is queued below, so that a change it reports already reaches the menu
    // and the wallpaper.
    hooks.setCalendarOnChange([this] {
        hooks.rebuildMenu();
        update(false);
    });
    parts_.scheduler.repeat(heartbeat, this, [this] { update(false); });
    parts_.scheduler.schedule(0ms, this, [this] { hooks.restoreCalendar(); });
    hooks.rebuildMenu();
    scheduleDisplayUpdate(1s);
}

void App::connectSystemEvents() {
    SystemEvents* events = &parts_.systemEvents;
    connect(events, &SystemEvents::wake, this, [this] {
        scheduleDisplayUpdate(2s);
        hooks.tickCalendar(includesEvents(settings_.fourthContent), true);
    });
    connect(events, &SystemEvents::screenChanged, this, [this] { scheduleDisplayUpdate(1500ms); });
    connect(events, &SystemEvents::spaceChanged, this, [this] { scheduleDisplayUpdate(500ms); });
    connect(events, &SystemEvents::systemLocaleChanged, this, [this] {
        if (settings_.languageMode == QLatin1String("system"))
            update(false);
    });
    // The render key holds the appearance resolved from the style: a style that changes nothing
    // rendered renders nothing.
    connect(events, &SystemEvents::desktopStyleChanged, this, [this] { update(false); });
}

void App::migrateSettings() {
    migrateSettingsOnce(parts_.store, settings_);
}

// Marks the picture for reapplying even if the key is unchanged, since the desktop may have
// dropped it. Only one such update is pending: a wake at 0 s plans one for 2 s, and a screen
// change at 0.3 s cancels it and plans 1.8 s instead. A heartbeat in between is stopped by
// displayReadyAt_.
void App::scheduleDisplayUpdate(milliseconds after) {
    needsReapply_ = true;
    displayReadyAt_ = parts_.clock.now().addMSecs(after.count());
    parts_.scheduler.cancel(pendingDisplayUpdate_);
    pendingDisplayUpdate_ = parts_.scheduler.schedule(after, this, [this] {
        pendingDisplayUpdate_ = 0;
        update(false);
    });
}

// Empty when the fourth column shows no events, so calendar changes then leave the render key
// alone.
QList<AgendaEvent> App::passEvents() const {
    return includesEvents(settings_.fourthContent) ? hooks.calendarEvents() : QList<AgendaEvent>{};
}

// Holds the day but not the time: the key stays equal until midnight, and the first heartbeat
// after it sees a new one. An input that changes between passes sets off an unforced redraw only
// through this text.
QString App::renderKey(const QDateTime& now, const QList<Screen>& screens,
                       const QList<AgendaEvent>& events) const {
    const Calendar calendar = calendarNow(parts_.clock);
    QStringList screenItems;
    screenItems.reserve(screens.size());
    // The size rendered counts on its own: a compositor busy at login may tell an output's pixels
    // only later, with Qt's numbers unchanged.
    for (const Screen& screen : screens) {
        // An unknown size becomes QSize(), which is -1 x -1, so the key changes once the real
        // pixels are known.
        const QSize pixels = wallpaperPixelSize(screen).value_or(QSize());
        screenItems.append(QStringLiteral("%1:(%2, %3):%4:%5x%6")
                               .arg(screenID(screen), number(screen.frame.width()),
                                    number(screen.frame.height()), number(screen.scale),
                                    number(pixels.width()), number(pixels.height())));
    }
    // Sorted so that the same screens listed in another order give the same key.
    std::sort(screenItems.begin(), screenItems.end());
    // With both styles rendered, the appearance entry is one fixed word, so a switch between light
    // and dark does not change the key.
    const QStringList parts{
        calendar.date(now).toString(Qt::ISODate),
        QString::fromUtf8(calendar.timeZone.id()),
        boolText(settings_.gradient),
        settings_.palette,
        rendersBothStyles()
            ? automaticAppearanceValue
            : rawValue(settings_.appearance.resolved(parts_.systemEvents.desktopStyle().colorScheme)),
        boolText(settings_.grainEnabled),
        boolText(contrastHelp()),
        rawValue(settings_.highlight),
        settings_.customText,
        settings_.language,
        screenItems.join(u';'),
        rawValue(settings_.fourthContent),
        eventsDigest(events),
    };
    return parts.join(u'|');
}

// The isEmpty() test matters on the first call: an empty list equals the initial cached list, and
// without the test the digest would be returned blank. A SHA-256 digest in hex is never empty
// afterwards.
QString App::eventsDigest(const QList<AgendaEvent>& events) const {
    // Every heartbeat asks; the list rarely changes, and comparing it costs far less than hashing it.
    if (digestedEvents_ != events || digest_.isEmpty()) {
        digestedEvents_ = events;
        digest_ = QString::fromLatin1(
            QCryptographicHash::hash(agendaJson(events), QCryptographicHash::Sha256).toHex());
    }
    return digest_;
}

bool App::rendersBothStyles() const {
    return settings_.appearance.automatic && parts_.desktop.switchesWithStyle();
}

WallpaperRequest App::request(const QDateTime& now, const QList<AgendaEvent>& events) const {
    WallpaperRequest r;
    r.date = now;
    r.gradient = settings_.gradient;
    r.palette = settings_.palette;
    // When both styles are rendered this request is the light one; update() passes Dark to apply()
    // separately.
    r.appearance = rendersBothStyles()
                       ? Appearance::Light
                       : settings_.appearance.resolved(parts_.systemEvents.desktopStyle().colorScheme);
    r.texture = settings_.texture;
    r.grainEnabled = settings_.grainEnabled;
    r.contrastHelp = contrastHelp();
    r.highlight = settings_.highlight;
    r.customText = settings_.customText;
    r.language = settings_.language;
    r.fourthContent = settings_.fourthContent;
    r.events = events;
    r.timeZone = parts_.clock.timeZone();
    return r;
}

void App::update(bool force) {
    if (settings_.languageMode == QLatin1String("system")) {
        const QString language = preferredAppLanguage(parts_.store, parts_.preferredLanguages());
        if (language != settings_.language) {
            settings_.language = language;
            needsReapply_ = true;
            hooks.rebuildMenu();
        }
    }
    hooks.refreshStatusTitle();
    // The tick comes before the events are read, so what it changes at once is already in this
    // pass's key.
    hooks.tickCalendar(includesEvents(settings_.fourthContent), false);
    const QList<AgendaEvent> events = passEvents();
    // Read once and shared by the key and the request, so both name the same day even around
    // midnight.
    const QDateTime now = parts_.clock.now();
    const QList<Screen> screens = usableScreens(parts_.screens.screens());
    const QString key = renderKey(now, screens, events);

    // A forced pass skips all three checks: nothing new to show, a failed attempt still waiting
    // for its retry, and displays still settling.
    if (!force) {
        if (!needsReapply_ && key == lastKey_)
            return;
        if (nextRetryAt_ && now < *nextRetryAt_)
            return;
        if (displayReadyAt_ && now < *displayReadyAt_)
            return;
    }

    // Set before the attempt and cleared only by recordSuccess(), so a failed pass stays pending
    // even if its key equals the last one applied.
    needsReapply_ = true;
    // The planned cleanup belonged to the previous set of files; a success plans a new one.
    parts_.scheduler.cancel(pendingCleanup_);
    const std::optional<AppError> previousError = error_;
    const QStringList previouslyLeft = wallpapers_.leftToUser();
    const auto darkStyle = rendersBothStyles() ? std::optional(Appearance::Dark) : std::nullopt;
    if (const auto applied = wallpapers_.apply(key, screens, request(now, events), darkStyle))
        recordSuccess(key);
    else {
        recordFailure(applied.error());
        pruneUnusedWallpapers(screens);
    }
    // The menu is rebuilt only if the error or the screens left to the user changed, so a retry
    // failing the same way does not touch it.
    if (error_ != previousError || wallpapers_.leftToUser() != previouslyLeft)
        hooks.rebuildMenu();
}

std::optional<QString> App::errorText() const {
    if (!error_)
        return std::nullopt;
    return describe(*error_, settings_.language);
}

// Taking screens back does not alter the key, so the forced pass in settingsChanged() is what gets
// the picture applied.
void App::showOurWallpaperAgain() {
    wallpapers_.takeBackScreens();
    settingsChanged();
}

void App::recordSuccess(const QString& key) {
    lastKey_ = key;
    needsReapply_ = false;
    error_.reset();
    nextRetryAt_.reset();
    scheduleCleanup(cleanupAfter);
}

// A repeated error is logged once, but each failure starts the wait anew. Success clears error_,
// so the same error after a recovery is logged again.
void App::recordFailure(const AppError& error) {
    if (error_ != error)
        logLine(logText(error));
    error_ = error;
    nextRetryAt_ = parts_.clock.now().addMSecs(retryAfter.count());
}

void App::scheduleCleanup(milliseconds after) {
    parts_.scheduler.cancel(pendingCleanup_);
    pendingCleanup_ = parts_.scheduler.schedule(after, this, [this] {
        pendingCleanup_ = 0;
        pruneOldWallpapers();
    });
}

void App::pruneOldWallpapers() {
    // Old files go only after a successful pass with nothing pending; until then they may still be
    // needed.
    if (needsReapply_ || error_ || wallpapers_.preparedByScreen().isEmpty())
        return;
    switch (wallpapers_.showing(usableScreens(parts_.screens.screens()))) {
    case Wallpapers::Showing::OtherScreens:
        return;
    case Wallpapers::Showing::SomethingElse:
        // Nothing is deleted here. The reapply comes first, and its success plans the next
        // cleanup.
        scheduleDisplayUpdate(1s);
        return;
    case Wallpapers::Showing::Prepared:
        break;
    }
    const auto pruned = pruneGeneratedWallpapers(wallpapers_.folder(), wallpapers_.preparedFiles());
    if (!pruned) {
        logLine(QStringLiteral("wallpaper cleanup: ") + logText(pruned.error()));
        scheduleCleanup(retryAfter);
    }
}

void App::pruneUnusedWallpapers(const QList<Screen>& screens) {
    const std::optional<QStringList> keeping = wallpapers_.mayBeShown(screens);
    // No list means it is not known what may be on screen, so nothing is deleted.
    if (!keeping)
        return;
    if (const auto pruned = pruneGeneratedWallpapers(wallpapers_.folder(), *keeping); !pruned)
        logLine(QStringLiteral("wallpaper cleanup: ") + logText(pruned.error()));
}

std::optional<QString> App::settingsErrorText() const {
    const std::optional<AppError>& error = parts_.store.writeError();
    if (!error)
        return std::nullopt;
    // Qualified because the class inherits QObject's own tr(), which an unqualified call would
    // find first.
    return pallimar::tr(
               QStringLiteral("Zmiany obowiązują tylko do zamknięcia aplikacji, bo nie można zapisać "
                              "pliku ustawień."),
               settings_.language) +
           u' ' + describe(*error, settings_.language);
}

void App::settingsChanged() {
    hooks.rebuildMenu();
    update(true);
}

void App::save(const Status& written) {
    // The change holds for this run either way; the next start will not see it.
    if (!written)
        logLine(QStringLiteral("settings not saved: ") + logText(written.error()));
}

void App::chooseLanguage(const QString& mode) {
    // An unknown code changes nothing, in memory or in the store.
    if (mode != QLatin1String("system") && !languageCodes().contains(mode))
        return;
    settings_.languageMode = mode;
    save(parts_.store.setText(settingsKey::languageMode, mode));
    // Must follow the write above, because the language is worked out from the store.
    settings_.language = preferredAppLanguage(parts_.store, parts_.preferredLanguages());
    settingsChanged();
}

void App::setCustomText(const QString& text) {
    // The cleaned text is used for memory, store and key alike.
    settings_.customText = cleanCustomText(text);
    save(parts_.store.setText(settingsKey::customText, settings_.customText));
    settingsChanged();
}

void App::chooseFourthContent(const QString& raw) {
    const auto content = fourthColumnContent(raw);
    if (!content)
        return;
    settings_.fourthContent = *content;
    save(parts_.store.setText(settingsKey::fourthColumnContent, raw));
    settingsChanged();
}

void App::choosePalette(const QString& id) {
    settings_.palette = id;
    save(parts_.store.setText(settingsKey::palette, id));
    settingsChanged();
}

void App::chooseAppearance(const AppearanceChoice& appearance) {
    settings_.appearance = appearance;
    save(parts_.store.setText(settingsKey::appearance, rawValue(appearance)));
    settingsChanged();
}

void App::chooseHighlight(Highlight highlight) {
    settings_.highlight = highlight;
    save(parts_.store.setText(settingsKey::highlight, rawValue(highlight)));
    settingsChanged();
}

void App::toggleGradient() {
    settings_.gradient = !settings_.gradient;
    save(parts_.store.setBoolean(settingsKey::gradient, settings_.gradient));
    settingsChanged();
}

void App::toggleGrain() {
    settings_.grainEnabled = !settings_.grainEnabled;
    save(parts_.store.setBoolean(settingsKey::grainEnabled, settings_.grainEnabled));
    settingsChanged();
}

void App::toggleReadableText() {
    settings_.readableText = !settings_.readableText;
    save(parts_.store.setBoolean(settingsKey::readableText, settings_.readableText));
    settingsChanged();
}

// A desktop that asks for more contrast gets readable text whatever the setting says.
bool App::contrastHelp() const {
    // Read afresh on each call, so a change of desktop contrast shows up in the key at the next
    // pass.
    return settings_.readableText || parts_.systemEvents.desktopStyle().highContrast;
}

void App::toggleTextInMenuBar() {
    settings_.showTextInMenuBar = !settings_.showTextInMenuBar;
    save(parts_.store.setBoolean(settingsKey::showTextInMenuBar, settings_.showTextInMenuBar));
    // No wallpaper pass: this setting is in neither the key nor the request.
    hooks.rebuildMenu();
}

} // namespace pallimar

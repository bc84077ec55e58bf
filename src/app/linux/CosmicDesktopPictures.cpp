#include "app/linux/CosmicDesktopPictures.h"

#include "app/linux/DesktopErrors.h"
#include "core/FileSystem.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>

namespace pallimar {
namespace {

// A RON string; control characters never reach here (see setPicture).
QString ronString(const QString& text) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// Reads the RON string that starts at `text[at]` (a '"'); on success `at` is past its end.
std::optional<QString> readRonString(const QString& text, qsizetype& at) {
    if (at >= text.size() || text[at] != u'"')
        return std::nullopt;
    QString value;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] == u'"') {
            at = i + 1;
            return value;
        }
        if (text[i] == u'\\') {
            if (++i >= text.size() || (text[i] != u'"' && text[i] != u'\\'))
                return std::nullopt;
        }
        value += text[i];
    }
    return std::nullopt;
}

void skipSpace(const QString& text, qsizetype& at) {
    while (at < text.size() && text[at].isSpace())
        ++at;
}

bool hasControlCharacters(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// The folder is the user's configuration: its files may be links into a dotfiles folder, and are read
// and written through them.
Result<QString> readFile(const QString& path) {
    constexpr qint64 largestFile = 1 << 20; // far beyond any list of outputs or entry
    const Result<QByteArray> content = readRegularFile(path, largestFile, Links::follow);
    if (!content)
        return std::unexpected(content.error());
    return QString::fromUtf8(*content);
}

Status writeFile(const QString& path, const QString& text) {
    return writeFileThroughLinks(path, text.toUtf8(), 0666);
}

} // namespace

QString cosmicEntry(const QString& output, const QString& file) {
    return QStringLiteral("(\n"
                          "    output: %1,\n"
                          "    source: Path(%2),\n"
                          "    filter_by_theme: false,\n"
                          "    rotation_frequency: 900,\n"
                          "    filter_method: Lanczos,\n"
                          "    scaling_mode: Zoom,\n"
                          "    sampling_method: Alphanumeric,\n"
                          ")")
        .arg(ronString(output), ronString(file));
}

QString cosmicStringList(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items)
        quoted.append(ronString(item));
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

std::optional<QStringList> parseCosmicStringList(const QString& text) {
    qsizetype at = 0;
    skipSpace(text, at);
    if (at >= text.size() || text[at++] != u'[')
        return std::nullopt;
    QStringList items;
    for (;;) {
        skipSpace(text, at);
        if (at < text.size() && text[at] == u']')
            break;
        const auto item = readRonString(text, at);
        if (!item)
            return std::nullopt;
        items.append(*item);
        skipSpace(text, at);
        if (at < text.size() && text[at] == u',')
            ++at;
        else if (at >= text.size() || text[at] != u']')
            return std::nullopt;
    }
    ++at;
    skipSpace(text, at);
    return at == text.size() ? std::optional(items) : std::nullopt;
}

std::optional<QString> cosmicEntryPath(const QString& entry) {
    const qsizetype source = entry.indexOf(QLatin1String("source:"));
    if (source < 0)
        return std::nullopt;
    qsizetype at = source + 7;
    skipSpace(entry, at);
    if (!entry.mid(at).startsWith(QLatin1String("Path(")))
        return std::nullopt;
    at += 5;
    skipSpace(entry, at);
    return readRonString(entry, at);
}

CosmicDesktopPictures::CosmicDesktopPictures(QString configFolder)
    : configFolder_(std::move(configFolder)) {}

QString CosmicDesktopPictures::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/cosmic/com.system76.CosmicBackground/v1");
}

ShownPicture CosmicDesktopPictures::shownPicture(const Screen& screen) const {
    if (!screen.displayNumber)
        return ShownPicture::unknown();
    const QDir folder(configFolder_);
    const QString sameOnAll =
        readFile(folder.filePath(QStringLiteral("same-on-all"))).value_or(QString()).trimmed();
    // One background on every output is the user's choice; anything else, we cannot read.
    if (sameOnAll != QLatin1String("false"))
        return sameOnAll == QLatin1String("true") ? ShownPicture::other() : ShownPicture::unknown();
    const auto listed =
        parseCosmicStringList(readFile(folder.filePath(QStringLiteral("backgrounds"))).value_or(QString()));
    if (!listed)
        return ShownPicture::unknown();
    if (!listed->contains(*screen.displayNumber))
        return ShownPicture::other(); // the output shows the background of all outputs
    const auto entry = readFile(folder.filePath(QStringLiteral("output.") + *screen.displayNumber));
    if (!entry)
        return ShownPicture::unknown();
    const auto path = cosmicEntryPath(*entry);
    return path ? ShownPicture::of(*path) : ShownPicture::other(); // a colour or a gradient
}

Status CosmicDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    // The output name becomes part of a file name.
    if (!screen.displayNumber || screen.displayNumber->isEmpty() || screen.displayNumber->contains(u'/') ||
        screen.displayNumber->startsWith(u'.') || hasControlCharacters(*screen.displayNumber))
        return std::unexpected(desktopErrors::unnamedMonitor());
    if (hasControlCharacters(file))
        return std::unexpected(desktopErrors::unacceptedPath(QStringLiteral("COSMIC"), file));
    const QString& output = *screen.displayNumber;
    const QDir folder(configFolder_);
    if (Status made = makeFolders(configFolder_); !made)
        return made;

    // An unreadable list is not ours to drop: refuse rather than lose the user's outputs.
    const QString listPath = folder.filePath(QStringLiteral("backgrounds"));
    const Result<QString> existing = readFile(listPath);
    if (!existing && existing.error().code != ENOENT)
        return std::unexpected(existing.error());
    auto listed = existing ? parseCosmicStringList(*existing) : std::optional(QStringList());
    if (!listed)
        return std::unexpected(platformError(
            QStringLiteral("Plik %1 nie jest listą monitorów, więc aplikacja go nie zmienia."), {listPath}));

    // The entry first: the service reads the list and then each listed output's entry.
    if (Status written =
            writeFile(folder.filePath(QStringLiteral("output.") + output), cosmicEntry(output, file));
        !written)
        return written;
    if (!listed->contains(output)) {
        listed->append(output);
        if (Status written = writeFile(listPath, cosmicStringList(*listed)); !written)
            return written;
    }
    // The service reloads on every change: leave a file that already says so alone.
    const QString sameOnAll = folder.filePath(QStringLiteral("same-on-all"));
    if (readFile(sameOnAll).value_or(QString()).trimmed() == QLatin1String("false"))
        return {};
    return writeFile(sameOnAll, QStringLiteral("false"));
}

} // namespace pallimar

/*
 * Turns the words of an export command into options, or into a usage error made of a sentence and
 * its details. parseExportOptions reads up to two positional words, then walks the rest, pairing
 * each option with its value and handing both to apply, which checks the value and stores it; the
 * first error ends the parse. exportQuestion is a separate scan that has to pair names with values
 * in the same way, so both rely on optionNames.
 */
#include "app/ExportOptions.h"

#include "l10n/Translation.h"
#include "render/Renderer.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pallimar {
namespace {

constexpr auto usageDomain = "Usage";

// The details stand in placeholder order, the first for %1. The code 2 equals the exit status
// exportWallpaper gives for misuse.
std::unexpected<AppError> misuse(const char* sentence, QStringList details) {
    return failure(QString::fromLatin1(usageDomain), 2, QString::fromUtf8(sentence), std::move(details));
}

std::unexpected<AppError> badValue(const QString& option, const QString& value, const QStringList& allowed) {
    return misuse("nieprawidłowa wartość opcji %1: „%2” (dozwolone: %3)",
                  {option, value, allowed.join(QStringLiteral(", "))});
}

// Every option here takes a value. A new name also needs its own branch in apply, whose last
// branch treats whatever is left as --highlight.
constexpr std::array optionNames{"--size", "--text", "--calendar", "--language", "--highlight"};

bool isOption(const QString& word) {
    return word.startsWith(QLatin1String("--"));
}

// Sets the option `name`, one of `optionNames`, from `value`.
Status apply(ExportOptions& options, const QString& name, const QString& value) {
    if (name == QLatin1String("--size")) {
        const std::optional<QSize> size = parseWallpaperSize(value);
        if (!size)
            return misuse(
                "nieprawidłowy rozmiar „%1”: podaj SZEROKOŚĆxWYSOKOŚĆ, co najmniej %2x%3 i najwyżej "
                "%4 mln pikseli",
                {value, QString::number(minimumWallpaperWidth), QString::number(minimumWallpaperHeight),
                 QString::number(maxWallpaperPixels / 1'000'000)});
        options.size = *size;
    } else if (name == QLatin1String("--text")) {
        options.text = value;
    } else if (name == QLatin1String("--calendar")) {
        if (value.isEmpty())
            return misuse("opcja %1 wymaga wartości", {name});
        // Repeating --calendar adds a source; repeating another option overwrites its earlier
        // value.
        options.calendars.append(value);
    } else if (name == QLatin1String("--language")) {
        if (!languageCodes().contains(value))
            return badValue(name, value, languageCodes());
        options.language = value;
    } else {
        const std::optional<Highlight> highlight = parseHighlight(value);
        if (!highlight) {
            QStringList allowed;
            for (Highlight each : allHighlights)
                allowed.append(rawValue(each));
            return badValue(name, value, allowed);
        }
        options.highlight = *highlight;
    }
    return {};
}

} // namespace

std::optional<ExportQuestion> exportQuestion(const QStringList& words) {
    for (qsizetype next = 0; next < words.size(); ++next) {
        const QString& word = words[next];
        if (word == QLatin1String("--help"))
            return ExportQuestion::help;
        if (word == QLatin1String("--version"))
            return ExportQuestion::version;
        // Skipping the value keeps "--text --help" from counting as a question. "--text=x" equals
        // no known name, so nothing is skipped after it: its value sits in the same word.
        if (std::ranges::any_of(optionNames, [&](const char* known) { return word == QLatin1String(known); }))
            ++next; // its value
    }
    return std::nullopt;
}

std::optional<QSize> parseWallpaperSize(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,9})[xX]([0-9]{1,9})$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // At most nine digits a side keep the product below 10^18, so it cannot overflow qint64, and
    // each side fits an int.
    const qint64 width = match.capturedView(1).toLongLong();
    const qint64 height = match.capturedView(2).toLongLong();
    if (width < minimumWallpaperWidth || height < minimumWallpaperHeight ||
        width * height > maxWallpaperPixels)
        return std::nullopt;
    return QSize(int(width), int(height));
}

Result<ExportOptions> parseExportOptions(const QStringList& words) {
    ExportOptions options;
    qsizetype next = 0;
    if (next < words.size() && !isOption(words[next]))
        options.appearance = parseAppearance(words[next++]).value_or(defaultAppearance);
    // `next` is 1 only if an appearance word, known or not, was consumed; when the words open with
    // an option, no palette is read.
    if (next == 1 && next < words.size() && !isOption(words[next])) {
        if (findPalette(words[next]))
            options.palette = words[next];
        ++next;
    }
    for (; next < words.size(); ++next) {
        const QString& word = words[next];
        if (!isOption(word))
            continue; // stray words have always been ignored
        // Only the first "=" splits: "--text=a=b" gives the value "a=b", and "--text=" an empty
        // value that still counts as given.
        const qsizetype equals = word.indexOf(u'=');
        const QString name = equals < 0 ? word : word.left(equals);
        if (std::ranges::none_of(optionNames,
                                 [&](const char* known) { return name == QLatin1String(known); }))
            return misuse("nieznana opcja %1, zobacz --help", {name});
        QString value;
        if (equals >= 0)
            value = word.mid(equals + 1);
        else if (next + 1 < words.size())
            value = words[++next];
        else
            return misuse("opcja %1 wymaga wartości", {name});
        if (Status applied = apply(options, name, value); !applied)
            return std::unexpected(applied.error());
    }
    return options;
}

} // namespace pallimar

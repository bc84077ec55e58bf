#pragma once

#include "core/AppError.h"
#include "render/WallpaperOptions.h"

#include <QSize>
#include <QStringList>

#include <optional>

namespace pallimar {

// What `pallimar --export DATE FILE [APPEARANCE [PALETTE]] [OPTION…]` asks for beyond the day and the file.
struct ExportOptions {
    Appearance appearance = defaultAppearance;
    QString palette = QString::fromLatin1(defaultPaletteId);
    QSize size{2560, 1600};
    std::optional<QString> text; // --text
    QStringList calendars;       // --calendar, in the order given
    std::optional<QString> language;
    Highlight highlight = Highlight::Filled;
};

// The words after the file. The first two are the appearance and the palette unless they are options, each
// falling back silently to its default; then every word beginning with "--" is an option, its value the next
// word or the text after "=", and any other word is ignored. An unknown option, an option without its value
// and a value the option does not take are usage errors, described by a sentence of the string table.
Result<ExportOptions> parseExportOptions(const QStringList& words);

// What --help or --version among the words after --export asks to be answered instead of an export. A
// word that is an option's value ("--text --help") asks for nothing.
enum class ExportQuestion { help, version };
std::optional<ExportQuestion> exportQuestion(const QStringList& words);

// "WIDTHxHEIGHT" in pixels within the renderer's bounds; nothing for any other text.
std::optional<QSize> parseWallpaperSize(const QString& text);

} // namespace pallimar

#pragma once

#include "app/DesktopPictures.h"

namespace pallimar {

// COSMIC's background service follows its configuration folder
// (~/.config/cosmic/com.system76.CosmicBackground/v1/): "same-on-all" false, "backgrounds" listing
// the outputs with their own entry, and one "output.NAME" entry each. The service rejects an entry
// with a field it does not know, so entries are written in exactly its shape. Every file is replaced
// atomically, a linked one in the link's target, and outputs, entries and the "all" entry the user set
// are kept.
class CosmicDesktopPictures final : public DesktopPictures {
public:
    // `configFolder` is the v1 folder above.
    explicit CosmicDesktopPictures(QString configFolder);

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

    static QString defaultFolder();

private:
    QString configFolder_;
};

// RON text for the service's files.
QString cosmicEntry(const QString& output, const QString& file);
QString cosmicStringList(const QStringList& items);
// The strings of a RON list of strings; nothing when the text is not one.
std::optional<QStringList> parseCosmicStringList(const QString& text);
// The picture path of an entry whose source is a Path.
std::optional<QString> cosmicEntryPath(const QString& entry);

} // namespace pallimar

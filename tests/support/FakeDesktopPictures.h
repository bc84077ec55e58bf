#pragma once

#include "app/DesktopPictures.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace pallimar::fakes {

// Desktop pictures kept in memory, per screen identifier. Records every set; can be told to refuse
// sets (all, or those of some screens), to show another picture, as a user would choose one, and to
// give no answer about what it shows, as a desktop that is restarting. With `switchesStyles` it keeps
// a dark-style picture beside each one, as GNOME Shell does.
class FakeDesktopPictures final : public DesktopPictures {
public:
    struct Set {
        QString screen;
        QString file;
        QString dark;
    };

    ShownPicture shownPicture(const Screen& screen) const override {
        ++reads;
        if (!answers)
            return ShownPicture::unknown();
        const auto it = shown.constFind(screenID(screen));
        return it == shown.cend() ? ShownPicture::nothing()
                                  : ShownPicture::of(*it, true, shownDark.value(screenID(screen)));
    }

    Status setPicture(const Screen& screen, const QString& file) override {
        return setStyledPicture(screen, file, QString());
    }

    bool switchesWithStyle() const override { return switchesStyles; }
    Status setStyledPicture(const Screen& screen, const QString& file, const QString& dark) override {
        const QString id = screenID(screen);
        if (failAll || failing.contains(id))
            return failure(platformDomain, 0, QStringLiteral("the desktop refused the picture"));
        const QString darkFile = switchesStyles ? dark : QString();
        sets.append({id, file, darkFile});
        shown[id] = file;
        shownDark[id] = darkFile;
        return {};
    }

    std::optional<QString> menuNote() const override { return note; }

    QMap<QString, QString> shown;     // screen identifier → file on screen
    QMap<QString, QString> shownDark; // and the one in the dark style, if another
    bool switchesStyles = false;
    std::optional<QString> note;
    QList<Set> sets;
    QSet<QString> failing;
    bool failAll = false;
    bool answers = true;
    mutable int reads = 0;
};

} // namespace pallimar::fakes

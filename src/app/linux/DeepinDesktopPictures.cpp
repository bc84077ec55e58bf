/*
 * Reads and sets one monitor's picture through blocking calls on the session bus. Both operations
 * go through call(), which looks for a registered service each time, so one that starts or stops
 * between calls is noticed. Pictures are sent as file URLs and turned back into plain paths when
 * read.
 */
#include "app/linux/DeepinDesktopPictures.h"

#include "app/linux/DesktopErrors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

namespace pallimar {
namespace {

struct Service {
    QString name;
    QString path;
};
// In order of preference: when both names are registered, only the first is called.
const Service services[] = {
    {QStringLiteral("org.deepin.dde.Appearance1"), QStringLiteral("/org/deepin/dde/Appearance1")},
    {QStringLiteral("com.deepin.daemon.Appearance"), QStringLiteral("/com/deepin/daemon/Appearance")},
};

} // namespace

DeepinDesktopPictures::DeepinDesktopPictures(const QDBusConnection& sessionBus)
    : bus_(sessionBus) {}

Result<QString> DeepinDesktopPictures::call(const QString& method, const QVariantList& arguments) const {
    const QDBusConnectionInterface* names = bus_.interface();
    for (const Service& service : services) {
        if (!names || !names->isServiceRegistered(service.name))
            continue;
        QDBusMessage message =
            QDBusMessage::createMethodCall(service.name, service.path, service.name, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus_.call(message);
        // An error reply ends the search; the next service is tried only when this one is not
        // registered.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::unexpected(desktopErrors::refused(QStringLiteral("Deepin"), reply.errorMessage()));
        // A reply without values gives an empty string, which still counts as success for
        // setPicture().
        return reply.arguments().value(0).toString();
    }
    return std::unexpected(platformError(QStringLiteral("Usługa wyglądu pulpitu Deepin nie działa.")));
}

ShownPicture DeepinDesktopPictures::shownPicture(const Screen& screen) const {
    if (!screen.displayNumber)
        return ShownPicture::unknown();
    const auto shown =
        call(QStringLiteral("GetCurrentWorkspaceBackgroundForMonitor"), {*screen.displayNumber});
    if (!shown || shown->isEmpty())
        return ShownPicture::unknown();
    // A reply that is already a plain path has no file scheme and is passed on unchanged.
    const QUrl url(*shown);
    return ShownPicture::of(url.isLocalFile() ? url.toLocalFile() : *shown);
}

Status DeepinDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    if (!screen.displayNumber)
        return std::unexpected(desktopErrors::unnamedMonitor());
    // Encoded, "/tmp/a b.png" is sent with "a%20b.png" at its end.
    const auto set = call(QStringLiteral("SetMonitorBackground"),
                          {*screen.displayNumber, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    if (!set)
        return std::unexpected(set.error());
    return {};
}

} // namespace pallimar

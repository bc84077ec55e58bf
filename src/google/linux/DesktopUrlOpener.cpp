#include "google/linux/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QStringList>

namespace pallimar {

namespace {

// Qt's warning for a URL it cannot open quotes the whole URL, and ours carries the sign-in's state.
// While the call runs, messages go on to the usual handler with the query cut out, in every spelling
// Qt might print it in.
QtMessageHandler forwardTo = nullptr;
QStringList hiddenTexts;

void redactingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QString redacted = message;
    for (const QString& hidden : std::as_const(hiddenTexts))
        redacted.replace(hidden, QStringLiteral("…"));
    forwardTo(type, context, redacted);
}

} // namespace

bool DesktopUrlOpener::open(const QUrl& url) {
    for (const auto format : {QUrl::FullyEncoded, QUrl::PrettyDecoded, QUrl::FullyDecoded})
        if (const QString query = url.query(format); !query.isEmpty())
            hiddenTexts.append(query);
    forwardTo = qInstallMessageHandler(redactingHandler);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(forwardTo);
    hiddenTexts.clear();
    return opened;
}

} // namespace pallimar

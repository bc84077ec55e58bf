#include "l10n/ErrorText.h"

#include "l10n/Translation.h"

namespace pallimar {
namespace {

// `text` with "%1" … "%9" replaced by `details` in one pass, so a detail that itself holds "%2" stays as
// it is. A number without a detail is left in place.
QString substituteDetails(const QString& text, const QStringList& details) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        const int number = next.digitValue();
        if (text[i] == u'%' && number >= 1 && number <= details.size()) {
            result += details[number - 1];
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace

QString describe(const AppError& error, const QString& language) {
    if (!error.description.isEmpty())
        return substituteDetails(tr(error.description, language), error.details);
    return substituteDetails(tr(QStringLiteral("Nie udało się wykonać operacji. (Błąd %1 %2.)"), language),
                             {error.domain, QString::number(error.code)});
}

QString logText(const AppError& error) {
    return describe(error, QStringLiteral("en"));
}

} // namespace pallimar

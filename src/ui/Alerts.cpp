/*
 * Builds the program's message boxes and shows them modally. The make functions share one assembly
 * path, which escapes the texts and adds translated buttons, and the run functions pass the
 * finished box to runInFront, which blocks until it is closed. The two error boxes also carry
 * object names, by which raiseOpenDialog finds one that is already open.
 */
#include "ui/Alerts.h"

#include "l10n/Translation.h"
#include "ui/MenuBarIcon.h"

#include <QApplication>
#include <QPushButton>

namespace pallimar {

namespace {

// The box has no parent, so the returned pointer is its only owner. It has no buttons yet; without
// one added by the caller, Qt would supply its own OK button.
std::unique_ptr<QMessageBox> alert(const QString& message, const QString& information,
                                   const QString& language) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(tr(QStringLiteral("Orvelle"), language));
    box->setIconPixmap(appIcon().pixmap(64));
    // The message reads as the alert's heading, as in the custom-text editor.
    box->setTextFormat(Qt::RichText);
    // The text is parsed as rich text, so a less-than sign or ampersand in the message must be
    // escaped to appear literally.
    box->setText(QStringLiteral("<b>%1</b>").arg(message.toHtmlEscaped()));
    // Qt guesses whether an informative text is markup; an error description must show as written.
    box->setInformativeText(QStringLiteral("<p>%1</p>").arg(information.toHtmlEscaped()));
    return box;
}

std::unique_ptr<QMessageBox> alertWithOk(const QString& message, const QString& information,
                                         const QString& language) {
    auto box = alert(message, information, language);
    box->setDefaultButton(box->addButton(tr(QStringLiteral("OK"), language), QMessageBox::AcceptRole));
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> makeMoveAlert(const QString& language) {
    return alertWithOk(
        tr(QStringLiteral("Przenieś aplikację do folderu Programy"), language),
        tr(QStringLiteral("Przeciągnij aplikację do folderu Programy, a potem uruchom ją stamtąd."),
           language),
        language);
}

void runMoveAlert(const QString& language) {
    // The temporary box lives until the end of this statement, thus through the whole modal loop.
    runInFront(*makeMoveAlert(language));
}

std::unique_ptr<QMessageBox> makeLoginQuestion(const QString& language) {
    auto box =
        alert(tr(QStringLiteral("Uruchamiać przy logowaniu?"), language),
              tr(QStringLiteral("Aplikacja będzie codziennie aktualizować tapetę po zalogowaniu. Zmienisz "
                                "to w menu aplikacji."),
                 language),
              language);
    // runLoginQuestion recognises a yes by the default button, so this one must stay the default.
    box->setDefaultButton(box->addButton(tr(QStringLiteral("Tak"), language), QMessageBox::YesRole));
    box->addButton(tr(QStringLiteral("Nie teraz"), language), QMessageBox::NoRole);
    return box;
}

bool runLoginQuestion(const QString& language) {
    // Kept in a variable because the clicked button is read after the box has closed.
    const auto box = makeLoginQuestion(language);
    runInFront(*box);
    // Any other way out, such as Escape or closing the window, counts as no.
    return box->clickedButton() == box->defaultButton();
}

// Only a missing error shows the "no error" text; an empty one is shown as empty.
std::unique_ptr<QMessageBox> makeErrorDetails(const std::optional<QString>& errorText,
                                              const QString& language) {
    // The error's text comes in the interface language already.
    auto box = alertWithOk(tr(QStringLiteral("Nie udało się ustawić tapety"), language),
                           errorText ? *errorText : tr(QStringLiteral("Brak błędu"), language), language);
    box->setObjectName(errorDetailsName);
    return box;
}

void runErrorDetails(const std::optional<QString>& errorText, const QString& language) {
    runInFront(*makeErrorDetails(errorText, language));
}

std::unique_ptr<QMessageBox> makeSettingsErrorDetails(const QString& errorText, const QString& language) {
    auto box =
        alertWithOk(tr(QStringLiteral("Nie udało się zapisać ustawień"), language), errorText, language);
    box->setObjectName(settingsErrorDetailsName);
    return box;
}

void runSettingsErrorDetails(const QString& errorText, const QString& language) {
    runInFront(*makeSettingsErrorDetails(errorText, language));
}

// Closed or not yet shown dialogs can still be among the top-level widgets, hence the visibility
// check. Without a match nothing happens.
void raiseOpenDialog(const QString& objectName) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == objectName && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}

int runInFront(QMessageBox& box) {
    // Set before showing, because changing window flags hides a window that is already visible.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    // For boxes with custom buttons, as all those built here have, the returned number is opaque;
    // use clickedButton() to learn the answer.
    return box.exec();
}

} // namespace pallimar

#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>
#include <optional>

namespace pallimar {

// The program's alerts, in the interface language. Each make… function builds the alert (tests read
// it); the matching run… function shows it modally in front of every other window.

// Running from a place that will not exist at the next login: the user is asked to copy the program.
std::unique_ptr<QMessageBox> makeMoveAlert(const QString& language);
void runMoveAlert(const QString& language);

// The one-time question whether to start at login; "Yes" is the first and default button.
std::unique_ptr<QMessageBox> makeLoginQuestion(const QString& language);
bool runLoginQuestion(const QString& language);

// Why the last wallpaper update failed, or that nothing did.
std::unique_ptr<QMessageBox> makeErrorDetails(const std::optional<QString>& errorText,
                                              const QString& language);
void runErrorDetails(const std::optional<QString>& errorText, const QString& language);

// Why changes to the settings are not kept.
std::unique_ptr<QMessageBox> makeSettingsErrorDetails(const QString& errorText, const QString& language);
void runSettingsErrorDetails(const QString& errorText, const QString& language);

// The dialogs the program shows at most one of at a time, by their object names.
inline const QString customTextEditorName = QStringLiteral("customTextEditor");
inline const QString errorDetailsName = QStringLiteral("errorDetails");
inline const QString settingsErrorDetailsName = QStringLiteral("settingsErrorDetails");
// Brings the program's visible window called `objectName` to the front.
void raiseOpenDialog(const QString& objectName);

// Shows `box` modally on top of everything: a tray program has no active window of its own.
int runInFront(QMessageBox& box);

} // namespace pallimar

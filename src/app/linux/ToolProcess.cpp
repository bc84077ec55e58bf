/*
 * Runs an external program with a time limit and turns a failed start, a timeout, a crash or a
 * non-zero exit code into an error that names the program.
 */
#include "app/linux/ToolProcess.h"

#include <QFileInfo>
#include <QProcess>

namespace pallimar {

Result<QByteArray> runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    const QString name = QFileInfo(program).fileName();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return std::unexpected(platformError(QStringLiteral("Nie udało się uruchomić programu %1 (%2)."),
                                             {name, process.errorString()}));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process up to a second to be reaped before `process` is destroyed.
        process.waitForFinished(1000);
        return std::unexpected(platformError(QStringLiteral("%1 nie odpowiada."), {name}));
    }
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Standard error goes first, so that the cut to 200 characters falls on ordinary output
        // before it falls on the tool's complaint.
        const QString message = QString::fromUtf8(process.readAllStandardError() + output).trimmed();
        if (message.isEmpty())
            return std::unexpected(
                platformError(QStringLiteral("Program %1 zakończył działanie z błędem."), {name}));
        return std::unexpected(
            platformError(QStringLiteral("Program %1 zgłosił błąd: %2"), {name, message.left(200)}));
    }
    return output;
}

} // namespace pallimar

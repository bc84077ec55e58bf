#include "app/linux/ToolProcess.h"

#include <QFileInfo>
#include <QProcess>

namespace pallimar {

Result<QByteArray> runTool(const QString& facility, const QString& program, const QStringList& arguments,
                           int timeoutMs) {
    const auto error = [&](const QString& what) {
        return failure(QString::fromLatin1(platformDomain), 0, facility + QStringLiteral(": ") + what);
    };
    const QString name = QFileInfo(program).fileName();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return error(name + QStringLiteral(" could not be started: ") + process.errorString());
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return error(name + QStringLiteral(" did not finish: ") + process.errorString());
    }
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message = QString::fromUtf8(process.readAllStandardError() + output).trimmed();
        return error(message.isEmpty() ? name + QStringLiteral(" failed") : message.left(200));
    }
    return output;
}

} // namespace pallimar

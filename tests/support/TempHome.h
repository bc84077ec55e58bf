#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace pallimar::fakes {

// A private home for one test: HOME and the XDG folders point into a temporary folder and are
// restored afterwards, so no test reads or writes the real user's files.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    QString configHome() const;
    QString dataHome() const;

private:
    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace pallimar::fakes

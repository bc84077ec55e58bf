#pragma once

#include <QString>

namespace pallimar::fakes {

// Makes a folder refuse new files for the lifetime of the object, even for root: the immutable
// attribute when running as root (which ignores permission bits), mode 0500 otherwise.
class WriteProtectedFolder {
public:
    explicit WriteProtectedFolder(QString folder);
    ~WriteProtectedFolder();
    WriteProtectedFolder(const WriteProtectedFolder&) = delete;
    WriteProtectedFolder& operator=(const WriteProtectedFolder&) = delete;

    // Whether protecting `folder` works here (file systems without the attribute cannot, as root).
    static bool supported(const QString& folder);

private:
    QString folder_;
};

} // namespace pallimar::fakes

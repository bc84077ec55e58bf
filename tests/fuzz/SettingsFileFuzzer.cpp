// settings.json as the program reads it at start: the store opens the file, and every setting is
// read and validated from it.
#include "FuzzInput.h"

#include "app/Settings.h"
#include "core/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("settings.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(fuzzBytes(data, size));
    file.close();
    const auto store = pallimar::JsonSettingsStore::open(path);
    (void)pallimar::loadSettings(*store, {QStringLiteral("de-DE"), QStringLiteral("en")});
    (void)store->stringList(QStringLiteral("googleCalendarSelection"));
    return 0;
}

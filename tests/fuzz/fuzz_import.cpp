// Fuzz target: the import helper's reading of an Access file, on whatever bytes come.
#include "import/copy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("masuk.mdb"));
    const QString target = dir.filePath(QStringLiteral("keluar.db"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString error = kelumbar::import::copyAccessFile(source, target);
    // A refused file leaves nothing behind; a good one leaves the new database.
    if (!error.isEmpty() && QFile::exists(target))
        std::abort();
    QFile::remove(target);
    for (const auto* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1StringView(suffix));
    return 0;
}

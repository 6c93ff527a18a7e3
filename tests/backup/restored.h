#pragma once

#include "backup/sandaran.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"

#include <QSqlQuery>
#include <QString>

// Whether the database at path holds what `chosen` held, restored: the same rows and keys but
// one more journal entry, the restore's own "Pemulihan" at the end.
inline QString restoredFrom(const QString& path, const kelumbar::backup::Contents& chosen)
{
    using namespace Qt::StringLiterals;
    const auto now = kelumbar::backup::contentsOf(path);
    if (!now)
        return u"tidak dapat dibaca"_s;
    kelumbar::backup::Contents expected = chosen;
    expected.rows[u"sejarah"_s] += 1;
    if (!chosen.lastKeys.contains(u"sejarah"_s)) // the journal's first key: a row of its own
        expected.rows[u"sqlite_sequence"_s] += 1;
    expected.lastKeys[u"sejarah"_s] = chosen.journalEnd + 1;
    expected.journalEnd = chosen.journalEnd + 1;
    expected.chain = now->chain;
    if (!(*now == expected)) {
        QString why = u"isi berbeza:"_s;
        for (auto it = now->rows.cbegin(); it != now->rows.cend(); ++it)
            if (expected.rows.value(it.key()) != it.value())
                why +=
                    u" %1 %2/%3"_s.arg(it.key()).arg(it.value()).arg(expected.rows.value(it.key()));
        for (auto it = now->lastKeys.cbegin(); it != now->lastKeys.cend(); ++it)
            if (expected.lastKeys.value(it.key()) != it.value())
                why += u" kunci %1 %2/%3"_s.arg(it.key())
                           .arg(it.value())
                           .arg(expected.lastKeys.value(it.key()));
        if (now->journalEnd != expected.journalEnd || now->version != expected.version)
            why += u" akhir %1/%2 versi %3/%4"_s.arg(now->journalEnd)
                       .arg(expected.journalEnd)
                       .arg(now->version)
                       .arg(expected.version);
        return why;
    }
    kelumbar::store::Connection c(path);
    if (!c.open(nullptr))
        return u"tidak dibuka"_s;
    QSqlQuery q(c.database());
    if (!q.exec(u"SELECT jenis FROM sejarah ORDER BY id DESC LIMIT 1"_s) || !q.next())
        return u"tiada entri"_s;
    return q.value(0).toString() == u"Pemulihan" ? QString() : q.value(0).toString();
}

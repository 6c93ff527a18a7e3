#include "restore.h"

#include "snapshot.h"
#include "store/engine/dialect.h"
#include "store/engine/files.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "store/steps/steps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;
using kelumbar::store::resit::Lost;
using LostNotice = kelumbar::store::notis::Lost;

namespace kelumbar::backup {

namespace {

bool hasTable(const QSqlDatabase& db, const QString& name)
{
    return store::dialect::hasTable(db, name);
}

bool hasLostTable(const QSqlDatabase& db)
{
    return hasTable(db, store::resit::kLost);
}

// Receipts are numbered by year, so the last of 2026 and the first of 2027 do not join in one run.
bool sameSeries(const Lost& a, const Lost& b)
{
    return a.tahun == b.tahun;
}

// A notice's series is its kind and year together; number 5 of one kind does not follow number 4
// of another.
bool sameSeries(const LostNotice& a, const LostNotice& b)
{
    return a.jenis == b.jenis && a.tahun == b.tahun;
}

// Runs of consecutive numbers, each by its ends.
template <typename L> QString runs(const QList<L>& lost)
{
    QStringList parts;
    // Needs the list sorted by series and number, as receiptsAfter and noticesAfter give it, for
    // only neighbours are joined. With 101, 102, 103, 105 the first pass has i = 0 and j = 2, one
    // "hingga" part; the next has i = j = 3, a single number.
    for (qsizetype i = 0; i < lost.size();) {
        qsizetype j = i;
        while (j + 1 < lost.size() && sameSeries(lost[j + 1], lost[i]) &&
               lost[j + 1].bilangan == lost[j].bilangan + 1)
            ++j;
        parts << (i == j ? lost[i].number()
                         : u"%1 hingga %2"_s.arg(lost[i].number(), lost[j].number()));
        i = j + 1;
    }
    return parts.join(u", "_s);
}

} // namespace

QString lostRuns(const QList<Lost>& lost)
{
    return runs(lost);
}

QString lostRuns(const QList<LostNotice>& lost)
{
    return runs(lost);
}

std::optional<QList<Lost>> receiptsAfter(const QString& databasePath, const QString& file,
                                         QString* error)
{
    snapshot::Db now(databasePath, true), then(file, true);
    // When the current database does not open the other is not tried, so the reason told is that
    // of the first failure.
    if (!now.open(error) || !then.open(error))
        return std::nullopt;
    return receiptsAfter(now.database(), then.database(), error);
}

std::optional<QList<Lost>> receiptsAfter(const QSqlDatabase& nowDb, const QSqlDatabase& thenDb,
                                         QString* error)
{
    QList<Lost> out;
    QSqlQuery years(nowDb);
    years.setForwardOnly(true);
    const bool lostHere = hasLostTable(nowDb);
    // After an earlier restore a year may have lost numbers and no receipt left, so the years of
    // both tables count. The lost table is named only where it exists, else the whole query would
    // fail. The order by year keeps each series together for runs().
    if (!years.exec(
            lostHere ? u"SELECT tahun FROM resit UNION SELECT tahun FROM resit_hilang ORDER BY 1"_s
                     : u"SELECT DISTINCT tahun FROM resit ORDER BY 1"_s)) {
        if (error)
            *error = store::storeFailure(years.lastError());
        return std::nullopt;
    }
    while (years.next()) {
        const int year = years.value(0).toInt();
        QSqlError err;
        const qint64 known = store::resit::highest(thenDb, year, &err);
        // Negative means that the other database could not be asked. Any other answer is the bar:
        // with 100 known, the query below takes 101 and up.
        if (known < 0) {
            if (error)
                *error = store::storeFailure(err);
            return std::nullopt;
        }
        QSqlQuery q(nowDb);
        q.setForwardOnly(true);
        // A receipt still in the table comes with empty sandaran and dipulihkan, which restore()
        // fills in. A number lost before brings along those of the restore that lost it. The order
        // added at the end applies to both halves together, so old and new losses come out as one
        // sequence.
        QString sql =
            u"SELECT bilangan, masa, '' AS sandaran, '' AS dipulihkan FROM resit WHERE tahun = ? AND bilangan > ?"_s;
        if (lostHere)
            sql +=
                u" UNION ALL SELECT bilangan, masa, sandaran, dipulihkan FROM resit_hilang WHERE tahun = ? AND bilangan > ?"_s;
        q.prepare(sql + u" ORDER BY bilangan"_s);
        // Each half of the union has its own placeholders, so the same year and bar are bound once
        // more when the lost table is there.
        for (int i = 0; i < (lostHere ? 2 : 1); ++i) {
            q.addBindValue(year);
            q.addBindValue(known);
        }
        if (!q.exec()) {
            if (error)
                *error = store::storeFailure(q.lastError());
            return std::nullopt;
        }
        while (q.next())
            out << Lost{year, q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString()};
    }
    return out;
}

QString lostWarning(const QList<Lost>& lost)
{
    if (lost.isEmpty())
        return {};
    return u"%1 resit (%2) dikeluarkan selepas sandaran ini. Bayaran itu tidak akan ada dalam fail yang dipulihkan."_s
        .arg(lost.size())
        .arg(runs(lost));
}

std::optional<QList<LostNotice>> noticesAfter(const QString& databasePath, const QString& file,
                                              QString* error)
{
    snapshot::Db now(databasePath, true), then(file, true);
    if (!now.open(error) || !then.open(error))
        return std::nullopt;
    return noticesAfter(now.database(), then.database(), error);
}

std::optional<QList<LostNotice>> noticesAfter(const QSqlDatabase& nowDb, const QSqlDatabase& thenDb,
                                              QString* error)
{
    using store::notis::Jenis;
    QList<LostNotice> out;
    // A database that keeps no notices has none to lose: an empty list and not a failure, so that
    // restore() goes on.
    if (!store::notis::kept(nowDb))
        return out;
    const bool lostHere = hasTable(nowDb, store::notis::kLost);
    QSqlQuery series(nowDb);
    series.setForwardOnly(true);
    if (!series.exec(lostHere ? u"SELECT jenis, tahun FROM notis UNION SELECT jenis, tahun FROM "
                                "notis_hilang"_s
                              : u"SELECT DISTINCT jenis, tahun FROM notis"_s)) {
        if (error)
            *error = store::storeFailure(series.lastError());
        return std::nullopt;
    }
    QList<std::pair<Jenis, int>> all;
    while (series.next())
        if (const auto jenis = store::notis::jenisOf(series.value(0).toString()))
            all.append({*jenis, series.value(1).toInt()});
    // Pairs compare by kind, in the order of Jenis, and then by year. The sort is done here
    // because the query can only order by the stored text of the kind, which need not follow that
    // order. A text that jenisOf does not know has already been passed over.
    std::sort(all.begin(), all.end());
    for (const auto& [jenis, year] : std::as_const(all)) {
        QSqlError err;
        const qint64 known = store::notis::highest(thenDb, jenis, year, &err);
        // The bar is asked for each kind and year by itself, since a high number in one series
        // says nothing of another. Negative is again a failure.
        if (known < 0) {
            if (error)
                *error = store::storeFailure(err);
            return std::nullopt;
        }
        QSqlQuery q(nowDb);
        q.setForwardOnly(true);
        QString sql = u"SELECT bilangan, masa, '' AS sandaran, '' AS dipulihkan FROM notis "
                      "WHERE jenis = ? AND tahun = ? AND bilangan > ?"_s;
        if (lostHere)
            sql += u" UNION ALL SELECT bilangan, masa, sandaran, dipulihkan FROM notis_hilang "
                   "WHERE jenis = ? AND tahun = ? AND bilangan > ?"_s;
        q.prepare(sql + u" ORDER BY bilangan"_s);
        for (int i = 0; i < (lostHere ? 2 : 1); ++i) {
            q.addBindValue(store::notis::code(jenis));
            q.addBindValue(year);
            q.addBindValue(known);
        }
        if (!q.exec()) {
            if (error)
                *error = store::storeFailure(q.lastError());
            return std::nullopt;
        }
        while (q.next())
            out << LostNotice{jenis,
                              year,
                              q.value(0).toLongLong(),
                              q.value(1).toString(),
                              q.value(2).toString(),
                              q.value(3).toString()};
    }
    return out;
}

QString lostWarning(const QList<LostNotice>& lost)
{
    if (lost.isEmpty())
        return {};
    return u"%1 notis (%2) dikeluarkan selepas sandaran ini. Notis itu tidak akan ada dalam fail "
           "yang dipulihkan."_s.arg(lost.size())
               .arg(runs(lost));
}

namespace {

// The journal a write in the rollback-journal form left beside the database when it was cut
// off belongs to the file at that name, and may hold its rollback: SQLite rolls it back into
// that file as the first connection that may write reads it, which a read-only one cannot.
// So the file is opened to be written and locked alone, which rolls a hot journal back; what
// is left beside it then holds nothing any file needs and goes under the lock, so that no
// journal of the file replaced is ever read as one of the file put in its place. Empty when
// done (or when there is no journal), else the Malay reason.
QString settleJournal(const QString& databasePath)
{
    const QString journal = databasePath + u"-journal"_s;
    if (!QFileInfo::exists(journal))
        return {};
    snapshot::Db db(databasePath, false);
    QString why;
    if (!db.open(&why))
        return why;
    {
        QSqlQuery q(db.database());
        if (!q.exec(u"BEGIN EXCLUSIVE"_s) || !q.exec(u"SELECT COUNT(*) FROM sqlite_master"_s) ||
            !q.next())
            return store::storeFailure(q.lastError());
        q.finish();
        if (::unlink(QFile::encodeName(journal).constData()) != 0 && errno != ENOENT)
            why = store::files::writeFailure(errno, journal);
        q.exec(u"ROLLBACK"_s);
    }
    return why;
}

// The numbers lost and the restore's entry, written into the file about to be put in place,
// in one transaction.
QString recordLost(const QString& copy, const QString& file, const QString& safetyName,
                   const QList<Lost>& lost, const QList<LostNotice>& lostNotices,
                   const Damaged* damaged)
{
    QString why;
    store::Connection conn(copy);
    const bool recorded =
        conn.open(&why) &&
        conn.write(
            [&](QSqlDatabase& db, QSqlError& err) {
                if (!store::resit::recordLost(db, lost, err) ||
                    !store::notis::recordLost(db, lostNotices, err))
                    return false;
                store::journal::Draft d;
                d.kind = store::journal::Kind::Pemulihan;
                d.catatan =
                    damaged
                        ? u"Dipulihkan daripada \"%1\" kerana fail pangkalan data rosak. Fail "
                          u"yang rosak disimpan sebagai \"%2\"."_s.arg(QFileInfo(file).fileName(),
                                                                       safetyName)
                        : u"Dipulihkan daripada \"%1\". Fail sebelumnya disimpan sebagai sandaran \"%2\"."_s
                              .arg(QFileInfo(file).fileName(), safetyName);
                if (!lost.isEmpty())
                    d.catatan +=
                        u" %1 resit (%2) dikeluarkan selepas fail itu dibuat; nombornya tidak akan digunakan lagi."_s
                            .arg(lost.size())
                            .arg(runs(lost));
                if (!lostNotices.isEmpty())
                    d.catatan += u" %1 notis (%2) dikeluarkan selepas fail itu dibuat; nombornya "
                                 "tidak akan digunakan lagi."_s.arg(lostNotices.size())
                                     .arg(runs(lostNotices));
                if (damaged && !damaged->readable)
                    d.catatan += u" Resit dan notis fail yang rosak tidak dapat dibaca."_s;
                return store::journal::append(db, d, err) != 0;
            },
            &why);
    // The copy is never put in place when its writing failed, whatever that write's own
    // outcome: the reason is the disk's.
    if (!recorded && conn.outcome() == store::Connection::Outcome::Unknown)
        if (const qsizetype detail = why.indexOf(u"\n\n"_s); detail >= 0)
            why = why.mid(detail + 2);
    return recorded ? QString() : why;
}

} // namespace

static std::optional<Restored> restoreFile(const QString& databasePath, const QString& file,
                                           const Damaged* damaged, QString* error,
                                           const Progress& progress, bool* replaced,
                                           const BeforeStep& beforeStep);

std::optional<Restored> restore(const QString& databasePath, const QString& file, QString* error,
                                const Progress& progress, bool* replaced,
                                const BeforeStep& beforeStep)
{
    return restoreFile(databasePath, file, nullptr, error, progress, replaced, beforeStep);
}

std::optional<Restored> restoreOverDamaged(const QString& databasePath, const QString& file,
                                           const Damaged& damaged, QString* error,
                                           const Progress& progress, bool* replaced,
                                           const BeforeStep& beforeStep)
{
    return restoreFile(databasePath, file, &damaged, error, progress, replaced, beforeStep);
}

namespace {

// The damaged file given a second name beside it, and its WAL and journal moved with it: its
// bytes are never written, and the file put in its place never reads them.
std::optional<Backup> keepDamaged(const QString& databasePath, QString* error)
{
    const QString folder = QFileInfo(databasePath).absolutePath();
    QString why;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stem = QFileInfo(databasePath).completeBaseName() + u"-rosak-"_s +
                         now.toString(u"yyyyMMdd-HHmmss"_s);
    QString kept = QDir(folder).filePath(stem + u".db"_s);
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo::exists(kept + u"-wal"_s); ++n)
        kept = QDir(folder).filePath(u"%1-%2.db"_s.arg(stem).arg(n));
    const QString cannot = u"Fail yang rosak tidak dapat disimpan sebagai \"%1\", maka tiada "
                           u"apa-apa dipulihkan."_s.arg(QDir::toNativeSeparators(kept));
    if (!why.isEmpty() || ::link(QFile::encodeName(databasePath).constData(),
                                 QFile::encodeName(kept).constData()) != 0) {
        if (error)
            *error = cannot + u' ' + why;
        return std::nullopt;
    }
    QStringList moved;
    for (const QString& side : {u"-wal"_s, u"-journal"_s}) {
        if (!QFileInfo::exists(databasePath + side))
            continue;
        if (!QFile::rename(databasePath + side, kept + side)) {
            for (const QString& back : moved)
                QFile::rename(kept + back, databasePath + back);
            QFile::remove(kept);
            if (error)
                *error = cannot;
            return std::nullopt;
        }
        moved << side;
    }
    QFile::remove(databasePath + u"-shm"_s);
    if (QString synced = snapshot::syncFolder(folder); !synced.isEmpty()) {
        for (const QString& back : moved)
            QFile::rename(kept + back, databasePath + back);
        QFile::remove(kept);
        if (error)
            *error = cannot + u' ' + synced;
        return std::nullopt;
    }
    return Backup{kept, now, QFileInfo(kept).size()};
}

// The damaged file back under its own name, with its WAL and journal, when nothing replaced it.
void putBack(const QString& databasePath, const Backup& kept)
{
    for (const QString& side : {u"-wal"_s, u"-journal"_s})
        if (QFileInfo::exists(kept.path + side))
            QFile::rename(kept.path + side, databasePath + side);
    QFile::remove(kept.path);
}

} // namespace

static std::optional<Restored> restoreFile(const QString& databasePath, const QString& file,
                                           const Damaged* damaged, QString* error,
                                           const Progress& progress, bool* replaced,
                                           const BeforeStep& beforeStep)
{
    if (replaced)
        *replaced = false;
    if (store::isServer(databasePath)) {
        if (error)
            *error = u"Fail SQLite tidak dipulihkan terus ke pelayan PostgreSQL: pulihkan sandaran "
                     u"pelayan (.dump), atau salin fail itu ke pangkalan data baharu dengan "
                     u"\"Salin Dari "
                     u"Fail\". Tiada apa-apa yang diubah."_s;
        return std::nullopt;
    }
    const auto fail = [&](const QString& why) -> std::optional<Restored> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const Spare spare(file);
    QString why = trusted(file);
    if (!why.isEmpty())
        return fail(u"Fail ini tidak dapat dipulihkan; pangkalan data tidak diubah. %1"_s.arg(why));
    // A damaged file is never written: its journal is not rolled back into it, and the numbers
    // it issued are those it let be read.
    std::optional<QList<Lost>> lost;
    std::optional<QList<LostNotice>> lostNotices;
    if (damaged) {
        lost = damaged->receipts;
        lostNotices = damaged->notices;
    } else {
        why = settleJournal(databasePath);
        if (!why.isEmpty())
            return fail(
                u"Fail semasa tidak dapat dibaca, maka tiada apa-apa dipulihkan. %1"_s.arg(why));
        lost = receiptsAfter(databasePath, file, &why);
        if (!lost)
            return fail(
                u"Resit fail semasa tidak dapat dibaca, maka tiada apa-apa dipulihkan. %1"_s.arg(
                    why));
        lostNotices = noticesAfter(databasePath, file, &why);
        if (!lostNotices)
            return fail(
                u"Notis fail semasa tidak dapat dibaca, maka tiada apa-apa dipulihkan. %1"_s.arg(
                    why));
    }
    Options first;
    first.progress = snapshot::part(progress, 0, 450);
    first.keep = file; // the backup being restored stays, whatever the keeping rule says
    std::optional<Backup> safety;
    if (damaged) {
        safety = keepDamaged(databasePath, &why);
        if (!safety)
            return fail(why);
    } else if (const auto made = make(databasePath, &why, first)) {
        safety = made->backup;
    } else {
        // A current file that fails the backup's checks (damaged, its journal broken) is what a
        // restore is for: it is kept whole as it is before the backup takes its place.
        QString keepWhy;
        safety = keepAsItIs(databasePath, &keepWhy);
        if (!safety)
            return fail(
                u"Sandaran fail semasa tidak dapat dibuat, maka tiada apa-apa dipulihkan. %1 %2"_s
                    .arg(why, keepWhy));
    }
    // A connection still open keeps its WAL (or its journal) beside the file; a file put in
    // its place would then be read with the old file's pages.
    const auto inUse = [&] {
        return QFileInfo::exists(databasePath + u"-wal"_s) ||
               QFileInfo::exists(databasePath + u"-journal"_s);
    };
    const QString stillOpen =
        u"Pangkalan data masih dibuka oleh tetingkap lain, maka tiada apa-apa dipulihkan."_s;
    if (inUse())
        return fail(stillOpen);

    // The numbers issued after the backup are lost to the file put in place: recorded there,
    // so that the series goes on after the highest ever issued, with the restore's entry.
    const QString safetyName = QFileInfo(safety->path).fileName();
    const QString now = store::journal::isoTime(store::journal::now());
    for (Lost& l : *lost) {
        if (l.sandaran.isEmpty())
            l.sandaran = safetyName;
        if (l.dipulihkan.isEmpty())
            l.dipulihkan = now;
    }
    for (LostNotice& l : *lostNotices) {
        if (l.sandaran.isEmpty())
            l.sandaran = safetyName;
        if (l.dipulihkan.isEmpty())
            l.dipulihkan = now;
    }

    // Everything the restore writes is written into the copy before it is renamed over the
    // database: the steps of its versions (a backup of it kept before the first) and the
    // numbers lost with the restore's entry. The rename is then the one step that changes
    // what the program opens; a restore cut off before it leaves the file as it was.
    enum class Failed
    {
        None,
        Steps,
        Record,
        Open
    } failed = Failed::None;
    snapshot::CopyOptions copy;
    copy.readOnly = true;
    copy.replace = true;
    copy.progress = snapshot::part(progress, 450, 950);
    copy.beforeRename = [&](const QString& copyPath) -> QString {
        if (beforeStep)
            beforeStep(Step::Versions, copyPath);
        QString stepError;
        if (!store::upgrade(copyPath, &stepError, [&](int) {
                Options before;
                before.from = copyPath;
                return make(databasePath, &stepError, before).has_value();
            })) {
            failed = Failed::Steps;
            return stepError;
        }
        if (beforeStep)
            beforeStep(Step::Record, copyPath);
        if (QString e = recordLost(copyPath, file, safetyName, *lost, *lostNotices, damaged);
            !e.isEmpty()) {
            failed = Failed::Record;
            return e;
        }
        if (inUse()) {
            failed = Failed::Open;
            return stillOpen;
        }
        return {};
    };
    copy.atRename = [&](const QString& copyPath) {
        if (beforeStep)
            beforeStep(Step::Rename, copyPath);
    };
    bool renamed = false;
    const auto taken = snapshot::checkedCopy(file, databasePath, copy, &why, &renamed);
    if (replaced)
        *replaced = renamed || taken.has_value();
    if (damaged && !renamed && !taken)
        putBack(databasePath, *safety);
    if (!taken) {
        if (renamed)
            return fail(u"Fail telah dipulihkan, tetapi penukarannya tidak dapat dipastikan "
                        "tersimpan di cakera. %1"_s.arg(why));
        switch (failed) {
        case Failed::Steps:
            return fail(u"%1 Tiada apa-apa dipulihkan; pangkalan data tidak diubah."_s.arg(why));
        case Failed::Record:
            return fail(u"Resit atau notis yang hilang tidak dapat direkodkan dalam fail yang "
                        "dipulihkan, maka tiada apa-apa dipulihkan. %1"_s.arg(why));
        case Failed::Open:
            return fail(why);
        case Failed::None:
            break;
        }
        return fail(u"Fail \"%1\" tidak dapat dipulihkan; pangkalan data tidak diubah. %2"_s.arg(
            QDir::toNativeSeparators(file), why));
    }
    if (progress)
        progress(1000);
    return Restored{*safety, taken->contents, *lost, *lostNotices};
}

} // namespace kelumbar::backup

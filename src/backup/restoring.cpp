#include "restoring.h"

#include "dump_presence.h"
#include "dump_readback.h"
#include "dump_restore.h"
#include "dump_swap.h"
#include "restore.h"
#include "store/engine/server.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace kelumbar::backup {

namespace {

using Kind = RestoreOutcome::Kind;

RestoreOutcome outcome(Kind kind, const QString& text = {}, bool replaced = false,
                       const QString& keptAs = {})
{
    return RestoreOutcome{kind, text, replaced, keptAs};
}

const QString kTime = u"dd/MM/yyyy HH:mm:ss"_s;

QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// "A", "A dan B", "A, B dan C".
QString joined(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(u", "_s) + u" dan "_s + names.last();
}

// The same of a dump onto the server: into a new database, swapped in while no other counter
// is connected.
RestoreOutcome restoreDump(const QString& location, const QString& file, Questions& questions)
{
    const QString what = describe(file);
    std::optional<Contents> theirs;
    std::optional<QStringList> others;
    const QString why =
        questions.whileWaiting(u"Sandaran sedang disemak..."_s, [&](const Progress&) {
            QString error;
            theirs = dump::readBack(file, &error);
            if (theirs)
                others = dump::othersConnected(location, &error);
            return error;
        });
    if (!theirs || !others)
        return outcome(
            Kind::Unreadable,
            u"Sandaran ini tidak dapat dipulihkan. %1\r\nPangkalan data tidak diubah."_s.arg(why));
    if (!others->isEmpty())
        return outcome(Kind::Refused, dump::othersText(*others));
    if (!questions.ask(u"Pulihkan %1 ke pelayan?\r\nIa mengandungi %2 akaun.\r\nPangkalan data "
                       "semasa di pelayan tidak dibuang: ia disimpan di pelayan dengan nama "
                       "lain."_s.arg(what, count(theirs->accounts()))) ||
        !questions.ask(
            u"Anda pasti? Pangkalan data pelayan akan digantikan dengan %1 (%2 akaun)."_s.arg(
                what, count(theirs->accounts()))))
        return outcome(Kind::Declined);

    questions.release();
    std::optional<dump::Prepared> prepared;
    QString failure =
        questions.whileWaiting(u"Pangkalan data sedang dipulihkan..."_s, [&](const Progress& p) {
            QString error;
            prepared = dump::prepare(location, file, &error, p);
            return error;
        });
    // The swap is quick, and here: this program's presence on the server lives in this thread.
    const bool swapped = prepared && dump::swap(*prepared, &failure);
    questions.resume(swapped);
    if (!swapped)
        return outcome(Kind::Failed, failure);
    QStringList lost;
    for (const QString& w : {lostWarning(prepared->lost), lostWarning(prepared->lostNotices)})
        if (!w.isEmpty())
            lost << w;
    return outcome(
        Kind::Restored,
        u"Pangkalan data pelayan telah dipulihkan daripada %1.\r\nPangkalan data sebelumnya "
        "disimpan di pelayan sebagai \"%2\".\r\n"_s.arg(what, prepared->aside) +
            (lost.isEmpty() ? QString() : lost.join(u"\r\n"_s) + u"\r\n"_s) +
            u"Sila log masuk semula."_s,
        true, prepared->aside);
}

// The restore of a file after its checks and the two questions.
RestoreOutcome restoreFile(const QString& databasePath, const QString& file, Questions& questions)
{
    const QString what = describe(file);
    const Spare spare(file); // the keeping rule of a check ending meanwhile leaves it
    std::optional<Contents> theirs, ours;
    std::optional<QList<store::resit::Lost>> lost;
    std::optional<QList<store::notis::Lost>> lostNotices;
    const QString why = questions.whileWaiting(u"Fail sedang disemak..."_s, [&](const Progress&) {
        QString error;
        theirs = inspect(file, &error);
        if (theirs) {
            ours = contentsOf(databasePath);
            lost = receiptsAfter(databasePath, file, &error);
            if (lost)
                lostNotices = noticesAfter(databasePath, file, &error);
            if (!lost || !lostNotices)
                theirs.reset();
        }
        return error;
    });
    if (!theirs)
        return outcome(
            Kind::Unreadable,
            u"Fail ini tidak dapat dipulihkan. %1\r\nPangkalan data tidak diubah."_s.arg(why));
    const QString current = ours ? count(ours->accounts()) : u"-"_s;
    QStringList warnings;
    for (const QString& w : {lostWarning(*lost), lostWarning(*lostNotices)})
        if (!w.isEmpty())
            warnings << w;
    if (!questions.ask(u"Pulihkan %1?\r\nIa mengandungi %2 akaun; fail semasa mengandungi %3 "
                       "akaun.\r\nSatu sandaran fail semasa akan dibuat dahulu."_s.arg(
                           what, count(theirs->accounts()), current) +
                       (warnings.isEmpty() ? QString() : u"\r\n"_s + warnings.join(u"\r\n"_s))) ||
        !questions.ask(u"Anda pasti? Pangkalan data semasa (%1 akaun) akan digantikan dengan %2 "
                       "(%3 akaun)."_s.arg(current, what, count(theirs->accounts()))))
        return outcome(Kind::Declined);

    questions.release();
    std::optional<Restored> done;
    bool replaced = false;
    const QString failure =
        questions.whileWaiting(u"Pangkalan data sedang dipulihkan..."_s, [&](const Progress& p) {
            QString error;
            done = restore(databasePath, file, &error, p, &replaced);
            return error;
        });
    questions.resume(replaced);
    if (!done)
        return outcome(Kind::Failed, failure, replaced);
    return outcome(
        Kind::Restored,
        u"Pangkalan data telah dipulihkan daripada %1.\r\nFail sebelumnya disimpan sebagai "
        "sandaran \"%2\".\r\nSila log masuk semula."_s.arg(
            what, QDir::toNativeSeparators(done->safety.path)),
        true, done->safety.path);
}

} // namespace

QString describe(const QString& file)
{
    const QDateTime time = timeOfName(file);
    if (time.isValid())
        return u"sandaran bertarikh %1"_s.arg(time.toString(kTime));
    return u"fail \"%1\" (diubah pada %2)"_s.arg(QDir::toNativeSeparators(file),
                                                 QFileInfo(file).lastModified().toString(kTime));
}

RestoreOutcome restoreChosen(const QString& databasePath, const QString& file, Questions& questions)
{
    if (const QStringList open = questions.openWindows(); !open.isEmpty())
        return outcome(
            Kind::Refused,
            u"Sila tutup tetingkap %1 dahulu. Pangkalan data hanya boleh dipulihkan apabila "
            "tetingkap itu ditutup."_s.arg(joined(open)));
    if (store::isServer(databasePath))
        return restoreDump(databasePath, file, questions);
    return restoreFile(databasePath, file, questions);
}

} // namespace kelumbar::backup

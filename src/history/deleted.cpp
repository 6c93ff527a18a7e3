#include "deleted.h"

#include "backup/sandaran.h"
#include "statement.h"
#include "store/reads/kept.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
namespace journal = kelumbar::store::journal;

namespace kelumbar::history {

namespace {

// The restorations, by the deletion entry each names: Accounts::restoreDeleted writes its note
// as "... (entri <deletion>, turutan <old key>)."
bool restorations(const QSqlDatabase& db, QHash<qint64, journal::Entry>* out, QString* error)
{
    // Capture 1 is the id of the deletion entry: "(entri 120, turutan 7)" gives 120. The link
    // lives only in the note's wording, so a change to the text restoreDeleted writes must be made
    // here too.
    static const QRegularExpression named(u"\\(entri (\\d+),"_s);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT id, masa, turutan, \"Nama\", catatan FROM sejarah WHERE jenis = ? AND "
              u"catatan <> '' "
              "ORDER BY id"_s);
    q.addBindValue(journal::name(journal::Kind::AkaunBaru));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        // New accounts that are no restoration may carry a note as well; without the phrase they
        // are passed over.
        const auto m = named.match(q.value(4).toString());
        if (!m.hasMatch())
            continue;
        journal::Entry e;
        e.id = q.value(0).toLongLong();
        e.masa = q.value(1).toString();
        e.account = q.value(2).toLongLong();
        e.nama = q.value(3).toString();
        e.jenis = journal::name(journal::Kind::AkaunBaru);
        e.catatan = q.value(4).toString();
        // Rows come in order of id, so when two entries name the same deletion the later one
        // replaces the earlier.
        out->insert(m.captured(1).toLongLong(), e);
    }
    return true;
}

} // namespace

bool deletedAccounts(const QSqlDatabase& db, QList<Deleted>* out, QString* error)
{
    QString why;
    const QList<journal::Entry> gone = journal::deletions(db, &why);
    QHash<qint64, journal::Entry> restored;
    if (!why.isEmpty() || !restorations(db, &restored, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // Cleared only once both reads have succeeded, so a failure leaves the caller's list as it
    // was.
    out->clear();
    for (const journal::Entry& d : gone) {
        // Looked up by the id of the deletion entry, not by the account's key, since the account
        // comes back as a new one.
        const auto r = restored.constFind(d.id);
        out->append({d, r == restored.constEnd() ? std::nullopt : std::optional(*r)});
    }
    return true;
}

exporting::Table deletedTable(const QList<Deleted>& accounts)
{
    using exporting::Cell;
    exporting::Table t{
        u"Akaun Dipadam"_s, {u"Nama"_s, u"No"_s, u"Gerai"_s, u"Dipadam"_s, u"Dipulihkan"_s}, {}};
    for (const Deleted& d : accounts)
        t.rows << exporting::Row{Cell::of(d.deletion.nama), Cell::of(d.deletion.no),
                                 Cell::of(d.deletion.gerai), Cell::of(shownTime(d.deletion.masa)),
                                 Cell::of(d.restored ? shownTime(d.restored->masa) : QString())};
    return t;
}

CheckNotice semak(store::Connection& conn, const QString& databasePath)
{
    conn.follow();
    const QSqlDatabase db = conn.database();
    QString error;
    const journal::Check c = journal::verify(db, &error);
    if (!error.isEmpty())
        return {false, u"Sejarah tidak dapat disemak: %1"_s.arg(error)};
    QStringList wrong;
    if (!c.whole)
        wrong << c.why;
    const journal::AccountsCheck a = journal::verifyAccounts(db, &error);
    if (!error.isEmpty())
        return {false, u"Akaun tidak dapat disemak dengan sejarah: %1"_s.arg(error)};
    if (a.differ)
        wrong << u"%1 akaun tidak sepadan dengan sejarahnya: %2"_s.arg(a.differ).arg(
            a.first.join(u" "_s));
    int backups = 0;
    if (!databasePath.isEmpty())
        wrong << backup::journalEndsAgainst(databasePath, db, &backups);
    // What the store keeps for the blocks: mended here when it drifted.
    QString mended;
    if (store::kept::available(db) && !conn.write(
                                          [&](QSqlDatabase& d, QSqlError& err) {
                                              mended = store::kept::check(d, err);
                                              return !err.isValid();
                                          },
                                          &error))
        wrong << u"Jumlah gerai tidak dapat disemak: %1"_s.arg(error);
    if (!mended.isEmpty())
        wrong << mended;
    if (!wrong.isEmpty())
        return {false, wrong.join(u"\r\n"_s)};
    QString text =
        u"Sejarah lengkap: %1 entri disemak, tiada yang diubah. %2 akaun sepadan dengan sejarahnya."_s
            .arg(c.entries)
            .arg(a.accounts);
    if (backups)
        text += u" Akhir sejarah dalam %1 sandaran masih sama."_s.arg(backups);
    return {true, text};
}

CheckNotice semakCetakan(const QSqlDatabase& db, const QString& typed)
{
    static const QRegularExpression pair(u"(\\d+)\\D+?([0-9a-fA-F]{16})"_s);
    const auto m = pair.match(typed);
    if (!m.hasMatch())
        return {
            false,
            u"Sila taip nombor entri dan 16 digit rantai seperti yang dicetak (contoh: 12345 0123456789abcdef)."_s};
    const qint64 id = m.captured(1).toLongLong();
    const QString chain = m.captured(2).toLower();
    QString error;
    if (journal::holds(db, id, chain, &error))
        return {
            true,
            u"Sejarah masih mengandungi entri %1 dengan rantai %2, seperti yang dicetak."_s.arg(id)
                .arg(chain)};
    if (!error.isEmpty())
        return {false, u"Sejarah tidak dapat disemak: %1"_s.arg(error)};
    return {false, u"Sejarah tidak lagi mengandungi entri %1 dengan rantai %2: sejarah telah "
                   u"diubah sejak laporan itu "
                   "dicetak."_s.arg(id)
                       .arg(chain)};
}

} // namespace kelumbar::history

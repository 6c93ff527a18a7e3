#include "store/operations/bayaran_bank.h"

#include "store/journal/journal.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store::bank {

QStringList createStatements()
{
    return {
        u"CREATE TABLE bayaran_bank (id_bank TEXT PRIMARY KEY, sejarah INTEGER NOT NULL UNIQUE, "
        "tahun INTEGER NOT NULL, bilangan INTEGER NOT NULL, masa TEXT NOT NULL, fail TEXT NOT "
        "NULL, "
        "direkod TEXT NOT NULL, FOREIGN KEY (tahun, bilangan) REFERENCES resit (tahun, bilangan))"_s,
        u"CREATE TRIGGER bayaran_bank_tiada_ubah BEFORE UPDATE ON bayaran_bank "
        "BEGIN SELECT RAISE(ABORT, 'Bayaran bank yang direkod tidak boleh diubah.'); END"_s,
        u"CREATE TRIGGER bayaran_bank_tiada_padam BEFORE DELETE ON bayaran_bank "
        "BEGIN SELECT RAISE(ABORT, 'Bayaran bank yang direkod tidak boleh dipadam.'); END"_s,
        u"CREATE TRIGGER bayaran_bank_tiada_ganti BEFORE INSERT ON bayaran_bank WHEN EXISTS "
        "(SELECT 1 FROM bayaran_bank WHERE id_bank = new.id_bank OR sejarah = new.sejarah) "
        "BEGIN SELECT RAISE(ABORT, 'Bayaran bank yang direkod tidak boleh diganti.'); END"_s,
        u"CREATE TRIGGER bayaran_bank_resit BEFORE INSERT ON bayaran_bank WHEN NOT EXISTS "
        "(SELECT 1 FROM resit WHERE tahun = new.tahun AND bilangan = new.bilangan AND sejarah = "
        "new.sejarah) "
        "BEGIN SELECT RAISE(ABORT, 'Bayaran bank mesti mempunyai resitnya.'); END"_s,
    };
}

QString alreadyPosted(const QString& id)
{
    return u"Bayaran bank %1 sudah direkod."_s.arg(id);
}

Recorder::Recorder(const QSqlDatabase& db) : m_db(db), m_seen(db), m_insert(db) {}

bool Recorder::record(const QString& id, const resit::Receipt& r, const QString& fail,
                      QSqlError& err, bool* posted)
{
    if (!m_prepared) {
        m_prepared =
            m_seen.prepare(u"SELECT 1 FROM bayaran_bank WHERE id_bank = ?"_s) &&
            m_insert.prepare(
                u"INSERT INTO bayaran_bank (id_bank, sejarah, tahun, bilangan, masa, fail, "
                "direkod) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
        if (!m_prepared) {
            err = m_seen.lastError().isValid() ? m_seen.lastError() : m_insert.lastError();
            return false;
        }
    }
    m_seen.bindValue(0, id);
    if (!m_seen.exec()) {
        err = m_seen.lastError();
        return false;
    }
    const bool seen = m_seen.next();
    m_seen.finish();
    if (posted)
        *posted = seen;
    if (seen) {
        const QString t = alreadyPosted(id);
        err = QSqlError(t, t, QSqlError::TransactionError);
        return false;
    }
    int i = 0;
    for (const QVariant& v :
         {QVariant(id), QVariant(r.entry), QVariant(r.tahun), QVariant(r.bilangan),
          QVariant(r.masa), QVariant(fail), QVariant(journal::isoTime(journal::now()))})
        m_insert.bindValue(i++, v);
    if (!m_insert.exec()) {
        err = m_insert.lastError();
        return false;
    }
    return true;
}

} // namespace kelumbar::store::bank

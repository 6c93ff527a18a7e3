#include "selection.h"

#include "past.h"
#include "store/connection.h"
#include "store/journal.h"
#include "store/numbers.h"
#include "store/sqlite_handle.h"
#include "store/versions.h"

#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

namespace {

// One statement straight on SQLite: the selection and the journal are read in one pass each,
// nothing copied but what the checks look at.
class Statement
{
public:
    Statement(sqlite3* h, const QString& sql) : m_h(h)
    {
        const QByteArray text = sql.toUtf8();
        m_ok = h && sqlite3_prepare_v2(h, text.constData(), int(text.size()), &m_st, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The next row; false at the end and on failure, which failed() then tells.
    bool next()
    {
        if (!m_ok)
            return false;
        m_rc = sqlite3_step(m_st);
        return m_rc == SQLITE_ROW;
    }
    bool failed() const { return !m_ok || (m_rc != SQLITE_ROW && m_rc != SQLITE_DONE); }
    QString why() const
    {
        return store::storeFailure(QSqlError(QString(),
                                             m_h ? QString::fromUtf8(sqlite3_errmsg(m_h)) : u"Pangkalan data tidak dibuka."_s,
                                             QSqlError::StatementError,
                                             m_h ? QString::number(sqlite3_extended_errcode(m_h)) : QString()));
    }
    QByteArrayView bytes(int column) const
    {
        return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(m_st, column)),
                              sqlite3_column_bytes(m_st, column));
    }
    QString text(int column) const { return QString::fromUtf8(bytes(column)); }
    qint64 integer(int column) const { return sqlite3_column_int64(m_st, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_st, column) == SQLITE_NULL; }

private:
    sqlite3* m_h;
    sqlite3_stmt* m_st = nullptr;
    bool m_ok = false;
    int m_rc = SQLITE_DONE;
};

// A row of the selection, as far as the checks against its past still need it.
struct Row
{
    qint64 key = 0;
    qint64 asal = 0; // 0: the row keeps no account
    std::optional<double> usage, current;
    Findings found;
    QString no, gerai, nama; // only for a row with something found
};

void keepNames(Row& r, const Statement& s)
{
    r.no = s.text(2);
    r.gerai = s.text(3);
    r.nama = s.text(4);
}

bool fail(QString* error, const Statement& s)
{
    if (error)
        *error = s.why();
    return false;
}

// The selection in its order, each row's own figures checked.
bool readSelection(sqlite3* h, bool copies, const Limits& limits, const QDate& today, std::vector<Row>& rows,
                   QString* error)
{
    Statement s(h, u"SELECT turutan, %1, \"No\", \"Gerai\", \"Nama\", \"Bacaan_dahulu\", \"Bacaan_semasa\", "
                   "\"kegunaan\", \"Tarikh_bacaan_semasa\", \"Tunggakan\", \"Bil_semasa\", \"lain_lain\", "
                   "\"Jumlah_perlu_bayar\", \"BTRM\" FROM bil_air_aktif ORDER BY turutan"_s.arg(
                       copies ? u"\"%1\""_s.arg(store::kCopySource) : u"NULL"_s));
    while (s.next()) {
        Account a;
        a.bacaanDahulu = s.text(5);
        a.bacaanSemasa = s.text(6);
        a.kegunaan = s.text(7);
        a.tarikh = s.text(8);
        a.money = {s.text(9), s.text(10), s.text(11), s.text(12), s.text(13)};
        Row r;
        r.key = s.integer(0);
        r.asal = s.isNull(1) ? 0 : s.integer(1);
        r.found = ofFigures(a, limits, today);
        r.usage = numbers::readDouble(a.kegunaan);
        r.current = numbers::readDouble(a.bacaanSemasa);
        if (!r.found.isEmpty() || r.asal)
            keepNames(r, s);
        rows.push_back(std::move(r));
    }
    return !s.failed() || fail(error, s);
}

// Checks 3 and 4 of the rows of one account, on its readings in the journal.
void checkPast(std::vector<Row>& rows, const std::vector<std::pair<qint64, size_t>>& byAccount, size_t from,
               size_t to, const std::vector<PastReading>& readings, const Limits& limits)
{
    for (size_t i = from; i < to; ++i) {
        Row& r = rows[byAccount[i].second];
        if (!r.usage)
            continue;
        if (auto f = unusualUsage(*r.usage, lastUsages(readings, r.current), limits.kali)) {
            r.found << *f;
            std::stable_sort(r.found.begin(), r.found.end(),
                             [](const Finding& a, const Finding& b) { return a.rule < b.rule; });
        }
    }
}

// The journal's readings in the order of the accounts, walked beside the rows sorted by the
// account they copy.
bool readPast(sqlite3* h, std::vector<Row>& rows, const Limits& limits, QString* error)
{
    std::vector<std::pair<qint64, size_t>> byAccount;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].asal)
            byAccount.emplace_back(rows[i].asal, i);
    if (byAccount.empty())
        return true;
    std::sort(byAccount.begin(), byAccount.end());

    Statement s(h, u"SELECT turutan, jenis, bacaan, kegunaan FROM sejarah WHERE %1 ORDER BY turutan, id"_s.arg(store::journal::readingKinds()));
    size_t at = 0;
    qint64 account = 0;
    std::vector<PastReading> readings;
    const auto finish = [&] {
        const size_t from = at;
        while (at < byAccount.size() && byAccount[at].first == account)
            ++at;
        checkPast(rows, byAccount, from, at, readings, limits);
        readings.clear();
    };
    while (at < byAccount.size() && s.next()) {
        const qint64 key = s.integer(0);
        if (key != account) {
            if (account)
                finish();
            account = key;
            while (at < byAccount.size() && byAccount[at].first < account)
                ++at;
        }
        if (at >= byAccount.size() || byAccount[at].first != account)
            continue; // an account that is not in the selection
        const QString jenis = s.text(1);
        readings.push_back({numbers::readDouble(s.text(2)), countedUsage(jenis, s.text(3))});
    }
    if (s.failed())
        return fail(error, s);
    if (account)
        finish();
    return true;
}

} // namespace

std::optional<QList<Listed>> checkSelection(const QSqlDatabase& db, const Limits& limits, const QDate& today,
                                            QString* error)
{
    sqlite3* h = store::sqliteHandle(db);
    if (!h) {
        if (error)
            *error = u"Pangkalan data tidak dibuka."_s;
        return std::nullopt;
    }
    const bool copies = store::keepsCopySource(db);
    std::vector<Row> rows;
    if (!readSelection(h, copies, limits, today, rows, error) || (copies && !readPast(h, rows, limits, error)))
        return std::nullopt;
    QList<Listed> out;
    for (Row& r : rows)
        if (!r.found.isEmpty())
            out.append({r.key, std::move(r.no), std::move(r.gerai), std::move(r.nama), std::move(r.found)});
    return out;
}

QList<QStringList> listTable(const QList<Listed>& listed)
{
    QList<QStringList> out{{u"No"_s, u"Gerai"_s, u"Nama"_s, u"Sebab"_s}};
    for (const Listed& l : listed)
        out.append({l.no, l.gerai, l.nama, reasons(l.found)});
    return out;
}

} // namespace kelumbar::checks

#pragma once

#include "store/figures/meter.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// An account's past readings, as the journal saw them: its "Bacaan baru" entries, and its
// "Baki awal" or "Akaun baru" entry when that carries a usage other than zero (the usage of the
// reading before the journal began; a new account starts at zero, which is no reading). A
// reading taken again ("Pembetulan bacaan") stands in place of the one it replaced, a reading
// taken back ("Batal bacaan") counts no more, and an estimate ("Bacaan anggaran") is no reading.
namespace kelumbar::checks {

struct PastReading
{
    std::optional<double> bacaan; // the reading, when it is a number
    std::optional<double> usage;  // its usage, when the entry counts as a reading
    store::meter::Step step = store::meter::Step::Reading;
};

// The usage an entry counts with; none when it is no reading. The same on the bytes of the
// entry's jenis and kegunaan as SQLite holds them.
std::optional<double> countedUsage(QStringView jenis, QStringView kegunaan);
std::optional<double> countedUsage(QByteArrayView jenis, QByteArrayView kegunaan);

// The usages of the last six readings that stand, oldest first. With `current`, those before
// the last entry of that reading: the reading being checked, when the journal has it.
QList<double> lastUsages(const std::vector<PastReading>& readings,
                         std::optional<double> current = std::nullopt);
// The same into `out`, with no allocation while every entry stands: how many there are.
inline constexpr int kLastUsages = 6;
int lastUsages(const std::vector<PastReading>& readings, std::optional<double> current,
               double (&out)[kLastUsages]);

// The usages of the last six readings of one account in the journal, oldest first. None (and
// the reason) when the journal cannot be read.
std::optional<QList<double>> pastUsages(const QSqlDatabase& db, qint64 account,
                                        QString* error = nullptr);

// The usages above zero of the other accounts of a block (its Gerai compared exactly), as
// bil_air holds them: what an account in its first cycles is compared with. None (and the
// reason) when bil_air cannot be read.
std::optional<QList<double>> blockUsages(const QSqlDatabase& db, const QString& gerai,
                                         qint64 except, QString* error = nullptr);

// blockUsages for many accounts at once (a file of readings): each block read once.
class BlockUsages
{
public:
    explicit BlockUsages(const QSqlDatabase& db) : m_db(db) {}
    std::optional<QList<double>> of(const QString& gerai, qint64 except, QString* error = nullptr);

private:
    QSqlDatabase m_db;
    QHash<QString, QList<std::pair<qint64, double>>> m_read; // each block's keys and usages
};

// A bill of the account already made this cycle: its last "Bacaan baru" or "Bil tetap" entry,
// when it is dated within `hari` days before `today`.
struct EarlierBill
{
    QString jenis; // the kind's Malay name
    QDate date;    // the day it was made
    QString caj;   // the bill it made
};
std::optional<EarlierBill> billedThisCycle(const QSqlDatabase& db, qint64 account, int hari,
                                           const QDate& today, QString* error = nullptr);
// The bill named, as the question before another says it.
QString earlierBillText(const EarlierBill& bill);

} // namespace kelumbar::checks

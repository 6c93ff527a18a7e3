#include "batch.h"

#include "store/figures/numbers.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/schema/versions.h"

#include <QHash>
#include <memory>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

std::optional<BillSettings> storedSettings(const QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(
            u"SELECT \"kiri\", \"atas\", \"jenis_kedudukan\" FROM \"%1\" ORDER BY \"%2\" LIMIT 1"_s
                .arg(store::harga().name, store::kKey))) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    BillSettings s;
    // An empty table is no failure: the defaults stand, portrait with both offsets 0.
    if (q.next()) {
        s.kiri = q.value(0).toString().trimmed().toInt();
        s.atas = q.value(1).toString().trimmed().toInt();
        s.orientation = q.value(2).toString().trimmed().toInt() == 2 ? 2 : 1;
    }
    q.finish();
    return s;
}

printing::FieldLookup rowLookup(const QSqlQuery& row)
{
    // The columns of a query stay as they are from row to row: each name, as the caller
    // spells it, is looked up once.
    auto columns = std::make_shared<QHash<QString, int>>();
    // The lookup refers to the caller's query, which must outlive it. The remembered positions fit
    // one set of columns, so a query run again with others needs a new lookup.
    return [&row, columns](const QString& field) {
        auto it = columns->constFind(field);
        if (it == columns->constEnd()) {
            const QSqlRecord rec = row.record();
            // A missing field is remembered as -1, so its name too is searched for only once.
            int found = -1;
            for (int i = 0; i < rec.count() && found < 0; ++i)
                if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
                    found = i;
            it = columns->insert(field, found);
        }
        if (*it < 0)
            return QString();
        // The last payment as the money format shows it, however the copy holds it.
        const QString text = row.value(*it).toString();
        return field.compare(u"BTRM", Qt::CaseInsensitive) == 0 ? numbers::moneyOrSame(text) : text;
    };
}

qint64 printBills(printing::Surface& surface, QSqlQuery& rows,
                  const std::function<BillSettings()>& settings, const bank::BillBlock& block)
{
    qint64 count = 0;
    const printing::FieldLookup value = rowLookup(rows);
    while (rows.next()) {
        const BillSettings s = settings();
        printing::beginBill(surface, s.orientation);
        ++count;
        printing::printBillItems(surface, value, s.kiri, s.atas);
        // The account's key and the amount payable are read from the current row, so this must
        // come before the next step of the query.
        bank::printBankBlock(surface, block, value(store::kCopySource).toLongLong(),
                             value(u"Jumlah_perlu_bayar"_s), s.kiri, s.atas);
        surface.NewPage();
    }
    return count;
}

} // namespace kelumbar::reports

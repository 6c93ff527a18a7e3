#include "batch.h"

namespace kelumbar::reports {

printing::FieldLookup rowLookup(const QSqlQuery& row)
{
    return [&row](const QString& field) {
        const QSqlRecord rec = row.record();
        for (int i = 0; i < rec.count(); ++i)
            if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
                return row.value(i).toString();
        return QString();
    };
}

qint64 printBills(printing::Surface& surface, QSqlQuery& rows,
                  const std::function<BillSettings()>& settings)
{
    qint64 count = 0;
    const printing::FieldLookup value = rowLookup(rows);
    while (rows.next()) {
        const BillSettings s = settings();
        printing::beginBill(surface, s.orientation);
        ++count;
        printing::printBillItems(surface, value, s.kiri, s.atas);
        surface.NewPage();
    }
    return count;
}

} // namespace kelumbar::reports

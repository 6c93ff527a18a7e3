#include "report_export.h"

#include "selection_model.h"
#include "store/figures/numbers.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "totals.h"

#include <QHash>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

namespace {

constexpr int kGerai = SelectionModel::Gerai;
// Field i of totalFields() is taken from column kFirstAmount + i, so the two orders must agree:
// Tunggakan is field 1 and stands in column 3 + 1 = 4.
constexpr int kFirstAmount = SelectionModel::Semasa; // the five totalled fields follow in order

exporting::Row totalsRow(const QString& name, const BlockTotals& totals)
{
    exporting::Row row{exporting::Cell::of(name)};
    for (size_t i = 0; i < totals.sums.size(); ++i)
        row << exporting::Cell::money(totals.shown(i));
    return row;
}

} // namespace

std::optional<QList<exporting::Table>> reportTables(const QSqlDatabase& db, const QString& title,
                                                    QString* error)
{
    using exporting::Cell;
    QStringList cols;
    for (const QString& f : SelectionModel::fields())
        cols << u"\"%1\""_s.arg(f);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT %1 FROM \"%2\" ORDER BY \"%3\""_s.arg(
            cols.join(u','), store::bilAirAktif().name, store::kKey))) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    exporting::Table selection{title.trimmed().isEmpty() ? u"Laporan"_s : title,
                               SelectionModel::headings(),
                               {},
                               u"Laporan"_s};
    QStringList blocks;
    QHash<QString, BlockTotals> totals;
    while (q.next()) {
        exporting::Row row;
        for (int c = 0; c < SelectionModel::Columns; ++c) {
            const QString text = c == SelectionModel::Bayaran
                                     ? numbers::moneyOrSame(q.value(c).toString())
                                     : q.value(c).toString();
            row << (c >= kFirstAmount ? Cell::money(text) : Cell::of(text));
        }
        // No block and an empty one are one block, as in the totals frame.
        const QString block = row[kGerai].text.isNull() ? u""_s : row[kGerai].text;
        // The hash keeps no order, so this list records where each block first comes. The test
        // must precede totals[block], which creates the entry.
        if (!totals.contains(block))
            blocks << block;
        const QStringList& fields = totalFields();
        totals[block].add(
            [&](const QString& field) { return row[kFirstAmount + fields.indexOf(field)].text; });
        selection.rows << row;
    }
    q.finish();

    QStringList headings{u"Gerai"_s};
    // Cuts the caption at " :", so "Semasa : RM" heads its column as "Semasa".
    for (const QString& caption : designCaptions())
        headings << caption.section(u" :"_s, 0, 0);
    exporting::Table sums{u"Jumlah RM Untuk Gerai"_s, headings, {}, u"Jumlah"_s};
    BlockTotals grand;
    for (const QString& block : blocks) {
        const BlockTotals& t = totals[block];
        sums.rows << totalsRow(block, t);
        // Adding block totals also carries their too-large marks, so a dash in one block gives a
        // dash in the grand total.
        grand.add(t);
    }
    sums.rows << totalsRow(u"Jumlah Keseluruhan"_s, grand);
    return QList<exporting::Table>{selection, sums};
}

QStringList exportFiles(const QString& path)
{
    if (!path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        return {path};
    // These sheet names repeat the ones reportTables gives its tables; change them together, or
    // the names announced here may differ from the files written.
    const exporting::Table selection{{}, {}, {}, u"Laporan"_s}, sums{{}, {}, {}, u"Jumlah"_s};
    return exporting::csvFiles({selection, sums}, path);
}

bool exportReport(const QSqlDatabase& db, const QString& title, const QString& path,
                  QStringList* written, QString* error)
{
    const auto tables = reportTables(db, title, error);
    return tables && exporting::writeTables(*tables, path, written, error);
}

} // namespace kelumbar::reports

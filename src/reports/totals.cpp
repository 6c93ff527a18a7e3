#include "totals.h"

#include "store/connection.h"
#include "store/numbers.h"
#include "store/schema.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

const QStringList& totalFields()
{
    static const QStringList fields{u"Bil_semasa"_s, u"Tunggakan"_s, u"lain_lain"_s,
                                    u"Jumlah_perlu_bayar"_s, u"BTRM"_s};
    return fields;
}

void BlockTotals::add(const std::function<QString(const QString&)>& value)
{
    const QStringList& fields = totalFields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        sums[size_t(i)] += numbers::readDouble(value(fields[i])).value_or(0.0);
}

std::optional<BlockTotals> blockTotals(const QSqlDatabase& db, const QString& block, QString* error)
{
    QStringList cols;
    for (const auto& f : totalFields())
        cols << u"\"%1\""_s.arg(f);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Gerai compared exactly (SQLite compares texts byte for byte); no value is the empty name.
    q.prepare(u"SELECT %1 FROM \"%2\" WHERE COALESCE(\"Gerai\", '') = COALESCE(?, '')"_s.arg(
        cols.join(u','), store::bilAirAktif().name));
    q.addBindValue(block);
    if (!q.exec()) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    BlockTotals totals;
    const auto value = [&](const QString& f) { return q.value(int(totalFields().indexOf(f))).toString(); };
    while (q.next())
        totals.add(value);
    return totals;
}

QStringList designCaptions()
{
    return {u"Semasa : RM"_s, u"Tunggak : RM"_s, u"Lain-lain : RM"_s, u"Perlu Bayar : RM"_s,
            u"Bayaran : RM"_s};
}

QStringList totalCaptions(const BlockTotals& totals)
{
    QStringList out = designCaptions();
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] += u' ' + numbers::money(totals.sums[size_t(i)]);
    return out;
}

} // namespace kelumbar::reports

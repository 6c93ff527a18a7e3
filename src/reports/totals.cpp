#include "totals.h"

#include "store/numbers.h"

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

BlockTotals blockTotals(store::Cursor& selection, const QString& block)
{
    BlockTotals totals;
    if (!selection.MoveFirst())
        return totals;
    while (selection.hasRow()) {
        if (selection.Fields(u"Gerai") == block)
            totals.add([&](const QString& f) { return selection.Fields(f); });
        if (!selection.MoveNext())
            break;
    }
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

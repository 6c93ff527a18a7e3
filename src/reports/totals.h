#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace kelumbar::reports {

// The five money fields that the totals of a block sum, in the order of the labels.
const QStringList& totalFields();

// Sums of the five money fields over some accounts, in double precision. A field that is
// empty or holds no amount counts as 0.
struct BlockTotals
{
    std::array<double, 5> sums{};
    void add(const std::function<QString(const QString& field)>& value);
};

// The totals of one block over every row of the selection, wherever its rows stand; an
// empty block name stands for the accounts without a block. No value (and the reason)
// when the selection cannot be read.
std::optional<BlockTotals> blockTotals(const QSqlDatabase& db, const QString& block, QString* error);

// Captions of Label2 to Label6: without totals as designed, with totals followed by
// one blank and the amount in "#,##0.00".
QStringList designCaptions();
QStringList totalCaptions(const BlockTotals& totals);

} // namespace kelumbar::reports

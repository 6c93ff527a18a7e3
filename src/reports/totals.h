#pragma once

#include "store/figures/money.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace kelumbar::reports {

// The five money fields that the totals of a block sum, in the order of the labels.
const QStringList& totalFields();

// Sums of the five money fields over some accounts, in sen: each field as it is shown (rounded
// to the sen), then added. A field that is empty or holds no amount counts as 0.
struct BlockTotals
{
    std::array<money::Sen, 5> sums{};
    // A sum with an amount too large for the program, or that grew past the largest amount:
    // it is shown as "-".
    std::array<bool, 5> tooLarge{};
    void add(const std::function<QString(const QString& field)>& value);
    // Another's sums added to these.
    void add(const BlockTotals& other);
    void add(size_t i, const money::Read& amount);
    // A sum as it is shown: "#,##0.00", or "-".
    QString shown(size_t i) const;
};

// The totals of one block over every row of the selection, wherever its rows stand; an
// empty block name stands for the accounts without a block. No value (and the reason)
// when the selection cannot be read.
std::optional<BlockTotals> blockTotals(const QSqlDatabase& db, const QString& block,
                                       QString* error);

// The totals of one block, as blockTotals gives them, and those of the whole selection, in one
// read of it.
struct Totals
{
    BlockTotals block, whole;
};
std::optional<Totals> blockAndWholeTotals(const QSqlDatabase& db, const QString& block,
                                          QString* error);

// Captions of Label2 to Label6: without totals as designed, with totals followed by
// one blank and the amount in "#,##0.00".
QStringList designCaptions();
QStringList totalCaptions(const BlockTotals& totals);

} // namespace kelumbar::reports

#pragma once

#include <QByteArray>
#include <QSqlDatabase>

#include <optional>

namespace kelumbar::reports {

// "#,##0.00" of a UTF-8 text as numbers::money gives it; a text that is no amount comes
// back unchanged.
QByteArray moneyOrSameUtf8(QByteArrayView text);

// A UTF-8 text read as a double as numbers::readDouble reads it; no value when it is no
// number.
std::optional<double> readDoubleUtf8(QByteArrayView text);

// Registers the SQL function kelumbar_money(text) on an open connection: the money format
// of an amount, any other text unchanged, NULL stays NULL.
bool registerMoneyFunction(const QSqlDatabase& db);

inline constexpr char kMoneyFunction[] = "kelumbar_money";

} // namespace kelumbar::reports

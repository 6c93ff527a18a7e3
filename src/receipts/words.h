#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Amounts of money in Malay words, as an official receipt writes them. No widgets.
namespace kelumbar::receipts {

// An amount in sen from a money text ("1,234.50", "30", "-5.00"): the decimal as written,
// rounded half away from zero to the sen, as money::stored reads a stored amount. No value when
// it is no number or too large.
std::optional<qint64> sen(QStringView text);
// The text of an amount in sen in the money format: 123450 gives "1,234.50".
QString money(qint64 sen);

// The words of an amount in sen, largest group first, each word capitalised, "dan" between
// the ringgit and the sen: 123450 gives "Seribu Dua Ratus Tiga Puluh Empat dan Lima Puluh Sen".
// No sen part when the sen are zero, no ringgit part when the ringgit are; zero is "Kosong".
QString words(qint64 sen);
// The whole text a receipt prints: "Ringgit Malaysia <words> Sahaja".
QString inWords(qint64 sen);

} // namespace kelumbar::receipts

#pragma once

#include "store/figures/figures.h"

#include <QString>

// What the account screen says when a step cannot go on, and the questions that name what they
// are about. No widgets.
namespace kelumbar::counter {

// The go-to names a block that has no account.
QString noBlock();

// "Padam akaun <Nama> (<Gerai> <No>), jumlah perlu bayar RM <amount>?", of the account as stored.
QString deleteQuestion(const store::Account& a);

// After a payment is stored, in one box: "Telah Dibayar. Cetak resit 2026/000123?"; without a
// receipt, "Telah Dibayar".
QString paid(const QString& receiptNumber);

// "Simpan" or "Baru" with a block that differs from an existing one only in letter case or in
// blanks at its ends: "Gunakan ejaan PASAR IKAN?".
QString spellingQuestion(const QString& spelling);

// Why "Ubah Harga" cannot go on with the price `price` (in the box named `box`), and how:
// opening on an account whose price is 0 or no number (set it through "Kemaskini"), or closing
// with a new price that is 0 or no number (type another, or Escape). Empty when the price lets
// it go on.
QString priceRefusal(const QString& price, bool opening, const QString& box);

} // namespace kelumbar::counter

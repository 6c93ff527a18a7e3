#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The payer's reference of an account (JomPAY's Ref-1): its key as eight digits followed by one
// Luhn check digit, "000012344" for the account 1234. It never changes with the account's
// figures or names. No widgets.
namespace kelumbar::bank {

// The Luhn (mod 10) check digit of a string of digits; -1 when it holds anything else or is empty.
int luhnDigit(QStringView digits);
// Whether the last digit of `digits` is the Luhn digit of the ones before it.
bool luhnHolds(QStringView digits);

// The Ref-1 of the account whose key is `key` (a key of more than eight digits keeps them all).
QString ref1(qint64 key);

// A Ref-1 as typed or as a bank's file gives it, blanks around it left out. Leading zeros may be
// missing (a spreadsheet drops them): the check digit is the same.
struct Ref1Read
{
    std::optional<qint64> key; // the account, when the Ref-1 holds
    QString why;               // Malay, when it does not: not a Ref-1 at all, or a wrong digit
};
Ref1Read readRef1(QStringView text);

} // namespace kelumbar::bank

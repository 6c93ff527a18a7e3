#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace kelumbar::store {
class Connection;
}

// A round of readings at the counter: the date a new reading starts with, and whether the
// account screen goes on to the next account once a reading is stored.
namespace kelumbar::counter {

// The date "Tarikh Bacaan Semasa" starts with: that of the last reading stored since the
// program started, or `today` ("dd/MM/yyyy") before the first.
QString readingDate(const QDate& today);
// A reading was stored with this date: the next reading starts with it. An empty date is not
// remembered.
void readingStored(const QString& date);
// Forgets the date remembered, as at the start of the program.
void forgetReadingDate();

// "Terus ke akaun berikutnya": after a reading is stored, the next account is shown with its
// reading open at once. Kept in the settings, off unless set.
inline const QString kTerus = QStringLiteral("terus_bacaan");
inline const QString kTerusAsal = QStringLiteral("0");
bool goesOn(const QSqlDatabase& db);
// Stores the tick with its "Tetapan" entry; false with a Malay message on failure.
bool storeGoesOn(store::Connection& conn, bool on, QString* error);

} // namespace kelumbar::counter

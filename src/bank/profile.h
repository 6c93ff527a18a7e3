#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <optional>

// Where a bank's file keeps what a payment needs: the columns of the transaction id, the date
// (and the time, when it stands apart), the amount and the Ref-1, the rows to skip at the top and
// at the bottom, the date format, and the trailer row with a count and a total. Banks differ:
// each mapping is kept as a named profile in the settings. No widgets.
namespace kelumbar::bank {

struct Profile
{
    QString nama;
    // Columns from 1; 0: none (only the time may have none: it is then part of the date's text
    // or not given at all).
    int idColumn = 1, dateColumn = 2, timeColumn = 0, amountColumn = 3, refColumn = 4;
    int skipTop = 1, skipBottom = 0; // rows that are no payment; the trailer is not counted here
    QString dateFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    // The trailer is the last row of the file that is not blank, with the count of the payment
    // rows and their total in the columns given.
    bool trailer = false;
    int trailerCountColumn = 2, trailerTotalColumn = 3;

    QString toJson() const;
    static std::optional<Profile> fromJson(const QString& json);
    // What is wrong with the mapping, in Malay; empty when it can be used (a profile needs a name
    // only to be kept).
    QString problem() const;
    bool operator==(const Profile&) const = default;
};

// The date formats offered (any other may be typed): day/month/year first, then ISO, then the
// digits alone.
const QStringList& dateFormats();

// A bank's date, and its time where it stands in a column of its own, by the profile's format;
// none when they are no time of that format. A date without a time is at midnight.
std::optional<QDateTime> readBankTime(const QString& date, const QString& time,
                                      const QString& format);

// The profiles kept in the settings, by name in order; the one last used.
QStringList profileNames(const QSqlDatabase& db);
std::optional<Profile> storedProfile(const QSqlDatabase& db, const QString& nama);
QString lastProfile(const QSqlDatabase& db);
// Keeps a profile under its name (replacing one of that name) as the one last used, in the
// caller's transaction, each change with its "Tetapan" entry.
bool storeProfile(QSqlDatabase& db, const Profile& profile, QSqlError& err);

} // namespace kelumbar::bank

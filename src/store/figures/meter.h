#pragma once

#include "store/figures/money.h"
#include "store/schema/entries.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The arithmetic of meters and their readings, without a database: a meter that passed its
// largest reading, a meter replaced between two readings, an estimate from the account's own
// past, and which readings of the journal still stand after corrections and cancellations.
namespace kelumbar::store::meter {

// A date as the screens write it, day/month/year ("01/12/2026"; one digit for the day or the
// month will do), blanks around; none for any other text or a date that does not exist.
std::optional<QDate> dateFrom(QStringView text);

// A meter has 4 to 8 digits.
inline constexpr int kDigitsMin = 4, kDigitsMax = 8;
// Digits as typed or stored: a whole number of 4 to 8, blanks around; none for anything else.
std::optional<int> digitsFrom(QStringView text);

// a + b; no value past 18 digits.
std::optional<money::Exact> sum(const money::Exact& a, const money::Exact& b);

// The usage when a meter of `digits` digits passed its largest reading (all nines) and began
// again at 0: reading + 10^digits - previous. No value when the reading is not below the
// previous one, or either is negative or has more digits than the meter.
std::optional<money::Exact> rolledOver(const money::Exact& previous, const money::Exact& reading,
                                       int digits);

// The usage of the period in which a meter was replaced: what the old meter turned through
// since the previous reading, and the new one since its first reading.
std::optional<money::Exact> replacedUsage(const money::Exact& previous, const money::Exact& oldLast,
                                          const money::Exact& newFirst,
                                          const money::Exact& reading);

// A reading is "read in this cycle" when its date is on or after `date` less this many days:
// half the day limit of the checks, so that the reading of the month before, which the checks
// still count as this cycle's for a bill, is not taken for this month's.
int cycleDays(int hariLimit);
bool readInCycle(const QString& readingDate, const QDate& date, int hariLimit);

// The readings of an account's journal, in order, as steps: which stand and which were
// corrected or taken back.
enum class Step
{
    Reading,    // a reading, an estimate or the opening figures
    Correction, // replaces the reading that stood last
    Cancel,     // takes back the entry before it (a reading or a correction)
    Other,
};
Step stepOf(journal::Kind kind);
Step stepOf(QByteArrayView jenis);
// For each step, whether it still stands: a reading neither replaced nor taken back; and for
// each correction, the step it replaced.
struct Standing
{
    std::vector<bool> live;
    std::vector<std::optional<size_t>> replaced;
};
Standing standing(const std::vector<Step>& steps);
std::vector<bool> live(const std::vector<Step>& steps);

// One period between two real readings: from the date of the one before to its date, and the
// usage over it (the estimates billed between them included).
struct Period
{
    QDate from, to;
    money::Exact usage;
    qint64 days() const { return from.daysTo(to); }
};
// The periods of the real readings of an account that still stand, oldest first, from its
// journal entries oldest first. The opening figures count as a period when they carry a usage
// other than zero and both their dates; a reading without a valid date ends no period.
QList<Period> periods(const QList<journal::Entry>& entries);

// An estimated reading: the average daily usage of the last three periods times the days since
// the previous reading, in whole units.
inline constexpr int kEstimatePeriods = 3;
struct Estimate
{
    std::optional<money::Exact> usage; // no value: no estimate, `why` says why
    QString why;
    qint64 days = 0;
    double perDay = 0; // for the question only
};
Estimate estimate(const QList<Period>& periods, const QDate& previous, const QDate& date);

// The note of an estimate's journal entry.
QString estimateNote(const Estimate& e);

} // namespace kelumbar::store::meter

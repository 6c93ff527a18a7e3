#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

class QSqlDatabase;

// The checks of an account's figures before they are billed: a reading below the last one, a
// usage far from the account's own past, no reading this cycle, a total that does not add up,
// a payment with a digit too many. Each check that holds gives a plain Malay reason naming the
// figures; no check changes a figure.
namespace kelumbar::checks {

enum class Rule
{
    BacaanMenurun = 1, // the current reading is below the previous one
    KegunaanSifar,     // the usage is zero
    KegunaanTinggi,    // more than N times the median usage of the last readings
    KegunaanRendah,    // less than one N-th of that median, but not zero
    TarikhBacaan,      // no reading this cycle: its date empty, not a date, in the future, too old
    JumlahTakSepadan,  // the total is not arrears + bill + other charges, or a money field holds no
                       // amount
    Kredit,            // the total is negative: a credit, said and not an error
    Bayaran,           // a payment negative or more than twice the total payable
    BerubahSelepasLihat, // the account changed (or went) after the selection copied it
    EjaanGerai,          // the block differs from another block only in letter case or end blanks
    BacaanBukanMeter,    // the current reading has more digits than a meter shows
    TarikhMenurun,       // the current reading is dated before the previous one
};

struct Finding
{
    Rule rule;
    QString reason;
};
using Findings = QList<Finding>;

// The reasons one after another, as a question or a list shows them.
QString reasons(const Findings& found, QStringView between = u" ");

// The limits of the checks: N (how many times the median usage counts as unusual) and D (how
// many days old a reading may be), settings "had_kegunaan" and "had_hari".
struct Limits
{
    int kali = 3;
    int hari = 45;
};
inline const QString kHadKegunaan = QStringLiteral("had_kegunaan");
inline const QString kHadHari = QStringLiteral("had_hari");
inline const QString kKaliAsal = QStringLiteral("3");
inline const QString kHariAsal = QStringLiteral("45");
// N below 2 would name every usage that is not the median itself.
inline constexpr int kKaliMin = 2, kKaliMax = 1000;
inline constexpr int kHariMin = 1, kHariMax = 3650;
// A limit as typed or stored: a whole number within its range; none for anything else.
std::optional<int> kaliFrom(QStringView text);
std::optional<int> hariFrom(QStringView text);
// The limits as stored; the default of a limit not stored, or stored as no valid value.
Limits storedLimits(const QSqlDatabase& db);

// The day the checks of dates count from; tests may set their own.
using Today = std::function<QDate()>;
void setToday(Today today);
QDate today();

// A date as the screens write it, day/month/year ("01/12/2026"; one digit for the day or the
// month will do), blanks around; none for any other text or a date that does not exist.
std::optional<QDate> readDate(QStringView text);

// The same readings straight from the bytes SQLite holds (UTF-8), for the checks of a whole
// selection: no copy is made of a plain text ("1,234.50", "-34", "18/12/2026"); any other
// text is read by the rules above. Each gives what the reading of its text as a QString gives.
namespace bytes {
std::optional<double> number(QByteArrayView text); // numbers::readDouble
std::optional<qint64> sen(QByteArrayView text);    // money::stored, in sen
std::optional<QDate> date(QByteArrayView text);    // readDate
} // namespace bytes

// The past readings the usage is compared with: the last six, of which at least three.
inline constexpr int kPastReadings = 6;
inline constexpr int kPastNeeded = 3;
double median(QList<double> values);

// 1. The current reading below the previous one.
std::optional<Finding> readingBelow(QStringView previous, QStringView current);
// 2. A usage of zero.
std::optional<Finding> zeroUsage(QStringView usage, QStringView previous, QStringView current);
// Whether a usage is more than `kali` times `median`, or above zero and less than one `kali`-th
// of it: what 3 and 4 find.
bool farFromMedian(double usage, double median, int kali);
// 3 and 4. A usage more than `kali` times the median of the past usages, or less than one
// `kali`-th of it but not zero; nothing with fewer than three past usages.
std::optional<Finding> unusualUsage(double usage, const QList<double>& past, int kali);
// 5. The date of the current reading empty, not a date, in the future or more than `hari`
// days before today.
std::optional<Finding> readingDate(QStringView date, const QDate& today, int hari);

// 3 and 4 from an account's first cycle: with fewer than three past usages of its own, its
// usage against the median usage of the other accounts of its block, by the same factor;
// nothing when fewer than three of them have a usage above zero.
std::optional<Finding> unusualForBlock(double usage, const QList<double>& block, int kali,
                                       QStringView gerai);
// The same, the median of the block's usages and how many they are given.
std::optional<Finding> unusualForBlock(double usage, double median, qsizetype accounts, int kali,
                                       QStringView gerai);
// The usages above zero among `usages`: those a block's median is taken of.
QList<double> usagesOfBlock(const QList<double>& usages);

// No meter shows more than nine digits: a reading with more before its point is none.
inline constexpr int kMeterDigits = 9;
std::optional<Finding> notMeterReading(QStringView current);
// The current reading dated before the previous reading.
std::optional<Finding> dateBefore(QStringView previousDate, QStringView date);
// A block spelt otherwise than the usual spelling of the same block.
std::optional<Finding> otherSpelling(QStringView own, QStringView usual);

// The money figures of an account as stored or shown.
struct Money
{
    QString tunggakan, bil, lainLain, jumlah;
    std::optional<QString> btrm; // the last payment, where there is one to look at
};
// 6 and 7. A money field that holds no amount (as money::stored reads it); a total payable that
// is not, to the sen, arrears + bill + other charges; a negative total, a credit.
Findings money(const Money& m);

// 8. A payment that is negative, or more than twice the total payable.
std::optional<Finding> payment(QStringView paid, QStringView payable);

// At the reading: 1, 3 and 4 on the usage the new reading would give (against the block's usages
// when the account has fewer than three past usages), and 5 and the order of the dates on the
// date typed. An empty date is left to the checks before billing: the clerk may type the
// reading before its date is known.
// A reading below the previous one is no finding when the clerk said the meter passed its
// largest reading (`rolledOver`); below an estimate (`estimate`), the finding names the estimate
// and the credit the usage gives.
struct Reading
{
    QString previous, current, usage, date;
    QString previousDate{}; // the date of the previous reading
    QString gerai{};        // the account's block, which the block's usages are of
    bool rolledOver = false, estimate = false;
};
Findings atReading(const Reading& r, const QList<double>& past, const Limits& limits,
                   const QDate& today, const QList<double>& block = {});

// Before billing: 1 to 7 on an account's figures as stored.
struct Account
{
    QString bacaanDahulu, bacaanSemasa, kegunaan, tarikh;
    Money money;
    QString tarikhDahulu{}; // the date of the previous reading
};
// Those of its own figures, 1, 2, 5, 6 and 7, a reading of more digits than a meter shows and
// a reading dated before the previous one.
Findings ofFigures(const Account& a, const Limits& limits, const QDate& today);
// Whether any of those may hold, on the figures as stored (the usage and current reading
// already read from them): when it gives false ofFigures finds nothing, so that an account
// whose figures are in order is never read into texts.
struct StoredFigures
{
    QByteArrayView bacaanDahulu, bacaanSemasa, kegunaan, tarikh, tunggakan, bil, lainLain, jumlah,
        btrm;
    QByteArrayView tarikhDahulu{};
};
bool mayHold(const StoredFigures& f, std::optional<double> usage, std::optional<double> current,
             const Limits& limits, const QDate& today);
// A finding put in its place among `found`, which stay in the order of the checks.
void add(Findings& found, const Finding& f);

} // namespace kelumbar::checks

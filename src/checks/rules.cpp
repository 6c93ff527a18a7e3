#include "rules.h"

#include "store/figures/money.h"
#include "store/figures/numbers.h"
#include "store/operations/settings.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace kelumbar::checks {

namespace {

// The slot lives inside the function, so it is made on first use and can be set or asked while
// other statics are still being set up. It holds an empty function until setToday fills it.
Today& todaySlot()
{
    static Today slot;
    return slot;
}

// Text that is no whole number, or one too large for an int, fails in toInt and gives none, as
// does a number outside low to high; nothing is clamped. With 2 to 1000, " 3 " gives 3, while
// "3.5" and "1" give none.
std::optional<int> wholeWithin(QStringView text, int low, int high)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// A figure as the reason names it: an amount in the money format, other texts as they are.
QString shown(QStringView text)
{
    return numbers::money(text).value_or(text.trimmed().toString());
}

Finding finding(Rule rule, const QString& reason)
{
    return {rule, reason};
}

// A number of the plain form the screens write, ASCII: an optional "-", digits with "," between
// groups of three, an optional "." and digits. Its digits without the separators.
struct Plain
{
    // The digits of the whole part come first and those of the fraction straight after, with no
    // end mark, so the two counts are needed to read them. "-1,234.50" gives negative, whole 4,
    // fraction 2 and the digits 123450.
    bool negative = false;
    int whole = 0, fraction = 0;
    char digits[40];
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives false for any text outside the plain form, and the callers then take the slower reading of
// a QString. On false, p may be half filled and must not be used.
bool plain(QByteArrayView b, Plain& p)
{
    const qsizetype n = b.size();
    // No more digits than bytes can be stored, so this bound also keeps the writes below inside
    // p.digits.
    if (n == 0 || n > qsizetype(sizeof p.digits))
        return false;
    qsizetype i = 0;
    p.negative = b[0] == '-';
    i += p.negative;
    int group = 0, k = 0;
    bool grouped = false;
    for (; i < n && b[i] != '.'; ++i) {
        if (isDigit(b[i])) {
            p.digits[k++] = b[i];
            // group counts the digits since the last comma. The first group may have one to three
            // digits and later ones must have exactly three, so "1,234" passes while "1234,567"
            // and "12,34" do not.
            ++group;
        } else if (b[i] == ',' && group > 0 && (grouped ? group == 3 : group <= 3)) {
            grouped = true;
            group = 0;
        } else {
            return false;
        }
    }
    p.whole = k;
    // At least one digit must stand before the point, so "-" and ".5" are refused here; so is a
    // last group that is not full, as in "1,23".
    if (k == 0 || (grouped && group != 3))
        return false;
    if (i < n) {
        // A point with nothing after it, as in "5.", is not the plain form.
        if (++i == n)
            return false;
        for (; i < n; ++i) {
            if (!isDigit(b[i]))
                return false;
            p.digits[k++] = b[i];
        }
    }
    p.fraction = k - p.whole;
    return true;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Day/month/year: one or two digits, one or two, four; nothing else.
template <typename Char> std::optional<QDate> dayMonthYear(const Char* text, qsizetype n)
{
    // Works on UTF-8 bytes and on UTF-16 units alike. A byte above 127 becomes a large unsigned
    // value or stays outside the digits, so it is refused either way.
    int parts[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, part = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = unsigned(text[i]);
        if (c == '/') {
            if (++part > 2)
                return std::nullopt;
        } else if (c >= '0' && c <= '9' && digits[part] < 4) {
            ++digits[part];
            parts[part] = parts[part] * 10 + int(c - '0');
        } else {
            return std::nullopt;
        }
    }
    // The loop lets up to four digits into each part; the narrower limits of day and month are
    // kept here. "1/12/2026" passes, "001/12/2026" and "1/12/26" do not.
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 ||
        digits[2] != 4)
        return std::nullopt;
    // QDate takes year, month, day, the reverse of the text, and its validity test refuses days
    // such as 31/02/2026.
    const QDate d(parts[2], parts[1], parts[0]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

namespace bytes {

std::optional<double> number(QByteArrayView text)
{
    Plain p;
    if (!plain(text, p))
        return numbers::readDouble(QString::fromUtf8(text));
    // Up to 15 digits: the digits as a whole number, divided by the power of ten of the
    // fraction. Both are exact doubles and the division rounds once, to the double nearest
    // the decimal: what reading the text gives.
    static constexpr double kTens[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // For "-1,234.5" the digits 12345 are divided by 10, and the sign is put on last. At least one
    // digit is whole, so the fraction has at most 14 and the index stays within kTens.
    if (p.whole + p.fraction <= 15) {
        qint64 n = 0;
        for (int i = 0; i < p.whole + p.fraction; ++i)
            n = n * 10 + (p.digits[i] - '0');
        const double v = double(n) / kTens[p.fraction];
        return p.negative ? -v : v;
    }
    // Room for the 40 digits plus a sign and a point. The number is written again without its
    // commas because from_chars would stop at the first one.
    char ascii[sizeof p.digits + 2];
    int n = 0;
    if (p.negative)
        ascii[n++] = '-';
    std::memcpy(ascii + n, p.digits, size_t(p.whole));
    n += p.whole;
    if (p.fraction) {
        ascii[n++] = '.';
        std::memcpy(ascii + n, p.digits + p.whole, size_t(p.fraction));
        n += p.fraction;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(ascii, ascii + n, v);
    if (ec != std::errc() || end != ascii + n || !std::isfinite(v))
        return numbers::readDouble(QString::fromUtf8(text));
    return v;
}

std::optional<qint64> sen(QByteArrayView text)
{
    const auto r = money::stored(text);
    return r ? std::optional(r->count()) : std::nullopt;
}

std::optional<QDate> date(QByteArrayView text)
{
    qsizetype i = 0, n = text.size();
    // QString trimming also takes off blanks beyond ASCII, which the byte loops below do not know,
    // so a text with any such byte goes to readDate to get the same answer.
    for (qsizetype k = 0; k < n; ++k)
        if (uchar(text[k]) >= 0x80)
            return readDate(QString::fromUtf8(text));
    while (i < n && isAsciiSpace(text[i]))
        ++i;
    while (n > i && isAsciiSpace(text[n - 1]))
        --n;
    return dayMonthYear(text.data() + i, n - i);
}

} // namespace bytes

QString reasons(const Findings& found, QStringView between)
{
    QStringList out;
    for (const Finding& f : found)
        out << f.reason;
    return out.join(between);
}

std::optional<int> kaliFrom(QStringView text)
{
    return wholeWithin(text, kKaliMin, kKaliMax);
}
std::optional<int> hariFrom(QStringView text)
{
    return wholeWithin(text, kHariMin, kHariMax);
}

// Each limit falls back by itself: a stored N of 1 is out of range and gives 3, while a valid D
// beside it is still used.
Limits storedLimits(const QSqlDatabase& db)
{
    Limits l;
    l.kali = kaliFrom(store::settings::value(db, kHadKegunaan, kKaliAsal)).value_or(l.kali);
    l.hari = hariFrom(store::settings::value(db, kHadHari, kHariAsal)).value_or(l.hari);
    return l;
}

void setToday(Today today)
{
    todaySlot() = std::move(today);
}
// An empty function in the slot means the system's date, so passing an empty one to setToday
// brings that back.
QDate today()
{
    return todaySlot() ? todaySlot()() : QDate::currentDate();
}

std::optional<QDate> readDate(QStringView text)
{
    const QStringView t = text.trimmed();
    return dayMonthYear(t.utf16(), t.size());
}

// Sorts its own copy, so the caller's list keeps its order. An even count gives the mean of the
// middle two: 4, 10, 6, 8 gives 7. An empty list gives 0, which is why callers test the count
// first.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Says nothing unless both texts are numbers, and equal readings are no finding here.
std::optional<Finding> readingBelow(QStringView previous, QStringView current)
{
    const auto before = numbers::readDouble(previous);
    const auto now = numbers::readDouble(current);
    if (!before || !now || !(*now < *before))
        return std::nullopt;
    return finding(Rule::BacaanMenurun,
                   u"Bacaan semasa %1 lebih kecil daripada bacaan dahulu %2."_s.arg(
                       current.trimmed(), previous.trimmed()));
}

std::optional<Finding> zeroUsage(QStringView usage, QStringView previous, QStringView current)
{
    const auto v = numbers::readDouble(usage);
    if (!v || *v != 0)
        return std::nullopt;
    return finding(Rule::KegunaanSifar,
                   u"Kegunaan sifar: bacaan dahulu %1, bacaan semasa %2."_s.arg(previous.trimmed(),
                                                                                current.trimmed()));
}

bool farFromMedian(double usage, double median, int kali)
{
    return usage > kali * median || (usage > 0 && usage * kali < median);
}

std::optional<Finding> unusualUsage(double usage, const QList<double>& past, int kali)
{
    if (past.size() < kPastNeeded)
        return std::nullopt;
    const double m = median(past);
    const bool high = usage > kali * m;
    if (!farFromMedian(usage, m, kali))
        return std::nullopt;
    const QString figures =
        u"median %1 bagi %2 bacaan terakhir"_s.arg(numbers::money(m)).arg(past.size());
    if (high)
        return finding(Rule::KegunaanTinggi,
                       u"Kegunaan %1 lebih daripada %2 kali %3."_s.arg(numbers::money(usage))
                           .arg(kali)
                           .arg(figures));
    return finding(Rule::KegunaanRendah,
                   u"Kegunaan %1 kurang daripada 1/%2 %3."_s.arg(numbers::money(usage))
                       .arg(kali)
                       .arg(figures));
}

// The tests go from empty to unreadable to future to too old, and the first that holds is the one
// reported, since each needs the one before it to have passed. With hari 45, a date 45 days back
// passes and one 46 days back does not.
std::optional<Finding> readingDate(QStringView date, const QDate& today, int hari)
{
    const QString typed = date.trimmed().toString();
    if (typed.isEmpty())
        return finding(Rule::TarikhBacaan,
                       u"Tiada tarikh bacaan semasa: tiada bacaan kitaran ini."_s);
    const auto d = readDate(typed);
    if (!d)
        return finding(Rule::TarikhBacaan,
                       u"Tarikh bacaan semasa \"%1\" bukan tarikh yang sah."_s.arg(typed));
    if (*d > today)
        return finding(Rule::TarikhBacaan,
                       u"Tarikh bacaan semasa %1 belum tiba (hari ini %2)."_s.arg(
                           typed, today.toString(u"dd/MM/yyyy"_s)));
    const qint64 days = d->daysTo(today);
    if (days > hari)
        return finding(
            Rule::TarikhBacaan,
            u"Tarikh bacaan semasa %1 sudah %2 hari, lebih daripada %3 hari: tiada bacaan kitaran ini."_s
                .arg(typed)
                .arg(days)
                .arg(hari));
    return std::nullopt;
}

// Accounts with no usage would pull the median of the block down and make ordinary usages look
// high, so they are left out of both the median and the count.
QList<double> usagesOfBlock(const QList<double>& usages)
{
    QList<double> out;
    for (double u : usages)
        if (u > 0)
            out << u;
    return out;
}

std::optional<Finding> unusualForBlock(double usage, const QList<double>& block, int kali,
                                       QStringView gerai)
{
    if (block.size() < kPastNeeded)
        return std::nullopt;
    return unusualForBlock(usage, median(block), block.size(), kali, gerai);
}

std::optional<Finding> unusualForBlock(double usage, double m, qsizetype accounts, int kali,
                                       QStringView gerai)
{
    if (accounts < kPastNeeded)
        return std::nullopt;
    const bool high = usage > kali * m;
    if (!farFromMedian(usage, m, kali))
        return std::nullopt;
    const QString figures =
        u"median %1 bagi %2 akaun lain gerai %3 (akaun ini belum ada %4 bacaan)"_s
            .arg(numbers::money(m))
            .arg(accounts)
            .arg(gerai.trimmed())
            .arg(kPastNeeded);
    if (high)
        return finding(Rule::KegunaanTinggi,
                       u"Kegunaan %1 lebih daripada %2 kali %3."_s.arg(numbers::money(usage))
                           .arg(kali)
                           .arg(figures));
    return finding(Rule::KegunaanRendah,
                   u"Kegunaan %1 kurang daripada 1/%2 %3."_s.arg(numbers::money(usage))
                       .arg(kali)
                       .arg(figures));
}

std::optional<Finding> notMeterReading(QStringView current)
{
    const auto v = numbers::readDouble(current);
    // 1e9 is the smallest number of ten digits, so 999999999 passes and 1000000000 does not.
    // kMeterDigits goes into the sentence alone: a change to it needs the same change here and in
    // mayHold.
    if (!v || std::fabs(*v) < 1e9)
        return std::nullopt;
    return finding(
        Rule::BacaanBukanMeter,
        u"Bacaan semasa %1 lebih daripada %2 digit: bukan bacaan meter."_s.arg(current.trimmed())
            .arg(kMeterDigits));
}

std::optional<Finding> dateBefore(QStringView previousDate, QStringView date)
{
    const auto before = readDate(previousDate), now = readDate(date);
    if (!before || !now || !(*now < *before))
        return std::nullopt;
    return finding(Rule::TarikhMenurun,
                   u"Tarikh bacaan semasa %1 lebih awal daripada tarikh bacaan dahulu %2."_s.arg(
                       date.trimmed(), previousDate.trimmed()));
}

// Compares exactly, so letter case and end blanks count. It does not test whether the two name the
// same block; the caller must know that.
std::optional<Finding> otherSpelling(QStringView own, QStringView usual)
{
    if (own == usual)
        return std::nullopt;
    return finding(Rule::EjaanGerai, u"Ejaan gerai berbeza: %1 / %2"_s.arg(own, usual));
}

Findings money(const Money& m)
{
    Findings found;
    const std::pair<const QString*, const char16_t*> fields[] = {
        {&m.tunggakan, u"Tunggakan"},
        {&m.bil, u"Bil Semasa"},
        {&m.lainLain, u"Lain-lain"},
        {&m.jumlah, u"Jumlah perlu bayar"},
        {m.btrm ? &*m.btrm : nullptr, u"Bayaran Terakhir RM"}};
    bool amounts = true; // the four of the sum; the last payment is no part of it
    money::Read read[5];
    for (int i = 0; i < 5; ++i) {
        const auto& [text, label] = fields[i];
        if (!text)
            continue;
        read[i] = money::stored(*text);
        if (read[i])
            continue;
        amounts = amounts && i == 4;
        const QString name = QString::fromUtf16(label);
        found << finding(Rule::JumlahTakSepadan,
                         text->trimmed().isEmpty()
                             ? u"Ruangan %1 kosong: tiada amaun."_s.arg(name)
                             : u"Ruangan %1 \"%2\" bukan amaun."_s.arg(name, text->trimmed()));
    }
    if (!amounts)
        return found;
    // In sen: three amounts of the program's range add up exactly in 64 bits.
    const qint64 a = read[0]->count(), b = read[1]->count(), c = read[2]->count(),
                 total = read[3]->count();
    if (a + b + c != total)
        found << finding(
            Rule::JumlahTakSepadan,
            u"Jumlah perlu bayar %1 bukan tunggakan %2 + bil semasa %3 + lain-lain %4 = %5."_s.arg(
                shown(m.jumlah), shown(m.tunggakan), shown(m.bil), shown(m.lainLain),
                money::text(money::Sen::of(a + b + c))));
    if (total < 0)
        found << finding(
            Rule::Kredit,
            u"Jumlah perlu bayar %1 negatif: akaun ini berbaki kredit."_s.arg(shown(m.jumlah)));
    return found;
}

// A negative payment is found even when the payable cannot be read. The other test is strict:
// against 100.00, a payment of 200.00 passes and 200.01 does not. With a payable of zero, any
// payment above zero is found.
std::optional<Finding> payment(QStringView paid, QStringView payable)
{
    const auto p = money::stored(paid);
    if (!p)
        return std::nullopt;
    if (p->count() < 0)
        return finding(Rule::Bayaran, u"Bayaran %1 negatif."_s.arg(shown(paid)));
    const auto t = money::stored(payable);
    if (t && p->count() > 2 * t->count())
        return finding(Rule::Bayaran,
                       u"Bayaran %1 lebih daripada dua kali jumlah perlu bayar %2."_s.arg(
                           shown(paid), shown(payable)));
    return std::nullopt;
}

Findings atReading(const Reading& r, const QList<double>& past, const Limits& limits,
                   const QDate& today, const QList<double>& block)
{
    Findings found;
    if (auto f = r.rolledOver ? std::nullopt : readingBelow(r.previous, r.current)) {
        // Just the sentence changes for an estimate; the rule stays BacaanMenurun, so the finding
        // keeps its place in the order.
        if (r.estimate)
            f->reason =
                u"Bacaan semasa %1 lebih kecil daripada bacaan anggaran %2: kegunaan %3 dikreditkan."_s
                    .arg(r.current.trimmed(), r.previous.trimmed(), shown(r.usage));
        found << *f;
    }
    if (const auto usage = numbers::readDouble(r.usage)) {
        // An account has its usage judged by its own past or by its block, not by both. With the
        // default empty block and too few past usages, nothing is said of the usage.
        auto f = past.size() < kPastNeeded ? unusualForBlock(*usage, block, limits.kali, r.gerai)
                                           : unusualUsage(*usage, past, limits.kali);
        if (f)
            found << *f;
    }
    if (!r.date.trimmed().isEmpty()) {
        if (auto f = readingDate(r.date, today, limits.hari))
            found << *f;
        if (auto f = dateBefore(r.previousDate, r.date))
            found << *f;
    }
    return found;
}

// The calls follow the numeric order of Rule, with money giving 6 before 7, so the list comes out
// sorted as add needs it. Rules 3 and 4 need past usages, which are not among these figures.
Findings ofFigures(const Account& a, const Limits& limits, const QDate& today)
{
    Findings found;
    if (auto f = readingBelow(a.bacaanDahulu, a.bacaanSemasa))
        found << *f;
    if (auto f = zeroUsage(a.kegunaan, a.bacaanDahulu, a.bacaanSemasa))
        found << *f;
    if (auto f = readingDate(a.tarikh, today, limits.hari))
        found << *f;
    found << money(a.money);
    if (auto f = notMeterReading(a.bacaanSemasa))
        found << *f;
    if (auto f = dateBefore(a.tarikhDahulu, a.tarikh))
        found << *f;
    return found;
}

// A quick screen that may say true for figures in order, but must not say false where ofFigures
// would find something. A check added to ofFigures therefore needs its counterpart here. The usage
// and current reading come from the arguments, not from f.
bool mayHold(const StoredFigures& f, std::optional<double> usage, std::optional<double> current,
             const Limits& limits, const QDate& today)
{
    if (usage && *usage == 0)
        return true;
    if (const auto previous = bytes::number(f.bacaanDahulu);
        previous && current && *current < *previous)
        return true;
    if (current && std::fabs(*current) >= 1e9)
        return true;
    const auto d = bytes::date(f.tarikh);
    // An empty or unreadable date gives none and so counts as a possible finding, which also lets
    // the lines below use d freely.
    if (!d || *d > today || d->daysTo(today) > limits.hari)
        return true;
    if (const auto before = bytes::date(f.tarikhDahulu); before && *d < *before)
        return true;
    const auto a = bytes::sen(f.tunggakan), b = bytes::sen(f.bil), c = bytes::sen(f.lainLain),
               total = bytes::sen(f.jumlah);
    // The single precision sum is not tried here: a total that matches only that one gives true,
    // and money then settles it. An unreadable last payment also gives true, as money reports it.
    return !a || !b || !c || !total || !bytes::sen(f.btrm) || *a + *b + *c != *total || *total < 0;
}

// found must already be sorted by rule. A new finding goes after those of the same rule: a 3 put
// into 1, 5, 6 gives 1, 3, 5, 6, and a second 6 follows the first.
void add(Findings& found, const Finding& f)
{
    found.insert(
        std::upper_bound(found.begin(), found.end(), f,
                         [](const Finding& a, const Finding& b) { return a.rule < b.rule; }),
        f);
}

} // namespace kelumbar::checks

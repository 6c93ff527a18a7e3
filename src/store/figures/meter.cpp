#include "store/figures/meter.h"

#include "store/figures/numbers.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;
using kelumbar::money::Exact;

namespace kelumbar::store::meter {

namespace {

using Wide = __int128;

Wide tenTo(int n)
{
    Wide v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// The number at `scale` decimals (scale at least its own).
Wide at(const Exact& e, int scale)
{
    return Wide(e.digits) * tenTo(scale - e.scale);
}

std::optional<Exact> fromWide(Wide v, int scale)
{
    while (scale > 0 && v % 10 == 0) {
        v /= 10;
        --scale;
    }
    const Wide limit = Wide(999'999'999'999'999'999);
    if (v > limit || v < -limit)
        return std::nullopt;
    return Exact{qint64(v), scale};
}

} // namespace

// Day/month/year as the screens write it: one or two digits, one or two, four; blanks around.
std::optional<QDate> dateFrom(QStringView text)
{
    const QStringView t = text.trimmed();
    int parts[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, part = 0;
    for (QChar c : t) {
        if (c == u'/') {
            if (++part > 2)
                return std::nullopt;
        } else if (c >= u'0' && c <= u'9' && digits[part] < 4) {
            ++digits[part];
            parts[part] = parts[part] * 10 + (c.unicode() - u'0');
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 ||
        digits[2] != 4)
        return std::nullopt;
    const QDate d(parts[2], parts[1], parts[0]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<int> digitsFrom(QStringView text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < kDigitsMin || n > kDigitsMax)
        return std::nullopt;
    return n;
}

std::optional<Exact> sum(const Exact& a, const Exact& b)
{
    const int scale = std::max(a.scale, b.scale);
    return fromWide(at(a, scale) + at(b, scale), scale);
}

std::optional<Exact> rolledOver(const Exact& previous, const Exact& reading, int digits)
{
    if (digits < kDigitsMin || digits > kDigitsMax)
        return std::nullopt;
    const int scale = std::max(previous.scale, reading.scale);
    const Wide p = at(previous, scale), r = at(reading, scale), full = tenTo(digits + scale);
    if (r < 0 || p < 0 || r >= p || p >= full)
        return std::nullopt;
    return fromWide(r + full - p, scale);
}

std::optional<Exact> replacedUsage(const Exact& previous, const Exact& oldLast,
                                   const Exact& newFirst, const Exact& reading)
{
    const int scale = std::max({previous.scale, oldLast.scale, newFirst.scale, reading.scale});
    return fromWide(
        at(oldLast, scale) - at(previous, scale) + at(reading, scale) - at(newFirst, scale), scale);
}

int cycleDays(int hariLimit)
{
    return std::max(1, hariLimit / 2);
}

bool readInCycle(const QString& readingDate, const QDate& date, int hariLimit)
{
    const auto d = dateFrom(readingDate);
    return d && date.isValid() && *d >= date.addDays(-cycleDays(hariLimit));
}

Step stepOf(journal::Kind kind)
{
    using K = journal::Kind;
    switch (kind) {
    case K::BakiAwal:
    case K::AkaunBaru:
    case K::BacaanBaru:
    case K::BacaanAnggaran:
        return Step::Reading;
    case K::PembetulanBacaan:
        return Step::Correction;
    case K::BatalBacaan:
        return Step::Cancel;
    default:
        return Step::Other;
    }
}

Step stepOf(QByteArrayView jenis)
{
    // The kinds' names in UTF-8, as SQLite holds them; the commonest first.
    static const std::vector<std::pair<QByteArray, Step>> steps = [] {
        std::vector<std::pair<QByteArray, Step>> v;
        for (auto k : {journal::Kind::BacaanBaru, journal::Kind::BakiAwal, journal::Kind::AkaunBaru,
                       journal::Kind::BacaanAnggaran, journal::Kind::PembetulanBacaan,
                       journal::Kind::BatalBacaan})
            v.emplace_back(journal::name(k).toUtf8(), stepOf(k));
        return v;
    }();
    for (const auto& [name, step] : steps)
        if (name.size() == jenis.size() &&
            std::memcmp(name.constData(), jenis.data(), size_t(name.size())) == 0)
            return step;
    return Step::Other;
}

std::vector<bool> live(const std::vector<Step>& steps)
{
    return standing(steps).live;
}

Standing standing(const std::vector<Step>& steps)
{
    Standing out{std::vector<bool>(steps.size(), false),
                 std::vector<std::optional<size_t>>(steps.size())};
    // The readings that stand, the last on top; and each step that a cancellation can take back,
    // with the reading it replaced.
    std::vector<size_t> standing;
    struct Done
    {
        size_t step;
        std::optional<size_t> replaced;
    };
    std::vector<Done> done;
    for (size_t i = 0; i < steps.size(); ++i) {
        switch (steps[i]) {
        case Step::Reading:
            standing.push_back(i);
            done.push_back({i, std::nullopt});
            break;
        case Step::Correction: {
            std::optional<size_t> replaced;
            if (!standing.empty()) {
                replaced = standing.back();
                standing.pop_back();
            }
            standing.push_back(i);
            done.push_back({i, replaced});
            out.replaced[i] = replaced;
            break;
        }
        case Step::Cancel:
            if (!done.empty()) {
                const Done last = done.back();
                done.pop_back();
                if (!standing.empty() && standing.back() == last.step)
                    standing.pop_back();
                if (last.replaced)
                    standing.push_back(*last.replaced);
            }
            break;
        case Step::Other:
            break;
        }
    }
    for (size_t i : standing)
        out.live[i] = true;
    return out;
}

QList<Period> periods(const QList<journal::Entry>& entries)
{
    // The fields as each entry leaves them: its changes over those before.
    QHash<QString, QString> fields;
    std::vector<Step> steps;
    std::vector<QHash<QString, QString>> after;
    std::vector<std::optional<journal::Kind>> kinds;
    steps.reserve(size_t(entries.size()));
    for (const journal::Entry& e : entries) {
        for (const journal::Change& c : e.changes())
            fields.insert(c.field.toLower(), c.after.value_or(QString()));
        const auto kind = e.kind();
        const Step s = kind ? stepOf(*kind) : Step::Other;
        steps.push_back(s);
        kinds.push_back(kind);
        after.push_back(s == Step::Other ? QHash<QString, QString>() : fields);
    }
    const std::vector<bool> stands = live(steps);
    QList<Period> out;
    std::optional<QDate> lastReal;
    Exact pending; // estimates billed since the last real reading
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!stands[i])
            continue;
        const auto& f = after[i];
        // The usage as the entry names it, which it carries whether the field changed or not.
        const auto usage = money::exact(entries[qsizetype(i)].kegunaan);
        const auto date = dateFrom(f.value(u"tarikh_bacaan_semasa"_s));
        using K = journal::Kind;
        if (kinds[i] == K::BakiAwal || kinds[i] == K::AkaunBaru) {
            const auto from = dateFrom(f.value(u"tarikh_bacaan_dahulu"_s));
            lastReal = date;
            pending = {};
            if (usage && usage->digits != 0 && from && date && from->daysTo(*date) > 0)
                out << Period{*from, *date, *usage};
            continue;
        }
        if (kinds[i] == K::BacaanAnggaran) {
            if (usage)
                if (const auto s = sum(pending, *usage))
                    pending = *s;
            continue;
        }
        // A real reading, or the correction that stands in place of one.
        // The first reading the journal saw follows the date it moved into the previous one.
        const auto from = lastReal ? lastReal : dateFrom(f.value(u"tarikh_bacaan_dahulu"_s));
        if (usage && from && date && from->daysTo(*date) > 0)
            if (const auto total = sum(pending, *usage))
                out << Period{*from, *date, *total};
        lastReal = date;
        pending = {};
    }
    return out;
}

Estimate estimate(const QList<Period>& all, const QDate& previous, const QDate& date)
{
    Estimate e;
    QList<Period> used;
    for (qsizetype i = all.size(); i-- > 0 && used.size() < kEstimatePeriods;)
        if (all[i].days() > 0)
            used.prepend(all[i]);
    if (used.size() < kEstimatePeriods) {
        e.why =
            u"Bacaan anggaran memerlukan %1 bacaan sebenar yang lalu bertarikh; akaun ini mempunyai %2."_s
                .arg(kEstimatePeriods)
                .arg(used.size());
        return e;
    }
    if (!previous.isValid()) {
        e.why =
            u"Tarikh bacaan dahulu akaun ini bukan tarikh yang sah: hari sejak bacaan itu tidak diketahui."_s;
        return e;
    }
    if (!date.isValid() || previous.daysTo(date) <= 0) {
        e.why = u"Tarikh bacaan anggaran mesti selepas tarikh bacaan dahulu %1."_s.arg(
            previous.toString(u"dd/MM/yyyy"_s));
        return e;
    }
    e.days = previous.daysTo(date);
    int scale = 0;
    qint64 days = 0;
    for (const Period& p : used) {
        scale = std::max(scale, p.usage.scale);
        days += p.days();
    }
    Wide total = 0;
    for (const Period& p : used)
        total += at(p.usage, scale);
    if (total < 0)
        total = 0;
    // total / 10^scale / days * e.days, rounded once to a whole unit, halves up.
    const Wide num = total * e.days, den = tenTo(scale) * days;
    const Wide units = (2 * num + den) / (2 * den);
    e.usage = fromWide(units, 0);
    if (!e.usage)
        e.why = u"Kegunaan anggaran terlalu besar."_s;
    e.perDay = double(total) / std::pow(10.0, scale) / double(days);
    return e;
}

QString estimateNote(const Estimate& e)
{
    return u"Bacaan anggaran: purata %1 sehari bagi %2 bacaan sebenar terakhir, %3 hari, kegunaan %4."_s
        .arg(numbers::money(e.perDay))
        .arg(kEstimatePeriods)
        .arg(e.days)
        .arg(e.usage ? money::plain(*e.usage) : u"-"_s);
}

} // namespace kelumbar::store::meter

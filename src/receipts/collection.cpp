/*
 * Gathers the receipts of a range of days into a Collection and turns it into tables, lines of
 * text and a printed report. readCollection reads the receipts, the lost numbers and the numbers
 * around them, and collect makes the totals and finds the numbers that are missing; ofCounter
 * narrows a finished Collection to one counter. The tables, texts and pages are made from the
 * Collection alone, without going back to the database. Amounts are added up as whole sen, and a
 * cancelled receipt is listed but enters no total.
 */
#include "collection.h"

#include "printing/fit.h"
#include "words.h"

#include <QMap>
#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <functional>

using namespace Qt::StringLiterals;
using kelumbar::exporting::Cell;

namespace kelumbar::receipts {

namespace {

QString day(const QDate& d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

qint64 senOf(const Receipt& r)
{
    // An amount that can't be turned into sen adds 0, though its receipt is still counted.
    return sen(r.amaun).value_or(0);
}

// The numbers of each year that neither a receipt nor a lost number of the range has: between
// the range's own, and, with bounds, between them and the numbers of the days around it. Runs of
// three or more are named by their ends.
QStringList gaps(const QList<Receipt>& all, const QList<store::resit::Lost>& lost,
                 const std::optional<Bounds>& bounds, const OtherDays& otherDays)
{
    // The numbers accounted for, by year, wherever they come from. Numbering starts anew each
    // year, so years are never compared with each other.
    QMap<int, QList<qint64>> present;
    for (const Receipt& r : all)
        present[r.tahun] << r.bilangan;
    for (auto it = otherDays.cbegin(); it != otherDays.cend(); ++it)
        present[it.key()] << it.value();
    for (const auto& l : lost)
        present[l.tahun] << l.bilangan;
    // Naming the key is enough to create an empty list for it. Without this a year that has bounds
    // but no receipts in the range would be passed over, and numbers missing between its bounds
    // would not show.
    if (bounds)
        for (auto it = bounds->cbegin(); it != bounds->cend(); ++it)
            present[it.key()];
    QStringList out;
    for (auto it = present.begin(); it != present.end(); ++it) {
        QList<qint64>& numbers = it.value();
        std::sort(numbers.begin(), numbers.end());
        const int year = it.key();
        // previous and last are the numbers just outside the stretch to check. Take 5, 6 and 9
        // with bounds 3 and 12: expected starts at 4, so 4 is named, then 7 and 8 one by one, then
        // 10 and 11. Without bounds the stretch begins at 5 itself and ends after 9, so only 7 and
        // 8 are named.
        qint64 previous = numbers.isEmpty() ? 0 : numbers.first();
        qint64 last = numbers.isEmpty() ? 0 : numbers.last();
        if (bounds && bounds->contains(year)) {
            const auto& b = (*bounds)[year];
            previous = b.before;
            // With no later number known, the stretch ends right after the highest one present,
            // since numbers beyond it may not have been given out yet.
            if (b.after)
                last = *b.after;
            else if (numbers.isEmpty())
                continue; // nothing after, nothing in the range: no number is known missing
            else
                last = numbers.last() + 1;
        } else {
            last = last + 1;
        }
        auto name = [&](qint64 from, qint64 to) {
            // A difference of 2 is three numbers: 7 to 9 becomes one run, while 7 and 8 are named
            // singly.
            if (to - from >= 2)
                out << u"%1 hingga %2"_s.arg(number(year, from), number(year, to));
            else
                for (qint64 n = from; n <= to; ++n)
                    out << number(year, n);
        };
        qint64 expected = previous + 1;
        for (qint64 n : numbers) {
            if (n > expected)
                name(expected, n - 1);
            // The maximum keeps a number that occurs twice, or one at or below the lower bound,
            // from moving the expected number back and naming present ones as missing.
            expected = std::max(expected, n + 1);
        }
        if (last > expected)
            name(expected, last - 1);
    }
    return out;
}

QString count(int n)
{
    return u"%1 resit"_s.arg(n);
}

// Numbers named by runs: "2026/000101 hingga 2026/000110", each run of three or more by its ends.
QStringList runs(const OtherDays& numbers)
{
    QStringList out;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        QList<qint64> n = it.value();
        // Sorted on a copy, because a run can only be followed when neighbouring numbers stand
        // side by side.
        std::sort(n.begin(), n.end());
        for (qsizetype i = 0; i < n.size();) {
            qsizetype j = i;
            // j moves to the last number of the run that starts at i. For 101, 102, 103, 107 it
            // stops at 103, the run is named by its ends, and the next round starts at 107.
            while (j + 1 < n.size() && n[j + 1] == n[j] + 1)
                ++j;
            if (j - i >= 2)
                out << u"%1 hingga %2"_s.arg(number(it.key(), n[i]), number(it.key(), n[j]));
            else
                for (qsizetype k = i; k <= j; ++k)
                    out << number(it.key(), n[k]);
            i = j + 1;
        }
    }
    return out;
}

} // namespace

QString wayOf(const Receipt& r)
{
    return r.bank ? u"Bank"_s : u"Kaunter"_s;
}

namespace {

// The receipts counted and cancelled, and the totals of the days, the range and each way.
void tally(Collection& c, const QList<Receipt>& receipts)
{
    // Emptied first because ofCounter calls this on a copy that still holds the figures of the
    // whole; otherwise its receipts would be added to those.
    c.counted.clear();
    c.cancelled.clear();
    c.whole = {c.from, 0, 0};
    c.kaunter = c.bank = {c.from, 0, 0};
    QMap<QDate, DayTotal> days;
    for (const Receipt& r : receipts) {
        // A cancelled receipt is only listed. A day on which nothing but cancelled receipts were
        // issued therefore has no total of its own.
        if (r.batal) {
            c.cancelled << r;
            continue;
        }
        c.counted << r;
        const QDate d = r.time().date();
        DayTotal& t = days[d];
        t.day = d;
        ++t.count;
        t.sen += senOf(r);
        ++c.whole.count;
        c.whole.sen += senOf(r);
        DayTotal& way = r.bank ? c.bank : c.kaunter;
        ++way.count;
        way.sen += senOf(r);
    }
    // The map is ordered by date, so the days come out in order whatever the order of the
    // receipts.
    c.days = days.values();
}

} // namespace

Collection ofCounter(const Collection& all, const QString& counter)
{
    // No counter chosen means the whole collection, as it is.
    if (counter.isEmpty())
        return all;
    QList<Receipt> mine;
    for (const Receipt& r : all.counted + all.cancelled)
        if (r.kaunter == counter)
            mine << r;
    // The two lists were joined one after the other, so the order of year and number has to be
    // restored across them.
    std::sort(mine.begin(), mine.end(), [](const Receipt& a, const Receipt& b) {
        return std::pair{a.tahun, a.bilangan} < std::pair{b.tahun, b.bilangan};
    });
    // Starting from a copy keeps the first and last receipt, the missing, lost and other days'
    // numbers and the journal's end as they are for the whole. Numbers are checked by year and not
    // by counter, so gaps within one counter's receipts would mean nothing: the numbers between
    // are held by other counters.
    Collection c = all;
    c.counter = counter;
    tally(c, mine);
    return c;
}

Collection collect(const QDate& from, const QDate& to, const QList<Receipt>& receipts,
                   const QList<store::resit::Lost>& lost, const std::optional<Bounds>& bounds,
                   const OtherDays& otherDays)
{
    Collection c;
    c.from = from;
    c.to = to;
    tally(c, receipts);
    // Receipts that name no counter are left out here, so these totals can come to less than the
    // whole. The map gives the counters in order of name.
    QMap<QString, DayTotal> counters;
    for (const Receipt& r : std::as_const(c.counted))
        if (!r.kaunter.isEmpty()) {
            DayTotal& t = counters[r.kaunter];
            t.day = from;
            ++t.count;
            t.sen += senOf(r);
        }
    for (auto it = counters.cbegin(); it != counters.cend(); ++it)
        c.counters.append({it.key(), it.value()});
    // Taken from the ends of the list as it was passed in, so the caller's order decides which is
    // first and last. Cancelled receipts count here too, as they keep their numbers.
    if (!receipts.isEmpty()) {
        c.first = receipts.first().number();
        c.last = receipts.last().number();
    }
    c.lost = lost;
    c.missing = gaps(receipts, lost, bounds, otherDays);
    c.otherDays = runs(otherDays);
    return c;
}

bool readCollection(const QSqlDatabase& db, const QDate& from, const QDate& to, Collection* out,
                    QString* error)
{
    QList<Receipt> receipts;
    QList<store::resit::Lost> lost;
    // Each failed read returns at once, and `out` isn't touched until the reads that can fail this
    // function are done, so on false the caller's collection is as it was.
    if (!issuedOn(db, from, to, &receipts, error) ||
        !store::resit::lostOn(db, from, to, &lost, error))
        return false;
    // The numbers of the days around the range: a number missing at either end of it shows too.
    Bounds bounds;
    for (int year = from.year(); year <= to.year(); ++year) {
        // neighbours reports a failure only through its text, so it gets a string of its own here;
        // the caller's `error` may be null and could not be tested.
        QString why;
        bounds[year] = store::resit::neighbours(db, year, from, to, &why);
        if (!why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
    }
    // The numbers between, and around, the range's own that receipts of other days hold: the
    // bank's payments carry the bank's time but take their numbers when the file is posted.
    OtherDays others;
    {
        // For each year, the lowest and highest number to look up among the receipts of other
        // days.
        QMap<int, std::pair<qint64, qint64>> span;
        for (const Receipt& r : receipts) {
            auto it = span.find(r.tahun);
            if (it == span.end())
                span.insert(r.tahun, {r.bilangan, r.bilangan});
            else
                *it = {std::min(it->first, r.bilangan), std::max(it->second, r.bilangan)};
        }
        for (auto b = bounds.cbegin(); b != bounds.cend(); ++b) {
            auto it = span.find(b.key());
            const qint64 lo = b->before + 1;
            // The stretch lies strictly between the neighbours: with 100 before and 111 after it
            // is 101 to 110. With nothing after, it ends at the highest receipt of the range, and
            // with no receipt either it becomes 101 to 100, an empty stretch that the query loop
            // skips.
            const qint64 hi = b->after ? *b->after - 1 : (it == span.end() ? lo - 1 : it->second);
            if (it == span.end())
                span.insert(b.key(), {lo, hi});
            else
                *it = {std::min(it->first, lo), std::max(it->second, hi)};
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The condition on masa leaves out the range itself. The upper end is the day after `to`,
        // so a receipt late on the last day still belongs to the range: for the 3rd to the 5th,
        // times before the 3rd or from the 6th on are asked for.
        q.prepare(
            u"SELECT bilangan FROM resit WHERE tahun = ? AND bilangan BETWEEN ? AND ? AND (masa < ? OR masa >= ?)"_s);
        for (auto it = span.cbegin(); it != span.cend(); ++it) {
            if (it->second < it->first)
                continue;
            // Bound by position, so their order must be that of the question marks in the query.
            for (const QVariant& v : {QVariant(it.key()), QVariant(it->first), QVariant(it->second),
                                      QVariant(from.toString(Qt::ISODate)),
                                      QVariant(to.addDays(1).toString(Qt::ISODate))})
                q.addBindValue(v);
            if (!q.exec()) {
                if (error)
                    *error = q.lastError().text();
                return false;
            }
            while (q.next())
                others[it.key()] << q.value(0).toLongLong();
            // Releases this year's result before the same prepared query is run for the next one.
            q.finish();
        }
    }
    *out = collect(from, to, receipts, lost, bounds, others);
    QSqlQuery end(db);
    // The newest journal entry and the first 16 characters of its chain value. An empty journal or
    // a failed read doesn't fail the collection: both fields then keep their initial values.
    if (end.exec(u"SELECT id, rantai FROM sejarah ORDER BY id DESC LIMIT 1"_s) && end.next()) {
        out->journalEnd = end.value(0).toLongLong();
        out->chain = end.value(1).toString().left(16);
    }
    return true;
}

QString rangeText(const Collection& c)
{
    return c.from == c.to ? day(c.from) : u"%1 hingga %2"_s.arg(day(c.from), day(c.to));
}

QString accountText(const Receipt& r)
{
    return u"%1 / %2"_s.arg(r.gerai, r.no);
}

// layout() picks cells out of these rows by position, 0 to 4, and leaves out "Cara". A column put
// in before the end would shift the printout.
exporting::Table receiptsTable(const Collection& c)
{
    exporting::Table t{u"Kutipan"_s,
                       {u"Masa"_s, u"No. Resit"_s, u"Akaun"_s, u"Nama"_s, u"Amaun"_s, u"Cara"_s},
                       {}};
    for (const Receipt& r : c.counted)
        t.rows << exporting::Row{Cell::of(shownTime(r.masa)), Cell::of(r.number()),
                                 Cell::of(accountText(r)),    Cell::of(r.nama),
                                 Cell::money(r.amaun),        Cell::of(wayOf(r))};
    return t;
}

exporting::Table cancelledTable(const Collection& c)
{
    exporting::Table t{
        u"Resit Dibatalkan"_s,
        {u"Masa"_s, u"No. Resit"_s, u"Akaun"_s, u"Nama"_s, u"Amaun"_s, u"Dibatalkan"_s, u"Sebab"_s},
        {}};
    // The cancellation can be read without a test because tally puts a receipt in this list only
    // when it has one.
    for (const Receipt& r : c.cancelled)
        t.rows << exporting::Row{Cell::of(shownTime(r.masa)), Cell::of(r.number()),
                                 Cell::of(accountText(r)),    Cell::of(r.nama),
                                 Cell::money(r.amaun),        Cell::of(shownTime(r.batal->masa)),
                                 Cell::of(r.batal->sebab)};
    return t;
}

// Shared by the summary and the printout. The first two lines are always there, with "-" for a
// range without receipts; the others appear only when they have something to name.
QStringList numberLines(const Collection& c)
{
    QStringList lines;
    lines << u"Resit pertama : %1    Resit terakhir : %2"_s.arg(
        c.first.isEmpty() ? u"-"_s : c.first, c.last.isEmpty() ? u"-"_s : c.last);
    lines << u"Resit dibatalkan : %1 (tidak dikira)"_s.arg(c.cancelled.size());
    if (!c.missing.isEmpty())
        lines << u"Nombor resit tiada : %1"_s.arg(c.missing.join(u", "_s));
    if (!c.lost.isEmpty())
        lines << u"Resit hilang semasa pemulihan : %1"_s.arg(lostText(c.lost));
    if (!c.otherDays.isEmpty())
        lines << u"Resit bertarikh hari lain : %1"_s.arg(c.otherDays.join(u", "_s));
    return lines;
}

QString waysLine(const Collection& c)
{
    return u"Kaunter : %1, RM %2    Bank : %3, RM %4"_s.arg(
        count(c.kaunter.count), money(c.kaunter.sen), count(c.bank.count), money(c.bank.sen));
}

QString lostText(const QList<store::resit::Lost>& lost)
{
    // By the safety backup that still holds them, each run of numbers by its ends.
    QStringList parts;
    for (qsizetype i = 0; i < lost.size();) {
        qsizetype j = i;
        // A run goes on while the year and the backup stay the same and the number rises by one.
        // Numbers 7 and 8 in one backup and 9 in another make two parts. Only neighbours in the
        // list are joined, so the list has to come in number order for full runs.
        while (j + 1 < lost.size() && lost[j + 1].tahun == lost[i].tahun &&
               lost[j + 1].bilangan == lost[j].bilangan + 1 &&
               lost[j + 1].sandaran == lost[i].sandaran)
            ++j;
        const QString numbers =
            i == j ? lost[i].number() : u"%1 hingga %2"_s.arg(lost[i].number(), lost[j].number());
        parts << u"%1 (dalam sandaran %2)"_s.arg(numbers, lost[i].sandaran);
        i = j + 1;
    }
    return parts.join(u", "_s);
}

QString journalEndText(const Collection& c)
{
    return u"Akhir sejarah : entri %1, rantai %2"_s.arg(c.journalEnd)
        .arg(c.chain.isEmpty() ? u"-"_s : c.chain);
}

QStringList summaryLines(const Collection& c)
{
    QStringList lines;
    // For a single day these lines would only say the same as the total that follows.
    if (c.from != c.to)
        for (const DayTotal& d : c.days)
            lines << u"Jumlah %1 : %2, RM %3"_s.arg(day(d.day), count(d.count), money(d.sen));
    lines << u"Jumlah %1 : %2, RM %3"_s.arg(rangeText(c), count(c.whole.count), money(c.whole.sen));
    // Added to the line just written, so this must stay directly after the total of the range.
    if (!c.counter.isEmpty())
        lines.last() += u" (kaunter %1)"_s.arg(c.counter);
    lines << waysLine(c);
    // ofCounter leaves the list of counters in its copy, so the split is held back when one
    // counter is shown; it would list the others' money beside that counter's total.
    if (c.counter.isEmpty() && !c.counters.isEmpty()) {
        QStringList each;
        for (const auto& [name, t] : c.counters)
            each << u"%1 : %2, RM %3"_s.arg(name, count(t.count), money(t.sen));
        lines << u"Mengikut kaunter - "_s + each.join(u"    "_s);
    }
    return lines + numberLines(c);
}

exporting::Table csvTable(const Collection& c)
{
    exporting::Table t{u"Laporan Kutipan Harian"_s,
                       {u"Masa"_s, u"No. Resit"_s, u"Gerai"_s, u"No"_s, u"Nama"_s, u"Amaun"_s,
                        u"Status"_s, u"Dibatalkan"_s, u"Sebab"_s, u"Cara"_s},
                       {}};
    // Cancelled receipts stand among the rest in number order, told apart by "Status". The "Amaun"
    // column therefore agrees with the totals below only when the "Batal" rows are left out.
    QList<Receipt> all = c.counted + c.cancelled;
    std::sort(all.begin(), all.end(), [](const Receipt& a, const Receipt& b) {
        return std::pair{a.tahun, a.bilangan} < std::pair{b.tahun, b.bilangan};
    });
    for (const Receipt& r : all)
        t.rows << exporting::Row{Cell::of(shownTime(r.masa)),
                                 Cell::of(r.number()),
                                 Cell::of(r.gerai),
                                 Cell::of(r.no),
                                 Cell::of(r.nama),
                                 Cell::money(r.amaun),
                                 Cell::of(r.batal ? u"Batal"_s : u"Sah"_s),
                                 Cell::of(r.batal ? shownTime(r.batal->masa) : QString()),
                                 Cell::of(r.batal ? r.batal->sebab : QString()),
                                 Cell::of(wayOf(r))};
    // Three empty cells stand between the count and the sum, so that the sum falls in the sixth
    // column, "Amaun".
    auto total = [&](const QString& label, const DayTotal& d) {
        t.rows << exporting::Row{Cell::of(label),          Cell::of(count(d.count)), {}, {}, {},
                                 Cell::money(money(d.sen))};
    };
    // An empty row sets the receipts apart from the totals.
    t.rows << exporting::Row{};
    if (c.from != c.to)
        for (const DayTotal& d : c.days)
            total(u"Jumlah %1"_s.arg(day(d.day)), d);
    total(u"Jumlah %1"_s.arg(rangeText(c)), c.whole);
    total(u"Jumlah Kaunter"_s, c.kaunter);
    total(u"Jumlah Bank"_s, c.bank);
    t.rows << exporting::Row{Cell::of(u"Resit pertama"_s), Cell::of(c.first)};
    t.rows << exporting::Row{Cell::of(u"Resit terakhir"_s), Cell::of(c.last)};
    t.rows << exporting::Row{Cell::of(u"Resit dibatalkan"_s),
                             Cell::of(count(int(c.cancelled.size())))};
    if (!c.missing.isEmpty())
        t.rows << exporting::Row{Cell::of(u"Nombor resit tiada"_s),
                                 Cell::of(c.missing.join(u", "_s))};
    if (!c.lost.isEmpty())
        t.rows << exporting::Row{Cell::of(u"Resit hilang semasa pemulihan"_s),
                                 Cell::of(lostText(c.lost))};
    if (!c.otherDays.isEmpty())
        t.rows << exporting::Row{Cell::of(u"Resit bertarikh hari lain"_s),
                                 Cell::of(c.otherDays.join(u", "_s))};
    return t;
}

// --- The printout -----------------------------------------------------------------------

namespace {

constexpr float kTop = 1000;
constexpr float kLeft = 1000;
constexpr float kRight = 10500;
constexpr float kBottom = 1000; // the foot stands this far above the end of the printable area
constexpr float kLine = 200;    // one line of 8 points

// A text of a line: from x, cut at `end`; or, for an amount, ending at `end`.
struct Placed
{
    float x, end, y, size;
    bool bold, right;
    QString text;
};
struct Page
{
    QList<Placed> texts;
    QList<float> rules;
};

struct Column
{
    float x, end;
    bool right = false;
};
// Each column ends 50 before the next begins, which keeps cut texts from touching. The amounts end
// at 10500, the same as kRight, and the totals below the table use this last column too.
constexpr std::array<Column, 5> kReceiptCols{
    {{1000, 2650}, {2700, 3950}, {4000, 6250}, {6300, 8950}, {9000, 10500, true}}};
constexpr std::array<Column, 5> kCancelledCols{
    {{1000, 2650}, {2700, 3950}, {4000, 6150}, {6200, 7500, true}, {7700, 10500}}};

// Fills pages from top to bottom at the cursor y. text() and rule() write at y without moving it,
// so that several can share a line; row() and line() first make sure of room and then move it
// down.
class Pages
{
public:
    explicit Pages(float height) : m_foot(height - kBottom) { m_pages.append(Page{}); }

    void text(float x, float end, float size, bool bold, const QString& t, bool right = false)
    {
        m_pages.last().texts.append(Placed{x, end, y, size, bold, right, t});
    }
    void rule() { m_pages.last().rules.append(y); }
    // Room for a line of `height` on the page, else a new page that begins with `headings`.
    void room(float height)
    {
        // The headings are themselves printed with row(), which comes back here. That inner call
        // returns at once because y is at the top by then, provided the page is high enough for a
        // heading line.
        if (y + height <= m_foot - 100)
            return;
        m_pages.append(Page{});
        y = kTop;
        if (headings)
            headings();
    }
    template <size_t N>
    void row(const std::array<Column, N>& cols, const QStringList& cells, bool bold = false)
    {
        room(kLine);
        // Stops at the shorter of the two: columns without a cell stay blank and surplus cells are
        // dropped.
        for (size_t i = 0; i < N && qsizetype(i) < cells.size(); ++i)
            text(cols[i].x, cols[i].end, 8, bold, cells[qsizetype(i)], cols[i].right);
        y += kLine;
    }
    // A text alone on its line, across the page.
    void line(const QString& t)
    {
        room(kLine);
        text(kLeft, kRight, 8, false, t);
        y += kLine;
    }
    QList<Page> finish()
    {
        // The feet are written last, because the number of pages isn't known before then.
        const auto n = m_pages.size();
        for (qsizetype i = 0; i < n; ++i)
            m_pages[i].texts.append(Placed{kLeft, kRight, m_foot, 8, false, false,
                                           u"Muka surat %1 daripada %2"_s.arg(i + 1).arg(n)});
        return m_pages;
    }

    float y = kTop;
    std::function<void()> headings; // of the table being printed, at the top of each new page

private:
    float m_foot;
    QList<Page> m_pages;
};

QStringList cellsOf(const exporting::Row& row, std::initializer_list<int> columns)
{
    // The cells come out in the order the positions are given, which must be that of the printed
    // columns.
    QStringList out;
    for (int c : columns)
        out << row.value(c).text;
    return out;
}

QList<Page> layout(const Collection& c, float height)
{
    Pages p(height);
    p.text(kLeft, kRight, 12, true, kMajlis);
    p.y += 300;
    p.text(kLeft, kRight, 10, true, u"LAPORAN KUTIPAN HARIAN"_s);
    p.y += 300;
    p.text(kLeft, kRight, 8, false, u"Tarikh : %1"_s.arg(rangeText(c)));
    p.y += 400;

    const exporting::Table receipts = receiptsTable(c);
    // Kept in the page object so that room() can repeat the headings when the table runs on to
    // another page. The first time they are printed by hand, just below.
    p.headings = [&] {
        p.row(kReceiptCols, receipts.headings, true);
        p.rule();
        p.y += 60;
    };
    p.headings();
    for (const exporting::Row& r : receipts.rows)
        p.row(kReceiptCols, cellsOf(r, {0, 1, 2, 3, 4}));
    if (receipts.rows.isEmpty())
        p.line(u"Tiada resit."_s);
    // The table is finished. Left in place, its headings would also be printed above totals that
    // run on to a new page.
    p.headings = {};
    p.room(kLine);
    p.y += 60;
    p.rule();
    p.y += 100;

    // The totals: a line per day of a range, then the whole, its amount at the amount column.
    auto total = [&](const QString& label, const DayTotal& d, bool bold) {
        // Room is made once for both texts, since they share a line: the label ends at 8900 and
        // the amount stands between 9000 and 10500.
        p.room(kLine);
        p.text(kLeft, kReceiptCols[4].x - 100, 8, bold, u"%1 : %2"_s.arg(label, count(d.count)));
        p.text(kReceiptCols[4].x, kRight, 8, bold, u"RM %1"_s.arg(money(d.sen)), true);
        p.y += kLine;
    };
    if (c.from != c.to)
        for (const DayTotal& d : c.days)
            total(u"Jumlah %1"_s.arg(day(d.day)), d, false);
    total(u"Jumlah %1"_s.arg(rangeText(c)), c.whole, true);
    total(u"Kaunter"_s, c.kaunter, false);
    total(u"Bank"_s, c.bank, false);
    p.y += 100;
    for (const QString& line : numberLines(c))
        p.line(line);
    // Left out when no journal entry was read.
    if (c.journalEnd)
        p.line(journalEndText(c));

    p.y += 300;
    // Keeps the title and the headings together: 300 for the title and 200 + 60 for the headings
    // fit in the 600 asked for, so the title is never left alone at the foot of a page. No
    // headings are set at this point, so a new page would begin with the title.
    p.room(kLine * 3);
    p.text(kLeft, kRight, 10, true, u"Resit Dibatalkan"_s);
    p.y += 300;
    const exporting::Table cancelled = cancelledTable(c);
    // Written out here because the printout has fewer columns than the table; the positions 0, 1,
    // 3, 4 and 6 below leave out "Akaun" and "Dibatalkan" and must match this order.
    const QStringList headings{u"Masa"_s, u"No. Resit"_s, u"Nama"_s, u"Amaun"_s, u"Sebab"_s};
    p.headings = [&] {
        p.row(kCancelledCols, headings, true);
        p.rule();
        p.y += 60;
    };
    p.headings();
    for (const exporting::Row& r : cancelled.rows)
        p.row(kCancelledCols, cellsOf(r, {0, 1, 3, 4, 6}));
    if (cancelled.rows.isEmpty())
        p.line(u"Tiada resit dibatalkan."_s);
    return p.finish();
}

} // namespace

void printCollection(printing::Surface& surface, const Collection& c)
{
    surface.Paper(printing::PaperSize::A4);
    surface.Orientation(1);
    surface.ScaleTop(0);
    surface.ScaleLeft(0);
    // The height is asked for after the paper and orientation are set, as the place of the foot
    // and the page breaks depend on it.
    const QList<Page> pages = layout(c, surface.ScaleHeight());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i) {
            surface.NewPage();
            surface.ScaleTop(0);
            surface.ScaleLeft(0);
        }
        for (const Placed& t : pages[i].texts) {
            // The font comes first because the text is cut and measured on the surface.
            surface.FontName(u"Verdana"_s);
            surface.FontSize(t.size);
            surface.FontBold(t.bold);
            const QString text = printing::fitTexts(surface, {t.text}, t.end - t.x).constFirst();
            // An amount is moved left from the column's end by its own width, but never past the
            // column's start: 600 wide in 9000 to 10500, it begins at 9900.
            surface.CurrentX(t.right ? std::max(t.x, t.end - surface.TextWidth(text)) : t.x);
            surface.CurrentY(t.y);
            surface.Print(text);
        }
        for (float y : pages[i].rules)
            surface.Line(kLeft, y, kRight - kLeft, 0);
    }
}

} // namespace kelumbar::receipts

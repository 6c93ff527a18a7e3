#include "import.h"

#include "block.h"
#include "checks/past.h"
#include "checks/rules.h"
#include "store/figures/meter.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;
using Status = kelumbar::readings::Planned::Status;

namespace kelumbar::readings {

namespace {

// The separator character keeps block "A1" with number "2" apart from block "A" with number "12".
// Both sides of the lookup go through here, so blanks around and letter case do not matter.
QString keyOf(const QString& gerai, const QString& no)
{
    return gerai.trimmed().toUpper() + u'\x1f' + no.trimmed().toUpper();
}

// A date of the file as the screens write it: day/month/year, or year-month-day as a spreadsheet
// may write it; any other text as it is, for the store to refuse as no date.
QString dateOf(const QString& text, const QDate& fallback)
{
    // An empty date takes the fallback, which plan() fills with the date given for the whole
    // import.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fallback.toString(u"dd/MM/yyyy"_s);
    if (const auto d = checks::readDate(t))
        return d->toString(u"dd/MM/yyyy"_s);
    const QDate iso = QDate::fromString(t, u"yyyy-MM-dd"_s);
    return iso.isValid() ? iso.toString(u"dd/MM/yyyy"_s) : t;
}

// False when either text is no number, so two empty readings do not count as the same.
bool sameNumber(const QString& a, const QString& b)
{
    const auto x = money::exact(a), y = money::exact(b);
    return x && y && money::compare(*x, *y) == 0;
}

} // namespace

std::optional<QList<Planned>> plan(store::Connection& conn, const csv::File& file,
                                   const QString& block, const QDate& date, QString* error)
{
    conn.follow();
    QSqlDatabase db = conn.database();
    // Every account by block and number: a short read of three columns.
    QHash<QString, QList<qint64>> byNumber;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(u"SELECT turutan, \"No\", \"Gerai\" FROM bil_air"_s)) {
            if (error)
                *error = store::storeFailure(q.lastError());
            return std::nullopt;
        }
        while (q.next())
            byNumber[keyOf(q.value(2).toString(), q.value(1).toString())]
                << q.value(0).toLongLong();
    }
    store::Accounts accounts(conn);
    const auto read = accounts.kadarTetap(error);
    if (!read)
        return std::nullopt;
    const QString kadar = *read;
    const checks::Limits limits = checks::storedLimits(db);
    checks::BlockUsages ofBlocks(db); // the usages of each block read once for the whole file
    QList<Planned> out;
    out.reserve(file.lines.size());
    QHash<qint64, QList<int>> linesOf; // the lines of each account, to find one named twice
    for (const csv::Line& line : file.lines) {
        Planned p;
        p.line = line;
        p.date = dateOf(line.tarikh, date);
        const QString gerai = line.gerai.isEmpty() ? block : line.gerai;
        const QList<qint64> found = byNumber.value(keyOf(gerai, line.no));
        if (found.isEmpty()) {
            p.keputusan = u"akaun tidak dijumpai"_s;
        } else if (found.size() > 1) {
            p.keputusan = u"akaun tidak dijumpai: %1 akaun bernombor %2 di %3"_s.arg(found.size())
                              .arg(line.no, gerai);
        } else if (const auto a = accounts.read(found.first(), error)) {
            p.account = *a;
            linesOf[a->key] << int(out.size());
        } else {
            return std::nullopt;
        }
        out << p;
    }
    for (Planned& p : out) {
        if (!p.account.isValid())
            continue;
        const QList<int>& same = linesOf.value(p.account.key);
        if (same.size() > 1) {
            QStringList where;
            for (int i : same)
                where << QString::number(out[i].line.line);
            p.status = Status::Berulang;
            p.keputusan = u"berulang dalam fail (baris %1)"_s.arg(where.join(u", "));
            continue;
        }
        const store::Account& a = p.account;
        if (!money::exact(p.line.bacaan)) {
            p.status = Status::BukanNombor;
            p.keputusan = kBukanNombor;
            continue;
        }
        const QString when = a.value(u"Tarikh_bacaan_semasa");
        if (sameNumber(a.value(u"Bacaan_semasa"), p.line.bacaan) && checks::readDate(when) &&
            checks::readDate(when) == checks::readDate(p.date)) {
            p.status = Status::SudahDibaca;
            p.keputusan = kSudahDibaca;
            continue;
        }
        const QDate lineDate = checks::readDate(p.date).value_or(date);
        if (store::meter::readInCycle(when, lineDate, limits.hari)) {
            p.status = Status::SudahDibaca;
            p.keputusan =
                u"sudah dibaca pada %1 (bacaan %2)"_s.arg(when, a.value(u"Bacaan_semasa"));
            continue;
        }
        QString rolled;
        if (const auto q = rolloverQuestion(a, p.line.bacaan)) {
            p.rollover = true;
            rolled = q->section(u'\n', 1);
        }
        store::Account trial = a;
        if (const auto r =
                store::figures::reading(trial, p.line.bacaan, p.date, kadar, {p.rollover})) {
            p.status =
                r->field == u"Bacaan_semasa" && r->why == money::Why::NotANumber && !r->ruled()
                    ? Status::BukanNombor
                    : Status::Ditolak;
            p.keputusan = refusalText(*r);
            continue;
        }
        checks::Reading reading{a.value(u"Bacaan_semasa"),        p.line.bacaan,
                                trial.value(u"kegunaan"),         p.date,
                                a.value(u"Tarikh_bacaan_semasa"), a.value(u"Gerai")};
        reading.rolledOver = p.rollover;
        reading.estimate = !a.anggaran.isEmpty();
        const QList<double> past = checks::pastUsages(db, a.key).value_or(QList<double>());
        const QList<double> ofBlock =
            past.size() < checks::kPastNeeded
                ? ofBlocks.of(reading.gerai, a.key).value_or(QList<double>())
                : QList<double>();
        QStringList said;
        if (!rolled.isEmpty())
            said << rolled;
        const checks::Findings found =
            checks::atReading(reading, past, limits, checks::today(), ofBlock);
        if (!found.isEmpty())
            said << checks::reasons(found);
        if (said.isEmpty()) {
            p.status = Status::Simpan;
            p.keputusan = u"akan disimpan"_s;
        } else {
            p.status = Status::Semakan;
            p.keputusan = said.join(u' ');
            p.note = u"Amaran dilihat dan diteruskan: "_s + p.keputusan;
        }
    }
    return out;
}

// Uses the same willStore() test as storePlan(), so for a fresh plan the number announced is the
// number it will try.
int countToStore(const QList<Planned>& plan, bool withFindings)
{
    return int(std::count_if(plan.begin(), plan.end(),
                             [&](const Planned& p) { return p.willStore(withFindings); }));
}

// Stops at the first failure and leaves earlier readings stored. Entries already marked are
// skipped, so a second call with the same list goes on where the first broke off.
ImportOutcome storePlan(store::Accounts& accounts, QList<Planned>& plan, bool withFindings)
{
    ImportOutcome out;
    for (Planned& p : plan) {
        if (p.stored || !p.willStore(withFindings))
            continue;
        const store::Stored s =
            accounts.reading(p.account, p.line.bacaan, p.date, p.note, {p.rollover});
        if (!s.ok()) {
            out.failedLine = p.line.line;
            out.error = s.refusal ? refusalText(*s.refusal) : s.error;
            break;
        }
        p.stored = true;
        // The entry takes the account as it stands after the store, so the preview no longer rests
        // on the old one.
        p.account = s.account;
        out.stored << p.line.line;
    }
    return out;
}

QString outcomeText(const ImportOutcome& o)
{
    // File lines count from 1, so zero can mean that no line failed.
    if (!o.failedLine)
        return u"%1 bacaan disimpan."_s.arg(o.stored.size());
    QStringList lines;
    for (int l : o.stored)
        lines << QString::number(l);
    // The error and the closing sentence are filled in together, so a "%1" inside the error text
    // is left alone.
    return u"Bacaan baris %1 tidak disimpan: %2\n%3"_s.arg(o.failedLine)
        .arg(o.error,
             o.stored.isEmpty()
                 ? u"Tiada bacaan disimpan sebelumnya."_s
                 : u"%1 bacaan telah disimpan sebelumnya, baris %2. Yang lain tidak disimpan."_s
                       .arg(o.stored.size())
                       .arg(lines.join(u", ")));
}

exporting::Table previewTable(const QList<Planned>& plan)
{
    using exporting::Cell;
    exporting::Table t{
        u"Import Bacaan"_s,
        {u"Baris"_s, u"No"_s, u"Gerai"_s, u"Nama"_s, u"Bacaan"_s, u"Tarikh"_s, u"Keputusan"_s},
        {}};
    // The cells must follow the order of the headings above. A matched line shows the account's
    // own block, which also fills in a block the file left empty; an unmatched one shows the
    // file's text.
    for (const Planned& p : plan)
        t.rows << exporting::Row{
            Cell::of(QString::number(p.line.line)),
            Cell::of(p.line.no),
            Cell::of(p.account.isValid() ? p.account.value(u"Gerai") : p.line.gerai),
            Cell::of(p.account.value(u"Nama")),
            Cell::of(p.line.bacaan),
            Cell::of(p.date),
            Cell::of(p.stored ? u"disimpan"_s : p.keputusan)};
    return t;
}

} // namespace kelumbar::readings

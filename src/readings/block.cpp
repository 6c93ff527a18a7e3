#include "block.h"

#include "checks/past.h"
#include "checks/rules.h"
#include "store/engine/sqlite_handle.h"
#include "store/figures/meter.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/schema.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::readings {

namespace {

// The order is a contract with accountOf(), which reads by position: the key at 0, the n fields at
// 1 to n, then five more columns at n + 1 to n + 5. Change both together.
QString accountColumns()
{
    QStringList cols{u"turutan"_s};
    for (const store::Field& f : store::bilAir().fields)
        cols << u"\"%1\""_s.arg(f.name);
    cols << u"versi"_s << u"harga_baru"_s << u"digit_meter"_s << u"meter_lama"_s << u"anggaran"_s;
    return cols.join(u", ");
}

store::Account accountOf(const QSqlQuery& q)
{
    store::Account a;
    a.key = q.value(0).toLongLong();
    const int n = int(store::bilAir().fields.size());
    for (int i = 0; i < n; ++i)
        a.values << (q.value(i + 1).isNull() ? u""_s : q.value(i + 1).toString());
    a.version = q.value(n + 1).toLongLong();
    a.hargaBaru = q.value(n + 2).toString();
    a.digits = q.value(n + 3).toString();
    a.meterLama = q.value(n + 4).toString();
    a.anggaran = q.value(n + 5).toString();
    return a;
}

// A reading as the question writes it: as many digits as the meter has.
QString onMeter(const money::Exact& e, int digits)
{
    QString t = money::plain(e);
    const qsizetype whole = t.indexOf(u'.') < 0 ? t.size() : t.indexOf(u'.');
    // For a meter of 4 digits, 5 becomes 0005 and 5.5 becomes 0005.5, as decimals are not counted.
    // A reading longer than the meter gets no zeros.
    return QString(std::max<qsizetype>(0, digits - whole), u'0') + t;
}

Row gridRow(store::Account a)
{
    Row r;
    r.account = std::move(a);
    return r;
}

} // namespace

const QStringList& headings()
{
    static const QStringList h{
        u"No"_s,       u"Nama"_s,     u"Bacaan Dahulu"_s, u"Tarikh Dahulu"_s, u"Bacaan Semasa"_s,
        u"Anggaran"_s, u"Kegunaan"_s, u"Caj"_s,           u"Jumlah"_s,        u"Digit"_s,
        u"Semakan"_s};
    return h;
}

std::optional<QList<Run>> runs(store::Connection& conn, QString* error)
{
    QList<Run> out;
    if (store::kept::available(conn.database())) { // the runs the store keeps, a few rows
        const auto kept = store::kept::runs(conn.database(), error);
        if (!kept)
            return std::nullopt;
        for (const QString& g : *kept)
            out.append({g, 0});
        return out;
    }
    if (!store::walkGeraiRuns(
            conn.database(), store::bilAir().name,
            [&](qint64 key, const QString& gerai) {
                out.append({gerai, key});
                return true;
            },
            error))
        return std::nullopt;
    return out;
}

// Spellings that differ in case alone are one block: Blok A, BLOK A and Blok B give Blok A and
// Blok B. The first spelling met is listed, and accounts without a block are left out.
QStringList blockNames(const QList<Run>& runs)
{
    QStringList out, seen;
    for (const Run& r : runs) {
        const QString upper = r.gerai.toUpper();
        if (r.gerai.isEmpty() || seen.contains(upper))
            continue;
        seen << upper;
        out << r.gerai;
    }
    return out;
}

std::optional<QString> rolloverQuestion(const store::Account& before, const QString& reading)
{
    const auto digits = store::meter::digitsFrom(before.digits);
    const auto now = money::exact(reading);
    const auto previous = money::exact(before.value(u"Bacaan_semasa"));
    if (!digits || !now || !previous)
        return std::nullopt;
    // Below an estimate but not below the real reading it followed: the estimate was too high.
    if (!before.anggaran.isEmpty())
        if (const auto real = money::exact(before.anggaran);
            real && money::compare(*now, *real) >= 0)
            return std::nullopt;
    // On a meter of 4 digits, 9990 followed by 5 is a use of 15: 10 up to the turn and 5 after it.
    const auto used = store::meter::rolledOver(*previous, *now, *digits);
    if (!used)
        return std::nullopt;
    return u"Bacaan %1 lebih kecil daripada bacaan dahulu %2.\nMeter berpusing? Kegunaan %3 (%2 ke %4)"_s
        .arg(reading.trimmed(), before.value(u"Bacaan_semasa"), money::plain(*used),
             onMeter(*now, *digits));
}

QString refusalText(const store::figures::Refusal& r)
{
    using money::Why;
    if (r.ruled())
        return r.reason;
    if (r.field == store::figures::kKadarTetap)
        return r.why == Why::NotANumber
                   ? u"Nilai caj minimum dalam tetapan sistem bukan nombor."_s
                   : u"Nilai caj minimum dalam tetapan sistem terlalu besar."_s;
    if (r.field == u"Bacaan_semasa")
        return r.why == Why::NotANumber ? kBukanNombor : u"terlalu besar"_s;
    if (r.typedAmount)
        return money::refusal(r.why);
    return u"Nilai %1 akaun ini %2."_s.arg(r.field, r.why == Why::NotANumber ? u"bukan nombor"_s
                                                                             : u"terlalu besar"_s);
}

Taking takeReading(const QSqlDatabase& db, const store::Account& shown,
                   const store::Account& before, bool correcting, const QString& typed,
                   const QString& date, const QString& title, const Ask& ask, const Choose& choose)
{
    Taking t;
    t.before = before;
    t.way.correction = correcting;
    if (store::figures::dated(date, u"Tarikh_bacaan_semasa") ||
        !store::figures::below(before, typed))
        return t;
    // Past its largest reading?
    const auto rolled = [&](const store::Account& from) {
        const auto question = rolloverQuestion(from, typed);
        return question && ask(title, *question);
    };
    if (rolled(before)) {
        t.way.rollover = true;
        return t;
    }
    // The other ways: the last reading was wrong, or the meter is new.
    QStringList lines{u"Bacaan %1 lebih kecil daripada bacaan dahulu %2: kegunaan tidak boleh "
                      "negatif."_s.arg(typed.trimmed(), before.value(u"Bacaan_semasa"))};
    QStringList buttons;
    store::LastReading last;
    if (!correcting) {
        QString error;
        last = store::lastReading(db, shown, &error);
        if (last.why.isEmpty()) {
            buttons << kButangPembetulan;
            lines << u"Pembetulan bacaan: bacaan dahulu %1 (%2) salah dan diganti dengan %3."_s.arg(
                shown.value(u"Bacaan_semasa"), shown.value(u"Tarikh_bacaan_semasa"),
                typed.trimmed());
        } else {
            lines << u"Pembetulan bacaan tidak boleh: %1."_s.arg(last.why.section(u':', 0, 0));
        }
    }
    buttons << kButangTukarMeter << kButangBatal;
    lines << u"Tukar Meter: meter telah ditukar; bacaan meter baru dimasukkan selepas itu."_s;
    const int i = choose ? choose(title, lines.join(u'\n'), buttons) : -1;
    const QString pressed = buttons.value(i, kButangBatal);
    if (pressed == kButangTukarMeter) {
        t.then = Taking::Then::ChangeMeter;
        return t;
    }
    if (pressed != kButangPembetulan) {
        t.then = Taking::Then::Kept;
        t.said = kLebihKecil;
        return t;
    }
    // Against the reading before the last one.
    t.before = last.before;
    t.way.correction = true;
    if (const auto lower = store::figures::below(t.before, typed)) {
        if (rolled(t.before)) {
            t.way.rollover = true;
            return t;
        }
        t.then = Taking::Then::Refused;
        t.said = *lower;
    }
    return t;
}

Block::Block(store::Connection& conn) : m_conn(conn), m_accounts(conn), m_date(checks::today()) {}

Block::~Block() = default;

bool Block::load(const QString& block, const QList<Run>& runs, QString* error)
{
    m_block = block;
    m_runs = runs;
    QList<Row> rows;
    if (!readRows(rows, error))
        return false;
    m_rows = std::move(rows);
    // The date is unchanged; the call is made for its marking, as rows just read from the database
    // carry no read state yet.
    setDate(m_date);
    return true;
}

// Three ways to the rows: with no kept order, a scan of the table by key; with kept names, a
// lookup of each spelling; otherwise a walk along each run. The list may hold part of the block
// when a query fails midway, so the callers pass a local one and discard it on false.
bool Block::readRows(QList<Row>& rows, QString* error)
{
    m_conn.follow();
    const QSqlDatabase db = m_conn.database();
    const QString upper = m_block.toUpper();
    const bool kept = store::order::kept(db, store::bilAir());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto fail = [&] {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    };
    if (!kept) {
        if (!q.exec(u"SELECT %1 FROM bil_air ORDER BY turutan"_s.arg(accountColumns())))
            return fail();
        while (q.next())
            if (q.value(3).toString().toUpper() == upper)
                rows.append(gridRow(accountOf(q)));
        return true;
    }
    if (store::kept::available(db)) {
        // Every spelling of the block by the index on the block, in kept order.
        const auto names = store::kept::namesMatching(db, m_block, error);
        if (!names)
            return false;
        // No matching spelling is an empty block and not an error; returning here also avoids a
        // query with an empty IN list.
        if (names->isEmpty())
            return true;
        const QStringList marks(names->size(), u"?"_s);
        if (!q.prepare(
                u"SELECT %1 FROM bil_air WHERE \"Gerai\" IN (%2) ORDER BY susunan, turutan"_s.arg(
                    accountColumns(), marks.join(u','))))
            return fail();
        for (const QString& n : *names)
            q.addBindValue(n);
        if (!q.exec())
            return fail();
        while (q.next())
            rows.append(gridRow(accountOf(q)));
        return true;
    }
    // Each run of the block from its first account on, in kept order, while the block lasts.
    if (!q.prepare(
            u"SELECT %1, susunan FROM bil_air WHERE susunan >= (SELECT susunan FROM bil_air WHERE "
            "turutan = ?) ORDER BY susunan, turutan"_s.arg(accountColumns())))
        return fail();
    const int gerai = 1 + store::bilAir().indexOf(u"Gerai");
    for (const Run& run : m_runs) {
        if (run.gerai.toUpper() != upper)
            continue;
        q.bindValue(0, run.first);
        if (!q.exec())
            return fail();
        bool started = false;
        while (q.next()) {
            const qint64 key = q.value(0).toLongLong();
            if (!started && key != run.first)
                continue; // an account of the same place before the run's first
            started = true;
            // The spelling must be exact here: a run ends where the text changes, and a run in
            // another spelling has its own turn in the outer loop.
            if (q.value(gerai).toString() != run.gerai)
                break;
            rows.append(gridRow(accountOf(q)));
        }
        q.finish();
    }
    return true;
}

bool Block::reread(QString* error)
{
    QString why;
    const auto found = runs(m_conn, &why);
    if (!found) {
        if (error)
            *error = why;
        return false;
    }
    m_runs = *found;
    QList<Row> rows;
    if (!readRows(rows, error))
        return false;
    // What was typed stays where the account is as it was.
    for (Row& r : rows)
        for (const Row& old : std::as_const(m_rows))
            if (old.account.key == r.account.key && old.account.version == r.account.version) {
                r.typed = old.typed;
                r.found = old.found;
                r.replace = old.replace;
                r.rollover = old.rollover;
                r.semakan = old.semakan;
                r.warning = old.warning;
                r.unsettled = old.unsettled;
                r.unsettledReading = old.unsettledReading;
                r.note = old.note;
                break;
            }
    m_rows = std::move(rows);
    m_hari = checks::storedLimits(m_conn.database()).hari;
    for (Row& r : m_rows) {
        const bool keep = r.warning;
        const QString said = r.semakan;
        mark(r);
        if (keep) {
            r.semakan = said;
            r.warning = true;
        }
    }
    return true;
}

void Block::setDate(const QDate& date)
{
    m_date = date;
    m_hari = checks::storedLimits(m_conn.database()).hari;
    // A new date can turn a read row into an unread one and the reverse. Typed text is dropped and
    // found cleared, so the next Enter on a row counts as a first one.
    for (Row& r : m_rows) {
        mark(r);
        r.typed.clear();
        r.found = false;
    }
}

QString Block::dateText() const
{
    return m_date.toString(u"dd/MM/yyyy"_s);
}

void Block::mark(Row& r) const
{
    // m_hari must already hold the stored limit; setDate() and reread() load it before they mark
    // the rows.
    r.read = store::meter::readInCycle(r.account.value(u"Tarikh_bacaan_semasa"), m_date, m_hari);
    r.warning = false;
    if (r.read)
        r.semakan = r.account.anggaran.isEmpty() ? kSudahDibaca : u"sudah dibaca (anggaran)"_s;
    else
        r.semakan = r.account.anggaran.isEmpty() ? QString() : u"bacaan dahulu anggaran"_s;
}

int Block::readCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.read; }));
}

QString Block::countText() const
{
    return u"%1 daripada %2 akaun sudah dibaca"_s.arg(readCount()).arg(m_rows.size());
}

// Before this cycle's reading, the stored current reading is shown as the previous one; after it,
// the stored pair is shown as it is. An account at 100 that is then read at 120 thus shows 100 as
// previous both before and after.
QString Block::cell(int row, Column column) const
{
    const Row& r = m_rows[row];
    const store::Account& a = r.account;
    switch (column) {
    case No:
        return a.value(u"No");
    case Nama:
        return a.value(u"Nama");
    case BacaanDahulu:
        return a.value(r.read ? u"Bacaan_dahulu" : u"Bacaan_semasa");
    case TarikhDahulu:
        return a.value(r.read ? u"Tarikh_bacaan_dahulu" : u"Tarikh_bacaan_semasa");
    case BacaanSemasa:
        return !r.typed.isEmpty() ? r.typed : (r.read ? a.value(u"Bacaan_semasa") : QString());
    case Anggaran:
        return r.read && !a.anggaran.isEmpty() ? u"Ya"_s : QString();
    case Kegunaan:
        return r.read ? a.value(u"kegunaan") : QString();
    case Caj:
        return r.read ? a.value(u"Bil_semasa") : QString();
    case Jumlah:
        return r.read ? a.value(u"Jumlah_perlu_bayar") : QString();
    case Digit:
        return a.digits;
    case Semakan:
        return r.semakan;
    case kColumns:
        break;
    }
    return {};
}

void Block::setTyped(int row, const QString& typed)
{
    Row& r = m_rows[row];
    // A different text has not been questioned yet, so the next Enter must not pass as a
    // confirmation.
    if (r.typed != typed)
        r.found = false;
    r.typed = typed;
}

void Block::clearTyped(int row)
{
    Row& r = m_rows[row];
    if (!r.unsettled.isEmpty()) // stays as typed until its store is settled
        return;
    r.typed.clear();
    r.found = r.replace = r.rollover = false;
    mark(r);
}

Block::Result Block::enter(int row, const QString& text, const Ask& ask, const Choose& choose)
{
    Row& r = m_rows[row];
    const QString typed = text.trimmed();
    if (r.unsettled.isEmpty() && typed.isEmpty()) {
        clearTyped(row);
        return Result::Nothing;
    }
    if (!r.unsettled.isEmpty()) {
        if (typed != r.unsettledReading) {
            r.typed = r.unsettledReading;
            r.semakan = u"Belum dapat dipastikan sama ada bacaan %1 telah disimpan: tekan Enter "
                        "pada bacaan itu untuk menyimpannya semula."_s.arg(r.unsettledReading);
            r.warning = true;
            return Result::Refused;
        }
        m_accounts.reuseStoreId(r.unsettled);
        return finish(r, m_accounts.reading(r.account, typed, dateText(), r.note,
                                            store::figures::ReadingWay{r.rollover, r.replace}));
    }
    // Enter again on the value that found something: the clerk has seen it and goes on.
    const bool again = r.found && r.typed == typed;
    r.typed = typed;
    r.found = false;
    const store::Account shown = r.account;
    m_conn.follow();
    QSqlDatabase db = m_conn.database();

    if (!again) {
        r.replace = r.rollover = false;
        if (r.read) {
            const QString when = shown.value(u"Tarikh_bacaan_semasa");
            if (!ask(kTitle, u"Bacaan sudah diambil pada %1. Ganti bacaan itu?"_s.arg(when))) {
                r.typed.clear();
                mark(r);
                return Result::Kept;
            }
            r.replace = true;
        }
    }
    store::Account before = shown;
    if (r.replace) {
        QString error;
        const store::LastReading last = store::lastReading(db, shown, &error);
        if (!last.why.isEmpty()) {
            r.semakan = last.why;
            r.warning = true;
            return Result::Refused;
        }
        before = last.before;
    }
    QString unread;
    const auto kadar = m_accounts.kadarTetap(&unread);
    if (!kadar) {
        r.semakan = unread;
        r.warning = true;
        return Result::Refused;
    }
    if (!again) {
        const Taking t =
            takeReading(db, shown, before, r.replace, typed, dateText(), kTitle, ask, choose);
        switch (t.then) {
        case Taking::Then::Store:
            break;
        case Taking::Then::Kept:
        case Taking::Then::Refused:
            r.semakan = t.said;
            r.warning = true;
            return t.then == Taking::Then::Kept ? Result::Kept : Result::Refused;
        case Taking::Then::ChangeMeter:
            r.typed.clear();
            r.semakan = u"Tukar meter dahulu; kemudian masukkan bacaan meter baru."_s;
            r.warning = true;
            return Result::ChangeMeter;
        }
        before = t.before;
        r.rollover = t.way.rollover;
        r.replace = t.way.correction;
    }
    const store::figures::ReadingWay way{r.rollover, r.replace};
    store::Account trial = before;
    if (const auto refused = store::figures::reading(trial, typed, dateText(), *kadar, way)) {
        r.semakan = refusalText(*refused);
        r.warning = true;
        return Result::Refused;
    }
    checks::Reading reading{trial.value(u"Bacaan_dahulu"),
                            typed,
                            trial.value(u"kegunaan"),
                            dateText(),
                            trial.value(u"Tarikh_bacaan_dahulu"),
                            before.value(u"Gerai")};
    reading.rolledOver = r.rollover;
    reading.estimate = !before.anggaran.isEmpty();
    const QList<double> past = checks::pastUsages(db, shown.key).value_or(QList<double>());
    const QList<double> ofBlock =
        past.size() < checks::kPastNeeded
            ? checks::blockUsages(db, reading.gerai, shown.key).value_or(QList<double>())
            : QList<double>();
    const checks::Findings found =
        checks::atReading(reading, past, checks::storedLimits(db), checks::today(), ofBlock);
    if (!found.isEmpty() && !again) {
        r.found = true;
        r.semakan = checks::reasons(found);
        r.warning = true;
        return Result::Found;
    }
    const QString note =
        found.isEmpty() ? QString() : u"Amaran dilihat dan diteruskan: "_s + checks::reasons(found);
    r.note = note;
    const store::Stored s = m_accounts.reading(shown, typed, dateText(), note, way);
    return finish(r, s);
}

Block::Result Block::estimate(int row)
{
    Row& r = m_rows[row];
    if (r.read) {
        r.semakan = u"Bacaan sudah diambil pada %1: tiada anggaran."_s.arg(
            r.account.value(u"Tarikh_bacaan_semasa"));
        r.warning = true;
        return Result::Refused;
    }
    // An estimate takes the place of a reading being typed, so that text is dropped even if the
    // store then refuses.
    r.typed.clear();
    r.found = false;
    return finish(r, m_accounts.estimate(r.account, dateText()));
}

Block::Result Block::digits(int row, const QString& typed)
{
    Row& r = m_rows[row];
    // Confirming the cell as it stands writes nothing.
    if (typed.trimmed() == r.account.digits)
        return Result::Nothing;
    return finish(r, m_accounts.setDigits(r.account, typed));
}

Block::Result Block::finish(Row& r, const store::Stored& s)
{
    using S = store::Stored::Status;
    r.unsettled = s.status == S::Unknown ? s.storeId : QString();
    r.unsettledReading = s.status == S::Unknown ? r.typed : QString();
    switch (s.status) {
    case S::Stored:
        r.account = s.account;
        r.typed.clear();
        r.found = r.replace = r.rollover = false;
        mark(r);
        return Result::Stored;
    case S::Stale:
        r.typed.clear();
        r.found = r.replace = r.rollover = false;
        if (s.account.isValid()) {
            r.account = s.account;
            mark(r);
        }
        r.semakan = s.error;
        r.warning = true;
        return Result::Stale;
    case S::Refused:
        r.semakan = s.refusal ? refusalText(*s.refusal) : s.error;
        r.warning = true;
        return Result::Refused;
    case S::Failed:
    case S::Unknown:
        break;
    }
    m_error = s.error;
    // An outcome not known says so itself: it may have been stored.
    r.semakan = s.status == S::Unknown ? s.error : u"Tidak disimpan: %1"_s.arg(s.error);
    r.warning = true;
    return Result::Failed;
}

} // namespace kelumbar::readings

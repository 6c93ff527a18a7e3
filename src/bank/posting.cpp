#include "posting.h"

#include "checks/rules.h"
#include "ref1.h"
#include "store/operations/bayaran_bank.h"
#include "store/schema/schema.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;
using kelumbar::exporting::Cell;

namespace kelumbar::bank {

namespace {

// Profile columns count from 1, so column 3 reads index 2, and 0 means the column is not used.
// QStringList::value() gives an empty text past the end, so a short row reads as empty cells.
QString cell(const QStringList& row, int column)
{
    return column >= 1 ? row.value(column - 1).trimmed() : QString();
}

// A row of empty or whitespace fields is blank, and so is a row with no fields at all.
bool blank(const QStringList& row)
{
    for (const QString& f : row)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}

// A bank's amount: "1,234.50", "1234.50", with "RM" or "MYR" in front or not.
money::Read amountOf(QString text)
{
    text = text.trimmed();
    // At most one unit is taken off: "RM 1,234.50" goes on to money::typed() as "1,234.50".
    for (const QString& unit : {u"MYR"_s, u"RM"_s})
        if (text.startsWith(unit, Qt::CaseInsensitive)) {
            text = text.mid(unit.size()).trimmed();
            break;
        }
    return money::typed(text);
}

// The key comes from the Ref-1 alone and may be set for an account that was not found. Gerai and
// No are filled only from a found account, so both are tested before anything is shown.
QString accountText(const Row& r)
{
    return r.key && !(r.gerai.isEmpty() && r.no.isEmpty()) ? u"%1 / %2"_s.arg(r.gerai, r.no)
                                                           : QString();
}

// What preview() keeps of an account's record. `jumlah` stays as the stored text until
// money::stored() reads it.
struct Found
{
    QString gerai, no, nama, jumlah;
};

} // namespace

QString statusText(Status status)
{
    // There is no default label, so a compiler can warn when a new Status has no text here.
    switch (status) {
    case Status::AkanDirekod:
        return u"akan direkod"_s;
    case Status::Ref1TidakSah:
        return u"Ref-1 tidak sah"_s;
    case Status::AkaunTidakDijumpai:
        return u"akaun tidak dijumpai"_s;
    case Status::SudahDirekod:
        return u"sudah direkod"_s;
    case Status::AmaunTidakSah:
        return u"amaun tidak sah"_s;
    case Status::AkaunDipadam:
        return u"akaun dipadam"_s;
    case Status::TarikhTidakSah:
        return u"tarikh tidak sah"_s;
    case Status::TiadaId:
        return u"tiada ID transaksi"_s;
    }
    return {};
}

int Preview::count(Status s) const
{
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Row& r : rows)
        n += r.status == s;
    return n;
}

// Adds whole sen as integers, so the sum has no rounding.
money::Sen Preview::total(Status s) const
{
    qint64 sen = 0;
    for (const Row& r : rows)
        if (r.status == s)
            sen += r.amount.count();
    return money::Sen::of(sen);
}

// A trailer that disagrees blocks the whole file, even when each row by itself could be posted.
bool Preview::canPost() const
{
    return error.isEmpty() && trailerProblem.isEmpty() && count(Status::AkanDirekod) > 0;
}

// Writes nothing to the database. An error in the file or the profile returns early with no rows;
// a problem in one row only sets that row's status, and the row stays in the list.
Preview preview(const QSqlDatabase& db, const csv::Parsed& parsed, const Profile& profile,
                const QString& file, const QDate& today)
{
    Preview p;
    p.file = file;
    p.profile = profile;
    p.parsed = parsed;
    if (!parsed.error.isEmpty()) {
        p.error = parsed.error;
        return p;
    }
    if (const QString why = profile.problem(); !why.isEmpty()) {
        p.error = why;
        return p;
    }
    // The rows of payments: after the rows at the top, before the trailer and the rows at the
    // bottom; blank rows are no rows.
    QList<qsizetype> body;
    // Indexes are kept instead of the rows themselves, because parsed.rows and parsed.lines are
    // both looked up by them.
    for (qsizetype i = 0; i < parsed.rows.size(); ++i)
        if (!blank(parsed.rows[i]))
            body << i;
    std::optional<qsizetype> trailer;
    // The trailer is the last row that is not blank, and it is taken off before the skips, so
    // skipBottom counts the rows above it. With 10 such rows, a trailer, skipTop 1 and skipBottom
    // 2, the trailer is the tenth and the payments are the second to the seventh.
    if (profile.trailer) {
        if (body.isEmpty()) {
            p.error = u"Fail ini tiada baris treler."_s;
            return p;
        }
        trailer = body.takeLast();
    }
    // The skips count rows that are not blank. Each is capped at what is left, so a skip larger
    // than the file leaves an empty body instead of a negative size.
    body = body.mid(std::min<qsizetype>(profile.skipTop, body.size()));
    body.resize(body.size() - std::min<qsizetype>(profile.skipBottom, body.size()));

    // Prepared once here and run again with a new bound value for each row that needs them.
    QSqlQuery account(db), deleted(db), posted(db);
    account.setForwardOnly(true);
    deleted.setForwardOnly(true);
    posted.setForwardOnly(true);
    account.prepare(
        u"SELECT \"Gerai\", \"No\", \"Nama\", \"Jumlah_perlu_bayar\" FROM bil_air WHERE turutan = ?"_s);
    // Consulted only when an account is missing from bil_air, to tell a deleted account from one
    // that is not known.
    deleted.prepare(u"SELECT 1 FROM sejarah WHERE turutan = ? AND jenis = 'Padam' LIMIT 1"_s);
    posted.prepare(
        u"SELECT b.tahun, b.bilangan, b.fail, b.direkod FROM bayaran_bank b WHERE b.id_bank = ?"_s);

    QHash<QString, int> seen; // id -> line it first stands on
    QHash<qint64, money::Sen>
        running; // the total payable each account is left with by the rows before
    // An empty optional records that the lookup found no account, so a repeated key is not queried
    // again in bil_air.
    QHash<qint64, std::optional<Found>> accounts;
    for (qsizetype i : body) {
        const QStringList& f = parsed.rows[i];
        Row r;
        r.line = parsed.lines.value(i);
        r.id = cell(f, profile.idColumn);
        r.tarikh = cell(f, profile.dateColumn);
        // This joined text is for display and messages; the time itself is read from the two cells
        // separately below.
        if (profile.timeColumn > 0)
            r.tarikh = (r.tarikh + u' ' + cell(f, profile.timeColumn)).trimmed();
        r.amaun = cell(f, profile.amountColumn);
        r.ref1 = cell(f, profile.refColumn);
        // Amount, time and key are all read before any check, so a refused row still carries
        // whatever could be read from it. The amount matters most, since the trailer's total is
        // compared with the refused rows included.
        const auto amount = amountOf(r.amaun);
        if (amount)
            r.amount = *amount;
        const auto masa = readBankTime(cell(f, profile.dateColumn), cell(f, profile.timeColumn),
                                       profile.dateFormat);
        if (masa)
            r.masa = *masa;
        const Ref1Read ref = readRef1(r.ref1);
        if (ref.key)
            r.key = *ref.key;

        // Sets status and reason together. A row for which this is not called keeps its default
        // status, AkanDirekod.
        auto done = [&](Status s, const QString& why) {
            r.status = s;
            r.why = why;
        };
        // The first check that fails decides the status, so the order matters: a transaction
        // already posted is reported as such even if its date, amount or Ref-1 could not be read
        // now.
        if (r.id.isEmpty()) {
            done(Status::TiadaId, u"Baris ini tiada ID transaksi bank."_s);
        } else if (auto it = seen.constFind(r.id); it != seen.cend()) {
            done(Status::SudahDirekod, u"ID transaksi sama dengan baris %1 fail ini."_s.arg(*it));
        } else {
            posted.bindValue(0, r.id);
            if (posted.exec() && posted.next()) {
                done(Status::SudahDirekod, u"Direkod dahulu dengan resit %1 dari fail %2."_s.arg(
                                               store::resit::number(posted.value(0).toInt(),
                                                                    posted.value(1).toLongLong()),
                                               posted.value(2).toString()));
            } else if (!masa) {
                done(Status::TarikhTidakSah,
                     u"\"%1\" bukan tarikh dalam format %2."_s.arg(r.tarikh, profile.dateFormat));
            } else if (masa->date() > today) {
                done(Status::TarikhTidakSah,
                     u"Tarikh %1 belum tiba."_s.arg(masa->toString(u"dd/MM/yyyy"_s)));
            } else if (!amount) {
                done(Status::AmaunTidakSah, amount.why == money::Why::NotANumber
                                                ? u"\"%1\" bukan amaun."_s.arg(r.amaun)
                                                : money::refusal(amount.why));
            } else if (amount->count() <= 0) {
                done(Status::AmaunTidakSah,
                     u"Amaun %1 bukan lebih daripada sifar."_s.arg(money::text(*amount)));
            } else if (!ref.key) {
                done(Status::Ref1TidakSah, ref.why);
            }
            // Ends the result so that the prepared statement can be bound and run for the next
            // row.
            posted.finish();
        }
        if (!r.id.isEmpty() && !seen.contains(r.id))
            seen.insert(r.id, r.line);
        // Only rows that passed the checks above reach the account lookup, so the key is known to
        // be set here.
        if (r.status == Status::AkanDirekod && r.why.isEmpty()) {
            auto it = accounts.find(r.key);
            if (it == accounts.end()) {
                std::optional<Found> found;
                account.bindValue(0, r.key);
                if (account.exec() && account.next())
                    found = Found{account.value(0).toString(), account.value(1).toString(),
                                  account.value(2).toString(), account.value(3).toString()};
                account.finish();
                it = accounts.insert(r.key, found);
            }
            if (!*it) {
                deleted.bindValue(0, r.key);
                const bool gone = deleted.exec() && deleted.next();
                deleted.finish();
                if (gone)
                    done(Status::AkaunDipadam,
                         u"Akaun %1 (Ref-1 %2) telah dipadam."_s.arg(r.key).arg(r.ref1));
                else
                    done(Status::AkaunTidakDijumpai, u"Tiada akaun dengan Ref-1 %1."_s.arg(r.ref1));
            } else {
                const Found& a = **it;
                r.gerai = a.gerai;
                r.no = a.no;
                r.nama = a.nama;
                const auto stored = money::stored(a.jumlah);
                // The first row of an account starts from the stored total, and later rows from
                // what the rows before leave. With 100.00 payable and two payments of 60.00, the
                // first sees 100.00 and leaves 40.00; the second sees 40.00, is warned of a
                // balance of -20.00 and leaves that for a third.
                r.payable = running.value(r.key, stored ? *stored : money::Sen());
                const QString payable = money::text(r.payable);
                QStringList warnings;
                // Neither an overpayment nor a finding of checks::payment() changes the status:
                // the row is still posted, and the warning also goes into its journal note through
                // noteOf().
                if (r.amount > r.payable)
                    warnings << u"bayaran lebihan: baki %1"_s.arg(
                        money::text(money::Sen::of(r.payable.count() - r.amount.count())));
                if (auto f = checks::payment(money::text(r.amount), payable))
                    warnings << f->reason;
                r.warning = warnings.join(u' ');
                // Done only for rows that will be posted, so a refused row does not lower what
                // later rows see.
                running.insert(r.key, money::Sen::of(r.payable.count() - r.amount.count()));
            }
        }
        // Refused rows are kept too, which the trailer's count below relies on.
        p.rows << r;
    }

    if (trailer) {
        p.trailerChecked = true;
        const QStringList& t = parsed.rows[*trailer];
        const QString countText = cell(t, profile.trailerCountColumn),
                      totalText = cell(t, profile.trailerTotalColumn);
        bool ok = false;
        const int count = countText.toInt(&ok);
        const auto total = amountOf(totalText);
        qint64 sum = 0;
        // The sum takes in each payment row whatever its status. Three rows of 10.00, 20.00 and
        // 30.00 must meet a trailer of 3 and 60.00 even if one of them was posted before.
        for (const Row& r : p.rows)
            sum += r.amount.count();
        const QString rows =
            u"%1 baris berjumlah RM %2"_s.arg(p.rows.size()).arg(money::text(money::Sen::of(sum)));
        // Count and total must both be readable before they are compared; otherwise the message
        // quotes the two cells as they stand.
        if (!ok || !total)
            p.trailerProblem =
                u"Baris treler (baris %1) tiada bilangan dan jumlah: \"%2\", \"%3\"."_s
                    .arg(parsed.lines.value(*trailer))
                    .arg(countText, totalText);
        else if (count != p.rows.size() || total->count() != sum)
            p.trailerProblem =
                u"Treler tidak sepadan: fail ada %1, treler menyatakan %2 baris berjumlah RM %3."_s
                    .arg(rows)
                    .arg(count)
                    .arg(money::text(*total));
    }
    return p;
}

// The warning is the one worked out by preview(), so it describes the balance at that time and not
// at the time of posting.
QString noteOf(const Row& row, const QString& file)
{
    QString note = u"Bayaran melalui bank: transaksi %1, fail %2."_s.arg(row.id, file);
    if (!row.warning.isEmpty())
        note += u" Amaran: %1"_s.arg(row.warning);
    return note;
}

Posted post(store::Accounts& accounts, const Preview& preview, const QString& pegawai,
            const std::function<void(int, int)>& progress)
{
    constexpr int kAttempts = 8;
    Posted out;
    if (!preview.canPost()) {
        out.error = !preview.error.isEmpty() ? preview.error : preview.trailerProblem;
        return out;
    }
    const int total = preview.count(Status::AkanDirekod);
    int done = 0;
    for (qsizetype i = 0; i < preview.rows.size(); ++i) {
        const Row& r = preview.rows[i];
        if (r.status != Status::AkanDirekod)
            continue;
        QString error;
        std::optional<store::Account> shown;
        store::Stored s;
        // The bank took the payment whatever the account went through meanwhile: an account
        // another counter changed since it was read is read again and paid on as it now stands.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            shown = accounts.read(r.key, &error);
            if (!shown)
                break;
            s = accounts.payment(*shown, money::text(r.amount), r.masa.toString(u"dd/MM/yyyy"_s),
                                 noteOf(r, preview.file), pegawai,
                                 store::BankPayment{r.masa, r.id, preview.file});
            if (s.status != store::Stored::Status::Stale)
                break;
        }
        if (!shown || !s.ok()) {
            out.failed = int(i);
            out.unknown = shown && s.status == store::Stored::Status::Unknown;
            out.error = shown ? s.error
                              : (error.isEmpty() ? u"Akaun %1 telah dipadam."_s.arg(r.key) : error);
            return out;
        }
        out.rows << int(i);
        out.receipts << *s.receipt;
        if (progress)
            progress(++done, total);
    }
    return out;
}

exporting::Table exceptions(const Preview& preview, const QSet<int>& posted)
{
    exporting::Table t{u"Pengecualian"_s,
                       {u"Baris"_s, u"ID Transaksi"_s, u"Tarikh"_s, u"Amaun"_s, u"Ref-1"_s,
                        u"Akaun"_s, u"Status"_s, u"Sebab"_s},
                       {}};
    for (qsizetype i = 0; i < preview.rows.size(); ++i) {
        if (posted.contains(int(i)))
            continue;
        const Row& r = preview.rows[i];
        // The text is parsed again because r.amount alone cannot tell an unreadable amount from a
        // real one. Unreadable amounts are exported in the bank's own words instead of as money.
        const bool amount = amountOf(r.amaun).sen.has_value();
        // A row still marked AkanDirekod but not in `posted` was ready and did not go through, so
        // it gets its own status and reason here instead of "akan direkod".
        const QString status =
            r.status == Status::AkanDirekod ? u"tidak direkod"_s : statusText(r.status);
        const QString why =
            r.status == Status::AkanDirekod ? u"Import berhenti sebelum baris ini."_s : r.why;
        t.rows << exporting::Row{Cell::of(QString::number(r.line)),
                                 Cell::of(r.id),
                                 Cell::of(r.tarikh),
                                 amount ? Cell::money(money::text(r.amount)) : Cell::of(r.amaun),
                                 Cell::of(r.ref1),
                                 Cell::of(accountText(r)),
                                 Cell::of(status),
                                 Cell::of(why)};
    }
    return t;
}

// The date column shows the parsed time when there is one and the file's own text otherwise. The
// last column holds the warning for rows to be posted and the reason for the others.
exporting::Table previewTable(const Preview& preview)
{
    exporting::Table t{u"Bayaran Bank"_s,
                       {u"Baris"_s, u"ID Transaksi"_s, u"Tarikh"_s, u"Ref-1"_s, u"Akaun"_s,
                        u"Nama"_s, u"Amaun"_s, u"Status"_s, u"Sebab / Amaran"_s},
                       {}};
    for (const Row& r : preview.rows) {
        const bool amount = amountOf(r.amaun).sen.has_value();
        t.rows << exporting::Row{
            Cell::of(QString::number(r.line)),
            Cell::of(r.id),
            Cell::of(r.masa.isValid() ? r.masa.toString(u"dd/MM/yyyy HH:mm"_s) : r.tarikh),
            Cell::of(r.ref1),
            Cell::of(accountText(r)),
            Cell::of(r.nama),
            amount ? Cell::money(money::text(r.amount)) : Cell::of(r.amaun),
            Cell::of(statusText(r.status)),
            Cell::of(r.status == Status::AkanDirekod ? r.warning : r.why)};
    }
    return t;
}

QStringList summaryLines(const Preview& preview)
{
    QStringList lines;
    if (!preview.error.isEmpty())
        return {preview.error};
    QStringList counts;
    for (Status s : {Status::AkanDirekod, Status::SudahDirekod, Status::Ref1TidakSah,
                     Status::AkaunTidakDijumpai, Status::AkaunDipadam, Status::AmaunTidakSah,
                     Status::TarikhTidakSah, Status::TiadaId}) {
        const int n = preview.count(s);
        // Statuses with no rows are left out, except AkanDirekod, so the line still says that 0
        // rows would be posted.
        if (n == 0 && s != Status::AkanDirekod)
            continue;
        counts << (s == Status::AkanDirekod ? u"%1: %2 (RM %3)"_s.arg(statusText(s))
                                                  .arg(n)
                                                  .arg(money::text(preview.total(s)))
                                            : u"%1: %2"_s.arg(statusText(s)).arg(n));
    }
    lines << counts.join(u", "_s);
    int warned = 0;
    for (const Row& r : preview.rows)
        warned += r.status == Status::AkanDirekod && !r.warning.isEmpty();
    if (warned)
        lines << u"%1 bayaran dengan amaran (lihat lajur Sebab / Amaran)."_s.arg(warned);
    // The agreement line adds up all rows whatever their status, the same sum preview() compared
    // with the trailer.
    if (preview.trailerChecked)
        lines << (preview.trailerProblem.isEmpty()
                      ? u"Treler sepadan: %1 baris berjumlah RM %2."_s.arg(preview.rows.size())
                            .arg(money::text([&] {
                                qint64 s = 0;
                                for (const Row& r : preview.rows)
                                    s += r.amount.count();
                                return money::Sen::of(s);
                            }()))
                      : preview.trailerProblem);
    return lines;
}

} // namespace kelumbar::bank

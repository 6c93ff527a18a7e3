#include "actions.h"

#include "block.h"
#include "checks/rules.h"
#include "store/figures/numbers.h"
#include "tukar_meter.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace kelumbar::readings {

namespace {

const QString kMesej = u"Mesej"_s;
const QString kBatal = u"Batal Bacaan"_s;

void tell(const ui::Context& context, QWidget* parent, const QString& text,
          ui::Icon icon = ui::Icon::Exclamation)
{
    context.dialogs->notice(parent, kMesej, text, icon);
}

// A time that does not parse as ISO is shown as stored, so the question can still name the
// reading.
QString when(const QString& masa)
{
    const QDateTime t = QDateTime::fromString(masa, Qt::ISODate);
    return t.isValid() ? t.toString(u"dd/MM/yyyy HH:mm"_s) : masa;
}

} // namespace

bool cancelReading(const ui::Context& context, QWidget* parent, store::Connection& conn,
                   const store::journal::Entry& entry, const ShownVersion& shown)
{
    conn.follow();
    if (const QString why = store::whyNotCancellableReading(conn.database(), entry);
        !why.isEmpty()) {
        tell(context, parent, why);
        return false;
    }
    const QString what =
        u"%1 %2 (%3, %4)"_s.arg(entry.jenis.toLower(), entry.bacaan, entry.nama, when(entry.masa));
    QString reason;
    while (reason.isEmpty()) {
        const auto typed =
            context.dialogs->input(parent, kBatal, u"Sebab pembatalan %1:"_s.arg(what));
        if (!typed)
            return false;
        reason = typed->trimmed();
        if (reason.isEmpty())
            tell(context, parent, u"Sebab pembatalan tidak boleh kosong."_s);
    }
    if (!context.dialogs->question(
            parent, kBatal,
            u"Batalkan %1? Akaun akan kembali seperti sebelum bacaan ini."_s.arg(what),
            {ui::Icon::Question, /*defaultNo=*/true}))
        return false;
    std::optional<qint64> version;
    if (shown) {
        version = shown();
        if (!version) {
            tell(
                context, parent,
                u"Akaun ini sedang dikemas kini di skrin akaun: selesaikan atau batalkan kemasukan itu dahulu."_s);
            return false;
        }
    }
    store::Accounts accounts(conn);
    const store::Stored s = accounts.cancelReading(entry.id, reason, version);
    if (s.status == store::Stored::Status::Unknown) { // says itself that it may have been stored
        context.dialogs->notice(parent, u"Mesej"_s, s.error, ui::Icon::Critical);
        return false;
    }
    if (s.status == store::Stored::Status::Failed) {
        ui::tellStoreFailure(*context.dialogs, parent, s.error);
        return false;
    }
    if (!s.ok()) {
        tell(context, parent, s.error);
        return false;
    }
    tell(context, parent, u"Bacaan %1 telah dibatalkan."_s.arg(what), ui::Icon::Information);
    return true;
}

std::optional<store::Account> anggaran(const ui::Context& context, QWidget* parent,
                                       store::Accounts& accounts, const store::Account& shown)
{
    const QString date = checks::today().toString(u"dd/MM/yyyy"_s);
    const store::meter::Estimate e = accounts.estimateOf(shown, date);
    if (!e.usage) {
        tell(context, parent, e.why);
        return std::nullopt;
    }
    const auto from = money::exact(shown.value(u"Bacaan_semasa"));
    const auto to = from ? store::meter::sum(*from, *e.usage) : std::nullopt;
    if (!context.dialogs->question(
            parent, u"Bacaan Anggaran"_s,
            u"Meter tidak dapat dibaca? Anggaran %1 sehingga %2: purata %3 sehari bagi %4 bacaan "
            u"sebenar terakhir "
            "kali %5 hari, kegunaan %6. Bacaan semasa menjadi %7 (ANGGARAN). Simpan?"_s
                .arg(shown.value(u"Nama"), date)
                .arg(numbers::money(e.perDay))
                .arg(store::meter::kEstimatePeriods)
                .arg(e.days)
                .arg(money::plain(*e.usage), to ? money::plain(*to) : u"-"_s)))
        return std::nullopt;
    const store::Stored s = accounts.estimate(shown, date);
    using S = store::Stored::Status;
    switch (s.status) {
    case S::Stored:
        return s.account;
    case S::Stale:
        tell(context, parent, s.error);
        return s.account.isValid() ? std::optional(s.account) : std::nullopt;
    case S::Refused:
        tell(context, parent, s.refusal ? refusalText(*s.refusal) : s.error);
        return std::nullopt;
    case S::Unknown: // says itself that it may have been stored
        context.dialogs->notice(parent, u"Mesej"_s, s.error, ui::Icon::Critical);
        return std::nullopt;
    case S::Failed:
        break;
    }
    ui::tellStoreFailure(*context.dialogs, parent, s.error);
    return std::nullopt;
}

TukarMeter* showTukarMeter(const ui::Context& context, store::Accounts& accounts,
                           const store::Account& shown, QWidget* parent)
{
    auto* w = new TukarMeter(context, accounts, shown, parent);
    w->show();
    return w;
}

} // namespace kelumbar::readings

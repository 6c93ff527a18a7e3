/*
 * Puts the questions about receipts to the user and carries out the answers: printing one after a
 * payment, printing one again as a copy, and cancelling a payment. Each action looks up the
 * receipt of a journal entry with ofEntry, whose empty result means a failure when the error text
 * is set and a payment without a receipt when it isn't. Printing goes through printReceipt here,
 * and cancelling ends in cancel() once every question has been answered. Nothing is kept between
 * calls.
 */
#include "actions.h"

#include "receipt_print.h"
#include "ui/print.h"

using namespace Qt::StringLiterals;

namespace kelumbar::receipts {

namespace {

const QString kMesej = u"Mesej"_s;
const QString kBatal = u"Batal Bayaran"_s;

void tell(const ui::Context& context, QWidget* parent, const QString& text,
          ui::Icon icon = ui::Icon::Exclamation)
{
    context.dialogs->notice(parent, kMesej, text, icon);
}

} // namespace

bool printReceipt(const ui::Context& context, QWidget* parent, const Receipt& receipt, bool copy)
{
    // ui::print supplies the surface, and the overload that takes one draws the receipt on it.
    return ui::print(context, parent, u"resit"_s, [&](printing::Surface& surface) {
        receipts::printReceipt(surface, receipt, copy);
    });
}

void offerReceipt(const ui::Context& context, QWidget* parent, const QSqlDatabase& db,
                  qint64 paymentEntry)
{
    QString error;
    const auto receipt = ofEntry(db, paymentEntry, &error);
    if (!receipt) {
        // Without an error the entry simply has no receipt, and then there is nothing to offer and
        // nothing to say.
        if (!error.isEmpty())
            tell(context, parent, error, ui::Icon::Critical);
        return;
    }
    offerReceipt(context, parent, *receipt);
}

void offerReceipt(const ui::Context& context, QWidget* parent, const Receipt& receipt)
{
    if (context.dialogs->question(parent, u"Cetak Resit"_s,
                                  u"Cetak resit %1?"_s.arg(receipt.number())))
        printReceipt(context, parent, receipt, false);
}

void reprintReceipt(const ui::Context& context, QWidget* parent, const QSqlDatabase& db,
                    const store::journal::Entry& entry)
{
    // Entries of other kinds are turned away before the lookup, so that the message about payments
    // older than receipts can't be shown for something that isn't a payment.
    if (entry.kind() != store::journal::Kind::Bayaran) {
        tell(context, parent, u"Sila pilih entri bayaran untuk dicetak semula resitnya."_s);
        return;
    }
    QString error;
    const auto receipt = ofEntry(db, entry.id, &error);
    if (!receipt) {
        tell(context, parent,
             error.isEmpty()
                 ? u"Bayaran ini dibuat sebelum resit rasmi diperkenalkan: tiada resit."_s
                 : error);
        return;
    }
    if (context.dialogs->question(
            parent, u"Cetak Semula Resit"_s,
            u"Cetak semula resit %1 sebagai salinan?"_s.arg(receipt->number())))
        printReceipt(context, parent, *receipt, true);
}

bool cancelPayment(const ui::Context& context, QWidget* parent, store::Connection& conn,
                   const store::journal::Entry& entry, const ShownVersion& shown)
{
    conn.follow();
    // Asked before any dialog, so that nobody types a reason for a payment that can't be
    // cancelled.
    if (const QString why = store::journal::whyNotCancellable(conn.database(), entry);
        !why.isEmpty()) {
        tell(context, parent, why);
        return false;
    }
    QString error;
    const auto receipt = ofEntry(conn.database(), entry.id, &error);
    // The error is tested here and not the receipt: a payment without a receipt can still be
    // cancelled, and is then called "bayaran tanpa resit" in the messages.
    if (!error.isEmpty()) {
        tell(context, parent, error, ui::Icon::Critical);
        return false;
    }
    const QString what = receipt ? u"resit %1"_s.arg(receipt->number()) : u"bayaran tanpa resit"_s;
    const QString paid = u"RM %1 oleh %2"_s.arg(entry.bayaran, entry.nama);
    QString reason;
    // Repeats until something other than spaces is typed. An input of three spaces is trimmed to
    // nothing, told off and asked again; dismissing the dialog gives no value and ends the whole
    // action with nothing changed.
    while (reason.isEmpty()) {
        const auto typed =
            context.dialogs->input(parent, kBatal, u"Sebab pembatalan %1 (%2):"_s.arg(what, paid));
        if (!typed)
            return false;
        reason = typed->trimmed();
        if (reason.isEmpty())
            tell(context, parent, u"Sebab pembatalan tidak boleh kosong."_s);
    }
    // "No" is the default answer, so pressing Enter out of habit doesn't cancel the payment.
    if (!context.dialogs->question(
            parent, kBatal,
            u"Batalkan bayaran %1 (%2)? Akaun akan kembali seperti sebelum bayaran ini. "
            "Nombor resit kekal digunakan dan resit disenaraikan sebagai dibatalkan."_s.arg(paid,
                                                                                            what),
            {ui::Icon::Question, /*defaultNo=*/true}))
        return false;
    // Asked for after the dialogs, just before the cancelling, because the window's state may
    // change while they are open. Two cases must be kept apart: with no `shown` at all, cancel()
    // gets an empty version and goes ahead, while a `shown` that returns no value means an entry
    // is open on that window, and the cancelling is refused.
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
    if (!cancel(conn, entry, reason, &error, version)) {
        ui::tellStoreFailure(*context.dialogs, parent, error);
        return false;
    }
    tell(context, parent, u"Bayaran %1 telah dibatalkan (%2)."_s.arg(paid, what),
         ui::Icon::Information);
    return true;
}

} // namespace kelumbar::receipts

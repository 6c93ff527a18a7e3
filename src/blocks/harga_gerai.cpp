#include "harga_gerai.h"

#include "store/figures/numbers.h"
#include "store/operations/blocks.h"
#include "store/reads/order.h"
#include "store/schema/schema.h"
#include "ui/context.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace kelumbar::blocks {

namespace {

const QString kTitle = u"Harga Gerai"_s;

// Each block once, in the order it first appears, as the go-to tells blocks apart.
QStringList blockNames(store::Connection& conn, QString* error)
{
    QStringList out;
    QSet<QString> seen;
    store::walkGeraiRuns(
        conn.database(), store::bilAir().name,
        [&](qint64, const QString& g) {
            // Blocks are told apart by their upper-case form but listed as first written: "Blok
            // A", "Blok B", "BLOK A" gives "Blok A" and "Blok B". Accounts without a block are
            // left out.
            if (!g.isEmpty() && !seen.contains(g.toUpper())) {
                seen.insert(g.toUpper());
                out << g;
            }
            return true;
        },
        error);
    return out;
}

} // namespace

bool hargaGerai(ui::Dialogs& dialogs, QWidget* parent, store::Connection& conn)
{
    QString error;
    const QStringList names = blockNames(conn, &error);
    if (names.isEmpty()) {
        dialogs.notice(parent, u"Mesej"_s, error.isEmpty() ? u"Tiada gerai."_s : error,
                       ui::Icon::Exclamation);
        return false;
    }
    const auto block = dialogs.item(parent, kTitle, u"Pilih gerai:"_s, names);
    if (!block)
        return false;
    const auto typed =
        dialogs.input(parent, kTitle, u"Harga seunit baru bagi gerai %1:"_s.arg(block->toUpper()));
    if (!typed || typed->trimmed().isEmpty())
        return false;
    const QString price = typed->trimmed();
    const auto value = numbers::readDouble(price);
    if (!value || *value < 0) {
        const QString why =
            !value ? (numbers::tooLargeForDouble(price) ? u"terlalu besar"_s : u"bukan nombor"_s)
                   : u"tidak boleh kurang daripada 0"_s;
        dialogs.notice(parent, u"Mesej"_s, u"Nilai dalam ruangan Harga baru %1."_s.arg(why),
                       ui::Icon::Exclamation);
        return false;
    }
    const int count = store::blocks::count(conn.database(), *block, &error);
    if (count < 0) {
        ui::tellStoreFailure(dialogs, parent, error);
        return false;
    }
    const bool recompute =
        dialogs.question(parent, kTitle, u"Kira semula bil semasa dengan harga baru?"_s);
    const QString what =
        recompute ? u"Bil semasa dikira semula dengan harga baru."_s
                  : u"Bil semasa tidak berubah; bacaan seterusnya menggunakan harga baru."_s;
    if (!dialogs.question(
            parent, kTitle,
            u"Harga baru %1 untuk %2 akaun di gerai %3. %4 Teruskan?"_s.arg(price).arg(count).arg(
                block->toUpper(), what)))
        return false;
    const int changed = store::blocks::setPrice(conn, *block, price, recompute, &error);
    if (changed < 0) {
        ui::tellStoreFailure(dialogs, parent, error);
        return false;
    }
    dialogs.notice(
        parent, u"Mesej"_s,
        u"Harga baru %1 disimpan bagi %2 akaun di gerai %3."_s.arg(price).arg(changed).arg(
            block->toUpper()),
        ui::Icon::Information);
    return true;
}

} // namespace kelumbar::blocks

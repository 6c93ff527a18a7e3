#include "susun.h"

#include "store/operations/susun.h"
#include "store/reads/order.h"
#include "ui/context.h"

using namespace Qt::StringLiterals;

namespace kelumbar::blocks {

bool susunSemula(ui::Dialogs& dialogs, QWidget* parent, store::Connection& conn,
                 const std::function<bool(QString* error)>& backup)
{
    const QString title = u"Susun Semula"_s;
    QString error;
    const auto plan = store::order::plan(conn.database(), &error);
    if (!plan) {
        ui::tellStoreFailure(dialogs, parent, error);
        return false;
    }
    if (plan->moved == 0) {
        dialogs.notice(parent, u"Mesej"_s,
                       u"Semua akaun sudah tersusun mengikut gerai dan nombor gerai."_s,
                       ui::Icon::Information);
        return false;
    }
    if (!dialogs.question(
            parent, title,
            u"%1 akaun dalam %2 gerai akan disusun semula supaya setiap gerai berada dalam satu "
            "kumpulan, mengikut nombor gerai. Sandaran akan dibuat dahulu. Teruskan?"_s
                .arg(plan->moved)
                .arg(plan->blocks)))
        return false;
    if (backup && !backup(&error)) {
        dialogs.notice(
            parent, u"Mesej"_s,
            u"Sandaran tidak dapat dibuat, maka akaun tidak disusun semula. %1"_s.arg(error),
            ui::Icon::Critical);
        return false;
    }
    // Planned again in the transaction that applies it: what others stored meanwhile counts.
    store::order::Plan done;
    if (!store::order::apply(conn, *plan, &error, &done)) {
        ui::tellStoreFailure(dialogs, parent, error);
        return false;
    }
    dialogs.notice(
        parent, u"Mesej"_s,
        u"%1 akaun dalam %2 gerai telah disusun semula."_s.arg(done.moved).arg(done.blocks),
        ui::Icon::Information);
    return true;
}

} // namespace kelumbar::blocks

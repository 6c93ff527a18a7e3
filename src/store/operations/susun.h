#pragma once

#include "store/reads/order.h"
#include "store/schema/connection.h"

#include <QString>

// "Susun Semula": every account put in the order of its block (store/reads/order.h plans it).
namespace kelumbar::store::order {

// Plans again inside one transaction and puts every account in that order, with one "Susun
// semula" entry: accounts added, moved or deleted since `shown` was planned are put in their
// places too. `applied` (when given) receives what was done. False with a Malay message.
bool apply(Connection& conn, const Plan& shown, QString* error, Plan* applied = nullptr);

} // namespace kelumbar::store::order

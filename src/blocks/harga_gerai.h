#pragma once

#include "store/schema/connection.h"
#include "ui/dialogs.h"

class QWidget;

namespace kelumbar::blocks {

// "Harga Gerai": the clerk picks a block and types the new unit price; the program says how
// many accounts it changes, asks, and stores every account's price in one transaction with an
// entry each. A price that is no number or is negative is refused. True when prices were stored.
bool hargaGerai(ui::Dialogs& dialogs, QWidget* parent, store::Connection& conn);

} // namespace kelumbar::blocks

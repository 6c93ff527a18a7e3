#pragma once

#include "store/schema/connection.h"
#include "ui/dialogs.h"

#include <functional>

class QWidget;

namespace kelumbar::blocks {

// "Susun Semula": every account ordered by block, the blocks in the order in which each first
// appears, and within a block by stall number. It says how many accounts and blocks it will
// touch and asks; a backup is made first (`backup` gives false, with its Malay reason, when it
// cannot be made: then nothing changes), and the order is stored with one journal entry. True
// when the accounts were put in order.
bool susunSemula(ui::Dialogs& dialogs, QWidget* parent, store::Connection& conn,
                 const std::function<bool(QString* error)>& backup);

} // namespace kelumbar::blocks

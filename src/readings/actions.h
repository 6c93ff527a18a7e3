#pragma once

#include "block.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "ui/context.h"

#include <functional>
#include <optional>

class QWidget;

// The readings' steps that the account screen and the statement wire to their buttons.
namespace kelumbar::readings {

class TukarMeter;

// The version of the account as a window shows it: unset when no window shows it; no value
// while that window's figures are not those stored (an entry open on it).
using ShownVersion = std::function<std::optional<qint64>()>;

// "Batal Bacaan": says why a reading cannot be taken back, or asks for the reason (until one is
// typed or "Batal") and asks again, then takes it back. True when it was. With `shown`, refused
// while the window that shows the account does not show it as stored.
bool cancelReading(const ui::Context& context, QWidget* parent, store::Connection& conn,
                   const store::journal::Entry& entry, const ShownVersion& shown = {});

// "Anggaran" on the account screen: the estimate of today named and asked, then stored. The
// account to show (as stored, or as another window left it); none when nothing changed.
std::optional<store::Account> anggaran(const ui::Context& context, QWidget* parent,
                                       store::Accounts& accounts, const store::Account& shown);

// "Tukar Meter" on the account screen: the window of that name, shown modal over `parent`.
TukarMeter* showTukarMeter(const ui::Context& context, store::Accounts& accounts,
                           const store::Account& shown, QWidget* parent);

} // namespace kelumbar::readings

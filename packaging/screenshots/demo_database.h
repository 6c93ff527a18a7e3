#pragma once

#include <QString>

namespace kelumbar::demo {

// The password of the demonstration database.
inline const QString kPassword = QStringLiteral("tembulor");

// Creates a small demonstration database at path: three stall blocks, one of them in two
// runs, each stall with its last two readings, charge, arrears and last payment.
bool makeDemoDatabase(const QString& path, QString* error);

} // namespace kelumbar::demo

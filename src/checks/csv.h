#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kelumbar::checks {

// Writes rows as a CSV file that spreadsheet programs open as it is: UTF-8 with a byte-order
// mark, fields separated by commas and quoted where they hold a comma, a quote or a line
// break, lines ended by CR LF. The file is written beside the target and renamed into place,
// readable by its owner alone: it holds the holders' names. False with a Malay reason.
bool writeCsv(const QString& path, const QList<QStringList>& rows, QString* error);

// One line of it, without its line end.
QString csvLine(const QStringList& fields);

} // namespace kelumbar::checks

#pragma once

#include "context.h"
#include "printing/surface.h"

#include <QSqlDatabase>

#include <functional>

class QWidget;

namespace kelumbar::ui {

// The setting "Pratonton sebelum mencetak": "1" shows every printout in the preview first;
// anything else, and a setting never stored, prints straight away.
inline const QString kPratonton = QStringLiteral("pratonton");
inline const QString kPratontonDefault = QStringLiteral("0");
bool previewWanted(const QSqlDatabase& db);

// What a caller says once its document has gone out (printed, written into the PDF folder for
// want of a printer, or found to have no page), before that outcome is told: the count of the
// bills printed. Not called for a failed print, a saved PDF or a closed preview.
using Sent = std::function<void()>;

// One printout of the program, the way every printout goes. With the preview setting off:
// drawn on a new surface of the context's printers for the job `what` ("bil", "laporan",
// ...), ended, and its outcome told when it needs telling (a PDF written for want of a
// printer, a failure). With it on, the preview comes first: "Cetak" prints as above, "Simpan
// PDF" writes the document into a file the clerk picks (told where, or why not), "Tutup" does
// nothing. True only when the document went to the printer (or, for want of one, into the PDF
// folder): only then may the caller say or store that it was printed. A PDF saved from the
// preview is no printed document: false.
bool print(const Context& context, QWidget* parent, const QString& what, const Drawing& draw,
           const Sent& sent = {});

} // namespace kelumbar::ui

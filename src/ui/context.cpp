#include "context.h"

#include "store/engine/link.h"

#include <QPalette>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace kelumbar::ui {

void setBackground(QWidget* box, const QColor& colour)
{
    QPalette p = box->palette();
    // Without a colour group this sets the active, inactive and disabled groups alike, so the
    // colour also shows while the box is disabled.
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

void readableWhenDisabled(QWidget* box)
{
    QPalette p = box->palette();
    // Copies the active text colour as it is now; a palette given to the box later does not carry
    // over by itself.
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    box->setPalette(p);
}

QString aboutText()
{
    return QStringList{
        u"Pereka: Pegawai Teknologi Maklumat (pereka@contoh.my)"_s,
        u"Pembantu: Pembantu Tadbir Sistem"_s,
        u"Disediakan untuk Majlis Daerah Tembulor."_s,
        QString(),
        u"Program Latihan Pelatih Perisian, 2026 (Institut Latihan Perisian Tembulor)"_s,
    }
        .join(u"\r\n"_s);
}

void tentang(Dialogs& dialogs, QWidget* parent)
{
    dialogs.notice(parent, u"Tentang Kami"_s, aboutText(), Icon::Information);
}

bool tellPrintResult(Dialogs& dialogs, QWidget* parent, const printing::PrintResult& result)
{
    using O = printing::PrintResult::Outcome;
    switch (result.outcome) {
    case O::SavedAsPdf:
        dialogs.notice(
            parent, u"Mesej"_s,
            u"Tiada pencetak dalam sistem ini. Cetakan telah disimpan sebagai fail PDF:\r\n%1"_s
                .arg(result.file),
            Icon::Information);
        return true;
    case O::Failed:
        dialogs.notice(parent, u"Mesej"_s, u"Cetakan gagal: %1"_s.arg(result.error),
                       Icon::Critical);
        return false;
    case O::Printed:
    case O::Nothing:
        break;
    }
    return true;
}

void tellStoreFailure(Dialogs& dialogs, QWidget* parent, const QString& reason)
{
    dialogs.notice(parent, u"Mesej"_s, store::failureNotice(reason), Icon::Critical);
}

} // namespace kelumbar::ui

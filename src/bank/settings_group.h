#pragma once

#include <QGroupBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace kelumbar::bank {

// The settings group "Bayaran Bank" of the settings window: the JomPAY biller code, the bank's
// DuitNow QR text, whether the bill's QR code carries the amount and the Ref-1, the block's place
// on the bill form and the collecting officer of the payments posted from the bank's file.
class SettingsGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit SettingsGroup(QWidget* parent = nullptr);

    // Shows the settings as stored.
    void load(const QSqlDatabase& db);
    // What is wrong with the boxes, in Malay; empty when they can be stored.
    QString problem() const;
    bool changed() const;
    // Stores the boxes that changed, each with its "Tetapan" entry, in the caller's transaction;
    // stored() after its commit.
    bool store(QSqlDatabase& db, QSqlError& err) const;
    void stored();

private:
    struct Values
    {
        QString biller, kodQr, dinamik, kiri, atas, pegawai;
        bool operator==(const Values&) const = default;
    };
    Values typed() const;

    Values m_stored;
    QLineEdit* Text21;  // "Kod Biller JomPAY"
    QLineEdit* Text22;  // "Kod QR DuitNow"
    QCheckBox* Check21; // "Sertakan amaun dan rujukan dalam QR"
    QLineEdit* Text23;  // "Kiri (twip)"
    QLineEdit* Text24;  // "Atas (twip)"
    QLineEdit* Text25;  // "Pegawai Penerima Bank"
};

} // namespace kelumbar::bank

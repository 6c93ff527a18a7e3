#pragma once

#include "store/schema/connection.h"

#include <QGroupBox>
#include <QSqlDatabase>

class QLineEdit;

namespace kelumbar::arrears {

// "Set Notis" of the settings window: when a reminder is due ("Notis peringatan selepas (hari)"),
// the days a notice gives to pay ("Tempoh bayar (hari)"), the least arrears a notice is sent for
// ("Amaun minimum notis (RM)") and the signatory ("Nama Pegawai Notis").
class TetapanNotis : public QGroupBox
{
    Q_OBJECT
public:
    explicit TetapanNotis(QWidget* parent = nullptr);

    // The boxes filled from what is stored.
    void load(const QSqlDatabase& db);
    // Why a box holds a value that is refused, in Malay; empty when all can be stored.
    QString problem() const;
    // Whether a box differs from what is stored.
    bool changed() const;
    // The four in one transaction, each change with its "Tetapan" entry. False with a Malay
    // message.
    bool store(store::Connection& conn, QString* error);

private:
    QLineEdit* TextSelepas;                            // notis_selepas_hari
    QLineEdit* TextTempoh;                             // notis_tempoh_bayar
    QLineEdit* TextMinimum;                            // notis_amaun_minimum
    QLineEdit* TextPegawaiNotis;                       // notis_pegawai
    QString m_selepas, m_tempoh, m_minimum, m_pegawai; // as stored when shown or last stored
};

} // namespace kelumbar::arrears

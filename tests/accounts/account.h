#pragma once

#include <QMap>
#include <QString>

// An account with every figure already in the form the screen shows.
inline QMap<QString, QString> account(const QString& nama,
                                      const QString& gerai = QStringLiteral("Pasar"),
                                      const QMap<QString, QString>& over = {})
{
    using namespace Qt::StringLiterals;
    QMap<QString, QString> a{
        {u"Nama"_s, nama},
        {u"No"_s, u"12"_s},
        {u"Gerai"_s, gerai},
        {u"BTRM"_s, u"10.00"_s},
        {u"BTT"_s, u"05/10/2026"_s},
        {u"Tarikh_bacaan_dahulu"_s, u"01/10/2026"_s},
        {u"Tarikh_bacaan_semasa"_s, u"01/11/2026"_s},
        {u"Bacaan_dahulu"_s, u"100"_s},
        {u"Bacaan_semasa"_s, u"120"_s},
        {u"kegunaan"_s, u"20.00"_s},
        {u"harga"_s, u"0.57"_s},
        {u"Bil_semasa"_s, u"11.40"_s},
        {u"Tunggakan"_s, u"13.60"_s},
        {u"lain_lain"_s, u"0.00"_s},
        {u"Jumlah_perlu_bayar"_s, u"25.00"_s},
        {u"JD"_s, u"0.00"_s},
        {u"b"_s, u"0.00"_s},
    };
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}

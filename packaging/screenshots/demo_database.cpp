#include "demo_database.h"

#include "store/figures/numbers.h"
#include "store/operations/password.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/steps/database.h"

#include <QMap>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelumbar::demo {

namespace {

// One stall as the office keeps it: readings in cubic metres, amounts in ringgit.
struct Stall
{
    // Plain UTF-16 pointers, since the table is constexpr; they become QStrings when the row is
    // built.
    const char16_t* gerai;
    const char16_t* no;
    const char16_t* nama;
    int dahulu;       // previous reading
    int semasa;       // current reading
    double harga;     // unit price
    double tunggakan; // arrears
    double lainLain;  // other charges
    double dibayar;   // last payment
    // Text as dd/MM/yyyy, or "0" where there has been no payment, as for MS03.
    const char16_t* tarikhBayar;
};

constexpr Stall kStalls[] = {
    {u"PASAR BESAR", u"PB01", u"Siti Aminah binti Hassan", 1520, 1548, 0.90, 0.00, 0.00, 31.50,
     u"05/11/2026"},
    {u"PASAR BESAR", u"PB02", u"Ahmad Faizal bin Osman", 884, 903, 0.90, 15.30, 0.00, 20.00,
     u"08/10/2026"},
    {u"PASAR BESAR", u"PB03", u"Lim Ah Kow", 2311, 2353, 0.90, 0.00, 5.00, 44.10, u"03/11/2026"},
    {u"PASAR BESAR", u"PB04", u"Rosnah binti Abdullah", 410, 412, 0.90, 0.00, 0.00, 3.00,
     u"10/11/2026"},
    {u"MEDAN SELERA", u"MS01", u"Kamsiah binti Jaafar", 5630, 5702, 1.20, 43.20, 0.00, 50.00,
     u"12/10/2026"},
    {u"MEDAN SELERA", u"MS02", u"Muthu a/l Raman", 3208, 3261, 1.20, 0.00, 0.00, 70.80,
     u"02/11/2026"},
    {u"MEDAN SELERA", u"MS03", u"Wong Mei Ling", 1902, 1960, 1.20, 54.00, 10.00, 0.00, u"0"},
    {u"GERAI TAMU", u"GT01", u"Abdul Rahman bin Yusof", 640, 655, 0.80, 0.00, 0.00, 11.20,
     u"06/11/2026"},
    {u"GERAI TAMU", u"GT02", u"Norhayati binti Ismail", 1177, 1199, 0.80, 12.00, 0.00, 5.00,
     u"20/10/2026"},
    {u"GERAI TAMU", u"GT03", u"Fatimah binti Ali", 298, 318, 0.80, 0.00, 0.00, 16.00,
     u"09/11/2026"},
    {u"PASAR BESAR", u"PB05", u"Mohd Razak bin Salleh", 720, 751, 0.90, 0.00, 0.00, 25.20,
     u"04/11/2026"},
};

} // namespace

bool makeDemoDatabase(const QString& path, QString* error)
{
    store::FirstValues values;
    values.kiri = 144; // the bill forms of this office sit a tenth of an inch to the right
    values.atas = 72;
    values.tanda = u"Laporan Bil Air Gerai November 2026"_s;
    if (!store::createDatabase(path, store::hashPassword(kPassword), error, values))
        return false;

    store::Connection connection(path);
    if (!connection.open(error))
        return false;
    const store::Table& table = store::bilAir();
    QStringList columns, marks;
    for (const auto& field : table.fields) {
        columns << u"\"%1\""_s.arg(field.name);
        marks << u"?"_s;
    }
    const QString insert = u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(
        table.name, columns.join(u','), marks.join(u','));
    return connection.write(
        [&](QSqlDatabase& db, QSqlError& failure) {
            for (const Stall& s : kStalls) {
                const int kegunaan = s.semasa - s.dahulu;
                double caj = std::round(kegunaan * s.harga * 100) / 100;
                if (caj < 3)
                    caj = 3;
                const QMap<QString, QString> row{
                    {u"Nama"_s, QString::fromUtf16(s.nama)},
                    {u"No"_s, QString::fromUtf16(s.no)},
                    {u"Gerai"_s, QString::fromUtf16(s.gerai)},
                    {u"BTRM"_s, numbers::money(s.dibayar)},
                    {u"BTT"_s, QString::fromUtf16(s.tarikhBayar)},
                    {u"Tarikh_bacaan_dahulu"_s, u"15/10/2026"_s},
                    {u"Tarikh_bacaan_semasa"_s, u"15/11/2026"_s},
                    {u"Bacaan_dahulu"_s, QString::number(s.dahulu)},
                    {u"Bacaan_semasa"_s, QString::number(s.semasa)},
                    {u"kegunaan"_s, numbers::money(double(kegunaan))},
                    {u"harga"_s, QString::number(s.harga, 'f', 2)},
                    {u"Bil_semasa"_s, numbers::money(caj)},
                    {u"Tunggakan"_s, numbers::money(s.tunggakan)},
                    {u"lain_lain"_s, numbers::money(s.lainLain)},
                    {u"Jumlah_perlu_bayar"_s, numbers::money(s.tunggakan + caj + s.lainLain)},
                    {u"JD"_s, u"0"_s},
                    {u"b"_s, u"0"_s},
                };
                QSqlQuery query(db);
                query.prepare(insert);
                for (const auto& field : table.fields)
                    query.addBindValue(row.value(field.name));
                if (!query.exec()) {
                    failure = query.lastError();
                    return false;
                }
            }
            return true;
        },
        error);
}

} // namespace kelumbar::demo

#include "store/operations/rights.h"

#include "store/schema/connection.h"

#include <array>

using namespace Qt::StringLiterals;

namespace kelumbar::store::rights {

namespace {

constexpr std::array<std::pair<Role, const char16_t*>, 5> kRoles{{
    {Role::Juruwang, u"Juruwang"},
    {Role::Kerani, u"Kerani"},
    {Role::Penyelia, u"Penyelia"},
    {Role::Pentadbir, u"Pentadbir"},
    {Role::Juruaudit, u"Juruaudit"},
}};

using R = Role;

struct Right
{
    Step step;
    QList<Role> roles;
    const char16_t* refused; // what the user is not allowed, after "tidak dibenarkan"
};

// The table of rights: every step once, in the order of Step.
const QList<Right>& table()
{
    static const QList<Right> t{
        {Step::Lihat,
         {R::Juruwang, R::Kerani, R::Penyelia, R::Pentadbir, R::Juruaudit},
         u"melihat akaun"},
        {Step::Bayaran, {R::Juruwang, R::Penyelia}, u"mengambil bayaran"},
        {Step::SalinanResit, {R::Juruwang, R::Penyelia}, u"mencetak salinan resit"},
        {Step::TutupHari, {R::Juruwang, R::Penyelia}, u"menutup kutipan hari"},
        {Step::Bacaan, {R::Kerani, R::Penyelia}, u"merekod bacaan"},
        {Step::FailBacaan, {R::Kerani, R::Penyelia}, u"mengimport fail bacaan"},
        {Step::PeristiwaMeter, {R::Kerani, R::Penyelia}, u"merekod peristiwa meter"},
        {Step::BilTetap, {R::Kerani, R::Penyelia}, u"mengenakan bil tetap"},
        {Step::Akaun, {R::Kerani, R::Penyelia}, u"menambah atau mengubah akaun"},
        {Step::Laporan, {R::Kerani, R::Penyelia, R::Juruaudit}, u"membuka laporan"},
        {Step::Notis, {R::Kerani, R::Penyelia}, u"mengeluarkan notis"},
        {Step::BatalBayaran, {R::Penyelia}, u"membatalkan bayaran"},
        {Step::UbahHarga, {R::Penyelia}, u"mengubah harga"},
        {Step::HargaGerai, {R::Penyelia}, u"mengubah harga gerai"},
        {Step::PadamAkaun, {R::Penyelia}, u"memadam akaun"},
        {Step::PulihAkaun, {R::Penyelia}, u"memulihkan akaun yang dipadam"},
        {Step::PosBank, {R::Penyelia}, u"merekod bayaran fail bank"},
        {Step::SahkanTutupHari, {R::Penyelia}, u"mengesahkan tutup kutipan hari"},
        {Step::Tetapan, {R::Pentadbir}, u"mengubah tetapan"},
        {Step::Pengguna, {R::Pentadbir}, u"mengurus pengguna"},
        {Step::Sandaran, {R::Pentadbir}, u"membuat sandaran"},
        {Step::Pemulihan, {R::Pentadbir}, u"memulihkan pangkalan data"},
        {Step::SalinanPelayan, {R::Pentadbir}, u"menyalin pangkalan data pelayan"},
        {Step::Penyata, {R::Penyelia, R::Juruaudit}, u"mencetak penyata"},
        {Step::Sejarah, {R::Penyelia, R::Juruaudit}, u"melihat sejarah"},
        {Step::Semak, {R::Penyelia, R::Juruaudit}, u"menyemak sejarah"},
        {Step::Eksport, {R::Penyelia, R::Juruaudit}, u"mengeksport data"},
    };
    return t;
}

const Right& rightOf(Step step)
{
    return table()[int(step)];
}

} // namespace

QList<Role> allRoles()
{
    QList<Role> out;
    for (const auto& [r, n] : kRoles)
        out << r;
    return out;
}

QString name(Role role)
{
    for (const auto& [r, n] : kRoles)
        if (r == role)
            return QString::fromUtf16(n);
    return {};
}

std::optional<Role> roleNamed(QStringView text)
{
    for (const auto& [r, n] : kRoles)
        if (text == QStringView(n))
            return r;
    return std::nullopt;
}

QString keptText(const QList<Role>& roles)
{
    return names(roles).join(u',');
}

QStringList names(const QList<Role>& roles)
{
    QStringList out;
    for (const auto& [r, n] : kRoles)
        if (roles.contains(r))
            out << QString::fromUtf16(n);
    return out;
}

std::optional<QList<Role>> rolesOf(const QString& kept)
{
    QList<Role> out;
    if (kept.isEmpty())
        return out;
    for (const QString& n : kept.split(u',')) {
        const auto r = roleNamed(n);
        if (!r)
            return std::nullopt;
        if (!out.contains(*r))
            out << *r;
    }
    return out;
}

QList<Step> allSteps()
{
    QList<Step> out;
    for (const Right& r : table())
        out << r.step;
    return out;
}

QList<Role> allowedBy(Step step)
{
    return rightOf(step).roles;
}

bool allows(const QList<Role>& roles, Step step)
{
    for (Role r : roles)
        if (allowedBy(step).contains(r))
            return true;
    return false;
}

bool allows(const QStringList& roleNames, Step step)
{
    QList<Role> roles;
    for (const QString& n : roleNames)
        if (const auto r = roleNamed(n))
            roles << *r;
    return allows(roles, step);
}

QString tooltip(Step step)
{
    const QStringList n = names(allowedBy(step));
    if (n.size() == 1)
        return u"Hanya "_s + n.first();
    return u"Hanya %1 atau %2"_s.arg(n.mid(0, n.size() - 1).join(u", "), n.last());
}

QString refusal(Step step)
{
    return u"Pengguna ini tidak dibenarkan %1."_s.arg(QString::fromUtf16(rightOf(step).refused));
}

QString ownReceiptRefusal()
{
    return u"Pengguna ini tidak dibenarkan membatalkan bayaran yang resitnya dikeluarkan olehnya "
           "sendiri."_s;
}

QString refused(const Connection& conn, Step step)
{
    if (!conn.hasUser() || allows(conn.roles(), step))
        return {};
    return refusal(step);
}

} // namespace kelumbar::store::rights

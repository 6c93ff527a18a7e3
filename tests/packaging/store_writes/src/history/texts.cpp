// The program's own texts that only contain the words: none of them is a statement.
#include <QString>

using namespace Qt::StringLiterals;

QStringList texts()
{
    return {u"Kemaskini akaun"_s, u"Padam rekod daripada senarai"_s, u"Cipta Folder Baharu"_s,
            u"Create New Folder"_s, u"Delete"_s, u"%1 already exists. Do you want to replace it?"_s,
            u"Update"_s, u"SET"_s, u"INSERT"_s, u"INTO"_s, u"SELECT * FROM bil_air"_s,
            u"PRAGMA secure_delete = FAST"_s, u"Drop"_s, u"Jadual dicipta (create table)"_s};
}

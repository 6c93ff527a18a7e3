#include "fault_calls.h"

#include <QDir>
#include <QFile>

extern "C" {
void kelumbar_faults_arm(const char* dir, int n, int k);
int kelumbar_faults_disarm(int* fired, char* what, size_t whatSize);
}

using namespace Qt::StringLiterals;

namespace faultcalls {

QString name(Kind kind)
{
    switch (kind) {
    case Kind::Io:
        return u"io"_s;
    case Kind::Full:
        return u"full"_s;
    case Kind::Short:
        return u"short"_s;
    }
    return {};
}

void arm(const QString& folder, int n, Kind kind)
{
    kelumbar_faults_arm(QFile::encodeName(QDir(folder).canonicalPath()).constData(), n, int(kind));
}

Report disarm()
{
    int fired = 0;
    char what[4200];
    Report r;
    r.counted = kelumbar_faults_disarm(&fired, what, sizeof what);
    r.fired = fired != 0;
    r.what = QFile::decodeName(what);
    return r;
}

} // namespace faultcalls

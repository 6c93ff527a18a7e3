// kelumbar-import: reads an old Access file into a new database, as a child of the program.
//
//   kelumbar-import <Access file> <new database>
//
// Protocol on standard output, one line each: "progress <rows done> <rows in all>" while it
// copies, then either "ok <rows>" (exit status 0) or "fail" followed by a Malay message that
// runs to the end of the output (exit status 1). Anything libmdb prints goes to standard error.
#include "import/copy.h"

#include <QCoreApplication>
#include <QFile>

#include <clocale>
#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int protocolFd = -1;

void say(const QByteArray& line)
{
    QByteArray out = line + '\n';
    const char* p = out.constData();
    qsizetype left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(protocolFd, p, size_t(left));
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Keep the protocol apart from whatever the library writes to standard output.
    std::fflush(stdout);
    protocolFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        say("fail");
        say(u"Cara guna: kelumbar-import <fail Access> <pangkalan data baharu>"_s.toUtf8());
        return 2;
    }
    qint64 rows = 0;
    const QString message = kelumbar::import::copyAccessFile(args[1], args[2], [&](qint64 done, qint64 total) {
        rows = done;
        say("progress " + QByteArray::number(done) + ' ' + QByteArray::number(total));
    });
    if (!message.isEmpty()) {
        say("fail");
        say(message.toUtf8());
        return 1;
    }
    say("ok " + QByteArray::number(rows));
    return 0;
}

// The statements a connection sends to a PostgreSQL server, taken over for the fault sweep
// (fault_calls.h): the Qt driver's calls of libpq's PQexec and PQsendQuery come here first. No
// header of libpq is included: its types are opaque here, its functions found in the library.
#include "fault_calls.h"

#include <QByteArray>
#include <QString>
#include <dlfcn.h>
#include <mutex>

using namespace Qt::StringLiterals;

extern "C" {
struct pg_conn;
struct pg_result;
pg_result* PQexec(pg_conn* conn, const char* query);
int PQsendQuery(pg_conn* conn, const char* query);
}

namespace {

using Exec = pg_result* (*)(pg_conn*, const char*);
using Send = int (*)(pg_conn*, const char*);
using Clear = void (*)(pg_result*);
using Empty = pg_result* (*)(pg_conn*, int);
constexpr int kFatalError = 7; // PGRES_FATAL_ERROR

void* symbol(const char* name)
{
    static void* lib = [] {
        void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        return h ? h : dlopen("libpq.so.5", RTLD_NOW);
    }();
    return lib ? dlsym(lib, name) : nullptr;
}

std::mutex lock;
bool armed = false;
int at = 0, counted = 0;
bool fired = false;
faultcalls::ServerKind kind = faultcalls::ServerKind::Before;
QString what;

// Whether this statement is the one; `after` receives whether it runs before the end.
bool decide(const char* query, bool canRunFirst, bool* after)
{
    std::lock_guard<std::mutex> g(lock);
    if (!armed)
        return false;
    if (++counted != at)
        return false;
    fired = true;
    *after = canRunFirst && kind == faultcalls::ServerKind::After;
    what = u"%1 \"%2\""_s.arg(*after ? u"after"_s : u"before"_s,
                              QString::fromUtf8(query).simplified().left(60));
    return true;
}

// The server ends the connection's own session, as pg_terminate_backend does to any.
void end(pg_conn* conn)
{
    static const auto exec = reinterpret_cast<Exec>(symbol("PQexec"));
    static const auto clear = reinterpret_cast<Clear>(symbol("PQclear"));
    if (pg_result* r = exec(conn, "SELECT pg_terminate_backend(pg_backend_pid())"))
        clear(r);
}

} // namespace

extern "C" pg_result* PQexec(pg_conn* conn, const char* query)
{
    static const auto real = reinterpret_cast<Exec>(symbol("PQexec"));
    bool after = false;
    if (!decide(query, true, &after))
        return real(conn, query);
    if (!after) {
        end(conn);
        return real(conn, query);
    }
    // The statement ran; its answer is lost with the connection.
    static const auto clear = reinterpret_cast<Clear>(symbol("PQclear"));
    static const auto empty = reinterpret_cast<Empty>(symbol("PQmakeEmptyPGresult"));
    if (pg_result* r = real(conn, query))
        clear(r);
    end(conn);
    return empty(conn, kFatalError);
}

extern "C" int PQsendQuery(pg_conn* conn, const char* query)
{
    static const auto real = reinterpret_cast<Send>(symbol("PQsendQuery"));
    bool after = false;
    if (decide(query, false, &after))
        end(conn);
    return real(conn, query);
}

namespace faultcalls {

QString name(ServerKind k)
{
    return k == ServerKind::Before ? u"before"_s : u"after"_s;
}

void armServer(int n, ServerKind k)
{
    std::lock_guard<std::mutex> g(lock);
    at = n;
    kind = k;
    counted = 0;
    fired = false;
    what.clear();
    armed = true;
}

Report disarmServer()
{
    std::lock_guard<std::mutex> g(lock);
    armed = false;
    return {counted, fired, what};
}

} // namespace faultcalls

#pragma once

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

namespace bench {

struct Stat
{
    double median = 0; // milliseconds
    double spread = 0; // max - min, milliseconds
    int runs = 0;
};

inline Stat summarise(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Stat s;
    s.runs = int(ms.size());
    if (ms.isEmpty())
        return s;
    const qsizetype n = ms.size();
    s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    s.spread = ms.last() - ms.first();
    return s;
}

// Runs setup (untimed) and then step (timed) `runs` times.
inline Stat measure(int runs, const std::function<void()>& setup, const std::function<void()>& step)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer t;
        t.start();
        step();
        ms << double(t.nsecsElapsed()) / 1e6;
    }
    return summarise(ms);
}

// Two measures taken in turn, run by run, so that a disk or processor busy for a while
// with other work weighs on both alike.
inline std::pair<Stat, Stat> measureInTurn(int runs, const std::function<void()>& setupA,
                                           const std::function<void()>& stepA,
                                           const std::function<void()>& setupB,
                                           const std::function<void()>& stepB)
{
    QList<double> a, b;
    for (int i = 0; i < runs; ++i) {
        for (auto [setup, step, out] : {std::tuple{&setupA, &stepA, &a}, std::tuple{&setupB, &stepB, &b}}) {
            if (*setup)
                (*setup)();
            QElapsedTimer t;
            t.start();
            (*step)();
            *out << double(t.nsecsElapsed()) / 1e6;
        }
    }
    return {summarise(a), summarise(b)};
}

} // namespace bench

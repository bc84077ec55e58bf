// Parses a generated feed of 10,000 events (years of history, most of them recurring) and expands it
// for one day, as a subscription does once per download. Reports the median time of each step and the
// process's peak memory; it measures, it never passes or fails.
//
// Usage: bench_ics [RUNS]   (default 7)

#include "ics/IcsFeed.h"

#include <QTimeZone>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace pallimar;

namespace {

using Steady = std::chrono::steady_clock;

QByteArray until(QDate start, int days) {
    return start.addDays(days).toString("yyyyMMdd").toLatin1() + "T235959Z";
}

// A feed as a busy calendar of eight years looks: daily series of a quarter and weekly ones of a year,
// with exceptions and moved instances, monthly dates that never end, short counted series, and
// thousands of single events, in several zones.
QByteArray generatedFeed(int events) {
    QByteArray feed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pallimar bench//EN\r\n";
    const char* zones[] = {"Europe/Warsaw", "America/New_York", "W. Europe Standard Time", "Asia/Tokyo"};
    const QDate first(2019, 1, 7);
    for (int i = 0; i < events; ++i) {
        const QDate date = first.addDays(i * 2922 / events);
        const QByteArray day = date.toString("yyyyMMdd").toLatin1();
        const QByteArray hour = QByteArray::number(8 + i % 10).rightJustified(2, '0');
        const QByteArray zone = zones[i % 4];
        const QByteArray uid = "UID:event-" + QByteArray::number(i) + "@bench\r\n";
        feed += "BEGIN:VEVENT\r\n" + uid + "SUMMARY:Meeting number " + QByteArray::number(i) +
                " with a title of ordinary length\r\nDTSTART;TZID=" + zone + ":" + day + "T" + hour +
                "0000\r\nDTEND;TZID=" + zone + ":" + day + "T" + hour + "3000\r\n";
        switch (i % 5) {
        case 0:
            feed += "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=" + until(date, 365) + "\r\nEXDATE;TZID=" + zone +
                    ":" + day + "T" + hour + "0000\r\n";
            break;
        case 1:
            feed += "RRULE:FREQ=DAILY;UNTIL=" + until(date, 90) + "\r\n";
            break;
        case 2:
            feed += "RRULE:FREQ=MONTHLY;BYMONTHDAY=" + QByteArray::number(1 + i % 28) + "\r\n";
            break;
        case 3:
            feed += "RRULE:FREQ=WEEKLY;COUNT=20\r\n";
            break;
        default:
            break; // a single event
        }
        feed += "END:VEVENT\r\n";
        if (i % 50 == 0) // a moved instance of the weekly series above
            feed += "BEGIN:VEVENT\r\n" + uid + "SUMMARY:Moved\r\nRECURRENCE-ID;TZID=" + zone + ":" +
                    date.addDays(2).toString("yyyyMMdd").toLatin1() + "T" + hour +
                    "0000\r\nDTSTART;TZID=" + zone + ":" + date.addDays(3).toString("yyyyMMdd").toLatin1() +
                    "T" + hour + "0000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
    }
    return feed + "END:VCALENDAR\r\n";
}

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QByteArray feed = generatedFeed(10000);
    const QTimeZone warsaw("Europe/Warsaw");
    const CalendarDay day(QDateTime(QDate(2027, 1, 4), QTime(12, 0), warsaw), warsaw);
    std::vector<double> parseTimes;
    std::vector<double> expandTimes;
    qsizetype shown = 0;
    qsizetype defined = 0;
    for (int run = 0; run < runs; ++run) {
        const auto parseStart = Steady::now();
        const Result<IcsFeed> parsed = IcsFeed::parse(feed);
        parseTimes.push_back(msSince(parseStart));
        if (!parsed) {
            std::fprintf(stderr, "the generated feed was refused\n");
            return 1;
        }
        const auto expandStart = Steady::now();
        shown = parsed->eventsOn(day).size();
        expandTimes.push_back(msSince(expandStart));
        defined = parsed->eventCount();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("feed: %.1f MiB, %lld events defined, %lld shown on 2027-01-04\n",
                double(feed.size()) / 1048576.0, static_cast<long long>(defined),
                static_cast<long long>(shown));
    std::printf("parse (median of %d): %.1f ms\nexpand one day:      %.1f ms\ntotal:               %.1f ms\n",
                runs, median(parseTimes), median(expandTimes), median(parseTimes) + median(expandTimes));
    const double cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("CPU time of all %d runs and the feed's generation: %.0f ms\n", runs, cpuSeconds * 1000.0);
    std::printf("peak memory (max RSS, feed text included): %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}

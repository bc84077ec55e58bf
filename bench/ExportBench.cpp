// Measures the wallpaper renderer stage by stage next to its floor, whole export processes with their
// peak memory, and the PNG size against zlib level 6 with adaptive filters. It measures; it never
// passes or fails. Wall times on a busy machine mostly show the load: read the CPU times beside them.
//
// Usage: bench_export [RUNS]                 everything, median of RUNS (default 7)
//        bench_export --process W H OUTPUT   one export-like process at W x H (used by the above)

#include "app/ExportCommand.h"
#include "core/Resources.h"
#include "l10n/ErrorText.h"
#include "render/Background.h"
#include "render/Bitmap.h"
#include "render/FontSetup.h"
#include "render/GrainTexture.h"
#include "render/PngEncoder.h"
#include "render/Renderer.h"
#include "render/ScenePainter.h"
#include "render/WallpaperLayout.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <libdeflate.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace pallimar;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double toMs(const timeval& time) {
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// CPU time of this process, every thread included.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return toMs(usage.ru_utime) + toMs(usage.ru_stime);
}

struct Cost {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Cost elapsed() const { return {msSince(wall_), cpuMs() - cpu_}; }

private:
    Clock::time_point wall_ = Clock::now();
    double cpu_ = cpuMs();
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Medians of wall and CPU time, each taken on its own.
Cost median(const std::vector<Cost>& costs) {
    std::vector<double> wall, cpu;
    for (const Cost& cost : costs) {
        wall.push_back(cost.wall);
        cpu.push_back(cost.cpu);
    }
    return {median(wall), median(cpu)};
}

// The export's own wallpaper (vivid, seasonal, its fixed options), at another size.
WallpaperRequest exportLike(int width, int height) {
    const QDateTime midnight(QDate(2026, 12, 16), QTime(0, 0), QTimeZone::systemTimeZone());
    WallpaperRequest request = wallpaperRequest(
        ExportRequest{midnight, Appearance::Vivid, QStringLiteral("seasonal"), QStringLiteral("en")});
    request.width = width;
    request.height = height;
    return request;
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

using Costs = std::map<std::string, Cost>;

struct Rendered {
    Costs costs;
    QImage image;
    QByteArray png;
};

// One render taken apart into its stages, each timed, on a fresh bitmap as in a real run.
Rendered renderInStages(const WallpaperRequest& request, const Resources& resources, const QString& output) {
    Rendered r;
    Stopwatch watch;
    QImage image = newBitmap(request.width, request.height);
    QPainter painter(&image);
    const QDate day = request.date.toTimeZone(request.timeZone).date();
    const QColor ink =
        paintBackground(painter, image, {day.month(), request.palette, request.appearance, request.gradient});
    r.costs["background"] = watch.elapsed();

    watch = {};
    const Result<QImage> grain = grainTexture(resources, request.texture);
    if (!grain) {
        std::fprintf(stderr, "%s\n", qPrintable(logText(grain.error())));
        std::exit(2);
    }
    paintGrain(painter, *grain, request.appearance);
    r.costs["grain"] = watch.elapsed();

    watch = {};
    const Scene scene =
        layoutWallpaper(LayoutInput{day, request.highlight, request.language, request.fourthContent,
                                    request.customText, request.events, request.timeZone});
    const double scale = std::min(request.width / 1600.0, request.height / 1000.0);
    painter.setTransform(
        QTransform::fromTranslate((request.width - 1600 * scale) / 2, (request.height - 1000 * scale) / 2)
            .scale(scale, scale));
    paintScene(painter, scene, ink);
    painter.end();
    r.costs["text"] = watch.elapsed();

    watch = {};
    r.png = encodePng(image).value_or(QByteArray());
    r.costs["encode"] = watch.elapsed();

    watch = {};
    writeAtomically(output, r.png);
    r.costs["write"] = watch.elapsed();
    r.image = std::move(image);
    return r;
}

// The plainest fast PNG: the whole image Up-filtered into one buffer and compressed by one libdeflate
// call at level 1 on one thread.
QByteArray singleCallPng(const QImage& image) {
    const auto width = std::size_t(image.width()), height = std::size_t(image.height());
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const std::size_t rowBytes = width * 4 + 1;
    std::vector<std::uint8_t> filtered(rowBytes * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.constScanLine(int(y));
        const std::uint8_t* above = y > 0 ? rgba.constScanLine(int(y - 1)) : nullptr;
        std::uint8_t* out = filtered.data() + y * rowBytes;
        out[0] = 2;
        for (std::size_t i = 0; i < width * 4; ++i)
            out[1 + i] = std::uint8_t(row[i] - (above ? above[i] : 0));
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::vector<std::uint8_t> zlib(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    zlib.resize(
        libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), zlib.data(), zlib.size()));
    libdeflate_free_compressor(compressor);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char* type, const QByteArray& data) {
        std::array<std::uint8_t, 4> word{};
        qToBigEndian(std::uint32_t(data.size()), word.data());
        png.append(reinterpret_cast<const char*>(word.data()), 4);
        const QByteArray body = QByteArray(type, 4) + data;
        png.append(body);
        qToBigEndian(libdeflate_crc32(0, body.constData(), std::size_t(body.size())), word.data());
        png.append(reinterpret_cast<const char*>(word.data()), 4);
    };
    QByteArray header(13, 0);
    qToBigEndian(std::uint32_t(width), header.data());
    qToBigEndian(std::uint32_t(height), header.data() + 4);
    header[8] = 8;
    header[9] = 6;
    chunk("IHDR", header);
    chunk("IDAT", QByteArray(reinterpret_cast<const char*>(zlib.data()), qsizetype(zlib.size())));
    chunk("IEND", {});
    return png;
}

struct Floor {
    Costs costs;
    qsizetype singleCallBytes = 0;
};

// The least any renderer must spend: filling a bitmap once, the fastest encoding of the finished
// bitmap (ours or one plain libdeflate call, whichever is faster), and the write.
Floor floorOf(const QImage& finished, const QString& output) {
    Floor f;
    Stopwatch watch;
    QImage bitmap = newBitmap(finished.width(), finished.height());
    bitmap.fill(QColor(0x5e, 0x76, 0x6c));
    f.costs["fill"] = watch.elapsed();

    watch = {};
    const QByteArray ours = encodePng(finished).value_or(QByteArray());
    f.costs["our encoder"] = watch.elapsed();
    watch = {};
    const QByteArray single = singleCallPng(finished);
    f.costs["single libdeflate call"] = watch.elapsed();
    f.singleCallBytes = single.size();

    watch = {};
    writeAtomically(output, ours);
    f.costs["write"] = watch.elapsed();
    return f;
}

struct ProcessRun {
    Cost cost;
    double maxRssMiB = 0;
    bool ok = false;
};

// Spawned without copying this process's page tables (posix_spawn), so a big parent does not slow
// the start. The peak memory it reports is only the child's own while this process is still small:
// the kernel counts what the parent occupied at the spawn as the child's too.
ProcessRun runProcess(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {{msSince(start), toMs(usage.ru_utime) + toMs(usage.ru_stime)},
            double(usage.ru_maxrss) / 1024,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The highest peak memory over a few runs.
double peakMemoryMiB(const std::vector<std::string>& command) {
    double peak = 0;
    for (int i = 0; i < 3; ++i)
        peak = std::max(peak, runProcess(command).maxRssMiB);
    return peak;
}

int processMode(char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useOnlyTheWallpaperTypeface();
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const Result<QByteArray> png =
        render(exportLike(std::atoi(argv[2]), std::atoi(argv[3])), Resources::forExecutable());
    return png && writeAtomically(QString::fromLocal8Bit(argv[4]), *png) ? 0 : 1;
}

void printCost(const char* label, Cost cost, const char* note = "") {
    std::printf("  %-30s %8.1f ms wall %8.1f ms CPU%s\n", label, cost.wall, cost.cpu, note);
}

void printProcess(const char* label, Cost cost, Cost floor, double peakMiB, bool ok) {
    std::printf(
        "  %-30s %8.1f ms wall %8.1f ms CPU   = %.2fx wall / %.2fx CPU of the floor   peak RSS %.1f MiB%s\n",
        label, cost.wall, cost.cpu, cost.wall / floor.wall, cost.cpu / floor.cpu, peakMiB,
        ok ? "" : "   (FAILED)");
}

// The whole render with readable text off and on, as a bitmap and as the PNG an update writes, on
// the look and the days that need the most help. Off and on take turns, so a changing load on the
// machine weighs on both alike.
void printReadableTextCost(WallpaperRequest request, const Resources& resources, int runs) {
    for (const QDate day : {QDate(2026, 12, 18), QDate(2027, 1, 15)}) {
        request.date = QDateTime(day, QTime(12, 0), request.timeZone);
        std::map<std::pair<bool, bool>, std::vector<Cost>> samples; // (PNG, help)
        for (int i = 0; i < 3 * runs; ++i)
            for (const bool png : {false, true})
                for (const bool help : {false, true}) {
                    request.contrastHelp = help;
                    Stopwatch watch;
                    if (png)
                        (void)render(request, resources);
                    else
                        (void)renderImage(request, resources);
                    samples[{png, help}].push_back(watch.elapsed());
                }
        for (const bool png : {false, true}) {
            const Cost off = median(samples[{png, false}]), on = median(samples[{png, true}]);
            std::printf("  readable text, %s, %-6s off %6.1f ms wall %6.1f ms CPU, on %6.1f ms wall %6.1f ms "
                        "CPU = %.3fx wall / %.3fx CPU\n",
                        qPrintable(day.toString(Qt::ISODate)), png ? "PNG:" : "image:", off.wall, off.cpu,
                        on.wall, on.cpu, on.wall / off.wall, on.cpu / off.cpu);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--process")
        return processMode(argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string pallimar = (self.parent_path() / "pallimar").string();
    QTemporaryDir dir;
    const std::string output = dir.filePath(QStringLiteral("wallpaper.png")).toStdString();
    constexpr std::array sizes{std::pair{2560, 1600}, std::pair{5120, 2880}};

    const auto processCommand = [&](int width, int height) {
        return std::vector<std::string>{self.string(), "--process", std::to_string(width),
                                        std::to_string(height), output};
    };
    const std::vector<std::string> exportCommand{pallimar, "--export", "2026-12-16", output};
    // Peak memory first, while this process is small (see runProcess).
    std::map<int, double> peakMiB;
    for (const auto& [width, height] : sizes)
        peakMiB[width] = peakMemoryMiB(processCommand(width, height));
    const double exportPeakMiB = peakMemoryMiB(exportCommand);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Resources resources = Resources::forExecutable();
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("median of %d runs on %ld cores, load average %.1f\n", runs, sysconf(_SC_NPROCESSORS_ONLN),
                load[0]);

    for (const auto& [width, height] : sizes) {
        const WallpaperRequest request = exportLike(width, height);
        const QString out = QString::fromStdString(output);
        renderInStages(request, resources, out); // warm-up: fonts, grain tile
        std::map<std::string, std::vector<Cost>> samples;
        Rendered last;
        Floor floor;
        bool processesOk = true;
        // Each run times the processes right beside the stages and the floor, so a changing load on the
        // machine weighs on all of them alike.
        for (int i = 0; i < runs; ++i) {
            for (const auto& [name, command] :
                 {std::pair{std::string("process"), processCommand(width, height)},
                  std::pair{std::string("export"), exportCommand}}) {
                if (name == "export" && width != 2560)
                    continue;
                const ProcessRun run = runProcess(command);
                samples[name].push_back(run.cost);
                processesOk = processesOk && run.ok;
            }
            last = renderInStages(request, resources, out);
            floor = floorOf(last.image, out);
            for (const auto& [name, cost] : last.costs)
                samples[name].push_back(cost);
            for (const auto& [name, cost] : floor.costs)
                samples["floor " + name].push_back(cost);
        }

        std::printf("\n%d x %d\n", width, height);
        Cost total;
        for (const char* name : {"background", "grain", "text", "encode", "write"}) {
            const Cost cost = median(samples[name]);
            total = {total.wall + cost.wall, total.cpu + cost.cpu};
            printCost(name, cost);
        }
        printCost("all stages", total);

        const Cost fill = median(samples["floor fill"]), ours = median(samples["floor our encoder"]),
                   single = median(samples["floor single libdeflate call"]),
                   write = median(samples["floor write"]);
        const Cost fastest = ours.wall <= single.wall ? ours : single;
        const Cost floorCost{fill.wall + fastest.wall + write.wall, fill.cpu + fastest.cpu + write.cpu};
        printCost("floor", floorCost,
                  ours.wall <= single.wall ? "   (fill + our encoder + write)"
                                           : "   (fill + single libdeflate call + write)");
        printCost("  fill", fill);
        printCost("  our encoder", ours);
        printCost("  single libdeflate call", single);
        printCost("  write", write);

        Stopwatch watch;
        QBuffer reference;
        reference.open(QIODevice::WriteOnly);
        QImageWriter(&reference, "png").write(last.image); // libpng: zlib level 6, adaptive filters
        printCost("Qt's PNG writer", watch.elapsed());
        std::printf(
            "  PNG bytes: ours %lld, single call %lld, zlib 6 adaptive %lld: ours = %.3fx zlib 6 adaptive\n",
            static_cast<long long>(last.png.size()), static_cast<long long>(floor.singleCallBytes),
            static_cast<long long>(reference.data().size()),
            double(last.png.size()) / double(reference.data().size()));

        printProcess("whole process", median(samples["process"]), floorCost, peakMiB[width], processesOk);
        printReadableTextCost(request, resources, runs);
        if (width == 2560)
            printProcess("pallimar --export", median(samples["export"]), floorCost, exportPeakMiB,
                         processesOk);
    }
    return 0;
}

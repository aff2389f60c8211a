// bench-fleet: how the shell's fleet load into DeviceListModel compares with fetching the same pages
// and parsing them with QJsonDocument alone, what a device costs in memory, and whether ticking
// devices stays flat as the fleet grows, on the model alone and with the whole shell shown. Prints
// the figures; it judges nothing.
#include "bare_fetch.h"
#include "bench_clock.h"
#include "event_wait.h"
#include "memory_use.h"
#include "selection_toggles.h"
#include "shell_load.h"
#include "shell_toggles.h"
#include "shell_work.h"
#include "sim_process.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace {

// Shell time over bare time, so 1.0 asks that the shell's load take no longer than the plain fetch
// and parse.
constexpr double kLoadTargetRatio = 1.0;
// Time per toggle at 10,000 devices over that at 1,000: ten times the fleet may cost at most half
// as much again.
constexpr double kToggleGrowthTarget = 1.5;
constexpr int kToggles = 1000;
constexpr int kToggleRuns = 5;
constexpr int kShellToggleRuns = 3;
constexpr int kShellRoundToggles = 200;
// Limits for one operation in a whole shell of the larger size: this one for a single toggle, the
// next for the other shell operations.
constexpr double kShellToggleTargetMs = 1.0;
constexpr double kShellBulkTargetMs = 16.0;
constexpr double kRailToggleTargetMs = 8.0;
constexpr int kRailFolders = 50;
const QString kStaffName = QStringLiteral("bench-ops");
const QString kCustomerName = QStringLiteral("bench-customer");

struct Options {
    int devices = 10000;
    int reps = 5;
    bool railOnly = false;
    bool shellOnly = false;
};

// A fresh password per run: the stand-in learns it from its private config, nothing is built in.
QString oneTimePassword()
{
    // Written in base 36, so 64 random bits come out as at most 13 digits and lower-case letters.
    return QString::number(QRandomGenerator::system()->generate64(), 36);
}

// The format attribute lets the compiler check the arguments against the format, counted from 1.
// The newline is added here, so formats carry none. The flush also pushes out whatever std::printf
// left in the buffer, such as a row built cell by cell.
[[gnu::format(printf, 1, 2)]] void line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

// Returns 1 so that a caller can report and leave in one statement; main passes the value on as
// the exit status.
int fail(const QString& what)
{
    std::fprintf(stderr, "bench-fleet: %s\n", qPrintable(what));
    return 1;
}

Options readOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fleet load, memory and selection figures of the shell's device model."));
    parser.addHelpOption();
    const QCommandLineOption devices(
        QStringLiteral("devices"), QStringLiteral("Fleet size served by kv-sim, default 10000."), QStringLiteral("N"));
    const QCommandLineOption reps(
        QStringLiteral("reps"),
        QStringLiteral("Rounds of each timed step (load: median, model work: best), default 5."), QStringLiteral("N"));
    const QCommandLineOption railOnly(QStringLiteral("rail-only"),
                                      QStringLiteral("Only the on-wall toggles with the personal rail."));
    const QCommandLineOption shellOnly(QStringLiteral("shell-only"),
                                       QStringLiteral("Only selection and sorting in the whole shells."));
    parser.addOptions({devices, reps, railOnly, shellOnly});
    // Ends the process by itself for --help and for an option it does not know, so the code below
    // sees a well-formed command line.
    parser.process(app);
    Options options;
    // An option left out has an empty value, which toInt refuses, so isSet has to be asked before
    // ok is judged. With no --reps the result is the fallback 5; with "--reps 0" or "--reps x" the
    // program ends.
    const auto positive = [&](const QCommandLineOption& option, int fallback) {
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!parser.isSet(option))
            return fallback;
        if (!ok || n < 1) {
            std::fprintf(stderr, "bench-fleet: --%s needs a whole number from 1\n", qPrintable(option.names().first()));
            // Status 2 marks a wrong command line, apart from the 1 that fail() gives for a run
            // that went wrong.
            std::exit(2);
        }
        return n;
    };
    options.devices = positive(devices, options.devices);
    options.reps = positive(reps, options.reps);
    options.railOnly = parser.isSet(railOnly);
    options.shellOnly = parser.isSet(shellOnly);
    return options;
}

struct ModelWork {
    // The two sort times start at the largest value because sortAndGroup lowers them with std::min
    // round by round; the group times are assigned whole from bestOfNs.
    qint64 sortRemain = std::numeric_limits<qint64>::max();
    qint64 sortName = std::numeric_limits<qint64>::max();
    qint64 roomGroups = 0;
    qint64 folderGroups = 0;
    int rooms = 0;
    int folders = 0;
};

// The model starts on "name" (a fresh data folder), so each round re-sorts twice.
ModelWork sortAndGroup(DeviceListModel& model, int reps)
{
    ModelWork work;
    for (int i = 0; i < reps; ++i) {
        // The order matters: coming from "name", both calls change the key, and the round ends on
        // "name" again, ready for the next one. Two calls with the same key in a row would not
        // time a change of order.
        work.sortRemain = std::min(work.sortRemain, elapsedNs([&] { model.setSortKey(QStringLiteral("remain")); }));
        work.sortName = std::min(work.sortName, elapsedNs([&] { model.setSortKey(QStringLiteral("name")); }));
    }
    // The time covers building the groups and destroying them, since the returned list is a
    // temporary that dies inside the timed lambda. The count is the one from the last run.
    work.roomGroups = bestOfNs(reps, [&] { work.rooms = int(model.roomGroups().size()); });
    work.folderGroups = bestOfNs(reps, [&] { work.folders = int(model.folderGroups().size()); });
    return work;
}

// Selection and sorting in whole shells, staff and customer, at 1,000 and 10,000 devices, beside the
// model alone (toggles, sorts and memory of the sections above when given).
struct ModelAlone {
    double toggleNs[2] = {0, 0};  // 1,000 and 10,000 devices
    double sortRemainNs = 0, sortNameNs = 0;  // at the staff fleet's size
    double heapPerDevice = 0, residentPerDevice = 0;
    // Stays false for a default-made value, as --shell-only passes it; shellFigures then leaves
    // out the model's figures instead of printing zeros.
    bool known = false;
};

// Builds four shells after a warm-up, times them in rounds, then prints times and memory. Gives 0
// or fail()'s 1, which main uses as its exit status; a missed target is printed and does not
// change the result.
int shellFigures(const QString& password, int reps, const ModelAlone& alone)
{
    ShellWork work;
    QString error;
    // A customer holds about half of a fleet kv-sim makes for one configured customer.
    struct Wanted {
        const char* label;
        bool staff;
        int simDevices;
    };
    // Keep the order: small then large of the same kind. The growth and memory loops below step by
    // two and take entries s and s + 1 as such a pair. The customer sims get twice the devices
    // wanted in the shell.
    const Wanted wanted[] = {{"staff 1k", true, 1000},
                             {"staff 10k", true, 10000},
                             {"customer 1k", false, 2000},
                             {"customer 10k", false, 20000}};
    if (!work.warmUp(password, &error))
        return fail(QStringLiteral("whole shell, warm-up: ") + error);
    for (const Wanted& w : wanted)
        if (!work.add(QString::fromLatin1(w.label), w.staff, w.simDevices, password, &error))
            return fail(QStringLiteral("whole shell, %1: ").arg(QString::fromLatin1(w.label)) + error);
    // At least three rounds even with --reps 1, so that a median has a middle value and one slow
    // round cannot set it.
    const int rounds = std::max(3, reps);
    for (int i = 0; i < rounds; ++i)
        work.round(kShellRoundToggles);

    const auto& shells = work.shells();
    line("whole shell signed in through its login, every page it keeps built (workbench, devices, commerce, "
         "settings), on the devices page; median of %d interleaved rounds (%d toggles a round, per toggle)",
         rounds, kShellRoundToggles);
    // As wide as the label column below (two spaces and 26 characters). The cells under it take 14
    // characters in the header, the time rows and the memory rows alike, so a change to one format
    // needs the same change in the others.
    std::printf("                            ");
    for (const auto& shell : shells)
        std::printf("%5s %6d  ", shell->staff ? "staff" : "cust.", shell->devices);
    std::printf("target at 10k\n");
    // Prints the label and one cell per shell and leaves the line open; the caller ends it with
    // the target and the verdict. With frame set it shows the figure that includes the event
    // loop's next work, otherwise that of the call alone.
    const auto row = [&](const char* name, ShellOp op, bool frame) {
        std::printf("  %-26s", name);
        for (const auto& shell : shells) {
            const ShellOpFigure f = shell->median(op);
            std::printf("%9.3f ms  ", (frame ? f.frameNs : f.callNs) / 1e6);
        }
    };
    // Both lines are judged: the call is the work itself; with the frame adds what the event loop does
    // next, which for a slow call includes painting the whole window (in software, offscreen) when
    // its update timer is due, and for a quick one mostly not.
    for (int k = 0; k < kShellOps; ++k) {
        // The cast relies on ShellOp's values running from 0 to kShellOps - 1 without a gap.
        const ShellOp op = ShellOp(k);
        const double target = op == ShellOp::Toggle ? kShellToggleTargetMs : kShellBulkTargetMs;
        for (const bool frame : {false, true}) {
            row(frame ? "  with the frame" : shellOpName(op), op, frame);
            bool met = true;
            for (const auto& shell : shells)
                if (shell->devices >= 5000) {
                    const ShellOpFigure f = shell->median(op);
                    // One shell over the limit is enough to fail the line, staff or customer.
                    met = met && (frame ? f.frameNs : f.callNs) / 1e6 <= target;
                }
            std::printf("<= %.0f ms %s\n", target, met ? "met" : "NOT met");
        }
    }
    std::printf("  single toggle, 10k / 1k   ");
    // Takes the shells in pairs: s = 0 is staff, s = 2 is customer. The bound on s + 1 keeps the
    // second of the pair inside the list.
    for (int s = 0; s + 1 < int(shells.size()); s += 2) {
        // Large over small, so 0.30 ms at 10k against 0.24 ms at 1k gives 1.25x, which is within
        // 1.5x.
        const double growth =
            shells[s + 1]->median(ShellOp::Toggle).frameNs / shells[s]->median(ShellOp::Toggle).frameNs;
        std::printf("%s %5.2fx %-7s  ", shells[s]->staff ? "staff" : "cust.", growth,
                    growth <= kToggleGrowthTarget ? "met" : "NOT met");
    }
    std::printf("(with the frame; target <= %.1fx)\n", kToggleGrowthTarget);
    if (alone.known) {
        line("  model alone: toggle %.0f ns (1k) / %.0f ns (10k); setSortKey(\"remain\") %.2f ms, (\"name\") %.2f ms",
             alone.toggleNs[0], alone.toggleNs[1], alone.sortRemainNs / 1e6, alone.sortNameNs / 1e6);
    }
    line("memory per device of the whole shell, over its sign-in and load (growth / devices; the fixed cost of a "
         "shell weighs on 1k)");
    // The pointer to member picks which per-device figure the row shows, so the three memory rows
    // share one layout and one calculation. The last argument is text already formatted for the
    // end of the line, empty when the model's figures are not known.
    const auto memoryRow = [&](const char* name, double ShellWork::Shell::*figure, const char* model) {
        std::printf("  %-26s", name);
        for (const auto& shell : shells)
            std::printf("%9.0f B   ", (*shell).*figure);
        // What a shell costs with no fleet at all drops out of the difference of the two sizes.
        std::printf(" per device 10k less 1k:");
        // Per-device figures are turned back into totals before they are subtracted. For example
        // 9000 B at 1,000 devices and 4500 B at 10,000 are 9 MB and 45 MB; the 36 MB between them
        // over 9,000 more devices is 4000 B each, with the fixed cost gone.
        for (int s = 0; s + 1 < int(shells.size()); s += 2) {
            const ShellWork::Shell& small = *shells[s];
            const ShellWork::Shell& large = *shells[s + 1];
            std::printf(" %s %.0f B", small.staff ? "staff" : "cust.",
                        (large.*figure * large.devices - small.*figure * small.devices)
                            / (large.devices - small.devices));
        }
        std::printf("%s\n", model);
    };
    // Kept in a named variable because memoryRow takes a bare pointer into it. When empty,
    // constData() still points to a terminated empty string, so %s prints nothing.
    const QByteArray heapModel =
        alone.known ? QStringLiteral("; model alone %1 B").arg(alone.heapPerDevice, 0, 'f', 0).toUtf8() : QByteArray();
    const QByteArray residentModel = alone.known
        ? QStringLiteral("; model alone %1 B").arg(alone.residentPerDevice, 0, 'f', 0).toUtf8()
        : QByteArray();
    memoryRow("heap in use (mallinfo2)", &ShellWork::Shell::heapPerDevice, heapModel.constData());
    memoryRow("peak heap in use", &ShellWork::Shell::peakPerDevice, heapModel.constData());
    memoryRow("resident set", &ShellWork::Shell::residentPerDevice, residentModel.constData());
    std::fflush(stdout);
    return 0;
}

// On-wall toggles with the personal rail: a customer's shell, its fleet replaced by one of each size
// in 50 folders, with the rail shown and with it not made, one after the other on each size.
int railFigures(const QString& password, int reps)
{
    QString shellError;
    // These 40 devices are just what the sim starts with; the sizes that are timed come from
    // railSizes and are handed to railToggleCost.
    kvtest::SimProcess customerSim({.customers = {{kCustomerName, password}}, .devices = 40});
    if (!customerSim.start())
        return fail(customerSim.errorString());
    // Never more than three runs here: the default --reps 5 gives 3, --reps 1 gives 1.
    const int railRuns = std::min(reps, kShellToggleRuns);
    const int railSizes[] = {1000, 10000};
    // The bool serves as the second index: rail[1][1] is 10,000 devices with the rail shown,
    // rail[0][0] is 1,000 without it. A failed measurement returns at once, so all four hold a
    // value when the table dereferences them.
    std::optional<ToggleCost> rail[2][2];  // [size][shown]
    for (int size = 0; size < 2; ++size) {
        for (const bool shown : {true, false}) {
            rail[size][shown] = railToggleCost(customerSim.userBase(), kCustomerName, password, railSizes[size],
                                               kRailFolders, shown, kToggles, railRuns, &shellError);
            if (!rail[size][shown])
                return fail(QStringLiteral("personal rail, %1 devices: ").arg(railSizes[size]) + shellError);
        }
    }
    line("on-wall toggles with the whole customer shell (wall, personal folder rail of %d folders; the hidden "
         "workbench), %d app.devices.toggleOnWall, best of %d",
         kRailFolders, kToggles, railRuns);
    // The columns are laid out by hand to match the widths in the rows below; change them
    // together.
    line("                                 1,000 devices   10,000 devices   target");
    line("  rail shown                     %9.0f ns   %10.0f ns    <= %.1f ms at 10k %s", rail[0][1]->callNs,
         rail[1][1]->callNs, kRailToggleTargetMs, rail[1][1]->callNs / 1e6 <= kRailToggleTargetMs ? "met" : "NOT met");
    line("  rail shown, with the frame     %9.0f ns   %10.0f ns    <= %.1f ms at 10k %s", rail[0][1]->frameNs,
         rail[1][1]->frameNs, kRailToggleTargetMs,
         rail[1][1]->frameNs / 1e6 <= kRailToggleTargetMs ? "met" : "NOT met");
    // The two rows without the rail have no target. They are the base to read the others against:
    // the difference is what the rail adds.
    line("  rail not made                  %9.0f ns   %10.0f ns", rail[0][0]->callNs, rail[1][0]->callNs);
    line("  rail not made, with the frame  %9.0f ns   %10.0f ns", rail[0][0]->frameNs, rail[1][0]->frameNs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication is made, as Qt picks its platform plugin there. A platform
    // already set in the environment is kept, so the run can be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = readOptions(app);

    // Run by hand, keep the shell's settings and the sim's lookup away from the developer's own.
    QTemporaryDir scratch;
    // Set before a sim or a shell is started, so that they find it in the environment. The scratch
    // folder is declared ahead of them and is therefore removed after they are gone.
    if (qEnvironmentVariableIsEmpty("KV_PC_DATA"))
        qputenv("KV_PC_DATA", scratch.filePath(QStringLiteral("data")).toLocal8Bit());
    // applicationDirPath() needs the application object, so this cannot move up to the platform
    // setting above.
    if (qEnvironmentVariableIsEmpty("KV_BIN_DIR"))
        qputenv("KV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());

    // One password serves all the sims of this run, staff and customer.
    const QString password = oneTimePassword();
    // Tested first, so --rail-only wins when both switches are given.
    if (options.railOnly)
        return railFigures(password, options.reps);
    if (options.shellOnly)
        return shellFigures(password, options.reps, ModelAlone());
    kvtest::SimProcess sim({.staff = {{kStaffName, password}}, .devices = options.devices});
    if (!sim.start())
        return fail(sim.errorString());

    // Warm-up and first figure: the login with its load, as a user sees it.
    ShellLoad shell(sim.adminBase(), kStaffName);
    // Covers the login as well as the load, so it is printed on a line of its own and kept out of
    // the median of the reloads.
    const std::optional<Span> firstLoad = shell.signIn(password);
    if (!firstLoad)
        return fail(shell.errorString());
    // A short load would look fast and make the per-device figures wrong, so the run stops here
    // when the count does not match.
    if (shell.model().count() != options.devices)
        return fail(
            QStringLiteral("the model holds %1 devices, not %2").arg(shell.model().count()).arg(options.devices));

    // The bare fetch does no login of its own and needs a token handed to it; getting it here also
    // keeps that login out of the timed spans.
    const QString token = sim.staffToken(kStaffName, password);
    if (token.isEmpty())
        return fail(QStringLiteral("kv-sim refused the staff login"));
    BareFetch bare(sim.adminBase(), token);

    // Alternate the two so that a slow moment of the machine falls on both alike; the first bare
    // round also opens its connection, as the login did for the shell.
    SpanSeries shellRounds, bareRounds;
    // Runs one bare fetch more than there are rounds. With --reps 2 the order is bare, shell,
    // bare, shell, bare; the first bare one is dropped, which leaves two of each, and each reload
    // lies between two bare fetches.
    for (int i = 0; i <= options.reps; ++i) {
        const Span bareSpan = measure([&] {
            bare.start();
            // The wait belongs inside the measured work, since start() only begins the fetch and
            // the replies are parsed as the event loop runs. It gives up after 60 seconds.
            runUntil(
                &bare, &BareFetch::finished, [&] { return !bare.running(); }, 60000);
        });
        // running() still true here means that the wait ran out; a fetch that ended with an error
        // has stopped running and left its text instead.
        if (bare.running() || !bare.errorString().isEmpty())
            return fail(bare.running() ? QStringLiteral("bare fetch timed out") : bare.errorString());
        if (i > 0)
            bareRounds.add(bareSpan);
        // Leaves after the last bare fetch, before a shell reload that would have no bare fetch
        // after it.
        if (i == options.reps)
            break;
        const std::optional<Span> shellSpan = shell.reload();
        if (!shellSpan)
            return fail(shell.errorString());
        shellRounds.add(*shellSpan);
    }
    // The ratio means something only if both sides went through the same devices, so the bare side
    // is held to the same count as the model.
    if (bare.elements() != options.devices)
        return fail(QStringLiteral("the bare fetch saw %1 elements, not %2").arg(bare.elements()).arg(options.devices));

    // Comes after the load rounds, so the sorting and grouping fall outside their spans; the
    // figures are added to the load later, in modelExtra.
    const ModelWork work = sortAndGroup(shell.model(), options.reps);

    // Memory: a second controller, loaded after everything above has warmed the allocator, the
    // network stack and the collation data, so that the growth is the fleet's own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const MemoryUse before = memoryUse();
    // The first shell stays alive across both readings, so its memory is in each of them and
    // cancels out in the difference.
    ShellLoad second(sim.adminBase(), kStaffName);
    if (!second.signIn(password))
        return fail(second.errorString());
    // Objects given to deleteLater() are freed now, as was done before the first reading. Left
    // waiting, they would be counted as memory the fleet holds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const MemoryUse after = memoryUse();

    // The two sizes are fixed and do not follow --devices, so the 10k / 1k ratio means the same in
    // every run.
    const double toggleSmall = toggleCostNs(1000, kToggles, kToggleRuns);
    const double toggleLarge = toggleCostNs(10000, kToggles, kToggleRuns);

    // The sum of one call of each kind, every one at its best time. It is added to the median load
    // to show a load with this work on top.
    const qint64 modelExtra = work.sortRemain + work.sortName + work.roomGroups + work.folderGroups;
    // Converts before dividing; whole-number division would turn a ratio of 0.97 into 0.
    const auto ratio = [](qint64 a, qint64 b) { return double(a) / double(b); };
    const auto verdict = [](double r, double target) { return r <= target ? "met" : "NOT met"; };
    const Span shellLoad = shellRounds.median();
    const Span bareLoad = bareRounds.median();
    const double devices = options.devices;
    line("bench-fleet: %d devices from kv-sim as staff, %d pages, %d rounds (model work: best of them)",
         options.devices, bare.pages(), options.reps);
    std::printf("\n");
    line("fleet load, all pages (refreshDevices until \"N 台设备\" / the same pages parsed with QJsonDocument), "
         "median of %d interleaved rounds",
         shellRounds.size());
    line("                                shell model   bare parse    ratio   target <= %.2fx", kLoadTargetRatio);
    line("  wall clock                    %8.1f ms   %8.1f ms   %5.2fx   %s", toMs(shellLoad.wallNs),
         toMs(bareLoad.wallNs), ratio(shellLoad.wallNs, bareLoad.wallNs),
         verdict(ratio(shellLoad.wallNs, bareLoad.wallNs), kLoadTargetRatio));
    line("  GUI-thread CPU                %8.1f ms   %8.1f ms   %5.2fx   %s", toMs(shellLoad.cpuNs),
         toMs(bareLoad.cpuNs), ratio(shellLoad.cpuNs, bareLoad.cpuNs),
         verdict(ratio(shellLoad.cpuNs, bareLoad.cpuNs), kLoadTargetRatio));
    // Printed without a verdict: the load target is applied to the wall clock and the GUI thread's
    // CPU time.
    line("  whole-process CPU             %8.1f ms   %8.1f ms   %5.2fx", toMs(shellLoad.processCpuNs),
         toMs(bareLoad.processCpuNs), ratio(shellLoad.processCpuNs, bareLoad.processCpuNs));
    line("  wall, with the sorts and groups below %8.1f ms          %5.2fx", toMs(shellLoad.wallNs + modelExtra),
         ratio(shellLoad.wallNs + modelExtra, bareLoad.wallNs));
    line("  first load, login included    %8.1f ms (GUI-thread CPU %.1f ms)", toMs(firstLoad->wallNs),
         toMs(firstLoad->cpuNs));
    std::printf("\n");
    line("model work on %d rows", shell.model().count());
    line("  setSortKey(\"remain\")                     %8.2f ms", toMs(work.sortRemain));
    line("  setSortKey(\"name\")                       %8.2f ms", toMs(work.sortName));
    line("  roomGroups()   (%4d rooms)               %8.2f ms", work.rooms, toMs(work.roomGroups));
    line("  folderGroups() (%4d folders)             %8.2f ms", work.folders, toMs(work.folderGroups));
    std::printf("\n");
    line("memory per device (second controller, growth over its load / %d)", options.devices);
    // Growth between the two readings spread over the fleet: 40 MB more for 10,000 devices prints
    // as 4000 bytes.
    line("  heap in use (mallinfo2)                  %8.0f bytes",
         double(after.heapBytes - before.heapBytes) / devices);
    line("  resident set (/proc/self/statm)          %8.0f bytes",
         double(after.residentBytes - before.residentBytes) / devices);
    std::printf("\n");
    line("selection, %d toggles (setSelected(id, !isSelected(id))), best of %d", kToggles, kToggleRuns);
    line("                      1,000 devices   10,000 devices   10k / 1k");
    line("  per toggle          %9.0f ns   %10.0f ns    %6.2fx", toggleSmall, toggleLarge, toggleLarge / toggleSmall);
    // Turns the cost per toggle back into the whole batch in milliseconds: 500 ns times 1,000
    // toggles is 0.5 ms.
    line("  %d toggles        %9.3f ms   %10.3f ms", kToggles, toggleSmall * kToggles / 1e6,
         toggleLarge * kToggles / 1e6);
    std::printf("\n");
    ModelAlone alone;
    alone.toggleNs[0] = toggleSmall;
    alone.toggleNs[1] = toggleLarge;
    // The sorts were timed on the fleet of --devices rows, while the toggles above have their own
    // fixed sizes.
    alone.sortRemainNs = double(work.sortRemain);
    alone.sortNameNs = double(work.sortName);
    alone.heapPerDevice = double(after.heapBytes - before.heapBytes) / devices;
    alone.residentPerDevice = double(after.residentBytes - before.residentBytes) / devices;
    // Lets shellFigures print these values beside those of the whole shells.
    alone.known = true;
    // A nonzero result means that a shell could not be set up; its reason is already on stderr,
    // and the rail section is skipped.
    if (const int failed = shellFigures(password, options.reps, alone))
        return failed;
    std::printf("\n");
    // The last section decides the exit status: 0 once its figures are printed, whether the
    // targets are met or not.
    return railFigures(password, options.reps);
}

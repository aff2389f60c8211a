/*
 * Opens whole shells, each against a SimProcess of its own, and times selection and sort calls on
 * them. add() takes memory readings around a shell's sign-in and keeps the shell in m_shells only
 * on success. round() then walks those shells, and measure() appends averaged figures to their
 * samples, which Shell::median condenses. warmUp() belongs before the add() calls, since it
 * empties m_shells.
 */
#include "shell_work.h"

#include "../common/median.h"
#include "memory_use.h"
#include "shell_page.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

}  // namespace

const char* shellOpName(ShellOp op)
{
    switch (op) {
    case ShellOp::Toggle:
        return "single toggle";
    case ShellOp::SelectAll:
        return "select all";
    case ShellOp::ClearAll:
        return "clear all";
    case ShellOp::Invert:
        return "invert";
    case ShellOp::SortNameDesc:
        return "sort \"nameDesc\"";
    case ShellOp::SortRemain:
        return "sort \"remain\"";
    case ShellOp::SortRemainDesc:
        return "sort \"remainDesc\"";
    case ShellOp::SortName:
        return "sort \"name\"";
    }
    return "";
}

ShellOpFigure ShellWork::Shell::median(ShellOp op) const
{
    // The two medians are taken separately, so the pair returned need not come from one and the
    // same round.
    std::vector<double> calls, frames;
    for (const ShellOpFigure& f : samples[int(op)]) {
        calls.push_back(f.callNs);
        frames.push_back(f.frameNs);
    }
    return {::median(calls), ::median(frames)};
}

// Defined here, where ShellPage is complete, because destroying the shells deletes their pages.
ShellWork::ShellWork() = default;
ShellWork::~ShellWork() = default;

bool ShellWork::warmUp(const QString& password, QString* error)
{
    if (!add(QStringLiteral("warm-up"), false, 48, password, error))
        return false;
    m_shells.clear();
    runPostedWork();
    return true;
}

bool ShellWork::add(const QString& label, bool staff, int simDevices, const QString& password, QString* error)
{
    // On an early return this pointer drops the half-built shell; page is declared after sim, so
    // it is destroyed first, while its sim still exists.
    auto shell = std::make_unique<Shell>();
    shell->label = label;
    shell->staff = staff;
    const QString user = staff ? QStringLiteral("bench-ops") : QStringLiteral("bench-customer");
    kvtest::SimOptions options{.devices = simDevices};
    (staff ? options.staff : options.customers).append({user, password});
    shell->sim = std::make_unique<kvtest::SimProcess>(options);
    if (!shell->sim->start()) {
        *error = shell->sim->errorString();
        return false;
    }

    runPostedWork();
    // Read after the sim has started and pending work has run, so that neither counts towards the
    // shell's growth.
    const MemoryUse before = memoryUse();
    // The heap's peak over the sign-in and the load, read whenever the event loop turns.
    qint64 peakHeap = before.heapBytes;
    QTimer sampler;
    sampler.setInterval(1);
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakHeap = std::max(peakHeap, heapInUse()); });
    sampler.start();
    shell->page = std::make_unique<ShellPage>(staff ? shell->sim->adminBase() : shell->sim->userBase(), user);
    if (!shell->page->open(password, error))
        return false;
    DeviceListModel& model = shell->page->model();
    if (!staff)
        model.selectAllOnWall(true);
    // The condition never holds, so this runs events for the full 300 ms.
    spinUntil([] { return false; }, 300);  // the wall's first cards and the pages' deferred work
    runPostedWork();
    sampler.stop();
    const MemoryUse after = memoryUse();
    shell->devices = model.rowCount();
    if (shell->devices == 0) {
        *error = QStringLiteral("%1: the fleet is empty").arg(label);
        return false;
    }
    shell->heapPerDevice = double(after.heapBytes - before.heapBytes) / shell->devices;
    // The sampler fires only when events are processed and can miss the last growth, hence the max
    // with the final reading.
    shell->peakPerDevice = double(std::max(peakHeap, after.heapBytes) - before.heapBytes) / shell->devices;
    shell->residentPerDevice = double(after.residentBytes - before.residentBytes) / shell->devices;
    m_shells.push_back(std::move(shell));
    return true;
}

void ShellWork::measure(Shell& shell, ShellOp op, int times)
{
    DeviceListModel& model = shell.page->model();
    AppController& app = shell.page->app();
    const int devices = model.rowCount();
    qint64 call = 0, frame = 0;
    // The sample for this call is pushed after the loop, so samples[0].size() stays fixed inside
    // it. With 50 toggles a round, the first round uses steps 0 to 49 and the second goes on from
    // 50; over 100 devices, steps 0, 1 and 2 pick rows 0, 19 and 38.
    for (int i = 0; i < times; ++i) {
        // Toggles visit ids all over the fleet (a step prime to every size here), round after round.
        const QString id = op == ShellOp::Toggle
            ? model.idAt(int((qint64(shell.samples[0].size() * times + i) * 7919) % devices))
            : QString();
        QElapsedTimer timer;
        timer.start();
        switch (op) {
        case ShellOp::Toggle:
            app.toggleSelect(id);
            break;
        case ShellOp::SelectAll:
        case ShellOp::ClearAll:
            if (shell.staff)
                model.selectWall(op == ShellOp::SelectAll);
            else
                model.selectOnWallDevices(op == ShellOp::SelectAll);
            break;
        case ShellOp::Invert:
            if (shell.staff)
                model.invertWall();
            else
                model.invertOnWallDevices();
            break;
        case ShellOp::SortNameDesc:
            model.setSortKey(QStringLiteral("nameDesc"));
            break;
        case ShellOp::SortRemain:
            model.setSortKey(QStringLiteral("remain"));
            break;
        case ShellOp::SortRemainDesc:
            model.setSortKey(QStringLiteral("remainDesc"));
            break;
        case ShellOp::SortName:
            model.setSortKey(QStringLiteral("name"));
            break;
        }
        call += timer.nsecsElapsed();
        runPostedWork();
        // The timer is not restarted, so frame includes the call: 2 ms of call and 5 ms of posted
        // work add 2 to call and 7 to frame.
        frame += timer.nsecsElapsed();
    }
    shell.samples[int(op)].push_back({double(call) / times, double(frame) / times});
}

void ShellWork::round(int toggles)
{
    for (const std::unique_ptr<Shell>& shell : m_shells) {
        shell->page->model().clearSelection();
        runPostedWork();
        measure(*shell, ShellOp::Toggle, toggles);
        measure(*shell, ShellOp::SelectAll, 1);
        // Must come before the inverts, which rely on starting with nothing ticked.
        measure(*shell, ShellOp::ClearAll, 1);
        measure(*shell, ShellOp::Invert, 1);  // none ticked: all become ticked
        measure(*shell, ShellOp::Invert, 1);  // and back
        // Name comes last, so the next round's nameDesc is a change of key again.
        for (ShellOp sort : {ShellOp::SortNameDesc, ShellOp::SortRemain, ShellOp::SortRemainDesc, ShellOp::SortName})
            measure(*shell, sort, 1);
    }
}

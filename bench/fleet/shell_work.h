#pragma once
// Selection and sorting in whole signed-in shells (Main.qml with every page the shell keeps, on the
// devices page), staff and customer, each over a fleet from a kv-sim of its own. The shells live side
// by side and are measured in interleaved rounds, so that a busy moment of the machine falls on all
// of them alike; each figure is the median of its rounds.

#include "sim_process.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class ShellPage;

// What the toolbar and the sort controls call, timed one by one.
enum class ShellOp { Toggle, SelectAll, ClearAll, Invert, SortNameDesc, SortRemain, SortRemainDesc, SortName };
inline constexpr int kShellOps = 8;
const char* shellOpName(ShellOp op);

struct ShellOpFigure {
    double callNs = 0;  // the call with every binding it sets off
    double frameNs = 0;  // and the events after it (Qt.callLater work, layout, painting, deletions)
};

class ShellWork {
public:
    ShellWork();
    ~ShellWork();

    // A shell signed in and closed again before the measured ones, so that what the process sets up
    // once (QML types, fonts, the network stack) counts in no shell's memory.
    bool warmUp(const QString& password, QString* error);

    // Starts a kv-sim with `simDevices` devices and one account of that role, signs a shell in to it
    // and waits for its fleet; a customer's wall then holds the whole fleet, so that the toolbar's
    // selection reaches every device as staff's does. False, with *error, when any of it fails.
    bool add(const QString& label, bool staff, int simDevices, const QString& password, QString* error);

    // One round on every shell: `toggles` single toggles, select all, clear all, invert twice, then
    // the four sort keys, ending where it began.
    void round(int toggles);

    struct Shell {
        QString label;
        bool staff = false;
        int devices = 0;
        double heapPerDevice = 0;  // growth of the heap in use over the sign-in and the load
        double peakPerDevice = 0;  // peak of the heap in use over them, above the heap before
        double residentPerDevice = 0;  // growth of the resident set over them
        std::vector<ShellOpFigure> samples[kShellOps];
        std::unique_ptr<kvtest::SimProcess> sim;
        std::unique_ptr<ShellPage> page;

        ShellOpFigure median(ShellOp op) const;
    };
    const std::vector<std::unique_ptr<Shell>>& shells() const { return m_shells; }

private:
    void measure(Shell& shell, ShellOp op, int times);

    std::vector<std::unique_ptr<Shell>> m_shells;
};

#pragma once
// The shell's own fleet load: an in-process AppController signed in to kv-sim as staff, loading every
// page into its DeviceListModel exactly as the shell does after a login or a refresh.

#include "app/AppController.h"
#include "bench_clock.h"

#include <QString>
#include <memory>
#include <optional>

class ShellLoad {
public:
    ShellLoad(const QString& apiBase, const QString& user);

    // Signs in and waits for the first load; the time from the login until the status reads
    // "N 台设备", or nothing with errorString() on failure.
    std::optional<Span> signIn(const QString& password);
    // refreshDevices until the last page is in the model and the status reads "N 台设备".
    std::optional<Span> reload();

    AppController& app() { return *m_app; }
    DeviceListModel& model() { return *m_app->deviceModel(); }
    QString errorString() const { return m_error; }

private:
    bool loaded();

    std::unique_ptr<AppController> m_app;
    QString m_error;
};

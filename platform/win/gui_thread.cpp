/*
 * Wraps each closure in a custom Qt event and posts it to one QObject living on the application's
 * thread, whose event handler runs it. A blocking call adds a shared wait record that its caller
 * sleeps on and that ends once, either because the work ran or because serving stopped. The list
 * of waiting callers and the serving flag share one lock; each record has its own, and the two are
 * never held together.
 */
#include "platform/win/gui_thread.h"

#include "platform/win/desk_link.h"
#include "platform/win/fonts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace kv::win::detail {

namespace {

const QEvent::Type kWorkEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WorkEvent final : public QEvent {
public:
    explicit WorkEvent(std::function<void()> work)
        : QEvent(kWorkEvent)
        , work(std::move(work))
    {
    }
    std::function<void()> work;
};

class Pump final : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kWorkEvent)
            return QObject::event(e);
        static_cast<WorkEvent*>(e)->work();
        return true;
    }
};

Pump* pump()
{
    static Pump* instance = [] {
        auto* p = new Pump;
        p->moveToThread(QCoreApplication::instance()->thread());
        return p;
    }();
    return instance;
}

// One caller waiting on the UI thread.
struct Waiter {
    std::mutex lock;
    std::condition_variable done;
    bool started = false;  // the work runs: its caller waits for it whatever happens
    bool finished = false;
    bool ran = false;
};

std::mutex waitersLock;
std::list<std::shared_ptr<Waiter>> waiters;
bool serving = true;

void finish(const std::shared_ptr<Waiter>& w, bool ran)
{
    std::lock_guard guard(w->lock);
    // The first outcome stands, and giving up loses to work under way: with started set, finish(w,
    // false) returns here and the caller sleeps on until finish(w, true).
    if (w->finished || (!ran && w->started))
        return;
    w->finished = true;
    w->ran = ran;
    w->done.notify_all();
}

std::once_flag setUpOnce;

// Desktop delivery binds to the event loop of the thread that asks for it: always the UI thread.
void setUp()
{
    std::call_once(setUpOnce, [] {
        setUpFontFamilies();
        joinDesktop();
    });
}

}  // namespace

bool uiReady()
{
    if (!QCoreApplication::instance())
        return false;
    static std::once_flag started;
    std::call_once(started, [] {
        // From another thread, setup is queued at priority 1, ahead of work at 0 or below. If the
        // UI thread gets here first it sets up directly, and the queued event then does nothing.
        if (isUiThread())
            setUp();
        else
            QCoreApplication::postEvent(pump(), new WorkEvent(setUp), kPostedPriority + 1);
    });
    if (isUiThread())
        setUp();
    return true;
}

bool isUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void postToUi(std::function<void()> work, int priority)
{
    if (!uiReady())
        return;
    QCoreApplication::postEvent(pump(), new WorkEvent(std::move(work)), priority);
}

bool callOnUi(const std::function<void()>& work)
{
    if (!uiReady())
        return false;
    // Waiting here would block the very thread that has to run the work.
    if (isUiThread()) {
        work();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard guard(waitersLock);
        // Checked and listed under one lock, so a stop either refuses this caller or finds its
        // waiter; between two locks it could miss both and leave the caller asleep.
        if (!serving)
            return false;
        waiters.push_back(waiter);
    }
    postToUi([waiter, work] {
        {
            std::lock_guard guard(waiter->lock);
            // The caller has given up and returned, so anything the work captured by reference may
            // be gone.
            if (waiter->finished)
                return;
            waiter->started = true;
        }
        // Runs with no lock held, so the work itself may end serving.
        work();
        finish(waiter, true);
    });
    bool ran = false;
    {
        std::unique_lock guard(waiter->lock);
        waiter->done.wait(guard, [&] { return waiter->finished; });
        ran = waiter->ran;
    }
    std::lock_guard guard(waitersLock);
    waiters.remove(waiter);
    return ran;
}

void setUiServing(bool on)
{
    std::list<std::shared_ptr<Waiter>> abandoned;
    {
        std::lock_guard guard(waitersLock);
        serving = on;
        if (!on)
            abandoned = waiters;
    }
    for (const auto& w : abandoned)
        finish(w, false);
}

}  // namespace kv::win::detail

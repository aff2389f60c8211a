// A window class whose procedure records every message, with helpers that feed Qt input to windows.
#pragma once

#include "platform/win/qt_access.h"
#include "platform/win/win.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

using namespace kv::win;

// Shared between a test and the window procedure made by registerRecorderClass. The test keeps it
// alive, since the procedure holds only a weak reference.
struct Recorder {
    std::vector<Msg> log;
    // Answers a message before the default procedure does; nullopt passes it on.
    std::function<std::optional<LRESULT>(Hwnd, UINT, WPARAM, LPARAM)> handler;

    // Keeps arrival order and repeats: a log of A, B, A filtered by {A} gives A, A.
    std::vector<UINT> messages(std::initializer_list<UINT> only) const
    {
        std::vector<UINT> out;
        for (const Msg& m : log)
            if (std::find(only.begin(), only.end(), m.message) != only.end())
                out.push_back(m.message);
        return out;
    }
    int count(UINT message) const
    {
        return int(std::count_if(log.begin(), log.end(), [&](const Msg& m) { return m.message == message; }));
    }
    // Points into log, so the result is good only until the next message is recorded or the log is
    // cleared. Null when no such message came.
    const Msg* last(UINT message) const
    {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->message == message)
                return &*it;
        return nullptr;
    }
};

// Registers a class of its own for each recorder (class names are process-wide).
inline std::string registerRecorderClass(const std::shared_ptr<Recorder>& rec, UINT style = 0,
                                         ClassBackground background = ClassBackground::Black)
{
    static int serial = 0;
    const std::string name = "KvTestWindow" + std::to_string(++serial);
    WindowClass cls;
    cls.name = name;
    cls.style = style;
    cls.background = background;
    // The procedure may outlive the test's recorder. With a weak reference the recorder can still
    // be freed, and windows left over then get the default procedure.
    std::weak_ptr<Recorder> weak = rec;
    cls.proc = [weak](Hwnd h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        auto r = weak.lock();
        if (!r)
            return defWindowProc(h, m, w, l);
        // Recorded before the handler runs, so messages it answers are logged too, and those
        // arriving in a loop nested inside the handler come after this one.
        r->log.push_back({h, m, w, l});
        if (r->handler)
            if (auto answer = r->handler(h, m, w, l))
                return *answer;
        return defWindowProc(h, m, w, l);
    };
    registerClass(cls);
    return name;
}

inline void sendMouse(Hwnd window, QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons buttons = Qt::NoButton)
{
    QWidget* w = qtWidget(window);
    QMouseEvent e(type, w->mapFromGlobal(QPointF(global)), QPointF(global), button, buttons, Qt::NoModifier);
    // sendEvent delivers before it returns, so a caller can look at the recorder's log right away.
    QApplication::sendEvent(w, &e);
}

inline QPoint toGlobal(Hwnd window, int x, int y)
{
    // clientToScreen converts the point in place.
    Point p{x, y};
    clientToScreen(window, p);
    return QPoint(p.x, p.y);
}

inline void sendWheel(Hwnd window, QPoint global, int delta)
{
    QWidget* w = qtWidget(window);
    // The rotation goes in the vertical angleDelta, in Qt's eighths of a degree: 120 is one notch
    // of a common wheel. The pixel delta stays empty.
    QWheelEvent e(w->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

}  // namespace kvtest

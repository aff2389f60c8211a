// Watches this process's message boxes from a timer on the UI thread: records each box once as it
// shows (title, text, icon) and answers it with the next queued answer; with none queued it stays
// open until one is queued.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace kvtest {

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class BoxWatcher : public QObject {
public:
    // onShown runs for every new box, on the UI thread.
    explicit BoxWatcher(std::function<void(const ShownBox&)> onShown = {})
        : m_onShown(std::move(onShown))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::poll);
        m_timer.start();
    }

    // The next box (shown now or later) gets this button.
    void answerNext(QMessageBox::StandardButton button) { m_answers << button; }

    QList<ShownBox> shown;

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (!m_seen.contains(box)) {
                m_seen << box;
                shown << ShownBox{box->windowTitle(), box->text(), box->icon()};
                if (m_onShown)
                    m_onShown(shown.last());
            }
            if (!m_answers.isEmpty())
                if (QAbstractButton* button = box->button(m_answers.takeFirst()))
                    button->click();
            return;
        }
    }

    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_seen;
    QList<QMessageBox::StandardButton> m_answers;
    std::function<void(const ShownBox&)> m_onShown;
};

}  // namespace kvtest

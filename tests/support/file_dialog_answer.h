#pragma once
// FileDialogAnswer: answers the next open-file dialog of the code under test, the real Qt dialog on
// the offscreen platform. Needs Qt6::Widgets, which the including test links.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace kvtest {

// Answers the next open-file dialog: remembers its caption and filters, types path and accepts, again
// on every tick while the dialog stays up.
struct FileDialogAnswer {
    QString caption;
    QStringList filters;
    void arm(const QString& path)
    {
        auto* timer = new QTimer;
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, path, seen = false, ticks = 0]() mutable {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // A dialog that keeps refusing the answer is cancelled after 10 s: the test fails, not hangs.
            if (dialog && ++ticks > 200) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            if (!dialog) {
                if (modal)  // a "file not found" box: close it, the next tick tries again
                    modal->close();
                else if (seen)
                    timer->deleteLater();
                return;
            }
            seen = true;
            caption = dialog->windowTitle();
            filters = dialog->nameFilters();
            // Typed into the name field as a person would: selectFile() leaves a focused field empty.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            else
                dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer->start();
    }
};

}  // namespace kvtest

#pragma once
// The one open-file dialog of the shell: the platform's dialog where it has one, Qt's own otherwise.

#include <QString>

// The chosen file, or an empty text when the dialog was cancelled. Modal; runs a nested event loop.
QString chooseOpenFile(const QString& caption, const QString& filter);

import QtQuick
import QtQuick.Controls

// The download bar of the forced-update page and the update dialog, shown while a download runs;
// indeterminate while the package's size is unknown.
ProgressBar {
    visible: app.updateBusy
    from: 0
    to: 1
    indeterminate: app.updateProgress < 0 || app.updateProgress >= 1
    value: Math.max(0, Math.min(1, app.updateProgress))
}

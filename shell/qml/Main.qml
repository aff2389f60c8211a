import QtQuick
import QtQuick.Controls

// The one application window: the login page, the shell or the forced-update page, with the update
// notice, the legal page and the toast line above them.
ApplicationWindow {
    id: window

    property string legalKind: ""
    property var updateNotice: null
    property string shownPage: ""

    function openLegal(k) { legalKind = k === "privacy" ? "privacy" : "terms"; }
    function closeLegal() { legalKind = ""; }

    // StackView takes pages by URL text; each replace builds the page afresh.
    function pageForState() {
        const file = app.forceUpdate ? "ForceUpdatePage.qml" : app.loggedIn ? "Shell.qml" : "LoginPage.qml";
        return Qt.resolvedUrl(file).toString();
    }

    // Only a different page replaces the one shown: an update offer also signals forceUpdateChanged,
    // and rebuilding the same page would lose what was typed in it.
    function showPageForState() {
        const page = pageForState();
        if (page === shownPage)
            return;
        shownPage = page;
        stack.replace(null, page);
    }

    // The notice is made on first use, so the window also loads where the dialog is not built in.
    function syncUpdateNotice() {
        const wanted = app.updateAvailable && !app.forceUpdate;
        if (wanted && !updateNotice) {
            const component = Qt.createComponent("UpdateNoticeDialog.qml");
            if (component.status === Component.Ready)
                updateNotice = component.createObject(window, { z: 1500 });
            else
                console.warn("update notice unavailable:", component.errorString());
        }
        if (!updateNotice)
            return;
        if (wanted)
            updateNotice.open();
        else
            updateNotice.close();
    }

    width: 1280
    height: 800
    visible: true
    title: app.loggedIn ? "Vantorin · " + app.username : "Vantorin"
    color: Theme.isDark ? Theme.pageBg : "#FDF9F3"

    onLegalKindChanged: {
        if (legalKind !== "")
            legalPage.open();
        else
            legalPage.close();
    }

    Connections {
        target: app
        function onLoggedInChanged() { window.showPageForState(); }
        function onForceUpdateChanged() { window.showPageForState(); }
        function onUpdateAvailableChanged() { window.syncUpdateNotice(); }
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: window.pageForState()
        Component.onCompleted: window.shownPage = window.pageForState()

        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
        }
    }

    LegalPage {
        id: legalPage
        objectName: "legalPage"
        z: 2000
        kind: window.legalKind !== "" ? window.legalKind : "terms"
        onClosed: window.closeLegal()
    }

    // Sits in the overlay so that it also shows above open popups.
    Rectangle {
        id: toastBox
        objectName: "toastBox"
        parent: Overlay.overlay
        z: 1000

        readonly property string message: Theme.toast !== "" ? Theme.toast : app.toast

        visible: Theme.toast !== "" || app.toast !== ""
        width: Math.min(520, window.width - 40)
        height: toastText.implicitHeight + 20
        x: (window.width - width) / 2
        y: window.height - height - 28
        radius: 10
        color: Theme.cardBg

        Text {
            id: toastText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width - 24
            text: toastBox.message
            color: Theme.textPrimary
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        // Starts when the box appears; a new text while it stays up does not restart it.
        Timer {
            interval: 3200
            running: toastBox.visible
            onTriggered: {
                Theme.clearToast();
                app.clearToast();
            }
        }
    }
}

import QtQuick

// Buying, renewing and switching devices and using redeem cards. The page keeps only what the user is
// choosing; every order, quote and card operation goes through app.
Item {
    id: root
    objectName: "commercePage"

    readonly property string mode: app.currentPage === "renew" ? "renew"
                                 : app.currentPage === "redeem" ? "redeem"
                                 : app.currentPage === "buy" && app.commerceKind === "switch" ? "switch"
                                 : "buy"
    readonly property bool deviceMode: mode === "renew" || mode === "switch"

    property string cate: ""
    property string preset: "std"
    property string pid: ""
    property int nums: 1
    property string payType: "alipay"
    property string card: ""
    property var renewIds: []
    property int redeemFilter: 0
    property string redeemKind: "open"
    property var pickedCards: []
    property int redeemFolderId: -1

    readonly property var cates: {
        const out = [];
        for (const row of app.catalog) {
            if (row.days > 0 && out.indexOf(rowCate(row)) < 0)
                out.push(rowCate(row));
        }
        return out;
    }
    readonly property string currentCate: cate !== "" ? cate : (cates.length > 0 ? cates[0] : "")
    readonly property bool showPreset: mode === "buy"
        && app.catalog.some(row => row.days > 0 && rowCate(row) === currentCate && isPreset(row))
    readonly property var packages: mode === "switch"
        ? app.catalog.filter(row => !(row.days > 0))
        : app.catalog.filter(row => row.days > 0 && rowCate(row) === currentCate
                                    && (!showPreset || isPreset(row) === (preset === "preset")))
    readonly property var selected: packages.find(p => p.proId === pid) || packages[0] || null
    readonly property int renewCount: renewIds.length
    readonly property int orderCount: deviceMode ? Math.max(1, renewCount) : Math.max(1, nums)
    readonly property real amount: app.quoteAmount > 0 ? app.quoteAmount : selected ? selected.price * orderCount : 0
    readonly property var parsedCards: app.parseRedeemCards(card)
    readonly property int parsedCardCount: parsedCards.length
    readonly property bool redeemCountMatch: redeemKind !== "renew"
                                             || (parsedCardCount > 0 && parsedCardCount === renewIds.length)
    // The ticked renewal devices as a set, so that each picker line asks in constant time.
    readonly property var renewSet: new Set(renewIds)
    // A device picker is on screen: the renewal chips, or the redeem page's renewal list.
    readonly property bool pickerShown: visible && (mode === "renew" || (mode === "redeem" && redeemKind === "renew"))
    // The pickers' rows (the folder filter's model rows), worked out only while a picker shows, so that
    // the page, built at sign-in and kept while hidden, holds no per-device items and does no
    // per-device work then. The count changes with every reload and re-sort of the list.
    readonly property var pickerRows: pickerShown && app.devices.count >= 0 ? redeemFolderRows() : []

    function rowCate(row) { return row.cate ? row.cate : "默认"; }
    function isPreset(row) { return String(row.name || "").indexOf("预装") >= 0; }

    function promoTag(i) { return ["推荐", "热销", "超值", "优选"][i % 4]; }

    function packageNote(p) {
        if (!p)
            return "";
        const category = String(p.cate || "");
        let note = String(p.name || "").trim();
        if (category !== "" && note.startsWith(category)) {
            const rest = note.slice(category.length);
            const separator = rest.match(/^(\s*[:：·\-—]\s*|\s+)/);
            if (separator)
                note = rest.slice(separator[0].length).trim();
        }
        const dayText = p.days > 0 ? p.days + "天" : "换机";
        if (note === category || note === dayText || /^\d+天(\+赠\d+天)?$/.test(note))
            return "";
        return note;
    }

    function money(v) {
        if (typeof v !== "number" || isNaN(v))
            return "—";
        return Number.isInteger(v) ? v.toFixed(0) : v.toFixed(2);
    }

    function maskCard(no) {
        const s = String(no || "");
        return s.length <= 10 ? s : s.slice(0, 5) + "…" + s.slice(-4);
    }

    // An empty pick keeps the list: entering with nothing ticked still shows the previous renewal.
    function pullDeviceIds() {
        const ids = mode === "switch" ? app.ownedSelectedIds().split(",").filter(id => id !== "")
                                      : app.devices.selectedIds();
        if (ids.length === 0)
            return;
        renewIds = ids;
        bumpQuote();
    }

    function ensurePick() {
        if (cate === "" && cates.length > 0)
            cate = cates[0];
        if (packages.length === 0)
            pid = "";
        else if (!packages.some(p => p.proId === pid))
            pid = packages[0].proId;
        bumpQuote();
    }

    function bumpQuote() {
        if (pid !== "")
            app.refreshQuote(pid, orderCount);
    }

    function chooseCate(name) {
        cate = name;
        preset = "std";
        ensurePick();
    }

    function choosePreset(value) {
        preset = value;
        ensurePick();
    }

    function placeOrder() {
        if (deviceMode)
            app.placeOrder(pid, Math.max(1, renewCount), payType, renewIds.join(","));
        else
            app.placeOrder(pid, nums, payType, "");
    }

    function loadRedeem() { app.loadRedeemCards(String(redeemFilter)); }

    function toggleRenew(id) {
        const at = renewIds.indexOf(id);
        renewIds = at >= 0 ? renewIds.filter(x => x !== id) : renewIds.concat([id]);
        bumpQuote();
    }

    // Model rows of the folder filter, in model order.
    function redeemFolderRows() {
        const rows = [];
        for (let row = 0; row < app.devices.count; ++row) {
            if (redeemFolderId < 0 || app.devices.folderIdAt(row) === redeemFolderId)
                rows.push(row);
        }
        return rows;
    }

    function redeemFolderDevices() {
        return redeemFolderRows().map(row => app.devices.idAt(row));
    }

    function selectAllRedeemDevices() {
        renewIds = redeemFolderDevices();
        bumpQuote();
    }

    function invertRedeemDevices() {
        const scope = redeemFolderDevices();
        const inScope = new Set(scope);
        const ticked = new Set(renewIds);
        const kept = renewIds.filter(id => !inScope.has(id));
        renewIds = kept.concat(scope.filter(id => !ticked.has(id)));
        bumpQuote();
    }

    function unusedCardNumbers() {
        return app.redeemCards.filter(c => c.state === 1).map(c => c.cardNo);
    }

    // A used card has no tick box to clear: after each list, only cards listed and unused stay picked,
    // so that the next batch never sends a used one.
    function keepListedPicks() {
        const unused = unusedCardNumbers();
        const kept = pickedCards.filter(no => unused.indexOf(no) >= 0);
        if (kept.length !== pickedCards.length)
            pickedCards = kept;
    }

    function togglePickedCard(no) {
        pickedCards = pickedCards.indexOf(no) >= 0 ? pickedCards.filter(x => x !== no) : pickedCards.concat([no]);
    }

    function selectAllUnusedCards() { pickedCards = unusedCardNumbers(); }

    function invertPickedCards() { pickedCards = unusedCardNumbers().filter(no => pickedCards.indexOf(no) < 0); }

    function fillPickedIntoLeft() {
        if (pickedCards.length === 0) {
            app.showToast("请先勾选未使用的激活码");
            return false;
        }
        card = pickedCards.join("\n");
        return true;
    }

    function confirmRedeem() {
        if (redeemKind === "renew")
            app.redeemCode(card, renewIds.join(","));
        else
            app.redeemCode(card);
    }

    // With nothing ticked the batch stops at the toast: the codes typed on the left are not its to use.
    function batchRedeem() {
        if (fillPickedIntoLeft() && parsedCardCount > 0 && redeemCountMatch)
            confirmRedeem();
    }

    function redeemCardNow(no) {
        redeemKind = "open";
        card = no;
        app.redeemCode(no);
    }

    Component.onCompleted: {
        app.loadCatalog();
        if (deviceMode)
            pullDeviceIds();
        ensurePick();
        if (mode === "redeem")
            loadRedeem();
    }

    // A new mode has other packages: the plan is chosen again, so that an order never names a plan the
    // page no longer shows; ensurePick ends by asking for the quote.
    function modeEntered() {
        ensurePick();
        if (deviceMode)
            pullDeviceIds();
    }

    function pageEntered() {
        if (mode === "buy")
            nums = 1;
        ensurePick();
        if (mode === "redeem")
            loadRedeem();
        if (deviceMode)
            pullDeviceIds();
    }

    // Reactions run once the change has reached every binding of the page: a handler that ran in the
    // middle of the change would read the values derived from the old state.
    onModeChanged: Qt.callLater(modeEntered)
    onPidChanged: Qt.callLater(bumpQuote)
    onNumsChanged: Qt.callLater(bumpQuote)

    Connections {
        target: app
        function onCatalogChanged() { Qt.callLater(root.ensurePick); }
        function onCurrentPageChanged() { Qt.callLater(root.pageEntered); }
        function onRedeemCardsChanged() { root.keepListedPicks(); }
    }

    Item {
        id: header
        width: parent.width
        height: 44

        Text {
            textFormat: Text.PlainText
            objectName: "commerceTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: root.mode === "switch" ? "购买换机" : root.mode === "buy" ? "购买云机"
                : root.mode === "renew" ? "续费云机" : "激活码"
            color: Theme.textPrimary
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }

        Text {
            textFormat: Text.PlainText
            objectName: "commerceHint"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width / 2)
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            text: app.commerceHint
            color: Theme.textSecondary
            font.pixelSize: Theme.fontCaption
        }
    }

    Loader {
        anchors.top: header.bottom
        anchors.topMargin: Theme.pageGap
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: root.mode === "redeem" ? redeemView : planView
    }

    Component {
        id: planView
        CommercePlanView { page: root }
    }

    Component {
        id: redeemView
        CommerceRedeemView { page: root }
    }

    PayQrOverlay {
        anchors.fill: parent
        anchors.margins: -Theme.pagePad  // over the page's padding too
        z: 10
    }
}

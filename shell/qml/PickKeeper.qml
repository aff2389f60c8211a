import QtQml

// The pick of a picker, an index into its filtered list, held on the row it was made on: a search,
// a reload or a late filter that moves the row moves the index with it, and the pick clears only
// once the row is no longer listed. Otherwise a row sliding under the index would be installed, run
// or uninstalled in place of the one chosen.
QtObject {
    id: keeper

    // The list the index points into.
    required property var rows
    // The identity of a row: what stays the same when the list is loaded or filtered again.
    required property var identityOf

    property int index: -1
    property bool holding: false
    property string heldId: ""

    onIndexChanged: {
        const row = index >= 0 && index < rows.length ? rows[index] : undefined;
        holding = row !== undefined;
        heldId = holding ? identityOf(row) : "";
    }

    onRowsChanged: {
        if (!holding) {
            index = -1;
            return;
        }
        for (let i = 0; i < rows.length; ++i) {
            if (identityOf(rows[i]) === heldId) {
                index = i;
                return;
            }
        }
        index = -1;
    }
}

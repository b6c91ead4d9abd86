import QtQuick
import QtQml.Models
import QtQuick.Controls
import Talvoranex.Design

// A pop-up menu of plain-text items; a marked item shows a checkmark.
Menu {
    id: root

    property var items: []   // [{title, marked, …}]
    signal chosen(var item)

    // Kept inside the window, next to its trigger.
    margins: 8

    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: root }

    Instantiator {
        model: root.items
        onObjectAdded: (index, object) => root.insertItem(index, object)
        onObjectRemoved: (index, object) => root.removeItem(object)
        delegate: MenuItem {
            id: entry
            required property var modelData
            objectName: "menuItem_" + modelData.title
            text: modelData.title
            // Close first: the choice may rebuild the items, this one included.
            onTriggered: {
                const item = modelData
                root.close()
                root.chosen(item)
            }
            contentItem: Row {
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "checkmark"
                    size: 12
                    color: TalvoranexColors.warmInk
                    opacity: entry.modelData.marked ? 1 : 0
                }
                TxText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.title
                    font: TalvoranexFonts.warmSettingsValue
                    color: TalvoranexColors.warmInk
                }
            }
        }
    }
}

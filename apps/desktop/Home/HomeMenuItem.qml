import QtQuick
import QtQuick.Controls
import Talvoranex.Design

// An entry of a home menu: plain text, with a checkmark while it is the one in force.
MenuItem {
    id: root
    property bool marked: false
    indicator: null
    contentItem: Row {
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "checkmark"
            size: 12
            color: TalvoranexColors.warmInk
            opacity: root.marked ? 1 : 0
        }
        TxText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: TalvoranexFonts.warmHomePickerTitle
            color: TalvoranexColors.warmInk
            opacity: root.enabled ? 1 : 0.45
        }
    }
}

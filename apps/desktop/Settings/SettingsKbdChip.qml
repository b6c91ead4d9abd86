import QtQuick
import Talvoranex.Design

// A keyboard shortcut shown as a small outlined chip.
Rectangle {
    property string keys

    implicitWidth: label.implicitWidth + 2 * TalvoranexMetrics.settingsKbdChipPaddingHorizontal
    implicitHeight: label.implicitHeight + 2 * TalvoranexMetrics.settingsKbdChipPaddingVertical
    radius: TalvoranexMetrics.settingsKbdChipCornerRadius
    color: "transparent"
    border.width: 1
    border.color: TalvoranexColors.warmBorder

    TxText {
        id: label
        anchors.centerIn: parent
        text: parent.keys
        font: TalvoranexFonts.warmHomePickerMono
        color: TalvoranexColors.warmInkSecondary
    }
}

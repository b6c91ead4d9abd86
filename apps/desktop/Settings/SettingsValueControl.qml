import QtQuick
import Talvoranex.Design

// The trigger of a pop-up menu: the current value and a chevron.
Item {
    id: root

    property string value
    property bool isHovering: false
    signal clicked()

    implicitWidth: line.implicitWidth + 2 * TalvoranexMetrics.warmSettingsValuePaddingHorizontal
    implicitHeight: line.implicitHeight + 2 * TalvoranexMetrics.warmSettingsValuePaddingVertical

    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.warmSettingsValueCornerRadius
        color: root.isHovering ? TalvoranexColors.warmSurfaceMuted : "transparent"
        border.width: 1
        border.color: TalvoranexColors.warmBorder
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.InOutQuad } }
    }

    Row {
        id: line
        anchors.centerIn: parent
        spacing: TalvoranexMetrics.warmSettingsValueGap

        TxText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.value
            font: TalvoranexFonts.warmSettingsValue
            color: TalvoranexColors.warmInk
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "chevron.down"
            size: 11
            font.weight: Font.DemiBold
            color: TalvoranexColors.warmLabel
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onContainsMouseChanged: root.isHovering = containsMouse
        onClicked: root.clicked()
    }
    WarmKeyAction {
        onActivated: root.clicked()
    }
}

import QtQuick
import Talvoranex.Design

// The summary's two buttons: the primary filled in chrome, the secondary outlined.
Item {
    id: root
    property string label
    property bool primary: false
    property bool isHovering: false
    signal clicked()

    implicitWidth: text.implicitWidth + 2 * (root.primary ? TalvoranexMetrics.summaryPrimaryButtonPaddingHorizontal
                                                         : TalvoranexMetrics.summarySecondaryButtonPaddingHorizontal)
    implicitHeight: text.implicitHeight + 2 * TalvoranexMetrics.summaryButtonPaddingVertical
    opacity: root.isHovering ? (root.primary ? 0.9 : 0.85) : 1
    Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.onPressAction: root.clicked()

    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.summaryButtonCornerRadius
        color: root.primary ? TalvoranexColors.summaryPrimaryButtonBackground : "transparent"
        border.width: root.primary ? 0 : 1
        border.color: TalvoranexColors.warmBorder
    }
    TxText {
        id: text
        anchors.centerIn: parent
        text: root.label
        font: root.primary ? TalvoranexFonts.summaryPrimaryButtonLabel : TalvoranexFonts.summarySecondaryButtonLabel
        color: root.primary ? "white" : TalvoranexColors.summarySecondaryButtonText
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: root.isHovering = containsMouse
        onClicked: root.clicked()
    }
    WarmKeyAction {
        cornerRadius: TalvoranexMetrics.summaryButtonCornerRadius
        onActivated: root.clicked()
    }
}

import QtQuick
import QtQuick.Controls
import Talvoranex.Design

// The dark capsule button of the calendar and update panes, with an optional
// white spinner before its text while busy.
AbstractButton {
    id: root

    property bool isBusy: false

    leftPadding: TalvoranexMetrics.warmPreFlightPrimaryPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmPreFlightPrimaryPaddingHorizontal
    topPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.4
    Accessible.name: text

    background: Rectangle {
        radius: height / 2
        color: root.pressed ? TalvoranexColors.warmChromeRaised : TalvoranexColors.warmChrome
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    contentItem: Row {
        spacing: 7
        BusyIndicator {
            objectName: "buttonSpinner"
            visible: root.isBusy
            running: root.isBusy
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            palette.dark: TalvoranexColors.warmSurface
        }
        TxText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: TalvoranexFonts.warmPreFlightButton
            color: TalvoranexColors.warmSurface
        }
    }
}

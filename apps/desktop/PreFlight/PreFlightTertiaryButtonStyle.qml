import QtQuick
import QtQuick.Templates as T
import Talvoranex.Design

// The kit's quiet action: label only; pressing dims it, nothing else changes.
T.Button {
    id: control

    topPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    leftPadding: 14
    rightPadding: 14
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    hoverEnabled: false
    focusPolicy: Qt.TabFocus
    // Hidden, it lets the keyboard go rather than keep it out of sight.
    onVisibleChanged: if (!visible) focus = false

    contentItem: TxText {
        text: control.text
        font: TalvoranexFonts.warmPreFlightButton
        color: TalvoranexColors.warmLabel
        opacity: control.pressed ? 0.7 : 1.0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    background: Item {
        WarmFocusRing { showing: control.activeFocus; cornerRadius: 4 }
    }
}

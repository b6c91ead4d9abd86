import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.LiveWindow

// The countdown to the call's automatic end, with "Keep going". While shown
// it acknowledges and announces each warning once.
Rectangle {
    id: root

    // The controller's autoEndWarning value (reason and endsAt).
    property var warning: null
    property var frozenNow: null
    property var onKeepGoing: null
    // The controller that is told a warning was seen.
    property var session: null

    // Ticks once a second from the moment the banner is built.
    property date tick: new Date()

    implicitHeight: row.implicitHeight + 2 * TalvoranexMetrics.warmInsetPaddingVertical
    Layout.fillWidth: true
    radius: TalvoranexMetrics.warmInsetCornerRadius
    color: TalvoranexColors.warmCautionTint
    border.width: 1
    border.color: TalvoranexColors.warmCautionBorder

    AutoEndAnnouncer {
        id: announcer
        objectName: "autoEndAnnouncer"
        session: root.session
        warning: root.warning
        alertItem: alert
    }

    // Names itself with the announced sentence; the announcer posts its alert.
    Item {
        id: alert
        objectName: "autoEndAlert"
        property string announcedSentence: announcer.announcement
        Accessible.role: Accessible.AlertMessage
        Accessible.name: announcer.announcement
    }

    Timer {
        interval: 1000
        repeat: true
        running: !root.frozenNow
        onTriggered: root.tick = new Date()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmInsetPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmInsetPaddingHorizontal
        anchors.topMargin: TalvoranexMetrics.warmInsetPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmInsetPaddingVertical
        spacing: TalvoranexMetrics.warmInsetGlyphGap

        SymbolIcon {
            symbol: "timer"
            size: TalvoranexMetrics.warmInsetGlyphSize
            font.weight: Font.Medium
            color: TalvoranexColors.warmCautionText
            Layout.alignment: Qt.AlignVCenter
        }
        TxText {
            objectName: "countdown"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.warning ? LiveWindowRules.autoEndMessage(root.warning, root.frozenNow ? root.frozenNow : root.tick) : ""
            font: TalvoranexFonts.monospacedDigits(TalvoranexFonts.warmAimBody)
            color: TalvoranexColors.warmCautionText
            wrapMode: Text.Wrap
        }
        Button {
            id: keepGoing
            objectName: "keepGoingButton"
            Layout.alignment: Qt.AlignVCenter
            text: "Keep going"
            topPadding: TalvoranexMetrics.warmGhostButtonPaddingVertical
            bottomPadding: TalvoranexMetrics.warmGhostButtonPaddingVertical
            leftPadding: TalvoranexMetrics.warmGhostButtonPaddingHorizontal
            rightPadding: TalvoranexMetrics.warmGhostButtonPaddingHorizontal
            focusPolicy: Qt.TabFocus
            Accessible.name: "Keep going"
            Accessible.description: "Keeps this call running"
            onClicked: if (root.onKeepGoing) root.onKeepGoing()
            contentItem: TxText {
                text: keepGoing.text
                font: TalvoranexFonts.warmSecondaryButton
                color: TalvoranexColors.warmCautionText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: TalvoranexColors.warmCautionText
                WarmFocusRing {
                    objectName: "keepGoingFocusRing"
                    showing: keepGoing.activeFocus
                    cornerRadius: parent.radius
                }
            }
        }
    }
}

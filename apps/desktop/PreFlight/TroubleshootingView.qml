import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// A failed step: its name, the explanation, support and a retry.
ColumnLayout {
    id: root

    property string failedStep
    property string message
    property var onRetry: function() {}
    readonly property Item primaryAction: retryButton

    spacing: 0

    Item { Layout.fillHeight: true }

    PreFlightBadge { Layout.alignment: Qt.AlignHCenter; kind: "warning"; systemImage: "exclamationmark.triangle" }
    TxText {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        text: "That check didn't pass"
        font: TalvoranexFonts.preFlightCenterTitle
        color: TalvoranexColors.warmInk
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        objectName: "troubleCard"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 14
        Layout.fillWidth: true
        Layout.maximumWidth: TalvoranexMetrics.preFlightTroubleCardMaxWidth
        implicitHeight: body.implicitHeight + 2 * TalvoranexMetrics.preFlightPermissionRowPaddingVertical
        radius: TalvoranexMetrics.preFlightCardCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmHairline

        ColumnLayout {
            id: body
            x: TalvoranexMetrics.preFlightPermissionRowPaddingHorizontal
            y: TalvoranexMetrics.preFlightPermissionRowPaddingVertical
            width: parent.width - 2 * TalvoranexMetrics.preFlightPermissionRowPaddingHorizontal
            spacing: 4
            TxText {
                objectName: "failedStepLine"
                Layout.fillWidth: true
                text: "Failed step · " + root.failedStep
                font: TalvoranexFonts.preFlightTroubleLead
                color: TalvoranexColors.warmInk
                wrapMode: Text.WordWrap
            }
            TxText {
                objectName: "messageLine"
                Layout.fillWidth: true
                text: root.message
                font: TalvoranexFonts.preFlightTroubleBody
                color: TalvoranexColors.warmInkSecondary
                wrapMode: Text.WordWrap
            }
        }
    }

    Item { Layout.fillHeight: true }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: TalvoranexMetrics.preFlightFooterGap
        ContactSupportButton {}
        PreFlightPrimaryButtonStyle { id: retryButton; objectName: "retryButton"; text: "Retry check"; onClicked: root.onRetry() }
    }
}

import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Summary

// "Send for analysis": the button and its note, or the confirmation once sent.
// Every state change after the section is first shown is announced.
ColumnLayout {
    id: root
    property QtObject viewModel

    readonly property int stateKind: root.viewModel ? root.viewModel.stateKind : -1
    readonly property string confirmationText: { root.stateKind; return SummaryRules.analysisConfirmation(root.viewModel) }
    readonly property string noteText: { root.stateKind; root.viewModel && root.viewModel.resetsAt; return SummaryRules.analysisNote(root.viewModel) }
    readonly property bool canSend: root.viewModel ? root.viewModel.canSend : false

    spacing: 8

    Connections {
        target: root.viewModel
        function onStateChanged() {
            liveRegion.text = SummaryRules.analysisAnnouncement(root.viewModel)
            SummaryAnnouncer.announce(liveRegion, liveRegion.text)
        }
    }

    // Where announcements are spoken from.
    Item {
        id: liveRegion
        property string text
        Layout.preferredHeight: 0
        Layout.preferredWidth: 0
        Accessible.role: Accessible.AlertMessage
        Accessible.name: liveRegion.text
    }

    Item {
        objectName: "sendButton"
        visible: root.confirmationText === ""
        enabled: root.canSend
        Layout.fillWidth: true
        implicitHeight: buttonLabel.implicitHeight + 2 * TalvoranexMetrics.summaryButtonPaddingVertical
        Accessible.role: Accessible.Button
        Accessible.name: buttonLabel.text
        Accessible.description: "Results appear in your web dashboard, not here."
        Accessible.onPressAction: clicked()
        signal clicked()
        onClicked: if (root.viewModel) root.viewModel.send()

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: root.canSend ? TalvoranexColors.warmAccent : TalvoranexColors.warmChipNeutral
        }
        TxText {
            id: buttonLabel
            anchors.centerIn: parent
            text: { root.stateKind; return SummaryRules.analysisButtonLabel(root.viewModel) }
            font: TalvoranexFonts.summaryPrimaryButtonLabel
            color: root.canSend ? "white" : TalvoranexColors.warmLabel
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: parent.clicked()
        }
        WarmKeyAction {
            cornerRadius: 10
            onActivated: parent.clicked()
        }
    }

    TxText {
        objectName: "analysisNote"
        visible: root.confirmationText === "" && root.noteText !== ""
        Layout.fillWidth: true
        text: root.noteText
        font: TalvoranexFonts.summaryCaption
        color: TalvoranexColors.warmLabel
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    Rectangle {
        objectName: "analysisConfirmation"
        visible: root.confirmationText !== ""
        Layout.fillWidth: true
        implicitHeight: confirmationRow.implicitHeight + 20
        radius: 10
        color: TalvoranexColors.warmPositiveTint
        Accessible.role: Accessible.StaticText
        Accessible.name: root.confirmationText

        RowLayout {
            id: confirmationRow
            x: 10; y: 10
            width: parent.width - 20
            spacing: 8
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                symbol: "checkmark"
                size: 12
                font.bold: true
                color: TalvoranexColors.warmPositiveText
            }
            TxText {
                Layout.fillWidth: true
                text: root.confirmationText
                font: TalvoranexFonts.summaryCaption
                color: TalvoranexColors.warmPositiveText
                wrapMode: Text.Wrap
            }
        }
    }
}

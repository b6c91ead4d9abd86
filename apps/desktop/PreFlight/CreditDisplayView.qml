import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// Step 6: the seat's credit balance with its threshold pill.
ColumnLayout {
    id: root

    required property PreFlightState state
    readonly property bool loading: !root.state.hasCreditBalance && root.state.hasSeatID
    readonly property Item primaryAction: continueButton.enabled ? continueButton : null
    readonly property var pill: [
        { text: "Credits OK", ink: TalvoranexColors.warmPositiveText, fill: TalvoranexColors.warmPositiveTint, edge: TalvoranexColors.warmPositiveBorder },
        { text: "Credits low", ink: TalvoranexColors.warmCautionText, fill: TalvoranexColors.warmCautionTint, edge: TalvoranexColors.warmCautionBorder },
        { text: "Depleted", ink: TalvoranexColors.warmAccentInk, fill: TalvoranexColors.warmAccentTint, edge: TalvoranexColors.warmAccentDeep },
        { text: "Not provisioned", ink: TalvoranexColors.warmLabel, fill: TalvoranexColors.warmCautionTint, edge: TalvoranexColors.warmCautionBorder }
    ][root.state.creditThreshold]

    spacing: 0

    CreditStep {
        id: creditStep
        state: root.state
    }

    Item { Layout.fillHeight: true }

    ColumnLayout {
        objectName: "loadedGroup"
        visible: root.state.hasCreditBalance
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        TxText {
            Layout.alignment: Qt.AlignHCenter
            text: "YOUR ACCOUNT"
            font: TalvoranexFonts.tracked(TalvoranexFonts.preFlightCreditsMicroLabel, 1.4)
            color: TalvoranexColors.warmLabel
            Accessible.role: Accessible.Heading
        }
        TxText {
            objectName: "balance"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            text: creditStep.balanceText(root.state.creditBalanceValue)
            font: TalvoranexFonts.tracked(TalvoranexFonts.preFlightCreditsBalance, -1.04)
            color: TalvoranexColors.warmInk
        }
        TxText {
            objectName: "caption"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            text: creditStep.captionText(root.state.creditPackageSize)
            font: TalvoranexFonts.preFlightCreditsCaption
            color: TalvoranexColors.warmLabel
        }
        Rectangle {
            objectName: "thresholdPill"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            implicitWidth: pillRow.implicitWidth + 24
            implicitHeight: pillRow.implicitHeight + 10
            radius: height / 2
            color: root.pill.fill
            border.width: 1
            border.color: root.pill.edge
            Accessible.role: Accessible.StaticText
            Accessible.name: root.pill.text
            Row {
                id: pillRow
                anchors.centerIn: parent
                spacing: 7
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 7; height: 7; radius: 3.5; color: root.pill.ink }
                TxText {
                    objectName: "pillText"
                    text: root.pill.text.toUpperCase()
                    font: TalvoranexFonts.tracked(TalvoranexFonts.preFlightCreditsPill, 0.46)
                    color: root.pill.ink
                }
            }
        }
    }

    ColumnLayout {
        objectName: "noSeatGroup"
        visible: !root.state.hasCreditBalance && !root.state.hasSeatID
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        PreFlightBadge { Layout.alignment: Qt.AlignHCenter; kind: "warning"; systemImage: "questionmark" }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: "Credit balance not available — seat ID unknown."
            font: TalvoranexFonts.preFlightStepBody
            color: TalvoranexColors.warmLabel
        }
    }

    ColumnLayout {
        objectName: "loadingGroup"
        visible: root.loading
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        BusyIndicator { Layout.alignment: Qt.AlignHCenter; palette.dark: TalvoranexColors.warmAccentDeep; running: parent.visible }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: "Fetching credit balance…"
            font: TalvoranexFonts.preFlightStepBody
            color: TalvoranexColors.warmLabel
        }
    }

    Item { Layout.fillHeight: true }

    RowLayout {
        Layout.fillWidth: true
        PreFlightSecondaryButtonStyle { objectName: "backButton"; text: "Back"; onClicked: root.state.goToStep(PreFlightState.StepKind.BackendRoundTrip) }
        Item { Layout.fillWidth: true }
        PreFlightPrimaryButtonStyle {
            id: continueButton
            objectName: "continueButton"
            text: "Continue"
            enabled: !root.loading
            onClicked: root.state.computeVerdict()
        }
    }
}

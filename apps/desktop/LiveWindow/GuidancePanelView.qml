import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance

// The v2 direction card: where the conversation should go next, what it is
// aimed at, and the ask-for-help action (Ctrl+Shift+H).
ColumnLayout {
    id: root

    // The hub's GuidanceViewModel.
    property var viewModel: null
    // A function, or null to withdraw the help action.
    property var onRequestHelp: null
    property bool helpPending: false
    property bool helpUnavailable: false
    property bool isDemoted: false

    readonly property bool german: !!root.viewModel && root.viewModel.language === Coaching.GuidanceLanguage.De
    readonly property var directionLabel: root.viewModel ? root.viewModel.directionLabel : undefined
    readonly property bool hasDirection: root.directionLabel !== undefined && root.directionLabel !== null
    readonly property var directionDetail: root.viewModel ? root.viewModel.directionDetail : undefined
    readonly property var directionTarget: root.viewModel ? root.viewModel.directionTarget : undefined
    readonly property string helpIdleText: root.german ? "Hilfe anfordern" : "Ask for help"

    spacing: TalvoranexMetrics.warmCoachingSectionGap
    Layout.fillWidth: true

    WarmCard {
        objectName: "directionCard"

        ColumnLayout {
            width: parent.width
            spacing: TalvoranexMetrics.warmCardInnerGap

            TxText {
                objectName: "listening"
                visible: !root.hasDirection
                text: root.german ? "Hört zu…" : "Listening…"
                font: TalvoranexFonts.warmAimBody
                color: TalvoranexColors.warmLabel
            }

            ColumnLayout {
                objectName: "directionBlock"
                visible: root.hasDirection
                Layout.fillWidth: true
                spacing: TalvoranexMetrics.warmEyebrowToTitle
                Accessible.role: Accessible.StaticText
                Accessible.name: root.hasDirection ? root.directionLabel + (root.directionDetail ? ". " + root.directionDetail : "") : ""

                WarmEyebrow {
                    objectName: "directionLabel"
                    Layout.fillWidth: true
                    text: root.hasDirection ? root.directionLabel : ""
                    font: TalvoranexFonts.warmCoachingEyebrow
                    tracking: 1.3
                    color: TalvoranexColors.warmLabel
                }
                TxText {
                    objectName: "directionDetail"
                    visible: !!root.directionDetail
                    Layout.fillWidth: true
                    text: visible ? root.directionDetail : ""
                    font: TalvoranexFonts.tracked(TalvoranexFonts.warmCurrentMove, -0.2625)
                    color: root.isDemoted ? TalvoranexColors.warmInkSecondary : TalvoranexColors.warmInk
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    objectName: "aimInset"
                    visible: !!root.directionTarget
                    Layout.fillWidth: true
                    Layout.topMargin: TalvoranexMetrics.warmCardInnerGap
                    implicitHeight: aimRow.implicitHeight + 2 * TalvoranexMetrics.warmInsetPaddingVertical
                    radius: TalvoranexMetrics.warmInsetCornerRadius
                    color: TalvoranexColors.warmSurfaceMuted
                    RowLayout {
                        id: aimRow
                        anchors.fill: parent
                        anchors.margins: TalvoranexMetrics.warmInsetPaddingHorizontal
                        anchors.topMargin: TalvoranexMetrics.warmInsetPaddingVertical
                        anchors.bottomMargin: TalvoranexMetrics.warmInsetPaddingVertical
                        spacing: TalvoranexMetrics.warmInsetGlyphGap
                        SymbolIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            symbol: "scope"
                            size: TalvoranexMetrics.warmInsetGlyphSize
                            color: TalvoranexColors.warmLabel
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            WarmEyebrow { text: root.german ? "Ziel" : "Aimed at"; font: TalvoranexFonts.warmCoachingEyebrow; tracking: 1.3; color: TalvoranexColors.warmLabel }
                            TxText {
                                objectName: "aimTarget"
                                Layout.fillWidth: true
                                text: root.directionTarget ? root.directionTarget : ""
                                font: TalvoranexFonts.warmAimBody
                                color: TalvoranexColors.warmInkSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            RowLayout {
                visible: !!root.onRequestHelp
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    id: helpButton
                    objectName: "request-help"
                    enabled: !root.helpPending && !!root.onRequestHelp
                    topPadding: TalvoranexMetrics.warmStatusPaddingVertical
                    bottomPadding: TalvoranexMetrics.warmStatusPaddingVertical
                    leftPadding: TalvoranexMetrics.warmStatusPaddingHorizontal
                    rightPadding: TalvoranexMetrics.warmStatusPaddingHorizontal
                    text: root.helpPending ? (root.german ? "Antwort wird gesucht…" : "Finding a line…") : root.helpIdleText
                    Accessible.name: helpButton.text
                    ToolTip.visible: hovered
                    ToolTip.text: root.helpIdleText + " (Ctrl+Shift+H)"
                    onClicked: if (root.onRequestHelp) root.onRequestHelp()
                    contentItem: Row {
                        spacing: TalvoranexMetrics.warmPhraseEyebrowGap
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: root.helpPending ? "hourglass" : "sparkles"
                            size: 10
                            font.weight: Font.DemiBold
                            color: TalvoranexColors.warmInkSecondary
                        }
                        TxText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: helpButton.text
                            font: TalvoranexFonts.warmSecondaryButton
                            color: TalvoranexColors.warmInkSecondary
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: TalvoranexColors.warmBorder
                    }
                }
            }

            Row {
                objectName: "help-unavailable"
                visible: root.helpUnavailable
                spacing: TalvoranexMetrics.warmPhraseEyebrowGap
                Accessible.role: Accessible.StaticText
                Accessible.name: unavailableText.text
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "exclamationmark.circle"
                    size: 11
                    color: TalvoranexColors.warmLabel
                }
                TxText {
                    id: unavailableText
                    text: root.german ? "Keine Antwort — erneut versuchen" : "No line — try again"
                    font: TalvoranexFonts.warmCaption
                    color: TalvoranexColors.warmLabel
                }
            }
        }
    }

    // Asks for help while the button is shown and enabled.
    Shortcut {
        objectName: "helpShortcut"
        sequence: "Ctrl+Shift+H"
        context: Qt.WindowShortcut
        enabled: helpButton.visible && helpButton.enabled
        onActivated: if (root.onRequestHelp) root.onRequestHelp()
    }
}

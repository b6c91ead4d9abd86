import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance
import Talvoranex.LiveWindow
import "Curves.js" as Curves

// The v2 guidance panel: the direction card (where the conversation should go
// next, what it is aimed at, the ask-for-help action on Ctrl+Shift+H) and the
// goals the call still has to cover. Each update it draws is reported back.
Item {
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
    readonly property int goalCount: root.viewModel ? root.viewModel.goals.count : 0

    implicitHeight: cards.implicitHeight
    Layout.fillWidth: true

    ColumnLayout {
        id: cards
        width: parent.width
        spacing: TalvoranexMetrics.warmCoachingSectionGap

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
                        lineHeightMode: Text.FixedHeight
                        lineHeight: detailMetrics.height + 6.125
                        FontMetrics { id: detailMetrics; font: TalvoranexFonts.warmCurrentMove }
                        // Demotion comes with the say-this card's 0.2 s change.
                        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                    }
                    Rectangle {
                        objectName: "aimInset"
                        visible: !!root.directionTarget
                        Layout.fillWidth: true
                        Layout.topMargin: TalvoranexMetrics.warmCardInnerGap
                        implicitHeight: aimRow.implicitHeight + 2 * TalvoranexMetrics.warmInsetPaddingVertical
                        radius: TalvoranexMetrics.warmInsetCornerRadius
                        color: TalvoranexColors.warmSurfaceMuted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: aimEyebrow.text + ": " + aimTarget.text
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
                                WarmEyebrow { id: aimEyebrow; text: root.german ? "Ziel" : "Aimed at"; font: TalvoranexFonts.warmCoachingEyebrow; tracking: 1.3; color: TalvoranexColors.warmLabel }
                                TxText {
                                    id: aimTarget
                                    objectName: "aimTarget"
                                    Layout.fillWidth: true
                                    text: root.directionTarget ? root.directionTarget : ""
                                    font: TalvoranexFonts.warmAimBody
                                    color: TalvoranexColors.warmInkSecondary
                                    wrapMode: Text.Wrap
                                    lineHeightMode: Text.FixedHeight
                                    lineHeight: aimMetrics.height + 7.8
                                    FontMetrics { id: aimMetrics; font: TalvoranexFonts.warmAimBody }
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
                                objectName: "helpSymbol"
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

        // What the call still has to find out, with a tick per goal.
        WarmCard {
            objectName: "goalsCard"
            visible: root.goalCount > 0
            paddingTop: TalvoranexMetrics.warmDiscoveryPaddingTop
            paddingHorizontal: TalvoranexMetrics.warmDiscoveryPaddingHorizontal
            paddingBottom: TalvoranexMetrics.warmDiscoveryPaddingBottom
            background: TalvoranexColors.warmSurface
            isFocused: false
            focusRingColor: TalvoranexColors.warmFocusRing

            ColumnLayout {
                width: parent.width
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: TalvoranexMetrics.warmDiscoveryHeaderToList
                    spacing: TalvoranexMetrics.warmDiscoveryRowGap

                    WarmEyebrow {
                        objectName: "goalsEyebrow"
                        Layout.alignment: Qt.AlignBaseline
                        text: root.german ? "Was noch fehlt" : "What we still need"
                        color: TalvoranexColors.warmLabel
                        tracking: 1.3
                        font: TalvoranexFonts.warmCoachingEyebrow
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
                    TxText {
                        objectName: "goalsCount"
                        text: (root.viewModel ? root.viewModel.answeredCount : 0) + "/" + root.goalCount
                        font: TalvoranexFonts.warmDiscoveryCount
                        color: TalvoranexColors.warmLabel
                    }
                }

                // By position, so goals sharing a key each keep a row.
                Repeater {
                    model: root.viewModel ? root.viewModel.goals : null

                    delegate: Item {
                        id: goalRow
                        required property int index
                        required property string label
                        required property string status
                        required property string value
                        readonly property bool answered: goalRow.status === "answered"

                        objectName: "goalRow" + goalRow.index
                        Layout.fillWidth: true
                        implicitHeight: goalContent.implicitHeight + 2 * TalvoranexMetrics.warmDiscoveryRowPaddingVertical
                        Accessible.role: Accessible.StaticText
                        Accessible.name: LiveWindowRules.goalSpokenLabel(goalRow.label, goalRow.status, goalRow.value,
                                                                         root.viewModel ? root.viewModel.language : 0)

                        // Label and value at their own widths while they fit; when not,
                        // the value keeps up to half the room and both are cut at the end.
                        Row {
                            id: goalContent
                            readonly property real room: goalRow.width - tick.width - goalContent.spacing
                                                         - (goalValue.visible ? goalContent.spacing : 0)
                            // Natural widths, measured apart: a cut text reports its cut width.
                            readonly property real labelNatural: Math.ceil(Math.max(labelMetrics.advanceWidth, labelMetrics.width))
                            readonly property real valueNatural: Math.ceil(Math.max(valueMetrics.advanceWidth, valueMetrics.width))
                            readonly property real valueWidth: goalValue.visible
                                ? Math.min(goalContent.valueNatural, Math.max(goalContent.room / 2, goalContent.room - goalContent.labelNatural)) : 0

                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: TalvoranexMetrics.warmDiscoveryRowGap

                            WarmTick {
                                id: tick
                                objectName: "tick"
                                anchors.verticalCenter: parent.verticalCenter
                                isCovered: goalRow.answered
                            }
                            TxText {
                                id: goalLabel
                                objectName: "goalLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(0, Math.min(goalContent.labelNatural, goalContent.room - goalContent.valueWidth))
                                text: goalRow.label
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                font: goalRow.answered ? TalvoranexFonts.warmDiscoveryCovered : TalvoranexFonts.warmDiscoveryUncovered
                                color: goalRow.answered ? TalvoranexColors.warmLabel : TalvoranexColors.warmInk
                            }
                            TxText {
                                id: goalValue
                                objectName: "goalValue"
                                visible: goalRow.value.length > 0
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(0, goalContent.valueWidth)
                                text: goalRow.value
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                font: TalvoranexFonts.warmDiscoveryCovered
                                color: TalvoranexColors.warmLabel
                            }
                            TextMetrics { id: labelMetrics; font: goalLabel.font; text: goalRow.label }
                            TextMetrics { id: valueMetrics; font: goalValue.font; text: goalRow.value }
                        }

                        Rectangle {
                            objectName: "hairline"
                            visible: goalRow.index + 1 !== root.goalCount
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: TalvoranexColors.warmHairline
                        }
                    }
                }
            }
        }
    }

    // Reports each update once while the panel is on screen.
    GuidanceRenderReport {
        objectName: "guidanceRenderReport"
        viewModel: root.viewModel
        onScreen: root.visible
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

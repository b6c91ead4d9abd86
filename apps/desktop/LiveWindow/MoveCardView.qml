import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import "Curves.js" as Curves

// The current move: intent, the phrase to say, strategy, next objective and
// known facts; a critical banner or the success block by status, and a
// demoted form while an objection or signal card interrupts. Its pieces
// fade in and out over the 0.18 s in which the model commits a card.
Item {
    id: root

    // The hub's MoveCardViewModel.
    property var viewModel: null
    // Not read: the card has no time-driven content.
    property var frozenNow: null
    property bool interruptActive: false

    readonly property var content: root.viewModel ? root.viewModel.content : undefined
    readonly property bool committed: root.content !== undefined && root.content !== null
    readonly property string status: root.committed ? root.content.status.toLowerCase() : ""
    readonly property bool isSuccess: !root.interruptActive && root.status === "success"
    readonly property bool isCritical: !root.interruptActive && !root.isSuccess && root.status === "critical"
    readonly property var phrase: root.viewModel ? root.viewModel.displayPhrase : undefined
    readonly property bool hasPhrase: root.phrase !== undefined && root.phrase !== null
    readonly property var nextObjective: root.viewModel ? root.viewModel.displayNextObjective : undefined
    readonly property var keyFacts: root.viewModel ? root.viewModel.displayKeyFacts : undefined

    implicitHeight: root.viewModel && root.viewModel.isEmpty ? emptyHero.implicitHeight : card.implicitHeight
    Layout.fillWidth: true

    Rectangle {
        id: emptyHero
        objectName: "moveCardEmpty"
        visible: !!root.viewModel && root.viewModel.isEmpty
        width: parent.width
        implicitHeight: awaiting.implicitHeight + 60
        height: implicitHeight
        radius: TalvoranexMetrics.warmListeningCornerRadius
        color: TalvoranexColors.warmSurfaceMuted
        TxText {
            id: awaiting
            anchors.centerIn: parent
            text: "Awaiting call start…"
            font: TalvoranexFonts.warmListeningCopy
            color: TalvoranexColors.warmLabel
        }
    }

    WarmCard {
        id: card
        objectName: "moveCard"
        visible: !!root.viewModel && !root.viewModel.isEmpty
        isFocused: !root.interruptActive && root.hasPhrase
        focusRingColor: TalvoranexColors.warmFocusRing

        ColumnLayout {
            width: parent.width
            spacing: 0

            ColumnLayout {
                objectName: "intentHeader"
                opacity: root.committed ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                Layout.fillWidth: true
                Layout.bottomMargin: TalvoranexMetrics.warmCardInnerGap
                spacing: TalvoranexMetrics.warmEyebrowToTitle
                WarmEyebrow { text: "Current move"; font: TalvoranexFonts.warmCoachingEyebrow; tracking: 1.3; color: TalvoranexColors.warmLabel }
                TxText {
                    objectName: "intent"
                    Layout.fillWidth: true
                    text: root.committed ? root.content.intent : ""
                    font: TalvoranexFonts.tracked(TalvoranexFonts.warmCurrentMove, -0.2625)
                    color: root.interruptActive ? TalvoranexColors.warmInkSecondary : TalvoranexColors.warmInk
                    Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: intentMetrics.height + 6.125
                    FontMetrics { id: intentMetrics; font: TalvoranexFonts.warmCurrentMove }
                }
            }

            SuccessHero {
                objectName: "successHero"
                opacity: root.isSuccess ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                headline: root.committed ? root.content.intent : ""
            }

            Item {
                objectName: "chromeSlot"
                visible: !root.isSuccess
                Layout.fillWidth: true
                Layout.preferredHeight: TalvoranexMetrics.heroChromeSlotHeight
                Layout.bottomMargin: TalvoranexMetrics.warmCardInnerGap
                CriticalBanner {
                    objectName: "criticalBanner"
                    width: parent.width
                    opacity: root.isCritical ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                }
            }

            SayThisHero {
                objectName: "sayThisHero"
                opacity: root.hasPhrase ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                Layout.topMargin: root.isSuccess ? TalvoranexMetrics.warmCardInnerGap : 0
                phrase: root.hasPhrase ? root.phrase : ""
                isPreviewOnly: !root.committed
                font: root.isSuccess ? TalvoranexFonts.warmInterruptResponse : TalvoranexFonts.warmSuggestedPhrase
                isGlowing: !root.interruptActive && !!root.viewModel && root.viewModel.isGlowing
                compact: root.isSuccess
            }

            MicroLabeledText {
                objectName: "strategy"
                opacity: root.committed && !root.isSuccess ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                Layout.topMargin: TalvoranexMetrics.warmCardInnerGap
                label: "Strategy"
                text: root.committed ? root.content.strategy : ""
                maxWidth: TalvoranexMetrics.strategyMaxWidth
            }

            MicroLabeledText {
                objectName: "nextObjective"
                readonly property bool present: root.nextObjective !== undefined && root.nextObjective !== null
                opacity: present ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                Layout.topMargin: TalvoranexMetrics.warmCardInnerGap
                label: "Next objective"
                text: present ? root.nextObjective : ""
            }

            ColumnLayout {
                objectName: "keyFacts"
                opacity: root.keyFacts !== undefined && root.keyFacts !== null ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                Layout.fillWidth: true
                Layout.topMargin: TalvoranexMetrics.warmCardInnerGap
                spacing: TalvoranexMetrics.warmStrategyEyebrowToBody
                WarmEyebrow { text: "Known"; font: TalvoranexFonts.warmCoachingEyebrow; tracking: 1.3; color: TalvoranexColors.warmLabel }
                Repeater {
                    // By position, so equal facts all show.
                    model: root.keyFacts ? root.keyFacts.length : 0
                    RowLayout {
                        required property int index
                        Layout.fillWidth: true
                        spacing: 6
                        TxText { Layout.alignment: Qt.AlignTop; text: "•"; font: TalvoranexFonts.warmStrategyBody; color: TalvoranexColors.warmLabel }
                        TxText {
                            Layout.fillWidth: true
                            text: root.keyFacts[index]
                            font: TalvoranexFonts.warmStrategyBody
                            color: TalvoranexColors.warmLabel
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}

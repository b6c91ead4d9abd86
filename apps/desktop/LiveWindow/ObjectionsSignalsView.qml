import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance
import "Curves.js" as Curves

// The objection or buying-signal card (or a listening strip while idle),
// then the buying signals seen so far and the unconfirmed candidates.
Item {
    id: root

    // The hub's ObjectionsSignalsViewModel.
    property var viewModel: null
    // Holds the listening strip still at that instant.
    property var frozenNow: null

    readonly property var card: root.viewModel ? root.viewModel.displayState : null
    readonly property bool idle: !root.card || root.card.isIdle
    readonly property bool isObjection: !root.idle && root.card.kind === Coaching.CardKind.Objection
    // True for the rest of the update that changed the card: a candidate
    // dropped by the same fire then moves with the card's 0.4 s curve.
    property bool cardChanging: false
    onCardChanged: {
        root.cardChanging = true
        cardSettled.restart()
    }
    // Owned by the view, so it cannot fire after the view has gone.
    Timer {
        id: cardSettled
        interval: 0
        onTriggered: root.cardChanging = false
    }

    implicitHeight: section.implicitHeight
    Layout.fillWidth: true

    ColumnLayout {
        id: section
        width: parent.width
        spacing: 0

        // Fades between the listening strip, the objection card and the signal
        // card; new content of the same kind updates in place.
        Item {
            objectName: "cardArea"
            Layout.fillWidth: true
            implicitHeight: root.idle ? listening.implicitHeight
                          : cards.count === 2 ? cards.itemAt(root.isObjection ? 0 : 1).implicitHeight : 0
            Layout.preferredHeight: implicitHeight
            Behavior on implicitHeight { NumberAnimation { duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.out } }

            WarmListeningStrip {
                id: listening
                objectName: "listeningRow"
                width: parent.width
                message: "Listening for objections and buying signals"
                frozenNow: root.frozenNow
                opacity: root.idle ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.out } }
            }

            Repeater {
                id: cards
                // One card per kind, so switching kind fades one out and the other in.
                model: [Coaching.CardKind.Objection, Coaching.CardKind.Signal]

                delegate: WarmCard {
                    id: interruptCard
                    required property int modelData
                    readonly property bool objection: modelData === Coaching.CardKind.Objection
                    readonly property bool shown: !root.idle && root.card.kind === modelData

                    objectName: objection ? "objectionCard" : "signalCard"
                    width: parent.width
                    opacity: shown ? 1 : 0
                    visible: opacity > 0
                    isFocused: true
                    background: objection ? TalvoranexColors.warmCautionTint : TalvoranexColors.warmPositiveCardBackground
                    borderColor: objection ? TalvoranexColors.warmCautionBorder : TalvoranexColors.warmPositiveBorder
                    focusRingColor: objection ? Qt.alpha(TalvoranexColors.warmCautionText, 0.18) : Qt.alpha(TalvoranexColors.warmPositiveFill, 0.16)
                    Behavior on opacity { NumberAnimation { duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.out } }

                    ColumnLayout {
                        width: parent.width
                        spacing: 0

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: TalvoranexMetrics.warmDiscoveryRowGap

                            Rectangle {
                                objectName: "kindChip"
                                implicitWidth: kindLabel.implicitWidth + 2 * TalvoranexMetrics.warmStatusPaddingHorizontal
                                implicitHeight: kindLabel.implicitHeight + 2 * TalvoranexMetrics.warmStatusPaddingVertical
                                radius: height / 2
                                color: interruptCard.objection ? Qt.alpha(TalvoranexColors.warmSurface, 0.7) : TalvoranexColors.warmPositiveTint
                                TxText {
                                    id: kindLabel
                                    objectName: "kindLabel"
                                    anchors.centerIn: parent
                                    text: interruptCard.objection ? "Objection" : "Buying signal"
                                    font: TalvoranexFonts.warmStatusLabel
                                    color: interruptCard.objection ? TalvoranexColors.warmCautionText : TalvoranexColors.warmPositiveText
                                }
                            }
                            TxText {
                                objectName: "tag"
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                text: interruptCard.shown ? root.card.tag : ""
                                font: TalvoranexFonts.warmInterruptTag
                                color: interruptCard.objection ? TalvoranexColors.warmCautionText : TalvoranexColors.warmPositiveText
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                            }
                        }

                        TxText {
                            objectName: "quote"
                            visible: text.length > 0
                            Layout.fillWidth: true
                            Layout.topMargin: TalvoranexMetrics.warmCardInnerGap
                            text: interruptCard.shown && root.card.quote.length > 0 ? "\u201C" + root.card.quote + "\u201D" : ""
                            font: TalvoranexFonts.warmInterruptQuote
                            color: TalvoranexColors.warmInkSecondary
                            wrapMode: Text.Wrap
                        }

                        TxText {
                            objectName: "response"
                            visible: text.length > 0
                            Layout.fillWidth: true
                            Layout.topMargin: TalvoranexMetrics.warmCardInnerGap
                            text: interruptCard.shown ? root.card.advice : ""
                            font: TalvoranexFonts.warmInterruptResponse
                            color: TalvoranexColors.warmInk
                            lineHeightMode: Text.FixedHeight
                            lineHeight: font.pixelSize + 7.25
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

        }

        SignalChipStripView {
            objectName: "signalChipStrip"
            chips: root.viewModel ? root.viewModel.signalChips : null
            topPadding: 8
        }

        CandidateChipRowView {
            objectName: "candidateChipRow"
            chips: root.viewModel ? root.viewModel.candidateChips : null
            topPadding: 6
            duration: root.cardChanging ? 400 : 300
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance
import Talvoranex.LiveWindow

// One speaker turn: the speaker and time, then its words fading in as they
// arrive and, on the open last turn, a pulsing caret.
Column {
    id: root

    property var turnID
    property int speaker
    property bool isFinal
    property var createdAt
    property var words: null
    property bool isLastTurn: false
    property var frozenNow: null

    readonly property bool isCustomer: root.speaker === Coaching.TranscriptSpeaker.Customer
    readonly property bool hasCaret: root.isLastTurn && !root.isFinal
    // The frame clock runs only while something of the turn still moves.
    readonly property bool needsLiveClock: !root.frozenNow && (root.hasCaret || !settled)
    property bool settled: LiveWindowRules.turnHasSettled(root.createdAt, root.words, root.frozenNow)
    property real frameNow: LiveWindowRules.secondsAt(null)
    readonly property real now: root.frozenNow ? LiveWindowRules.secondsAt(root.frozenNow) : root.frameNow
    readonly property real createdT: LiveWindowRules.secondsAt(root.createdAt)
    readonly property real headerProgress: LiveWindowRules.headerProgress(root.now - root.createdT)

    objectName: "turn-" + root.turnID
    spacing: TalvoranexMetrics.warmTurnHeaderToBody
    bottomPadding: root.isCustomer ? TalvoranexMetrics.warmTurnGapCustomer : TalvoranexMetrics.warmTurnGapRep

    FrameAnimation {
        running: root.needsLiveClock
        onTriggered: {
            root.frameNow = LiveWindowRules.secondsAt(null)
            root.settled = LiveWindowRules.turnHasSettled(root.createdAt, root.words, null)
        }
    }

    Row {
        objectName: "turnHeader"
        spacing: TalvoranexMetrics.warmTurnHeaderGap
        opacity: root.headerProgress
        transform: Translate { y: (1 - root.headerProgress) * TalvoranexMetrics.transcriptTurnHeaderSlideOffset }

        TxText {
            objectName: "speakerLabel"
            text: root.isCustomer ? "CUSTOMER" : "YOU"
            font: TalvoranexFonts.tracked(TalvoranexFonts.warmTranscriptSpeaker, 1.2)
            color: root.isCustomer ? TalvoranexColors.warmAccentInk : TalvoranexColors.warmLabel
        }
        TxText {
            objectName: "turnTime"
            anchors.baseline: parent.children[0].baseline
            text: LiveWindowRules.turnTime(root.createdAt)
            font: TalvoranexFonts.warmTranscriptTime
            color: TalvoranexColors.warmLabel
        }
    }

    Flow {
        objectName: "turnWords"
        width: root.width
        spacing: 4

        Repeater {
            model: root.words
            delegate: TxText {
                readonly property real progress: LiveWindowRules.wordProgress(root.now - LiveWindowRules.secondsAt(model.appearedAt))

                objectName: "word-" + model.id
                text: model.text
                opacity: progress
                font: !root.isCustomer ? TalvoranexFonts.warmTranscriptRep
                      : root.isLastTurn ? TalvoranexFonts.tracked(TalvoranexFonts.warmTranscriptCustomerLive, -0.16)
                      : TalvoranexFonts.tracked(TalvoranexFonts.warmTranscriptCustomerPast, -0.145)
                color: root.isCustomer && root.isLastTurn ? TalvoranexColors.warmInk : TalvoranexColors.warmInkSecondary
            }
        }

        Item {
            objectName: "caret"
            visible: root.hasCaret
            width: TalvoranexMetrics.warmCaretLeadingGap + TalvoranexMetrics.warmCaretWidth
            height: TalvoranexMetrics.warmCaretHeight
            Rectangle {
                x: TalvoranexMetrics.warmCaretLeadingGap
                width: TalvoranexMetrics.warmCaretWidth
                height: parent.height
                color: TalvoranexColors.warmAccentInk
                opacity: LiveWindowRules.caretOpacity(root.now)
            }
        }
    }
}

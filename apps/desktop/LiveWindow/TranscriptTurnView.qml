import QtQuick
import Talvoranex.Design
import Talvoranex.Guidance
import Talvoranex.LiveWindow

// One speaker turn: the speaker and time, then its words fading in as they
// arrive and, on the open last turn, a pulsing caret. While words can still
// enter each word is its own item; a settled turn is one text, which costs
// the renderer one node instead of one per word.
Column {
    id: root

    property var turnID
    property int speaker
    property bool isFinal
    property var createdAt
    // The turn's word list model while it has one; null once it settled.
    property var words: null
    // The words joined by single spaces.
    property string displayText
    // The later of createdAt and the newest word's arrival.
    property var latestAt
    property bool isLastTurn: false
    property var frozenNow: null

    readonly property bool isCustomer: root.speaker === Coaching.TranscriptSpeaker.Customer
    readonly property bool hasCaret: root.isLastTurn && !root.isFinal
    property bool settled: false
    readonly property bool drawsWords: !!root.words && (root.hasCaret || !root.settled)
    readonly property font wordFont: !root.isCustomer ? TalvoranexFonts.warmTranscriptRep
                                     : root.isLastTurn ? TalvoranexFonts.tracked(TalvoranexFonts.warmTranscriptCustomerLive, -0.16)
                                     : TalvoranexFonts.tracked(TalvoranexFonts.warmTranscriptCustomerPast, -0.145)
    readonly property color wordColor: root.isCustomer && root.isLastTurn ? TalvoranexColors.warmInk : TalvoranexColors.warmInkSecondary

    // Settling is re-checked once, when it is due, not on every frame.
    function updateSettled() {
        const left = LiveWindowRules.secondsUntilSettled(root.latestAt, root.frozenNow)
        root.settled = left <= 0
        if (root.settled || root.frozenNow) {
            settleTimer.stop()
        } else {
            settleTimer.interval = Math.ceil(left * 1000)
            settleTimer.restart()
        }
    }
    // A word starts its entrance where it stands: part-way in when it was
    // made late, held when the window shows a frozen instant. A blurring
    // word clears its blur as it fades.
    function enterWord(word, appearedAt, blurs) {
        const q = LiveWindowRules.wordProgress(LiveWindowRules.secondsSince(appearedAt, root.frozenNow))
        word.opacity = q
        if (q >= 1) return
        if (blurs) word.blur = Qt.binding(() => 1.5 * (1 - word.opacity))
        if (!root.frozenNow) TranscriptEntrances.fadeIn(word, (1 - q) * 170)
    }
    onLatestAtChanged: updateSettled()
    onFrozenNowChanged: updateSettled()
    Component.onCompleted: {
        updateSettled()
        header.enter()
    }

    objectName: "turn-" + root.turnID
    spacing: TalvoranexMetrics.warmTurnHeaderToBody
    bottomPadding: root.isCustomer ? TalvoranexMetrics.warmTurnGapCustomer : TalvoranexMetrics.warmTurnGapRep

    Timer {
        id: settleTimer
        onTriggered: root.updateSettled()
    }

    Item {
        implicitWidth: header.implicitWidth
        implicitHeight: header.implicitHeight
        width: implicitWidth
        height: implicitHeight

        // Rises into place as it fades in over the turn's first 0.25 s.
        Row {
            id: header

            function enter() {
                header.opacity = LiveWindowRules.headerProgress(LiveWindowRules.secondsSince(root.createdAt, root.frozenNow))
                if (header.opacity < 1 && !root.frozenNow) TranscriptEntrances.fadeIn(header, (1 - header.opacity) * 250)
            }

            objectName: "turnHeader"
            y: (1 - header.opacity) * TalvoranexMetrics.transcriptTurnHeaderSlideOffset
            spacing: TalvoranexMetrics.warmTurnHeaderGap

            TxText {
                id: speakerLabel
                objectName: "speakerLabel"
                text: root.isCustomer ? "CUSTOMER" : "YOU"
                font: TalvoranexFonts.tracked(TalvoranexFonts.warmTranscriptSpeaker, 1.2)
                color: root.isCustomer ? TalvoranexColors.warmAccentInk : TalvoranexColors.warmLabel
            }
            TxText {
                objectName: "turnTime"
                anchors.baseline: speakerLabel.baseline
                text: LiveWindowRules.turnTime(root.createdAt)
                font: TalvoranexFonts.warmTranscriptTime
                color: TalvoranexColors.warmLabel
            }
        }
    }

    Loader {
        width: root.width
        sourceComponent: root.drawsWords ? wordItems : settledText
    }

    Component {
        id: settledText

        // Spaces as wide as the 4-point gap between word items, which are as
        // wide as the text's own advance of each word: the settled turn puts
        // every word where it was drawn.
        TxText {
            objectName: "turnText"
            text: root.displayText
            font.family: root.wordFont.family
            font.pixelSize: root.wordFont.pixelSize
            font.weight: root.wordFont.weight
            font.letterSpacing: root.wordFont.letterSpacing
            font.wordSpacing: 4 - TalvoranexFonts.advanceWidth(root.wordFont, " ")
            color: root.wordColor
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: wordProbe.implicitHeight + 4
            height: Math.max(0, implicitHeight - 4)
            // A word item's height, so lines keep the pitch of the word flow.
            TxText { id: wordProbe; visible: false; text: "x"; font: root.wordFont }
        }
    }

    Component {
        id: wordItems

        Flow {
            objectName: "turnWords"
            spacing: 4

            // The software renderer cannot blur, so its words only fade: one
            // text each, with no layer.
            Component {
                id: fadingWord

                TxText {
                    id: word
                    width: TalvoranexFonts.advanceWidth(root.wordFont, word.text)
                    text: model.text
                    font: root.wordFont
                    color: root.wordColor
                    opacity: 0
                }
            }

            // The word's fade is on this wrapper, so it reaches the blur
            // effect too, which the layer puts beside the text.
            Component {
                id: blurringWord

                Item {
                    id: word
                    // The blur radius the word clears as it enters, and the
                    // room around the word it spreads into, in points.
                    property real blur: 0
                    readonly property real blurRoom: 3
                    readonly property string text: model.text
                    width: TalvoranexFonts.advanceWidth(root.wordFont, word.text)
                    height: label.implicitHeight
                    opacity: 0

                    TxText {
                        id: label
                        text: word.text
                        font: root.wordFont
                        color: root.wordColor
                        layer.enabled: word.blur > 0
                        layer.sourceRect: Qt.rect(-word.blurRoom, -word.blurRoom, label.width + 2 * word.blurRoom, label.height + 2 * word.blurRoom)
                        layer.effect: WordBlur { radius: word.blur; margin: word.blurRoom }
                    }
                }
            }

            Repeater {
                readonly property bool blurs: root.GraphicsInfo.shaderType === GraphicsInfo.RhiShader
                model: root.words
                delegate: blurs ? blurringWord : fadingWord
                // Names each word and starts its entrance: one handler for the
                // turn, not one on every word.
                onItemAdded: (index, item) => {
                    const record = root.words.get(index)
                    item.objectName = "word-" + record.id
                    root.enterWord(item, record.appearedAt, blurs)
                }
            }

            Item {
                objectName: "caret"
                visible: root.hasCaret
                width: TalvoranexMetrics.warmCaretLeadingGap + TalvoranexMetrics.warmCaretWidth
                height: TalvoranexMetrics.warmCaretHeight
                Rectangle {
                    id: caretBar
                    x: TalvoranexMetrics.warmCaretLeadingGap
                    width: TalvoranexMetrics.warmCaretWidth
                    height: parent.height
                    color: TalvoranexColors.warmAccentInk
                    opacity: root.frozenNow ? LiveWindowRules.caretOpacity(LiveWindowRules.secondsAt(root.frozenNow)) : 1
                }
                // Only the bar's opacity changes per frame; nothing of the turn.
                SequentialAnimation {
                    running: root.hasCaret && !root.frozenNow
                    loops: Animation.Infinite
                    NumberAnimation { target: caretBar; property: "opacity"; from: 1; to: LiveWindowRules.caretLowOpacity; duration: LiveWindowRules.caretHalfPeriodMs; easing.type: Easing.OutSine }
                    NumberAnimation { target: caretBar; property: "opacity"; from: LiveWindowRules.caretLowOpacity; to: 1; duration: LiveWindowRules.caretHalfPeriodMs; easing.type: Easing.InSine }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance
import Talvoranex.LiveWindow

// The call's speaker turns in the left column, newest at the bottom; an
// empty-state message before the first call.
Item {
    id: root

    property var session: null
    // The hub's TranscriptViewModel.
    property var viewModel: null
    property var frozenNow: null
    property string bottomAnchorID: "transcript-bottom-anchor"

    readonly property var turns: root.viewModel ? root.viewModel.turns : null
    readonly property int turnCount: root.turns ? root.turns.count : 0
    readonly property bool showsEmptyState: !(root.session && root.session.isActive) && root.turnCount === 0

    ColumnLayout {
        objectName: "transcriptEmptyState"
        visible: root.showsEmptyState
        anchors.centerIn: parent
        width: parent.width - 2 * TalvoranexMetrics.warmColumnPaddingHorizontal
        spacing: TalvoranexMetrics.warmEmptyStateGap

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: TalvoranexMetrics.warmEmptyTileSize
            height: width
            radius: TalvoranexMetrics.warmEmptyTileCornerRadius
            color: TalvoranexColors.warmSurfaceSunken
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "mic"
                size: TalvoranexMetrics.warmEmptyTileGlyphSize
                color: TalvoranexColors.warmLabelOnDark
            }
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 260
            Layout.preferredWidth: 260
            text: "The transcript appears here once the call starts, with your words and the customer's separated."
            font: TalvoranexFonts.warmTranscriptEmptyCopy
            color: TalvoranexColors.warmLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize + 8.1
        }
    }

    ListView {
        id: list
        objectName: "transcriptList"
        visible: !root.showsEmptyState
        anchors.fill: parent
        clip: true
        model: root.turns
        topMargin: TalvoranexMetrics.warmColumnPaddingTop
        bottomMargin: TalvoranexMetrics.warmColumnPaddingBottom
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // The anchor after the last turn that automatic scrolling brings into view.
        footer: Item { objectName: root.bottomAnchorID; width: 1; height: 1 }

        delegate: TranscriptTurnView {
            width: list.width - 2 * TalvoranexMetrics.warmColumnPaddingHorizontal
            x: TalvoranexMetrics.warmColumnPaddingHorizontal
            turnID: model.id
            speaker: model.speaker
            isFinal: model.isFinal
            createdAt: model.createdAt
            words: model.words
            displayText: model.displayText
            latestAt: model.latestAt
            isLastTurn: index === root.turnCount - 1
            frozenNow: root.frozenNow
        }

        // New turns and words bring the newest text into view; nothing else
        // does (a finalised turn, added punctuation, the panel's first
        // showing), so a rep who scrolled up stays there. Rows settle their
        // layout over the next frames, later still when frames come late,
        // so the list keeps its end in view through every change of its
        // height until the rep moves it.
        function scrollToBottom() {
            list.followsEnd = true
            Qt.callLater(list.toEnd)
        }
        function toEnd() { if (list.followsEnd) list.positionViewAtEnd() }
        property bool followsEnd: false
        function repMovesIt() { list.followsEnd = false }
        onContentHeightChanged: if (list.followsEnd) Qt.callLater(list.toEnd)
        onOriginYChanged: if (list.followsEnd) Qt.callLater(list.toEnd)
        onMovementStarted: list.repMovesIt()
        Connections {
            target: list.ScrollBar.vertical
            function onPressedChanged() { if (list.ScrollBar.vertical.pressed) list.repMovesIt() }
        }
    }

    readonly property int lastTurnWordCount: root.viewModel ? root.viewModel.lastTurnWordCount : -1
    onLastTurnWordCountChanged: list.scrollToBottom()
    onTurnCountChanged: list.scrollToBottom()
}

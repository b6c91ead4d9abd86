import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Summary

// The end-of-call screen over the live-call window: a dimmed backdrop and one
// card with the header, the follow-up slot, the call's figures, the analysis
// request and the two actions. It keeps no call data of its own.
Item {
    id: root

    property QtObject session
    property QtObject viewModels
    property var onStartAnotherCall: null
    property var onBackToMenu: null
    // A fixed moment that replaces the animation clock; undefined in the running app.
    property var frozenNow
    property var pinnedAppearedAt
    property var initialProposed
    property var initiallyResolved
    property QtObject analysisRequest

    // The card's "Open Settings": the host opens the settings window on `pane`.
    signal settingsPaneRequested(string pane)

    property var appearedAt: root.pinnedAppearedAt
    property bool animationComplete: SummaryRules.startsComplete(root.frozenNow, root.pinnedAppearedAt)
    property bool isBookingFormOpen: root.initialProposed !== undefined && root.initialProposed !== null
    property date clockNow: new Date()
    readonly property var now: root.frozenNow !== undefined && root.frozenNow !== null ? root.frozenNow : root.clockNow
    readonly property real fillProgress: root.appearedAt ? SummaryRules.fillProgress(root.now, root.appearedAt) : 0

    objectName: "endOfCallSummary"
    Accessible.role: Accessible.Grouping
    Accessible.name: root.accessibilityLabel
    readonly property string accessibilityLabel: figures.accessibilityLabel

    SummaryFigures {
        id: figures
        viewModels: root.viewModels
    }

    // True once the card has its final width after a layout change.
    readonly property bool layoutSettled: cardFrame.width === cardFrame.targetWidth
    property bool layoutAnimated: false

    Component.onCompleted: {
        if (!root.appearedAt) root.appearedAt = new Date()
        finishTimer.start()
        // The first layout is placed, not animated; later layout changes ease.
        firstLayoutPlaced.start()
        Qt.callLater(root.focusFirstControl)
    }
    // The keyboard starts inside the summary once it shows, where a Return
    // pressed at once changes nothing: on an open booking form's Type choice,
    // else on the card itself, from where Tab reaches the controls. Not on the
    // collapsed row: a Return there opens an empty form, and a detection still
    // running would then never fill it.
    function focusFirstControl() {
        if (root.visible && !appointmentSlot.focusForm()) FocusMoves.moveTo(summaryCard)
    }
    // A form that shows later takes the keyboard only from where the summary
    // put it: a rep who has moved on keeps their place.
    function followOpenedForm() {
        if (root.visible && FocusMoves.focusedItem(root.Window.window) === summaryCard) appointmentSlot.focusForm()
    }
    onVisibleChanged: if (root.visible) root.focusFirstControl()
    Timer {
        id: firstLayoutPlaced
        interval: 0
        onTriggered: root.layoutAnimated = true
    }

    // The 1.6 s animation: a frame clock of at most 30 per second, then the final state for good.
    Timer {
        id: finishTimer
        interval: 1600
        onTriggered: root.animationComplete = true
    }
    Timer {
        interval: 33
        repeat: true
        running: !root.animationComplete && !!root.appearedAt
        onTriggered: root.clockNow = new Date()
    }

    function setFormOpen(open) {
        if (open !== root.isBookingFormOpen) root.isBookingFormOpen = open
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: TalvoranexColors.summaryOverlayBackground
        MouseArea { anchors.fill: parent }  // nothing behind the summary takes clicks
    }

    Item {
        id: cardFrame
        readonly property real maxWidth: root.isBookingFormOpen ? TalvoranexMetrics.summaryCardWideMaxWidth
                                                                : TalvoranexMetrics.summaryCardMaxWidth
        readonly property real targetWidth: Math.max(0, Math.min(maxWidth, root.width - 2 * TalvoranexMetrics.summaryCardWindowMargin))
        width: targetWidth
        height: card.implicitHeight
        anchors.centerIn: parent
        Behavior on width {
            enabled: root.layoutAnimated
            NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
        }

        // The shadow as soft rounded layers behind the unlayered card, so every backend draws it.
        Repeater {
            model: 4
            Rectangle {
                required property int index
                x: -spread
                y: TalvoranexMetrics.summaryCardShadowYOffset / 2 - spread + index * 3
                width: cardFrame.width + 2 * spread
                height: cardFrame.height + 2 * spread
                readonly property real spread: (index + 1) * TalvoranexMetrics.summaryCardShadowRadius / 8
                radius: TalvoranexMetrics.summaryCardCornerRadius + spread
                color: TalvoranexColors.summaryCardShadow
                opacity: 0.07
            }
        }

        Rectangle {
            id: summaryCard
            objectName: "summaryCard"
            anchors.fill: parent
            radius: TalvoranexMetrics.summaryCardCornerRadius
            color: TalvoranexColors.summaryCardBackground
            border.width: 1
            border.color: TalvoranexColors.warmBorder
        }

        ColumnLayout {
            id: card
            width: parent.width
            spacing: 0

            // Header
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: TalvoranexMetrics.summaryHeaderPaddingTop
                Layout.leftMargin: TalvoranexMetrics.summaryHorizontalPadding
                Layout.rightMargin: TalvoranexMetrics.summaryHorizontalPadding
                spacing: TalvoranexMetrics.summaryHeaderGap

                Rectangle {
                    implicitWidth: TalvoranexMetrics.summaryCheckBadgeSize
                    implicitHeight: TalvoranexMetrics.summaryCheckBadgeSize
                    radius: width / 2
                    color: TalvoranexColors.summaryCheckBadgeBackground
                    border.width: 1
                    border.color: TalvoranexColors.summaryCheckBadgeBorder
                    Accessible.ignored: true
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: "checkmark"
                        size: 13
                        font.bold: true
                        color: TalvoranexColors.warmPositiveText
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    TxText {
                        text: "Call complete"
                        font: TalvoranexFonts.tracked(TalvoranexFonts.summaryHeading, -0.17)
                        color: TalvoranexColors.warmInk
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    TxText {
                        objectName: "subtitle"
                        Layout.fillWidth: true
                        text: root.session ? SummaryRules.subtitle(root.session.repName, root.session.activeScriptName,
                                                                   root.session.lastCallDuration) : ""
                        font: TalvoranexFonts.summarySubtitle
                        color: TalvoranexColors.warmLabel
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }

            // Middle: the slot, then the figures; side by side while the booking form is open.
            GridLayout {
                id: middle
                objectName: "middleSection"
                Layout.fillWidth: true
                Layout.topMargin: TalvoranexMetrics.summarySectionTopSpacing
                Layout.leftMargin: TalvoranexMetrics.summaryHorizontalPadding
                Layout.rightMargin: TalvoranexMetrics.summaryHorizontalPadding
                flow: root.isBookingFormOpen ? GridLayout.LeftToRight : GridLayout.TopToBottom
                rows: root.isBookingFormOpen ? 1 : 2
                columns: root.isBookingFormOpen ? 2 : 1
                columnSpacing: TalvoranexMetrics.summaryWideColumnSpacing
                rowSpacing: TalvoranexMetrics.summarySectionTopSpacing

                AppointmentSlotView {
                    id: appointmentSlot
                    objectName: "appointmentSlot"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    session: root.session
                    initialProposed: root.initialProposed
                    initiallyResolved: root.initiallyResolved
                    onFormVisibilityChange: open => {
                        root.setFormOpen(open)
                        if (open) Qt.callLater(root.followOpenedForm)
                    }
                    onConnectCalcom: root.settingsPaneRequested("calendar")
                }

                ColumnLayout {
                    objectName: "statsColumn"
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: !root.isBookingFormOpen
                    Layout.preferredWidth: root.isBookingFormOpen ? TalvoranexMetrics.summaryStatsColumnWidth : -1
                    Layout.maximumWidth: root.isBookingFormOpen ? TalvoranexMetrics.summaryStatsColumnWidth : Number.POSITIVE_INFINITY
                    spacing: TalvoranexMetrics.summaryMetricStripTopSpacing

                    TxText {
                        objectName: "estimateUnavailable"
                        visible: figures.isV2
                        Layout.fillWidth: true
                        text: "Live-call estimate unavailable for this engine."
                        font: TalvoranexFonts.summaryCaption
                        color: TalvoranexColors.warmLabel
                        wrapMode: Text.Wrap
                    }

                    ColumnLayout {
                        objectName: "qualityRow"
                        visible: !figures.isV2
                        Layout.fillWidth: true
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: TalvoranexMetrics.summaryScoreRowGap
                            TxText {
                                Layout.alignment: Qt.AlignBaseline
                                text: "QUALITY SCORE"
                                font: TalvoranexFonts.tracked(TalvoranexFonts.summaryEyebrow, 1.4)
                                color: TalvoranexColors.warmLabel
                            }
                            Item { Layout.fillWidth: true; Layout.minimumWidth: TalvoranexMetrics.summaryScoreRowGap }
                            TxText {
                                objectName: "score"
                                Layout.alignment: Qt.AlignBaseline
                                text: String(figures.score)
                                font: TalvoranexFonts.summaryScore
                                color: TalvoranexColors.warmInk
                            }
                            TxText {
                                Layout.alignment: Qt.AlignBaseline
                                Layout.leftMargin: -TalvoranexMetrics.summaryScoreRowGap
                                text: "/100"
                                font: TalvoranexFonts.summaryScoreDenominator
                                color: TalvoranexColors.warmLabel
                            }
                        }
                        SummaryQualityBar {
                            objectName: "qualityBar"
                            Layout.fillWidth: true
                            Layout.topMargin: TalvoranexMetrics.summaryQualityBarTopSpacing
                            score: figures.score
                            fillProgress: root.fillProgress
                        }
                        TxText {
                            Layout.fillWidth: true
                            Layout.topMargin: TalvoranexMetrics.summaryCaptionTopSpacing
                            text: "Live-call estimate \u2014 unverified heuristic, separate from cited analysis."
                            font: TalvoranexFonts.summaryCaption
                            color: TalvoranexColors.warmLabel
                            wrapMode: Text.Wrap
                        }
                    }

                    SummaryMetricStrip {
                        objectName: "metricStrip"
                        Layout.fillWidth: true
                        figures: figures
                        columns: root.isBookingFormOpen ? 2 : figures.visibleMetrics.length
                        gridded: root.isBookingFormOpen
                    }

                    AnalysisRequestSection {
                        objectName: "analysisSection"
                        visible: !!root.analysisRequest
                        Layout.fillWidth: true
                        viewModel: root.analysisRequest
                    }
                }
            }

            // Actions
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: TalvoranexMetrics.summarySectionTopSpacing
                Layout.leftMargin: TalvoranexMetrics.summaryHorizontalPadding
                Layout.rightMargin: TalvoranexMetrics.summaryHorizontalPadding
                Layout.bottomMargin: TalvoranexMetrics.summaryActionRowBottomPadding
                spacing: TalvoranexMetrics.summaryActionRowGap
                SummaryButton {
                    objectName: "backToMenu"
                    label: "Back to menu"
                    onClicked: if (root.onBackToMenu) root.onBackToMenu()
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: TalvoranexMetrics.summaryActionRowGap }
                SummaryButton {
                    objectName: "startAnotherCall"
                    primary: true
                    label: "Start another call"
                    onClicked: if (root.onStartAnotherCall) root.onStartAnotherCall()
                }
            }
        }
    }
}

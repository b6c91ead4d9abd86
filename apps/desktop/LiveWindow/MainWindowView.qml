import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance
import Talvoranex.LiveWindow
import "Curves.js" as Curves

// The live-call window: the title bar over the transcript column and the
// coaching column (or the idle panel), status banners, the connection-lost
// overlay, and the end-of-call summary faded in over everything. It keeps
// no call state: it reads the controller and the guidance hub and acts only
// through them.
Rectangle {
    id: root

    // The session controller (CoachingSessionState).
    property var session: null
    property var frozenNow: null
    // The guidance hub (CoachingViewModels).
    property var viewModels: null
    // Functions, or null; run last by the summary's two actions.
    property var startAnotherCall: null
    property var exitToHome: null
    // Makes the end-of-call summary; it is given session, viewModels,
    // onStartAnotherCall, onBackToMenu, frozenNow, pinnedAppearedAt,
    // initialProposed, initiallyResolved and analysisRequest.
    property Component summaryComponent: null

    readonly property bool isActive: !!root.session && root.session.isActive
    readonly property bool overlayCondition: !!root.session && LiveWindowRules.isOverlayCondition(root.session.connectionBannerState)
    readonly property bool isV2: !!root.viewModels && root.viewModels.engineMode === Coaching.EngineSessionMode.V2
    readonly property var interruptCard: root.viewModels ? root.viewModels.objectionsSignals.displayState : null
    // Coaching.CardKind of the objections and signals card shown, or -1.
    readonly property int interruptKind: root.interruptCard && !root.interruptCard.isIdle ? root.interruptCard.kind : -1
    readonly property var moveContent: root.viewModels ? root.viewModels.moveCard.content : undefined
    readonly property var guidanceStatus: root.viewModels ? root.viewModels.guidance.status : undefined
    readonly property var activeIntervention: root.viewModels ? root.viewModels.intervention.active : undefined
    readonly property bool showsStatusPill: root.isActive && (root.isV2 ? root.guidanceStatus !== undefined && root.guidanceStatus !== null
                                                           : !!root.moveContent && root.interruptKind !== Coaching.CardKind.Objection)
    readonly property string pillStatus: !root.showsStatusPill ? "" : root.isV2 ? root.guidanceStatus : root.moveContent.status
    readonly property int pillLanguage: root.isV2 ? root.viewModels.guidance.language : Coaching.GuidanceLanguage.En
    readonly property string captureBanner: root.session ? LiveWindowRules.captureBanner(root.session.captureBannerState) : ""
    readonly property bool hasStatusBanner: !!root.session && (!!root.session.autoEndWarning
        || LiveWindowRules.isReconnecting(root.session.connectionBannerState) || root.captureBanner !== ""
        || root.session.repAudioLost || (root.session.coachingErrorMessage !== undefined && root.session.coachingErrorMessage !== null))
    readonly property bool showsSummary: !!root.session && root.session.showEndOfCallSummary

    function runSummaryAction(outer) {
        root.viewModels.resetAllForNewCall()
        root.session.dismissSummary()
        if (outer) outer()
    }

    // The idle screen's way out, the summary's "Back to menu" road; not while
    // a call runs or starts, nor under the summary.
    readonly property bool canGoHome: !!root.session && !root.isActive && !root.session.isStarting && !root.showsSummary
    function goHome() { root.runSummaryAction(root.exitToHome) }
    Shortcut {
        sequence: "Escape"
        enabled: root.canGoHome
        onActivated: root.goHome()
    }

    // Focus on arrival: "Start call" while idle; during a call the coaching
    // column, so that End call is not one stray key away, without a ring
    // around the whole column until the keys are used there.
    // The summary keeps the keyboard while it shows.
    function focusPrimaryAction() {
        if (root.showsSummary) return
        if (!root.isActive) {
            FocusMoves.moveTo(startCallButton)
            return
        }
        coachingScroll.arrivedQuietly = true
        FocusMoves.moveTo(coachingScroll)
    }
    Component.onCompleted: Qt.callLater(root.focusPrimaryAction)
    onIsActiveChanged: Qt.callLater(root.focusPrimaryAction)
    onShowsSummaryChanged: Qt.callLater(root.focusPrimaryAction)

    implicitWidth: TalvoranexMetrics.minWindowWidth
    implicitHeight: TalvoranexMetrics.minWindowHeight
    color: TalvoranexColors.warmCanvas

    ColumnLayout {
        objectName: "windowBody"
        anchors.fill: parent
        spacing: 0
        // Inert behind the summary: Tab and keys stay with the summary's controls.
        enabled: !root.showsSummary

        TitleBarView {
            objectName: "titleBar"
            // Over the columns: its buttons' tooltips hang below it.
            z: 1
            Layout.fillWidth: true
            session: root.session
            frozenNow: root.frozenNow
        }

        Item {
            id: container
            objectName: "columns"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Transcript column.
            Rectangle {
                id: leftColumn
                objectName: "leftColumn"
                width: Math.round(0.42 * container.width * 1000) / 1000
                height: container.height
                color: TalvoranexColors.warmSurface
                opacity: root.overlayCondition ? 0.45 : 1
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    ChipsRowView {
                        objectName: "chipsRow"
                        visible: !root.isV2
                        viewModel: root.viewModels ? root.viewModels.chips : null
                        isActive: root.isActive && !root.overlayCondition
                        frozenNow: root.frozenNow
                    }
                    TranscriptPanelView {
                        objectName: "transcriptPanel"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        session: root.session
                        viewModel: root.viewModels ? root.viewModels.transcript : null
                        frozenNow: root.frozenNow
                        bottomAnchorID: "transcript-bottom-anchor"
                    }
                }
                Rectangle {
                    objectName: "leftColumnHairline"
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: TalvoranexColors.warmChipNeutral
                }
            }

            // Coaching column, or the idle panel before a call.
            Rectangle {
                id: rightColumn
                objectName: "rightColumn"
                x: leftColumn.width
                width: container.width - leftColumn.width
                height: container.height
                color: TalvoranexColors.warmCanvas

                Item {
                    id: coachingColumn
                    objectName: "coachingColumn"
                    visible: root.isActive
                    anchors.fill: parent
                    clip: true
                    enabled: !root.overlayCondition
                    opacity: root.overlayCondition ? 0.28 : 1
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }

                    // The header and the cards, scrolled by wheel and keys when
                    // taller than the room above the banners.
                    Flickable {
                        id: coachingScroll
                        objectName: "coachingScroll"
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: bannerInset.top
                        contentWidth: width
                        contentHeight: coachingContent.implicitHeight + TalvoranexMetrics.warmColumnPaddingTop
                                       + TalvoranexMetrics.warmColumnPaddingBottom
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        activeFocusOnTab: true
                        // Given the focus on a call's start rather than reached by the keys.
                        property bool arrivedQuietly: false
                        onActiveFocusChanged: if (!coachingScroll.activeFocus) coachingScroll.arrivedQuietly = false
                        ScrollBar.vertical: ScrollBar { objectName: "coachingScrollBar"; policy: ScrollBar.AsNeeded }

                        function scrollBy(dy) {
                            coachingScroll.contentY = Math.max(0, Math.min(coachingScroll.contentHeight - coachingScroll.height,
                                                                           coachingScroll.contentY + dy))
                        }
                        Keys.onPressed: function(event) {
                            const page = coachingScroll.height - 40
                            const step = { [Qt.Key_Up]: -40, [Qt.Key_Down]: 40, [Qt.Key_PageUp]: -page, [Qt.Key_PageDown]: page,
                                           [Qt.Key_Home]: -coachingScroll.contentHeight, [Qt.Key_End]: coachingScroll.contentHeight }[event.key]
                            if (step === undefined) return
                            coachingScroll.arrivedQuietly = false
                            coachingScroll.scrollBy(step)
                            event.accepted = true
                        }

                        ColumnLayout {
                            id: coachingContent
                            x: TalvoranexMetrics.warmColumnPaddingHorizontal
                            y: TalvoranexMetrics.warmColumnPaddingTop
                            width: coachingScroll.width - 2 * TalvoranexMetrics.warmColumnPaddingHorizontal
                            spacing: 0

                            RowLayout {
                                objectName: "coachingHeader"
                                Layout.fillWidth: true
                                spacing: TalvoranexMetrics.warmBreadcrumbRowGap
                                PhaseBreadcrumbView {
                                    objectName: "breadcrumb"
                                    Layout.fillWidth: true
                                    viewModel: root.viewModels ? root.viewModels.breadcrumb : null
                                    frozenNow: root.frozenNow
                                }
                                // Fades with the 0.2 s change an objection card brings.
                                StatusPillView {
                                    id: statusPill
                                    objectName: "statusPill"
                                    property string lastStatus: ""
                                    readonly property string shownStatus: root.pillStatus
                                    onShownStatusChanged: if (statusPill.shownStatus !== "") statusPill.lastStatus = statusPill.shownStatus
                                    opacity: root.showsStatusPill ? 1 : 0
                                    visible: opacity > 0
                                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                                    status: root.showsStatusPill ? root.pillStatus : statusPill.lastStatus
                                    language: root.pillLanguage
                                }
                            }

                            ColumnLayout {
                                objectName: "v2GuidanceStack"
                                visible: root.isV2
                                Layout.fillWidth: true
                                spacing: 0
                                InterventionHeroView {
                                    objectName: "interventionHero"
                                    Layout.topMargin: visible ? TalvoranexMetrics.warmCoachingSectionGap : 0
                                    viewModel: root.viewModels ? root.viewModels.intervention : null
                                }
                                GuidancePanelView {
                                    objectName: "guidancePanel"
                                    Layout.topMargin: TalvoranexMetrics.warmCoachingSectionGap
                                    viewModel: root.viewModels ? root.viewModels.guidance : null
                                    onRequestHelp: root.overlayCondition ? null : function() { root.session.requestHelp() }
                                    helpPending: !!root.session && root.session.helpRequest.isPending
                                    helpUnavailable: !!root.session && root.session.helpRequest.isUnavailable
                                    isDemoted: root.activeIntervention !== undefined && root.activeIntervention !== null
                                }
                                WarmListeningStrip {
                                    objectName: "listeningStrip"
                                    Layout.topMargin: TalvoranexMetrics.warmCoachingSectionGap
                                    visible: opacity > 0
                                    opacity: root.activeIntervention === undefined || root.activeIntervention === null ? 1 : 0
                                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                                    message: root.pillLanguage === Coaching.GuidanceLanguage.De
                                             ? "Kein Hinweis nötig — das Gespräch läuft in die richtige Richtung"
                                             : "Nothing to prompt — the call is going where it should"
                                    frozenNow: root.frozenNow
                                }
                            }

                            ColumnLayout {
                                objectName: "v1CoachingStack"
                                visible: !root.isV2
                                Layout.fillWidth: true
                                spacing: 0

                                MoveCardView {
                                    objectName: "moveCardView"
                                    Layout.topMargin: TalvoranexMetrics.warmCoachingSectionGap
                                    viewModel: root.viewModels ? root.viewModels.moveCard : null
                                    frozenNow: root.frozenNow
                                    interruptActive: root.interruptKind !== -1
                                }

                                ObjectionsSignalsView {
                                    objectName: "objectionsSignalsView"
                                    Layout.topMargin: TalvoranexMetrics.warmCoachingSectionGap
                                    viewModel: root.viewModels ? root.viewModels.objectionsSignals : null
                                    frozenNow: root.frozenNow
                                }

                                DiscoveryCoverageView {
                                    objectName: "discoveryCoverageView"
                                    Layout.topMargin: visible ? TalvoranexMetrics.warmCoachingSectionGap : 0
                                    viewModel: root.viewModels ? root.viewModels.discovery : null
                                    frozenNow: root.frozenNow
                                }
                            }

                        }
                    }

                    // The scroll area's ring, drawn inside the column's clip.
                    WarmFocusRing {
                        objectName: "coachingScrollFocusRing"
                        anchors.fill: coachingScroll
                        anchors.margins: TalvoranexMetrics.warmFocusRingWidth
                        showing: coachingScroll.activeFocus && !coachingScroll.arrivedQuietly
                        cornerRadius: TalvoranexMetrics.warmCardCornerRadius
                    }

                    // The status banners in the column's bottom inset, in sight
                    // whatever the height of the cards above.
                    Item {
                        id: bannerInset
                        objectName: "bannerInset"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: statusBanners.visible ? statusBanners.implicitHeight + TalvoranexMetrics.warmColumnPaddingBottom : 0

                        ColumnLayout {
                            id: statusBanners
                            objectName: "statusBanners"
                            // Also while the last banner fades out.
                            visible: root.hasStatusBanner || autoEndSlot.opacity > 0 || reconnectingBanner.opacity > 0
                                     || customerAudioBanner.opacity > 0 || microphoneBanner.opacity > 0 || coachingErrorBanner.opacity > 0
                            x: TalvoranexMetrics.warmColumnPaddingHorizontal
                            width: parent.width - 2 * TalvoranexMetrics.warmColumnPaddingHorizontal
                            spacing: TalvoranexMetrics.warmCoachingSectionGap

                            Loader {
                                id: autoEndSlot
                                objectName: "autoEndBannerSlot"
                                readonly property var warning: root.isActive ? root.session.autoEndWarning : undefined
                                // The warning shown, kept while the banner fades out.
                                property var lastWarning: null
                                onWarningChanged: if (autoEndSlot.warning) autoEndSlot.lastWarning = autoEndSlot.warning
                                active: autoEndSlot.opacity > 0
                                visible: active
                                opacity: autoEndSlot.warning ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                                Layout.fillWidth: true
                                sourceComponent: AutoEndBanner {
                                    objectName: "autoEndBanner"
                                    warning: autoEndSlot.warning ? autoEndSlot.warning : autoEndSlot.lastWarning
                                    frozenNow: root.frozenNow
                                    session: root.session
                                    onKeepGoing: function() { root.session.keepCallGoing() }
                                }
                            }
                            SlimBanner {
                                id: reconnectingBanner
                                objectName: "reconnectingBanner"
                                visible: opacity > 0
                                opacity: !!root.session && LiveWindowRules.isReconnecting(root.session.connectionBannerState) ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                                iconName: "arrow.triangle.2.circlepath"
                                message: "Reconnecting…"
                                tint: "warning"
                            }
                            SlimBanner {
                                id: customerAudioBanner
                                objectName: "customerAudioBanner"
                                // The last state shown, kept while the banner fades out.
                                property string lastState: ""
                                readonly property string shownState: root.captureBanner !== "" ? root.captureBanner : customerAudioBanner.lastState
                                readonly property string captureState: root.captureBanner
                                onCaptureStateChanged: if (customerAudioBanner.captureState !== "") customerAudioBanner.lastState = customerAudioBanner.captureState
                                visible: opacity > 0
                                opacity: root.captureBanner !== "" ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                                iconName: customerAudioBanner.shownState === "unavailable" ? "exclamationmark.triangle" : "arrow.triangle.2.circlepath"
                                message: customerAudioBanner.shownState === "unavailable" ? "Customer audio unavailable — continuing on your mic only"
                                                                                         : "Customer audio interrupted — reconnecting…"
                                tint: "warning"
                            }
                            SlimBanner {
                                id: microphoneBanner
                                objectName: "microphoneBanner"
                                visible: opacity > 0
                                opacity: !!root.session && root.session.repAudioLost ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                                iconName: "mic.slash"
                                message: "No microphone signal — check your input device."
                                tint: "warning"
                            }
                            SlimBanner {
                                id: coachingErrorBanner
                                objectName: "coachingErrorBanner"
                                readonly property var error: root.session ? root.session.coachingErrorMessage : undefined
                                property string lastError: ""
                                onErrorChanged: if (typeof coachingErrorBanner.error === "string") coachingErrorBanner.lastError = coachingErrorBanner.error
                                message: typeof coachingErrorBanner.error === "string" ? coachingErrorBanner.error : coachingErrorBanner.lastError
                                visible: opacity > 0
                                opacity: typeof coachingErrorBanner.error === "string" ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                                iconName: "exclamationmark.triangle"
                                tint: "danger"
                            }
                        }
                    }
                }

                ConnectionLostOverlay {
                    objectName: "connectionLostOverlay"
                    anchors.fill: parent
                    visible: opacity > 0
                    opacity: root.isActive && root.overlayCondition ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
                    connectionState: root.session ? root.session.connectionBannerState : null
                }

                ColumnLayout {
                    objectName: "idlePanel"
                    visible: !root.isActive
                    anchors.centerIn: parent
                    width: parent.width - 64
                    spacing: 14

                    StartCallButton {
                        id: startCallButton
                        objectName: "startCallButton"
                        Layout.alignment: Qt.AlignHCenter
                        enabled: !!root.session && !root.session.isStarting
                        startAction: function() { root.session.requestStart() }
                    }
                    TxText {
                        objectName: "idleCopy"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 320
                        Layout.preferredWidth: 320
                        text: "Talvoranex listens to your microphone and the call app you picked. Nothing is recorded until you start."
                        font: TalvoranexFonts.warmBodyCopy
                        color: TalvoranexColors.warmLabel
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: font.pixelSize + 7.8
                    }
                    TxText {
                        objectName: "lastError"
                        visible: !!root.session && root.session.lastError !== undefined && root.session.lastError !== null
                        Layout.fillWidth: true
                        Layout.leftMargin: 24
                        Layout.rightMargin: 24
                        text: visible ? root.session.lastError : ""
                        font: TalvoranexFonts.warmCaption
                        color: TalvoranexColors.warmAccentInk
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    BackToHomeButton {
                        objectName: "backToHomeButton"
                        Layout.alignment: Qt.AlignHCenter
                        enabled: root.canGoHome
                        onClicked: root.goHome()
                    }
                }
            }
        }
    }

    // The end-of-call summary, over the whole window, title bar included.
    Item {
        id: summaryLayer
        objectName: "summaryLayer"
        anchors.fill: parent
        z: 10
        visible: opacity > 0
        opacity: root.showsSummary ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }

        property var summary: null

        function sync() {
            if (root.showsSummary && !summaryLayer.summary && root.summaryComponent) {
                summaryLayer.summary = root.summaryComponent.createObject(summaryLayer, {
                    "width": Qt.binding(function() { return summaryLayer.width }),
                    "height": Qt.binding(function() { return summaryLayer.height }),
                    "session": root.session,
                    "viewModels": root.viewModels,
                    "onStartAnotherCall": function() { root.runSummaryAction(root.startAnotherCall) },
                    "onBackToMenu": function() { root.runSummaryAction(root.exitToHome) },
                    "frozenNow": root.frozenNow,
                    "pinnedAppearedAt": null,
                    "initialProposed": null,
                    "initiallyResolved": null,
                    "analysisRequest": root.session.analysisRequest
                })
            } else if (!root.showsSummary && summaryLayer.opacity === 0 && summaryLayer.summary) {
                summaryLayer.summary.destroy()
                summaryLayer.summary = null
            }
        }
        onOpacityChanged: sync()
        Connections {
            target: root
            function onShowsSummaryChanged() { summaryLayer.sync() }
        }
        Component.onCompleted: sync()
    }
}

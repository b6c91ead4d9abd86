import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// The signed-in home screen: title bar, greeting with the header cluster, at
// most one banner, and the call setup card beside (wide) or above (stacked)
// the activity cards. A copy of the start section is pinned to the bottom
// while the card's own is scrolled away or cut off.
Item {
    id: root
    property var viewModel: null
    property var flow: null
    property var session: null
    property var scripts: null
    property var capture: null
    property var updateAvailability: null
    property var onInstallUpdate: null
    property var onOpenSettings: null
    property var frozenNow: null
    property string greetingName: ""
    property string displayName: "Rep"
    property string email: ""
    property bool startSectionPinned: false
    readonly property alias scrollView: flick

    implicitWidth: 1240
    implicitHeight: 820

    HomeScreenTask { model: root.viewModel }

    Rectangle { anchors.fill: parent; color: TalvoranexColors.warmCanvas }

    readonly property var setupCard: (viewport.stacked ? stackedRail : wideRail).item

    Component {
        id: railComponent
        CallSetupCard {
            viewModel: root.viewModel
            flow: root.flow
            session: root.session
            scripts: root.scripts
            capture: root.capture
            fillsHeight: !viewport.stacked
            // The start section moves with the card's height, without scrolling.
            onHeightChanged: Qt.callLater(root.updatePin)
        }
    }
    Component {
        id: activityComponent
        ColumnLayout {
            spacing: TalvoranexMetrics.warmHomeBlockGap
            TodayStatsCard { viewModel: root.viewModel }
            BookedAppointmentsCard { viewModel: root.viewModel; frozenNow: root.frozenNow }
            RecentCallsCard { viewModel: root.viewModel; frozenNow: root.frozenNow; fillsHeight: !viewport.stacked }
        }
    }

    // Measured against the whole viewport, not the part the bar leaves: the
    // bar's own height must not keep the section it copies cut off.
    function updatePin() {
        const section = root.setupCard ? root.setupCard.startSection : null
        if (!section || !section.visible) { setPinned(false); return }
        const top = section.mapToItem(flick, 0, 0).y
        setPinned(HomeTexts.startSectionPinned(top, section.height, viewport.height))
    }
    // Crossing the breakpoint builds a new card.
    onSetupCardChanged: Qt.callLater(root.updatePin)
    // The section also moves inside its card as the card's blocks load.
    Connections {
        target: root.setupCard ? root.setupCard.startSection : null
        function onYChanged() { Qt.callLater(root.updatePin) }
        function onVisibleChanged() { Qt.callLater(root.updatePin) }
    }
    function setPinned(pinned) { if (root.startSectionPinned !== pinned) root.startSectionPinned = pinned }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // The live window's title bar, loaded by URL: it carries the sign-out
        // control while no call is active.
        Loader {
            objectName: "titleBar"
            Layout.fillWidth: true
            source: "qrc:/qt-project.org/imports/Talvoranex/LiveWindow/TitleBarView.qml"
            onLoaded: item.session = Qt.binding(() => root.session)
        }

        Item {
            id: viewport
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property bool stacked: HomeTexts.isStacked(width)
            onHeightChanged: root.updatePin()

            Flickable {
                id: flick
                anchors.fill: parent
                // The bar is an inset: what it covers scrolls up above it.
                anchors.bottomMargin: root.startSectionPinned ? pinnedBar.height : 0
                Behavior on anchors.bottomMargin { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
                contentWidth: width
                contentHeight: Math.max(content.implicitHeight + 2 * TalvoranexMetrics.warmHomePadding, viewport.height)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                onContentYChanged: root.updatePin()

                ColumnLayout {
                    id: content
                    x: TalvoranexMetrics.warmHomePadding
                    y: TalvoranexMetrics.warmHomePadding
                    width: flick.width - 2 * TalvoranexMetrics.warmHomePadding
                    spacing: TalvoranexMetrics.warmHomeBlockGap
                    onImplicitHeightChanged: Qt.callLater(root.updatePin)

                    RowLayout {
                        id: headerRow
                        Layout.fillWidth: true
                        spacing: TalvoranexMetrics.warmHomeBlockGap
                        ColumnLayout {
                            spacing: TalvoranexMetrics.warmHomeGreetingGap
                            Layout.fillWidth: true
                            TextMetrics { id: greetingMetrics; font: greeting.fullFont; text: greeting.text }
                            TxText {
                                id: greeting
                                objectName: "greeting"
                                readonly property font fullFont: TalvoranexFonts.tracked(TalvoranexFonts.warmGreeting, -0.78)
                                // Given less than its full width it shrinks, to 0.7 of its size at most, and only then is cut.
                                readonly property real fit: Math.max(0.7, Math.min(1, width / Math.max(1, Math.ceil(greetingMetrics.advanceWidth))))
                                Layout.fillWidth: true
                                // Its room, from the full size: the size it is drawn at must not feed back.
                                Layout.preferredWidth: Math.ceil(greetingMetrics.advanceWidth)
                                text: HomeTexts.greeting(root.greetingName, root.frozenNow)
                                font: TalvoranexFonts.scaled(fullFont, fit)
                                color: TalvoranexColors.warmInk
                                elide: Text.ElideRight
                            }
                            TxText {
                                id: dateLine
                                objectName: "dateLine"
                                Layout.fillWidth: true
                                text: HomeTexts.dateLine(root.frozenNow)
                                font: TalvoranexFonts.warmGreetingDate
                                color: TalvoranexColors.warmLabel
                                elide: Text.ElideRight
                            }
                        }
                        HomeHeaderCluster {
                            objectName: "headerCluster"
                            viewModel: root.viewModel
                            flow: root.flow
                            session: root.session
                            capture: root.capture
                            updateAvailability: root.updateAvailability
                            onInstallUpdate: root.onInstallUpdate
                            onOpenSettings: root.onOpenSettings
                            displayName: root.displayName
                            email: root.email
                            frozenNow: root.frozenNow
                            // What the date line leaves it at its full width: the pill
                            // gives way first, then the date line and the greeting.
                            offeredWidth: headerRow.width - headerRow.spacing - dateLine.implicitWidth
                        }
                    }

                    // The auth-expired banner replaces every other notice.
                    Rectangle {
                        id: authBanner
                        objectName: "authExpiredBanner"
                        visible: !!root.viewModel && root.viewModel.authExpired
                        Layout.fillWidth: true
                        implicitHeight: expiredRow.implicitHeight + 2 * TalvoranexMetrics.warmHomeStripPaddingVertical
                        radius: TalvoranexMetrics.warmHomeStripCornerRadius
                        color: TalvoranexColors.warmCautionTint
                        border.width: 1
                        border.color: TalvoranexColors.warmCautionBorder
                        RowLayout {
                            id: expiredRow
                            anchors.fill: parent
                            anchors.leftMargin: TalvoranexMetrics.warmHomeStripPaddingHorizontal
                            anchors.rightMargin: TalvoranexMetrics.warmHomeStripPaddingHorizontal
                            spacing: TalvoranexMetrics.warmInsetGlyphGap
                            SymbolIcon { symbol: "person.crop.circle.badge.exclamationmark"; size: TalvoranexMetrics.warmHomeStripGlyphSize; color: TalvoranexColors.warmCautionText }
                            TxText { text: "Session expired — sign in again."; font: TalvoranexFonts.warmHomeStripText; color: TalvoranexColors.warmCautionText }
                            Item { Layout.fillWidth: true; Layout.minimumWidth: TalvoranexMetrics.warmHomeBlockGap }
                            Rectangle {
                                implicitWidth: signOutLabel.implicitWidth + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingHorizontal
                                implicitHeight: signOutLabel.implicitHeight + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingVertical
                                radius: height / 2
                                color: "transparent"
                                border.width: 1
                                border.color: Qt.rgba(TalvoranexColors.warmCautionText.r, TalvoranexColors.warmCautionText.g, TalvoranexColors.warmCautionText.b, 0.3)
                                TxText { id: signOutLabel; anchors.centerIn: parent; text: "Sign out"; font: TalvoranexFonts.warmHomeTag; color: TalvoranexColors.warmCautionText }
                                TapHandler { onTapped: root.viewModel.requestSignOut() }
                                WarmKeyAction { onActivated: root.viewModel.requestSignOut() }
                            }
                        }
                    }
                    HomeBanner {
                        id: banner
                        objectName: "homeBanner"
                        readonly property var state: root.viewModel && root.session && !root.viewModel.authExpired
                            ? (root.viewModel.micGranted, root.viewModel.screenGranted, root.viewModel.credits, root.viewModel.recentCalls,
                               root.session.hasPassedPreFlight, root.capture ? root.capture.status : null,
                               HomeTexts.banner(root.viewModel.bannerStateFor(root.capture)))
                            : ({})
                        visible: state.headline !== undefined
                        tint: state.tint || "warning"
                        iconName: state.iconName || ""
                        headline: state.headline || ""
                        detail: state.detail || ""
                        actionTitle: state.actionTitle || ""
                        action: (state.pane || "").length > 0 ? () => root.viewModel.openPrivacySettings(banner.state.pane) : null
                    }

                    TxText {
                        id: settingsNotice
                        objectName: "settingsNotice"
                        visible: !!root.viewModel && root.viewModel.settingsNotice.length > 0
                        Layout.fillWidth: true
                        Layout.topMargin: -TalvoranexMetrics.warmHomeBlockGap / 2
                        wrapMode: Text.Wrap
                        text: root.viewModel ? root.viewModel.settingsNotice : ""
                        font: TalvoranexFonts.warmHomeRowMeta
                        color: TalvoranexColors.warmCautionText
                    }

                    // The grid: rail beside the activity column (wide) or above it
                    // (stacked); crossing the breakpoint builds the cards afresh.
                    HomeWideGrid {
                        objectName: "wideGrid"
                        visible: !viewport.stacked
                        Layout.fillWidth: true
                        // What the viewport leaves under the header and the banner.
                        offeredHeight: viewport.height - 2 * TalvoranexMetrics.warmHomePadding - headerRow.height
                                       - TalvoranexMetrics.warmHomeBlockGap
                                       - (authBanner.visible ? authBanner.height + TalvoranexMetrics.warmHomeBlockGap : 0)
                                       - (banner.visible ? banner.height + TalvoranexMetrics.warmHomeBlockGap : 0)
                                       - (settingsNotice.visible ? settingsNotice.height + TalvoranexMetrics.warmHomeBlockGap / 2 : 0)
                        railWidth: HomeTexts.railWidth(viewport.width)
                        spacing: TalvoranexMetrics.warmHomeBlockGap
                        Loader { id: wideRail; active: !viewport.stacked; sourceComponent: railComponent }
                        Loader { active: !viewport.stacked; sourceComponent: activityComponent }
                    }
                    ColumnLayout {
                        visible: viewport.stacked
                        Layout.fillWidth: true
                        spacing: TalvoranexMetrics.warmHomeBlockGap
                        Loader { id: stackedRail; Layout.fillWidth: true; active: viewport.stacked; sourceComponent: railComponent }
                        Loader { Layout.fillWidth: true; active: viewport.stacked; sourceComponent: activityComponent }
                    }
                }
            }

            Rectangle {
                id: pinnedBar
                objectName: "pinnedStartBar"
                // Slides up from the bottom edge and fades in; the reverse to leave.
                opacity: root.startSectionPinned ? 1 : 0
                visible: opacity > 0
                transform: Translate { y: root.startSectionPinned ? 0 : pinnedBar.height; Behavior on y { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } } }
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: pinnedSection.implicitHeight + 2 * TalvoranexMetrics.warmHomePinnedStartPaddingVertical
                color: TalvoranexColors.warmSurface
                // The shadow cast upward over the scrolled content.
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.top }
                    height: TalvoranexMetrics.warmCardShadowRadius
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: TalvoranexColors.warmCardShadow }
                    }
                }
                Rectangle {
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: 1
                    color: TalvoranexColors.warmBorder
                }
                CallStartSection {
                    id: pinnedSection
                    anchors.centerIn: parent
                    width: Math.min(TalvoranexMetrics.warmHomePinnedStartMaxWidth, parent.width - 2 * TalvoranexMetrics.warmHomePadding)
                    viewModel: root.viewModel
                    flow: root.flow
                    session: root.session
                    capture: root.capture
                    registersShortcut: false
                    Accessible.ignored: true
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// The header's right side: update pill, status-and-credits pill with its
// popover, settings gear and the account menu.
RowLayout {
    id: root
    property var viewModel: null
    property var flow: null
    property var session: null
    property var capture: null
    property var updateAvailability: null
    property var onInstallUpdate: null
    property var onOpenSettings: null
    property string displayName: "Rep"
    property string email: ""
    property var frozenNow: null
    readonly property string status: viewModel && session
        ? (viewModel.health, viewModel.micGranted, viewModel.screenGranted, viewModel.credits, session.hasPassedPreFlight,
           capture ? capture.status : null, viewModel.aggregateStatusFor(capture))
        : "attention"
    readonly property string creditsText: viewModel ? (viewModel.credits, HomeTexts.pillCreditsText(viewModel)) : "—"
    readonly property var credits: viewModel ? viewModel.credits : ({})
    spacing: TalvoranexMetrics.homeHeaderClusterGap

    Rectangle {
        id: updatePill
        objectName: "updatePill"
        visible: !!root.updateAvailability && !!root.updateAvailability.availableVersion && !!root.onInstallUpdate
        implicitWidth: updateRow.implicitWidth + 2 * TalvoranexMetrics.updatePillPaddingHorizontal
        implicitHeight: updateRow.implicitHeight + 2 * TalvoranexMetrics.updatePillPaddingVertical
        radius: height / 2
        color: TalvoranexColors.updatePillBackground
        border.width: 1
        border.color: TalvoranexColors.updatePillBorder
        WarmKeyAction { cornerRadius: updatePill.radius; onActivated: root.onInstallUpdate() }
        WarmToolTip {
            text: "Talvoranex " + (root.updateAvailability ? root.updateAvailability.availableVersion : "") + " is available — install now"
            hovered: updateHover.hovered
        }
        RowLayout {
            id: updateRow
            anchors.centerIn: parent
            spacing: 7
            SymbolIcon { symbol: "arrow.down.to.line"; size: 10; font.weight: Font.Medium; color: TalvoranexColors.warmAccentInk }
            TxText { text: "Update available"; font: TalvoranexFonts.updatePillLabel; color: TalvoranexColors.warmAccentInk }
            TxText { text: "· Install now"; font: TalvoranexFonts.updatePillLabelBold; color: TalvoranexColors.warmAccentInk }
        }
        HoverHandler { id: updateHover }
        TapHandler { onTapped: root.onInstallUpdate() }
    }

    // The pill's label drops the credits, then the headline, when the header
    // offers it less than its full width.
    TextMetrics { id: headlineMetrics; font: TalvoranexFonts.warmHomeStatusPill; text: HomeTexts.pillHeadline(root.status) }
    TextMetrics { id: creditsMetrics; font: root.creditsFont; text: root.creditsText }
    readonly property font creditsFont: TalvoranexFonts.monospacedDigits(TalvoranexFonts.warmHomeStatusPill)
    readonly property real pillFrame: 2 * TalvoranexMetrics.warmHomeStatusPillPaddingHorizontal + TalvoranexMetrics.warmHomeStatusDotSize
                                      + TalvoranexMetrics.homeStatusPillChevronSize + 2 * TalvoranexMetrics.warmHomeStatusPillGap
    readonly property real pillWithHeadline: pillFrame + Math.ceil(headlineMetrics.advanceWidth)
    readonly property real pillFull: pillWithHeadline + 2 * TalvoranexMetrics.warmHomeStatusPillGap + 1 + Math.ceil(creditsMetrics.advanceWidth)
    // The width the header row leaves the cluster; unbounded unless the home screen says.
    property real offeredWidth: Number.POSITIVE_INFINITY
    readonly property real pillOfferedWidth: offeredWidth - 2 * spacing - TalvoranexMetrics.homeGearButtonSize - TalvoranexMetrics.avatarSize
                                             - (updatePill.visible ? updatePill.implicitWidth + spacing : 0)
    readonly property bool pillShowsHeadline: pillFull <= pillOfferedWidth || pillWithHeadline <= pillOfferedWidth
    readonly property bool pillShowsCredits: pillFull <= pillOfferedWidth || !pillShowsHeadline
    readonly property bool pillRaised: pillHover.hovered || popover.opened

    Item {
        objectName: "statusPillFrame"
        implicitWidth: pill.implicitWidth
        implicitHeight: pill.implicitHeight
        WarmShadow {
            anchors.fill: parent
            radius: height / 2
            shadowColor: root.pillRaised ? TalvoranexColors.warmCardShadowRaised : TalvoranexColors.warmCardShadow
            blur: root.pillRaised ? 10 : 7
            offsetY: root.pillRaised ? 8 : 4
            Behavior on blur { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
            Behavior on offsetY { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
        Rectangle {
            id: pill
            objectName: "statusPill"
            anchors.fill: parent
            implicitWidth: pillRow.implicitWidth + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingHorizontal
            implicitHeight: pillRow.implicitHeight + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingVertical
            radius: height / 2
            color: TalvoranexColors.warmSurface
            Accessible.role: Accessible.Button
            Accessible.name: HomeTexts.pillAccessibilityLabel(root.status, root.viewModel)
            WarmKeyAction { cornerRadius: pill.radius; onActivated: popover.opened ? popover.close() : popover.open() }
            WarmToolTip { text: "Status + credits"; hovered: pillHover.hovered }
            RowLayout {
                id: pillRow
                anchors.centerIn: parent
                spacing: TalvoranexMetrics.warmHomeStatusPillGap
                Rectangle {
                    width: TalvoranexMetrics.warmHomeStatusDotSize
                    height: width
                    radius: width / 2
                    color: root.status === "ready" ? TalvoranexColors.warmPositiveFill
                         : root.status === "blocked" ? TalvoranexColors.warmAccentDeep : TalvoranexColors.warmCautionText
                }
                TxText {
                    objectName: "pillHeadline"
                    visible: root.pillShowsHeadline
                    text: HomeTexts.pillHeadline(root.status); font: TalvoranexFonts.warmHomeStatusPill; color: TalvoranexColors.warmInk
                }
                Rectangle { visible: root.pillShowsHeadline && root.pillShowsCredits; width: 1; height: 13; color: TalvoranexColors.warmBorder }
                TxText {
                    objectName: "pillCredits"
                    visible: root.pillShowsCredits
                    text: root.creditsText
                    font: root.creditsFont
                    color: root.credits.state !== "loaded" ? TalvoranexColors.warmLabel
                         : root.credits.value.thresholdState === "low" ? TalvoranexColors.warmCautionText
                         : root.credits.value.thresholdState === "depleted" ? TalvoranexColors.warmAccentInk : TalvoranexColors.warmLabel
                }
                SymbolIcon { symbol: "chevron.down"; size: TalvoranexMetrics.homeStatusPillChevronSize; color: TalvoranexColors.warmLabel }
            }
            HoverHandler { id: pillHover }
            TapHandler { onTapped: popover.opened ? popover.close() : popover.open() }
            StatusPopover {
                id: popover
                y: pill.height + 6
                x: pill.width - width
                viewModel: root.viewModel
                flow: root.flow
                session: root.session
                capture: root.capture
                frozenNow: root.frozenNow
            }
            PopupFocusReturn { popup: popover }
        }
    }

    Item {
        id: gear
        objectName: "settingsButton"
        implicitWidth: TalvoranexMetrics.homeGearButtonSize
        implicitHeight: TalvoranexMetrics.homeGearButtonSize
        WarmKeyAction { onActivated: if (root.onOpenSettings) root.onOpenSettings() }
        WarmToolTip { text: "Settings (Ctrl+,)"; hovered: gearHover.hovered }
        Accessible.role: Accessible.Button
        Accessible.name: "Settings"
        Rectangle {
            anchors.fill: parent
            radius: 9
            color: TalvoranexColors.warmChipNeutral
            opacity: gearHover.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
        SymbolIcon { anchors.centerIn: parent; symbol: "gearshape"; size: 14; font.weight: Font.Medium; color: gearHover.hovered ? TalvoranexColors.warmInk : TalvoranexColors.warmLabel }
        HoverHandler { id: gearHover }
        TapHandler { onTapped: if (root.onOpenSettings) root.onOpenSettings() }
    }

    Rectangle {
        id: avatar
        objectName: "avatar"
        implicitWidth: TalvoranexMetrics.avatarSize
        implicitHeight: TalvoranexMetrics.avatarSize
        radius: width / 2
        color: TalvoranexColors.avatarBackground
        border.width: 1
        border.color: TalvoranexColors.warmBorder
        Accessible.role: Accessible.Button
        Accessible.name: "Account — signed in as " + root.displayName
        WarmKeyAction { cornerRadius: avatar.radius; onActivated: accountMenu.popup(avatar, 0, avatar.height) }
        WarmToolTip {
            // At the window's edge: it opens leftwards.
            anchors.horizontalCenter: undefined
            anchors.right: avatar.right
            text: "Signed in as " + root.displayName
            hovered: avatarHover.hovered
        }
        TxText { anchors.centerIn: parent; text: root.displayName.charAt(0).toUpperCase(); font: TalvoranexFonts.avatarInitial; color: TalvoranexColors.secondaryMutedText }
        HoverHandler { id: avatarHover }
        TapHandler { onTapped: accountMenu.popup() }
        Menu {
            id: accountMenu
            MenuItem { text: root.displayName; enabled: false }
            MenuItem { visible: root.email.length > 0; height: visible ? implicitHeight : 0; text: root.email; enabled: false }
            MenuSeparator {}
            MenuItem { text: "Sign Out"; onTriggered: root.viewModel.requestSignOut() }
        }
        PopupFocusReturn { popup: accountMenu }
    }
}

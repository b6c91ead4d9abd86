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
        implicitWidth: updateRow.implicitWidth + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingHorizontal
        implicitHeight: updateRow.implicitHeight + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingVertical
        radius: height / 2
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmBorder
        WarmKeyAction { cornerRadius: updatePill.radius; onActivated: root.onInstallUpdate() }
        WarmToolTip {
            text: "Talvoranex " + (root.updateAvailability ? root.updateAvailability.availableVersion : "") + " is available — install now"
            hovered: updateHover.hovered
        }
        RowLayout {
            id: updateRow
            anchors.centerIn: parent
            spacing: 7
            SymbolIcon { symbol: "arrow.down.to.line"; size: 10; color: TalvoranexColors.warmInk }
            TxText { text: "Update available"; font: TalvoranexFonts.warmHomeStatusPill; color: TalvoranexColors.warmInk }
            TxText { text: "· Install now"; font: TalvoranexFonts.warmHomeStatusPill; color: TalvoranexColors.warmAccentInk }
        }
        HoverHandler { id: updateHover }
        TapHandler { onTapped: root.onInstallUpdate() }
    }

    Rectangle {
        id: pill
        objectName: "statusPill"
        implicitWidth: pillRow.implicitWidth + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingHorizontal
        implicitHeight: pillRow.implicitHeight + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingVertical
        radius: height / 2
        color: pillHover.hovered ? TalvoranexColors.warmSurfaceMuted : TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmBorder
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
            TxText { text: HomeTexts.pillHeadline(root.status); font: TalvoranexFonts.warmHomeStatusPill; color: TalvoranexColors.warmInk }
            Rectangle { width: 1; height: 13; color: TalvoranexColors.warmBorder }
            TxText {
                text: root.creditsText
                font: TalvoranexFonts.warmHomeStatusPill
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
        SymbolIcon { anchors.centerIn: parent; symbol: "gearshape"; size: 14; color: gearHover.hovered ? TalvoranexColors.warmInk : TalvoranexColors.warmLabel }
        HoverHandler { id: gearHover }
        TapHandler { onTapped: if (root.onOpenSettings) root.onOpenSettings() }
    }

    Rectangle {
        id: avatar
        objectName: "avatar"
        implicitWidth: 30
        implicitHeight: 30
        radius: 15
        color: TalvoranexColors.warmChrome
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
        TxText { anchors.centerIn: parent; text: root.displayName.charAt(0).toUpperCase(); font: TalvoranexFonts.warmHomeTag; color: TalvoranexColors.warmSurface }
        HoverHandler { id: avatarHover }
        TapHandler { onTapped: accountMenu.popup() }
        Menu {
            id: accountMenu
            MenuItem { text: root.displayName; enabled: false }
            MenuItem { visible: root.email.length > 0; height: visible ? implicitHeight : 0; text: root.email; enabled: false }
            MenuSeparator {}
            MenuItem { text: "Sign Out"; onTriggered: root.viewModel.requestSignOut() }
        }
    }
}

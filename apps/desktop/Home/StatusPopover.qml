import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// The status details under the header pill: server, permissions, pre-flight,
// call application and credits, each with a dot and a detail.
Popup {
    id: root
    property var viewModel: null
    property var flow: null
    property var session: null
    property var capture: null
    property var frozenNow: null
    readonly property color good: TalvoranexColors.warmPositiveFill
    readonly property color caution: TalvoranexColors.warmCautionText
    readonly property color bad: TalvoranexColors.warmAccentDeep
    width: TalvoranexMetrics.statusPopoverWidth
    // Takes the keyboard while open, so Escape closes it and Tab walks its links.
    focus: true
    padding: TalvoranexMetrics.statusPopoverPadding
    background: Rectangle { radius: 14; color: TalvoranexColors.warmSurface; border.width: 1; border.color: TalvoranexColors.warmBorder }

    component Line: RowLayout {
        property color dot
        property string name
        property string detail
        default property alias extra: tail.data
        Layout.fillWidth: true
        spacing: 8
        Rectangle { width: TalvoranexMetrics.homeAppDotSize; height: width; radius: width / 2; color: parent.dot }
        TxText { text: parent.name; font: TalvoranexFonts.warmHomePickerTitle; color: TalvoranexColors.warmInk }
        Item { Layout.fillWidth: true; Layout.minimumWidth: TalvoranexMetrics.homeRowGap }
        TxText { visible: text.length > 0; text: parent.detail; font: TalvoranexFonts.warmHomeRowMeta; color: TalvoranexColors.warmLabel; elide: Text.ElideRight; Layout.maximumWidth: 180 }
        // Takes no room (and no spacing) on lines without trailing controls.
        RowLayout { id: tail; spacing: 8; visible: children.length > 0 }
    }
    component LinkText: TxText {
        signal activated()
        font: TalvoranexFonts.warmHomeRowMeta
        color: TalvoranexColors.warmAccentInk
        TapHandler { onTapped: parent.activated() }
        WarmKeyAction { onActivated: parent.activated() }
    }

    contentItem: ColumnLayout {
        spacing: TalvoranexMetrics.statusPopoverLineSpacing
        Line {
            objectName: "serverLine"
            name: "Server"
            dot: !root.viewModel || root.viewModel.health.state === "loading" ? root.caution
               : root.viewModel.health.state === "loaded" ? root.good : root.bad
            detail: root.viewModel ? (root.viewModel.health, HomeTexts.serverDetail(root.viewModel)) : ""
        }
        Line {
            name: "Microphone"
            dot: root.viewModel && root.viewModel.micGranted ? root.good : root.caution
            detail: root.viewModel && root.viewModel.micGranted ? "Granted" : ""
            LinkText { visible: !root.viewModel || !root.viewModel.micGranted; text: "Open Settings"; onActivated: root.viewModel.openPrivacySettings("Privacy_Microphone") }
        }
        ColumnLayout {
            id: screenLine
            readonly property bool granted: !!root.viewModel && root.viewModel.screenGranted
            Layout.fillWidth: true
            spacing: 3
            Line {
                name: "Call audio"
                dot: screenLine.granted ? root.good : root.caution
                detail: screenLine.granted ? "Granted" : ""
                LinkText { visible: !screenLine.granted; text: "Open Settings"; onActivated: root.viewModel.openPrivacySettings("Privacy_ScreenCapture") }
            }
            // A granted capture permission takes effect in a new process.
            LinkText {
                objectName: "relaunchLink"
                visible: !screenLine.granted
                Layout.leftMargin: TalvoranexMetrics.homeAppDotSize + 8
                text: "Just enabled it? Quit & Reopen"
                onActivated: root.viewModel.relaunchApplication()
            }
        }
        Line {
            id: preFlight
            objectName: "preFlightLine"
            name: "Pre-flight"
            readonly property bool passed: !!root.session && root.session.hasPassedPreFlight
            dot: passed ? root.good : root.caution
            detail: passed && root.viewModel && root.viewModel.preFlightPassedAt
                    ? HomeTexts.passedText(root.viewModel.preFlightPassedAt, root.frozenNow) : ""
            LinkText {
                text: preFlight.passed ? "Run again" : "Run pre-flight check"
                ToolTip.visible: preFlight.passed && runHover.hovered
                ToolTip.text: "Re-verify audio capture and backend connectivity"
                HoverHandler { id: runHover }
                onActivated: { const required = !preFlight.passed; root.close(); root.flow.beginPreFlight(required) }
            }
        }
        Line {
            name: "Call app"
            readonly property string kind: root.capture ? root.capture.status.kind : "noneChosen"
            dot: kind === "notRunning" || kind === "runningNoAudio" ? root.caution : root.good
            detail: root.capture ? (root.capture.status, HomeTexts.callAppDetail(root.capture)) : "Not chosen yet"
        }
        Line {
            name: "Credits"
            readonly property var tile: root.viewModel ? root.viewModel.credits : ({})
            dot: tile.state !== "loaded" ? root.caution
               : tile.value.thresholdState === "ok" ? root.good
               : tile.value.thresholdState === "depleted" ? root.bad : root.caution
            detail: root.viewModel ? (root.viewModel.credits, HomeTexts.creditsLineDetail(root.viewModel)) : ""
        }
    }
}

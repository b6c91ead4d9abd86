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
        TxText { text: parent.name; font: TalvoranexFonts.warmHomePickerTitle; color: TalvoranexColors.warmInk; Layout.minimumWidth: implicitWidth }
        Item { Layout.fillWidth: true; Layout.minimumWidth: TalvoranexMetrics.homeRowGap }
        // Its whole text where the line has room (rounded up: a layout
        // rounding it down would cut a letter), else cut at its tail.
        TxText {
            objectName: "detail"
            visible: text.length > 0
            text: parent.detail
            font: TalvoranexFonts.warmHomeRowMeta
            color: TalvoranexColors.warmLabel
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth)
        }
        // Takes no room (and no spacing) on lines without trailing controls.
        RowLayout { id: tail; spacing: 8; visible: implicitWidth > 0 }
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
        // Both permissions read the sound server: neither answering means it is not running.
        ColumnLayout {
            id: soundLines
            readonly property bool micGranted: !!root.viewModel && root.viewModel.micGranted
            readonly property bool callAudioGranted: !!root.viewModel && root.viewModel.screenGranted
            readonly property bool noSoundServer: !micGranted && !callAudioGranted
            Layout.fillWidth: true
            spacing: root.contentItem.spacing
            Line {
                objectName: "microphoneLine"
                name: "Microphone"
                dot: soundLines.micGranted ? root.good : root.caution
                detail: soundLines.micGranted ? "Granted" : soundLines.noSoundServer ? HomeTexts.noSoundServerText : ""
                LinkText {
                    objectName: "microphoneSettingsLink"
                    visible: !soundLines.micGranted && !soundLines.noSoundServer
                    text: "Open Settings"
                    onActivated: root.viewModel.openPrivacySettings("Privacy_Microphone")
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Line {
                    name: "Call audio"
                    dot: soundLines.callAudioGranted ? root.good : root.caution
                    detail: soundLines.callAudioGranted ? "Granted" : ""
                    LinkText { visible: !soundLines.callAudioGranted; text: "Open Settings"; onActivated: root.viewModel.openPrivacySettings("Privacy_ScreenCapture") }
                }
                // The sound server is asked afresh each time: started now, it counts now.
                LinkText {
                    objectName: "checkAgainLink"
                    visible: !soundLines.callAudioGranted
                    Layout.leftMargin: TalvoranexMetrics.homeAppDotSize + 8
                    text: "Just started it? Check again"
                    onActivated: root.viewModel.refreshLocalState()
                }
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
            objectName: "callAppLine"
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

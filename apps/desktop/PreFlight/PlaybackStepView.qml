import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Talvoranex.Design
import Talvoranex.PreFlight

// Step 4: play the recording back and ask whether it came through clearly.
ColumnLayout {
    id: root

    required property PreFlightState state
    // Listen first; with nothing recorded, the answer.
    readonly property Item primaryAction: playButton.enabled ? playButton : yesButton

    spacing: 0

    PlaybackStep {
        id: playback
        state: root.state
    }

    PreFlightStepTitle {
        Layout.fillWidth: true
        title: "Hear your recording"
        subtitle: "Confirm your voice came through clearly before your first real call."
    }

    Rectangle {
        objectName: "playerCard"
        Layout.fillWidth: true
        Layout.topMargin: 22
        implicitHeight: player.implicitHeight + 32
        radius: TalvoranexMetrics.preFlightCardCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmHairline

        RowLayout {
            id: player
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14

            PlayButton { id: playButton }

            Item {
                id: waveform
                objectName: "waveform"
                Layout.fillWidth: true
                Layout.preferredHeight: TalvoranexMetrics.preFlightWaveformHeight
                Accessible.ignored: true
                property int played: 0

                Timer {
                    interval: playback.isPlaying ? 100 : 3600000
                    repeat: true
                    running: true
                    triggeredOnStart: true
                    onTriggered: waveform.played = playback.playedBarCount(playback.waveformHeights.length)
                }
                Connections {
                    target: playback
                    function onIsPlayingChanged() { waveform.played = playback.playedBarCount(playback.waveformHeights.length) }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: TalvoranexMetrics.preFlightWaveformBarGap
                    Repeater {
                        model: playback.waveformHeights
                        delegate: Rectangle {
                            required property int index
                            required property real modelData
                            anchors.verticalCenter: parent.verticalCenter
                            width: TalvoranexMetrics.preFlightWaveformBarWidth
                            height: Math.max(4, modelData * TalvoranexMetrics.preFlightWaveformHeight)
                            radius: TalvoranexMetrics.preFlightWaveformBarCornerRadius
                            color: index < waveform.played ? TalvoranexColors.warmAccentDeep : TalvoranexColors.warmLabel
                        }
                    }
                }
            }

            TxText {
                objectName: "duration"
                text: playback.durationText
                font: TalvoranexFonts.preFlightDuration
                color: TalvoranexColors.warmLabel
            }
        }
    }

    TxText {
        objectName: "playbackError"
        visible: playback.playbackError !== ""
        Layout.topMargin: 8
        Layout.fillWidth: true
        text: playback.playbackError
        font: TalvoranexFonts.preFlightFootnote
        color: TalvoranexColors.warmAccentInk
        wrapMode: Text.WordWrap
    }

    TxText {
        Layout.topMargin: TalvoranexMetrics.preFlightSectionSpacing
        text: "Did you hear yourself clearly?"
        font: TalvoranexFonts.preFlightPrompt
        color: TalvoranexColors.warmInk
    }

    Item { Layout.fillHeight: true; Layout.minimumHeight: TalvoranexMetrics.preFlightSectionSpacing }

    RowLayout {
        Layout.fillWidth: true
        spacing: TalvoranexMetrics.preFlightFooterGap
        PreFlightSecondaryButtonStyle { objectName: "backButton"; text: "Back"; onClicked: playback.recordAgain() }
        Item { Layout.fillWidth: true }
        PreFlightSecondaryButtonStyle { objectName: "noButton"; text: "No, there's an issue"; onClicked: playback.answer(false) }
        PreFlightPrimaryButtonStyle { id: yesButton; objectName: "yesButton"; text: "Yes, sounds good"; onClicked: playback.answer(true) }
    }

    component PlayButton: T.AbstractButton {
        id: playControl
        objectName: "playButton"
        focusPolicy: Qt.TabFocus
        Layout.preferredWidth: TalvoranexMetrics.preFlightPlayButtonSize
        Layout.preferredHeight: TalvoranexMetrics.preFlightPlayButtonSize
        enabled: root.state.capturedRepBytes > 0
        opacity: enabled ? 1 : 0.4
        onClicked: playback.togglePlayback()
        Accessible.name: playback.isPlaying ? "Pause recording" : "Play recording"

        background: Rectangle {
            radius: width / 2
            color: TalvoranexColors.warmChrome
            WarmFocusRing { showing: playControl.activeFocus; cornerRadius: parent.radius }
        }
        contentItem: SymbolIcon {
            symbol: playback.isPlaying ? "pause.fill" : "play.fill"
            size: 14
            font.weight: Font.DemiBold
            color: TalvoranexColors.warmSurface
        }
    }
}

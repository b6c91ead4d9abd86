import QtQuick
import Talvoranex.Design
import Talvoranex.LiveWindow

// The "LIVE" capsule with its pulsing dot.
Item {
    id: root

    // A date freezes the dot as drawn at that instant; null lets it pulse.
    property var frozenNow: null

    implicitWidth: row.implicitWidth + 2 * TalvoranexMetrics.warmLivePillPaddingHorizontal
    implicitHeight: row.implicitHeight + 2 * TalvoranexMetrics.warmLivePillPaddingVertical
    Accessible.role: Accessible.StaticText
    Accessible.name: "Live call in progress"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: TalvoranexColors.warmLivePillBackground
        border.width: 1
        border.color: TalvoranexColors.warmLivePillBorder
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: TalvoranexMetrics.warmLivePillGap

        Rectangle {
            id: dot
            // A frozen instant draws the dot as it is then; otherwise the
            // pulse below moves it.
            readonly property real frozenAt: root.frozenNow ? LiveWindowRules.secondsAt(root.frozenNow) : 0

            objectName: "liveDot"
            anchors.verticalCenter: parent.verticalCenter
            width: TalvoranexMetrics.warmLiveDotSize
            height: width
            radius: width / 2
            color: TalvoranexColors.warmAccent
            scale: root.frozenNow ? LiveWindowRules.livePulseScale(dot.frozenAt) : 1
            opacity: root.frozenNow ? LiveWindowRules.livePulseOpacity(dot.frozenAt) : 1
            Accessible.ignored: true
        }

        TxText {
            anchors.verticalCenter: parent.verticalCenter
            text: "LIVE"
            font: TalvoranexFonts.tracked(TalvoranexFonts.warmLiveLabel, 1.4)
            color: TalvoranexColors.warmSurface
            Accessible.ignored: true
        }
    }

    // A half sine down to the pulse's low and back. Plain animations, not
    // animators: without a display's vsync (the software renderer, a virtual
    // X server) animators draw as many frames as the machine can, these as
    // many as the 60 Hz animation clock.
    SequentialAnimation {
        objectName: "livePulse"
        running: !root.frozenNow && root.visible
        loops: Animation.Infinite
        ParallelAnimation {
            NumberAnimation { target: dot; property: "scale"; from: 1; to: LiveWindowRules.livePulseLowScale; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.OutSine }
            NumberAnimation { target: dot; property: "opacity"; from: 1; to: LiveWindowRules.livePulseLowOpacity; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.OutSine }
        }
        ParallelAnimation {
            NumberAnimation { target: dot; property: "scale"; from: LiveWindowRules.livePulseLowScale; to: 1; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.InSine }
            NumberAnimation { target: dot; property: "opacity"; from: LiveWindowRules.livePulseLowOpacity; to: 1; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.InSine }
        }
    }
}

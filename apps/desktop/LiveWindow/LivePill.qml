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

    // Every display frame on the render thread, with no binding woken: a
    // half sine down to the pulse's low and back.
    SequentialAnimation {
        objectName: "livePulse"
        running: !root.frozenNow && root.visible
        loops: Animation.Infinite
        ParallelAnimation {
            ScaleAnimator { target: dot; from: 1; to: LiveWindowRules.livePulseLowScale; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.OutSine }
            OpacityAnimator { target: dot; from: 1; to: LiveWindowRules.livePulseLowOpacity; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.OutSine }
        }
        ParallelAnimation {
            ScaleAnimator { target: dot; from: LiveWindowRules.livePulseLowScale; to: 1; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.InSine }
            OpacityAnimator { target: dot; from: LiveWindowRules.livePulseLowOpacity; to: 1; duration: LiveWindowRules.livePulseHalfPeriodMs; easing.type: Easing.InSine }
        }
    }
}

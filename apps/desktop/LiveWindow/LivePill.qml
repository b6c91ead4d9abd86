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
            // The frame clock; a frozen instant overrides it.
            property real now: LiveWindowRules.secondsAt(null)
            readonly property real t: root.frozenNow ? LiveWindowRules.secondsAt(root.frozenNow) : now

            objectName: "liveDot"
            anchors.verticalCenter: parent.verticalCenter
            width: TalvoranexMetrics.warmLiveDotSize
            height: width
            radius: width / 2
            color: TalvoranexColors.warmAccent
            scale: LiveWindowRules.livePulseScale(t)
            opacity: LiveWindowRules.livePulseOpacity(t)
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

    FrameAnimation {
        objectName: "livePulseFrames"
        running: !root.frozenNow && root.visible
        onTriggered: dot.now = LiveWindowRules.secondsAt(null)
    }
}

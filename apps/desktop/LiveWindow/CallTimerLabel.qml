import QtQuick
import Talvoranex.Design
import Talvoranex.LiveWindow

// The call's elapsed time, redrawn once a second.
TxText {
    id: root

    property var startedAt: null
    property var frozenNow: null

    // Ticks once a second from the moment the label is built.
    property date tick: new Date()

    visible: !!root.startedAt
    text: root.startedAt ? LiveWindowRules.callTimerText(LiveWindowRules.secondsSince(root.startedAt, root.frozenNow ? root.frozenNow : root.tick)) : ""
    font: TalvoranexFonts.monospacedDigits(TalvoranexFonts.warmIdentity)
    color: TalvoranexColors.warmLabelOnDark
    Accessible.role: Accessible.StaticText
    Accessible.name: "Call timer"

    Timer {
        interval: 1000
        repeat: true
        running: !!root.startedAt && !root.frozenNow
        onTriggered: root.tick = new Date()
    }
}

import QtQuick
import Talvoranex.Design
import QtQuick.Layouts

// The muted strip with three pulsing dots and a short message, shown while
// the coaching column has nothing to prompt.
Rectangle {
    id: root

    property string message
    // A date freezes the dots as drawn at that instant; null lets them pulse.
    property var frozenNow: null

    implicitWidth: row.implicitWidth + 2 * TalvoranexMetrics.warmListeningPaddingHorizontal
    implicitHeight: row.implicitHeight + 2 * TalvoranexMetrics.warmListeningPaddingVertical
    // All the width offered, in a plain parent and in a layout alike.
    width: parent ? parent.width : implicitWidth
    Layout.fillWidth: true
    radius: TalvoranexMetrics.warmListeningCornerRadius
    color: TalvoranexColors.warmSurfaceMuted

    Accessible.role: Accessible.StaticText
    Accessible.name: root.message

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmListeningPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmListeningPaddingHorizontal
        anchors.topMargin: TalvoranexMetrics.warmListeningPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmListeningPaddingVertical
        spacing: TalvoranexMetrics.warmListeningContentGap

        Row {
            id: dots

            // The frame clock; a frozen instant overrides it.
            property real now: ListeningPulse.secondsSinceReferenceDate(new Date())
            readonly property real t: root.frozenNow ? ListeningPulse.secondsSinceReferenceDate(root.frozenNow) : now

            objectName: "dots"
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: implicitWidth
            spacing: TalvoranexMetrics.warmListeningDotGap
            Accessible.ignored: true

            Repeater {
                model: 3
                Rectangle {
                    id: dot
                    required property int index
                    width: TalvoranexMetrics.warmListeningDotSize
                    height: TalvoranexMetrics.warmListeningDotSize
                    radius: width / 2
                    color: TalvoranexColors.warmLabelOnDark
                    opacity: ListeningPulse.dotOpacity(dots.t, dot.index)
                }
            }
        }

        TxText {
            objectName: "message"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.message
            font: TalvoranexFonts.warmListeningCopy
            color: TalvoranexColors.warmLabel
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    // The dots step eight times a second rather than every frame: the strip
    // stays up for long, and on a software-rendered desktop each frame
    // redraws the whole window.
    Timer {
        interval: 125
        repeat: true
        running: !root.frozenNow && root.visible
        onTriggered: dots.now = ListeningPulse.secondsSinceReferenceDate(new Date())
    }
}

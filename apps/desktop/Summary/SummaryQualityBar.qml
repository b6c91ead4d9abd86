import QtQuick
import Talvoranex.Design

// The quality bar: a track, and a fill of score/100 of it scaled by the animation's progress.
Item {
    id: root
    property int score: 0
    property real fillProgress: 0

    implicitHeight: TalvoranexMetrics.summaryQualityBarHeight
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.summaryQualityBarCornerRadius
        color: TalvoranexColors.warmChipNeutral
    }
    Rectangle {
        objectName: "fill"
        height: parent.height
        width: root.score / 100 * root.width * root.fillProgress
        radius: TalvoranexMetrics.summaryQualityBarCornerRadius
        color: TalvoranexColors.warmPositiveFill
    }
}

import QtQuick
import Talvoranex.Design
import Talvoranex.Guidance

// One live metric: its kind's label and the current value, the two set on
// one baseline; the cell's own baseline is theirs, so a row can align on it.
Item {
    id: root

    // A ChipDisplay.
    property var display: null

    readonly property string kindLabel: !root.display ? ""
        : root.display.kind === Coaching.ChipKind.Mood ? "MOOD"
        : root.display.kind === Coaching.ChipKind.Engagement ? "ENGAGE"
        : root.display.kind === Coaching.ChipKind.Interest ? "INTEREST" : "DIRECTION"

    readonly property real textBaseline: Math.max(kindText.baselineOffset, valueText.baselineOffset)

    implicitWidth: kindText.implicitWidth + TalvoranexMetrics.warmMetricLabelValueGap + valueText.implicitWidth
    implicitHeight: Math.max(kindText.y + kindText.implicitHeight, valueText.y + valueText.implicitHeight)
    baselineOffset: root.textBaseline
    Accessible.role: Accessible.StaticText
    Accessible.name: root.kindLabel + ": " + valueText.text

    TxText {
        id: kindText
        y: root.textBaseline - kindText.baselineOffset
        text: root.kindLabel
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmMetricLabel, 0.8)
        color: TalvoranexColors.warmLabel
        maximumLineCount: 1
        Accessible.ignored: true
    }
    TxText {
        id: valueText
        objectName: "metricValue"
        x: kindText.implicitWidth + TalvoranexMetrics.warmMetricLabelValueGap
        y: root.textBaseline - valueText.baselineOffset
        text: root.display ? root.display.label : ""
        font: TalvoranexFonts.warmMetricValue
        color: TalvoranexColors.warmInkSecondary
        maximumLineCount: 1
        Accessible.ignored: true
    }
}

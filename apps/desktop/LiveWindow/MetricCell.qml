import QtQuick
import Talvoranex.Design
import Talvoranex.Guidance

// One live metric: its kind's label and the current value.
Row {
    id: root

    // A ChipDisplay.
    property var display: null

    readonly property string kindLabel: !root.display ? ""
        : root.display.kind === Coaching.ChipKind.Mood ? "MOOD"
        : root.display.kind === Coaching.ChipKind.Engagement ? "ENGAGE"
        : root.display.kind === Coaching.ChipKind.Interest ? "INTEREST" : "DIRECTION"

    spacing: TalvoranexMetrics.warmMetricLabelValueGap
    Accessible.role: Accessible.StaticText
    Accessible.name: root.kindLabel + ": " + valueText.text

    TxText {
        id: kindText
        text: root.kindLabel
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmMetricLabel, 0.8)
        color: TalvoranexColors.warmLabel
        maximumLineCount: 1
        Accessible.ignored: true
    }
    TxText {
        id: valueText
        objectName: "metricValue"
        anchors.baseline: kindText.baseline
        text: root.display ? root.display.label : ""
        font: TalvoranexFonts.warmMetricValue
        color: TalvoranexColors.warmInkSecondary
        maximumLineCount: 1
        Accessible.ignored: true
    }
}

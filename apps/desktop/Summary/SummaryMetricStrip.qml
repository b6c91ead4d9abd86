import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Summary

// The metric cells: one row on a muted fill, or rows of two in an outlined grid.
Item {
    id: root
    property SummaryFigures figures
    property int columns: 4
    property bool gridded: false

    implicitHeight: grid.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.summaryMetricCornerRadius
        color: root.gridded ? "transparent" : TalvoranexColors.warmSurfaceMuted
        border.width: root.gridded ? 1 : 0
        border.color: TalvoranexColors.warmChipNeutral
    }

    GridLayout {
        id: grid
        width: parent.width
        columns: Math.max(1, root.columns)
        columnSpacing: 0
        rowSpacing: 0

        Repeater {
            model: root.figures ? root.figures.visibleMetrics : []
            Item {
                id: cell
                required property string modelData
                required property int index
                readonly property int total: root.figures.total(modelData)
                readonly property int value: root.figures.value(modelData)
                objectName: "metric-" + modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: column.implicitHeight + 2 * TalvoranexMetrics.summaryMetricPaddingVertical
                Accessible.role: Accessible.StaticText
                Accessible.name: SummaryRules.metricLabel(modelData) + " " + valueText.text

                // Dividers: before every cell but a row's first, above every row but the first.
                Rectangle {
                    visible: cell.index % grid.columns !== 0
                    width: 1; height: parent.height
                    color: TalvoranexColors.warmHairline
                }
                Rectangle {
                    visible: cell.index >= grid.columns
                    width: parent.width; height: 1
                    color: TalvoranexColors.warmHairline
                }
                ColumnLayout {
                    id: column
                    x: TalvoranexMetrics.summaryMetricPaddingHorizontal
                    y: TalvoranexMetrics.summaryMetricPaddingVertical
                    width: parent.width - 2 * TalvoranexMetrics.summaryMetricPaddingHorizontal
                    spacing: TalvoranexMetrics.summaryMetricValueTopSpacing
                    WarmEyebrow {
                        text: SummaryRules.metricLabel(cell.modelData)
                        tracking: 0.9
                        font: TalvoranexFonts.summaryMetricLabel
                    }
                    TxText {
                        id: valueText
                        objectName: "value"
                        // The total in the label colour after the value: "2/5".
                        textFormat: Text.StyledText
                        text: cell.total < 0 ? String(cell.value)
                              : cell.value + "<font color=\"" + TalvoranexColors.warmLabel + "\">/" + cell.total + "</font>"
                        font: TalvoranexFonts.summaryMetricValue
                        color: TalvoranexColors.warmInk
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// One channel's live level: an eyebrow, a word for the band and a bar.
ColumnLayout {
    id: root

    property string label
    property real level: 0
    // Bands in single precision: clipping above 0.9, good above 0.3, low above
    // 0.05, else quiet (NaN too).
    readonly property real single: Math.fround(root.level)
    readonly property int band: single > Math.fround(0.9) ? 3 : single > Math.fround(0.3) ? 2
                              : single > Math.fround(0.05) ? 1 : 0
    readonly property string word: ["Quiet", "Low", "Good", "Clipping"][band]
    readonly property color wordColor: [TalvoranexColors.warmLabel, TalvoranexColors.warmCautionText,
                                        TalvoranexColors.warmPositiveText, TalvoranexColors.warmAccentInk][band]
    readonly property color barColor: [TalvoranexColors.warmBorder, TalvoranexColors.warmCautionText,
                                       TalvoranexColors.warmPositiveFill, TalvoranexColors.warmAccentDeep][band]
    readonly property real fraction: (root.level > 0) ? Math.min(root.level, 1) : 0

    spacing: TalvoranexMetrics.warmPreFlightMeterLabelToBar
    Accessible.role: Accessible.Indicator
    Accessible.name: root.label + ": " + root.word

    RowLayout {
        Layout.fillWidth: true
        WarmEyebrow { text: root.label; color: TalvoranexColors.warmLabel; tracking: 1.3 }
        Item { Layout.fillWidth: true }
        TxText { objectName: "levelWord"; text: root.word; font: TalvoranexFonts.warmPreFlightMeterValue; color: root.wordColor }
    }
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: TalvoranexMetrics.warmPreFlightLevelMeterHeight
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: TalvoranexColors.warmChipNeutral
        }
        Rectangle {
            objectName: "levelFill"
            height: parent.height
            width: parent.width * root.fraction
            radius: height / 2
            color: root.barColor
            Behavior on width { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }
        }
    }
}

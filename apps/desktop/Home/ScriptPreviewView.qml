import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// The chosen script's phases as chips that wrap onto further lines.
ChipFlow {
    id: root
    property var phaseNames: []
    visible: phaseNames.length > 0
    Layout.fillWidth: true
    Layout.leftMargin: TalvoranexMetrics.warmHomePickerPaddingHorizontal
    spacing: TalvoranexMetrics.warmPhraseEyebrowGap
    Repeater {
        model: root.phaseNames
        Rectangle {
            required property string modelData
            implicitWidth: chipText.implicitWidth + 2 * TalvoranexMetrics.warmLivePillPaddingHorizontal
            implicitHeight: chipText.implicitHeight + 2 * TalvoranexMetrics.warmLivePillPaddingVertical
            radius: height / 2
            color: TalvoranexColors.warmChipNeutral
            WarmEyebrow { id: chipText; anchors.centerIn: parent; text: parent.modelData; color: TalvoranexColors.warmLabel }
        }
    }
}

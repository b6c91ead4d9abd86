import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The small upper-case caption above a group of rows.
Item {
    id: root
    property string text

    Layout.fillWidth: true
    implicitWidth: eyebrow.implicitWidth
    implicitHeight: TalvoranexMetrics.warmSettingsGroupLabelPaddingTop + eyebrow.implicitHeight
                    + TalvoranexMetrics.warmSettingsGroupLabelPaddingBottom

    WarmEyebrow {
        id: eyebrow
        y: TalvoranexMetrics.warmSettingsGroupLabelPaddingTop
        width: root.width
        text: root.text
        color: TalvoranexColors.warmLabel
        tracking: 1.3
        font: TalvoranexFonts.warmEyebrow
    }
}

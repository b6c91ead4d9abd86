import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A wizard step's title and its wrapping subtitle.
ColumnLayout {
    id: root

    property string title
    property string subtitle

    spacing: TalvoranexMetrics.warmPreFlightTitleToBody

    TxText {
        objectName: "stepTitle"
        text: root.title
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmPreFlightStepTitle, -0.36)
        color: TalvoranexColors.warmInk
        Accessible.role: Accessible.Heading
        Accessible.name: root.title
    }
    TxText {
        text: root.subtitle
        Layout.fillWidth: true
        font: TalvoranexFonts.warmPreFlightStepBody
        color: TalvoranexColors.warmInkSecondary
        wrapMode: Text.WordWrap
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize + 7.8
    }
}

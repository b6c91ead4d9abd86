import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A card's title line with an optional trailing text on the title's baseline;
// a narrow card cuts the title's tail rather than let the two close up.
RowLayout {
    id: root
    property string title
    property string trailing
    Layout.fillWidth: true
    Layout.bottomMargin: TalvoranexMetrics.warmHomeListHeaderToRows
    spacing: TalvoranexMetrics.warmHomeRowGap
    TxText {
        id: titleText
        objectName: "cardTitle"
        Layout.alignment: Qt.AlignBaseline
        Layout.fillWidth: true
        // Rounded up: a layout rounding it down would cut a letter.
        Layout.maximumWidth: Math.ceil(implicitWidth)
        elide: Text.ElideRight
        text: root.title
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmHomeCardTitle, -0.15)
        color: TalvoranexColors.warmInk
    }
    Item { Layout.fillWidth: true }
    TxText {
        objectName: "cardTrailing"
        visible: text.length > 0
        Layout.alignment: Qt.AlignBaseline
        Layout.minimumWidth: implicitWidth
        text: root.trailing
        font: TalvoranexFonts.warmHomeCardMeta
        color: TalvoranexColors.warmLabel
    }
}

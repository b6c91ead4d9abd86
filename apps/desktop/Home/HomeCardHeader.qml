import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A card's title line with an optional trailing text on the title's baseline.
Item {
    id: root
    property string title
    property string trailing
    Layout.fillWidth: true
    Layout.bottomMargin: TalvoranexMetrics.warmHomeListHeaderToRows
    implicitHeight: titleText.implicitHeight
    TxText {
        id: titleText
        objectName: "cardTitle"
        anchors.left: parent.left
        text: root.title
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmHomeCardTitle, -0.15)
        color: TalvoranexColors.warmInk
    }
    TxText {
        anchors.right: parent.right
        anchors.baseline: titleText.baseline
        text: root.trailing
        font: TalvoranexFonts.warmHomeCardMeta
        color: TalvoranexColors.warmLabel
    }
}

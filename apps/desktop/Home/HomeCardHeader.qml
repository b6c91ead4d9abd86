import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A card's title line with an optional trailing text.
RowLayout {
    id: root
    property string title
    property string trailing
    Layout.fillWidth: true
    Layout.bottomMargin: TalvoranexMetrics.warmHomeListHeaderToRows
    spacing: TalvoranexMetrics.warmHomeRowGap
    TxText { text: root.title; font: TalvoranexFonts.tracked(TalvoranexFonts.warmHomeCardTitle, -0.15); color: TalvoranexColors.warmInk }
    Item { Layout.fillWidth: true }
    TxText { visible: root.trailing.length > 0; text: root.trailing; font: TalvoranexFonts.warmHomeCardMeta; color: TalvoranexColors.warmLabel }
}

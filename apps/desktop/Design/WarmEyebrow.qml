import QtQuick
import Talvoranex.Design

// The small upper-case label above a section or field; one line at most.
Item {
    id: root

    property string text
    property color color: TalvoranexColors.warmLabel
    property real tracking: 1.3
    property font font: TalvoranexFonts.warmEyebrow

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    TxText {
        id: label
        anchors.fill: parent
        text: root.text.toUpperCase()
        color: root.color
        font: TalvoranexFonts.tracked(root.font, root.tracking)
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}

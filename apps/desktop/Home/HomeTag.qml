import QtQuick
import Talvoranex.Design

// A small capsule label at its ideal size.
Rectangle {
    id: root
    property alias text: label.text
    property color foreground: TalvoranexColors.warmLabel
    implicitWidth: label.implicitWidth + 2 * TalvoranexMetrics.warmLivePillPaddingHorizontal
    implicitHeight: label.implicitHeight + 2 * TalvoranexMetrics.warmLivePillPaddingVertical
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    TxText { id: label; anchors.centerIn: parent; font: TalvoranexFonts.warmHomeTag; color: root.foreground }
}

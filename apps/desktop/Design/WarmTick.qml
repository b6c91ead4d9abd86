import QtQuick
import Talvoranex.Design

// The round covered / not-covered mark before a checklist row; the row's text
// carries the meaning, so the mark is hidden from accessibility.
Rectangle {
    id: root

    property bool isCovered: false

    implicitWidth: TalvoranexMetrics.warmDiscoveryTickSize
    implicitHeight: TalvoranexMetrics.warmDiscoveryTickSize
    radius: width / 2
    color: root.isCovered ? TalvoranexColors.warmChipNeutral : TalvoranexColors.warmCautionTint
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        symbol: root.isCovered ? "checkmark" : "minus"
        size: TalvoranexMetrics.warmDiscoveryTickGlyphSize
        font.weight: Font.DemiBold
        color: root.isCovered ? TalvoranexColors.warmLabel : TalvoranexColors.warmCautionText
    }
}

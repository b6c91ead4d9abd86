import QtQuick
import Talvoranex.Design

// A round status badge: "success" or "warning", with a symbol. Screen readers skip it.
Rectangle {
    id: root

    property string kind: "success"
    property string systemImage: "checkmark"

    width: TalvoranexMetrics.warmPreFlightBadgeSize
    height: width
    radius: width / 2
    color: root.kind === "warning" ? TalvoranexColors.warmCautionTint : TalvoranexColors.warmPositiveTint
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        symbol: root.systemImage
        size: 22
        font.weight: Font.DemiBold
        color: root.kind === "warning" ? TalvoranexColors.warmCautionText : TalvoranexColors.warmPositiveText
    }
}

import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A centred header: a large symbol, a title and an optional subtitle.
ColumnLayout {
    id: root

    property string systemImage
    property string title
    property var subtitle: undefined
    property color iconColor: TalvoranexColors.warmAccentDeep
    property real iconSize: TalvoranexMetrics.onboardingHeroIconSize

    spacing: TalvoranexMetrics.onboardingHeaderSpacing

    SymbolIcon {
        Layout.alignment: Qt.AlignHCenter
        symbol: root.systemImage
        size: root.iconSize
        color: root.iconColor
    }
    TxText {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        text: root.title
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmPreFlightStepTitle, -0.36)
        color: TalvoranexColors.warmInk
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    TxText {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        visible: root.subtitle !== undefined && root.subtitle !== null
        text: visible ? root.subtitle : ""
        font: TalvoranexFonts.warmPreFlightStepBody
        color: TalvoranexColors.warmInkSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}

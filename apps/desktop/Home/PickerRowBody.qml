import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The body of a menu-style picker row: icon badge, value column, optional
// trailing item and a down chevron; a click anywhere emits clicked().
Item {
    id: root
    property string icon
    property color badgeTint: TalvoranexColors.warmChipNeutral
    property color badgeForeground: TalvoranexColors.warmInkSecondary
    property string value
    property string subtitle
    property bool monoSubtitle: false
    default property alias trailing: trailingSlot.data
    signal clicked()
    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 2 * TalvoranexMetrics.warmHomePickerPaddingVertical
    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.warmHomePickerCornerRadius
        color: hover.hovered ? TalvoranexColors.warmSurfaceMuted : "transparent"
        border.width: 1
        border.color: hover.hovered ? TalvoranexColors.warmBorderHover : TalvoranexColors.warmBorder
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.InOutQuad } }
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmHomePickerPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmHomePickerPaddingHorizontal
        spacing: TalvoranexMetrics.warmHomePickerGap
        HomeBadge {
            color: root.badgeTint
            SymbolIcon { symbol: root.icon; size: 15; color: root.badgeForeground }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            TxText { Layout.fillWidth: true; elide: Text.ElideRight; text: root.value; font: TalvoranexFonts.warmHomePickerTitle; color: TalvoranexColors.warmInk }
            TxText {
                visible: root.subtitle.length > 0
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: root.subtitle
                font: root.monoSubtitle ? TalvoranexFonts.warmHomePickerMono : TalvoranexFonts.warmHomePickerSubtitle
                color: TalvoranexColors.warmLabel
            }
        }
        Item { id: trailingSlot; implicitWidth: childrenRect.width; implicitHeight: childrenRect.height }
        SymbolIcon { symbol: "chevron.down"; size: 11; color: TalvoranexColors.warmLabel }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: root.clicked() }
    WarmKeyAction { cornerRadius: TalvoranexMetrics.warmHomePickerCornerRadius; onActivated: root.clicked() }
}

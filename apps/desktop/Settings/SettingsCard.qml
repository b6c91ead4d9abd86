import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The white card that holds a pane's rows, with its soft shadow.
Item {
    id: root

    default property alias content: column.data

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth + 2 * TalvoranexMetrics.warmSettingsCardPaddingHorizontal
    implicitHeight: column.implicitHeight + 2 * TalvoranexMetrics.warmSettingsCardPaddingVertical

    SettingsCardShadow {
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: TalvoranexColors.warmCardShadow
        blur: TalvoranexMetrics.warmCardShadowRadius
        offsetY: TalvoranexMetrics.warmCardShadowY
    }

    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: TalvoranexColors.warmSurface
    }

    ColumnLayout {
        id: column
        x: TalvoranexMetrics.warmSettingsCardPaddingHorizontal
        y: TalvoranexMetrics.warmSettingsCardPaddingVertical
        width: root.width - 2 * TalvoranexMetrics.warmSettingsCardPaddingHorizontal
        spacing: 0
    }
}

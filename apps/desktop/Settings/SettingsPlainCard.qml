import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A flat card: a hairline-outlined white rounded rectangle around padded content.
Item {
    id: root

    property real paddingVertical: 16
    property real paddingHorizontal: 16
    property real maximumWidth: -1
    property var background: TalvoranexColors.warmSurface
    property color borderColor: TalvoranexColors.warmHairline
    default property alias content: column.data
    property alias spacing: column.spacing

    Layout.fillWidth: true
    Layout.maximumWidth: root.maximumWidth > 0 ? root.maximumWidth : Number.POSITIVE_INFINITY
    implicitWidth: column.implicitWidth + 2 * paddingHorizontal
    implicitHeight: column.implicitHeight + 2 * paddingVertical

    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.settingsCardCornerRadius
        color: root.background
        border.width: 1
        border.color: root.borderColor
    }

    ColumnLayout {
        id: column
        x: root.paddingHorizontal
        y: root.paddingVertical
        width: root.width - 2 * root.paddingHorizontal
        spacing: 0
    }
}

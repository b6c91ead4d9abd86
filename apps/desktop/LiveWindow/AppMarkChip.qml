import QtQuick
import Talvoranex.Design

// The application icon on a small white rounded chip.
Item {
    id: root

    implicitWidth: TalvoranexMetrics.warmIconChipSize
    implicitHeight: TalvoranexMetrics.warmIconChipSize
    Accessible.ignored: true

    WarmShadow {
        anchors.fill: chip
        radius: chip.radius
        shadowColor: TalvoranexColors.warmIconChipShadow
        blur: TalvoranexMetrics.warmIconChipShadowRadius
        offsetY: TalvoranexMetrics.warmIconChipShadowY
    }

    Rectangle {
        id: chip
        anchors.fill: parent
        radius: TalvoranexMetrics.warmIconChipCornerRadius
        color: TalvoranexColors.warmSurface

        Image {
            objectName: "appIcon"
            anchors.centerIn: parent
            width: TalvoranexMetrics.warmIconSize
            height: TalvoranexMetrics.warmIconSize
            sourceSize: Qt.size(2 * width, 2 * height)
            source: ResourceBundle.url("AppIcon-1024", "png")
            smooth: true
            mipmap: true
            fillMode: Image.PreserveAspectFit
        }
    }
}

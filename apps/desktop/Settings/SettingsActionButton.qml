import QtQuick
import QtQuick.Controls
import Talvoranex.Design

// The capsule action button of the settings panes.
AbstractButton {
    id: root

    implicitWidth: label.implicitWidth + 2 * TalvoranexMetrics.warmSettingsActionPaddingHorizontal
    implicitHeight: label.implicitHeight + 2 * TalvoranexMetrics.warmSettingsActionPaddingVertical
    opacity: enabled ? 1 : 0.4
    Accessible.name: text

    background: Rectangle {
        WarmFocusRing {
            showing: root.activeFocus
            cornerRadius: parent.radius
        }
        radius: height / 2
        color: root.pressed && root.enabled ? TalvoranexColors.warmSurfaceMuted : TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmBorder
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    contentItem: TxText {
        id: label
        text: root.text
        font: TalvoranexFonts.warmSettingsAction
        color: TalvoranexColors.warmInk
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

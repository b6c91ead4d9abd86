import QtQuick
import Talvoranex.Design

// The settings gear; disabled while there is no action.
ChromeIconButton {
    id: root

    // A function, or null for a disabled gear.
    property var action: null

    symbol: "gearshape"
    glyphSize: TalvoranexMetrics.warmGearGlyphSize
    buttonEnabled: !!root.action
    accessibleName: "Settings"
    onClicked: if (root.action) root.action()
}

import QtQuick
import QtQuick.Controls
import Talvoranex.Design

// The primary button's label: its title, or only a spinner while a step runs.
Item {
    id: root

    property string title
    property bool isLoading: false
    property font font: TalvoranexFonts.warmSignInButton
    property color color: TalvoranexColors.warmSurface

    implicitWidth: label.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, spinner.implicitHeight)

    TxText {
        id: label
        anchors.centerIn: parent
        visible: !root.isLoading
        text: root.title
        font: root.font
        color: root.color
    }
    BusyIndicator {
        id: spinner
        objectName: "spinner"
        anchors.centerIn: parent
        visible: root.isLoading
        running: root.isLoading
        implicitWidth: 22
        implicitHeight: 22
        palette.dark: TalvoranexColors.warmSurface
    }
}

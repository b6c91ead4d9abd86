import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// Shown until the authentication client has loaded.
Item {
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8

        WarmBusyIndicator {
            objectName: "busyIndicator"
            Layout.alignment: Qt.AlignHCenter
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            text: "Loading..."
            font: TalvoranexFonts.warmBodyCopy
            color: TalvoranexColors.warmInkSecondary
        }
    }
}

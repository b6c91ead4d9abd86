import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design

// Shown until the authentication client has loaded.
Item {
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: true
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            text: "Loading..."
            font: TalvoranexFonts.warmBodyCopy
            color: TalvoranexColors.warmInkSecondary
        }
    }
}

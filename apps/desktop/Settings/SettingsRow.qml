import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A labelled row with an optional note and a trailing control.
Item {
    id: root

    property string label
    property var sublabel: undefined  // a string, or undefined for none
    property real minimumHeight: TalvoranexMetrics.settingsRowHeight
    property color labelColor: TalvoranexColors.warmInk
    default property alias trailing: trailingSlot.data
    // A row that is itself a plain button: the whole rectangle takes the click.
    property bool clickable: false
    signal clicked()

    readonly property bool hasSublabel: typeof root.sublabel === "string"

    Layout.fillWidth: true
    implicitWidth: line.implicitWidth
    // The given height is a minimum; the texts may make the row taller.
    implicitHeight: Math.max(root.minimumHeight, line.implicitHeight + 2 * TalvoranexMetrics.warmSettingsRowPaddingVertical)

    Accessible.role: Accessible.StaticText
    Accessible.name: root.hasSublabel ? root.label + ", " + root.sublabel : root.label

    RowLayout {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: TalvoranexMetrics.warmSettingsRowGap

        ColumnLayout {
            Layout.fillWidth: true
            spacing: TalvoranexMetrics.warmSettingsRowLabelToNote

            TxText {
                Layout.fillWidth: true
                text: root.label
                font: TalvoranexFonts.warmSettingsRowLabel
                color: root.labelColor
                wrapMode: Text.Wrap
            }
            TxText {
                Layout.fillWidth: true
                visible: root.hasSublabel
                text: root.hasSublabel ? root.sublabel : ""
                font: TalvoranexFonts.warmSettingsRowNote
                color: TalvoranexColors.warmLabel
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize + 6
            }
        }

        Item {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    MouseArea {
        anchors.fill: parent
        visible: root.clickable
        onClicked: root.clicked()
    }
    WarmKeyAction {
        enabled: root.clickable
        onActivated: root.clicked()
    }
}

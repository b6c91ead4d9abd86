import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The hairline between two rows of a card.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: TalvoranexColors.warmHairline
}

import QtQuick
import Talvoranex.Design

// The warm canvas under a whole onboarding window.
Rectangle {
    anchors.fill: parent
    color: TalvoranexColors.warmCanvas
}

import QtQuick
import Talvoranex.Design
import Talvoranex.LiveWindow

// The coaching status next to the phase breadcrumb.
Item {
    id: root

    property string status
    // A Coaching.GuidanceLanguage.
    property int language: 0

    readonly property var pill: LiveWindowRules.statusPill(root.status, root.language)

    implicitWidth: label.implicitWidth + 2 * TalvoranexMetrics.warmStatusPaddingHorizontal
    implicitHeight: label.implicitHeight + 2 * TalvoranexMetrics.warmStatusPaddingVertical
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        objectName: "statusCapsule"
        anchors.fill: parent
        radius: height / 2
        visible: root.pill.tone !== "none"
        color: root.pill.tone === "positive" ? TalvoranexColors.warmPositiveTint : TalvoranexColors.warmCautionTint
    }
    TxText {
        id: label
        objectName: "statusLabel"
        anchors.centerIn: parent
        text: root.pill.label
        font: TalvoranexFonts.warmStatusLabel
        color: root.pill.tone === "positive" ? TalvoranexColors.warmPositiveText
             : root.pill.tone === "caution" ? TalvoranexColors.warmCautionText
             : TalvoranexColors.warmCrumbUpcoming
    }
}

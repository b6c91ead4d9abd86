import QtQuick
import Talvoranex.Design
import Talvoranex.Guidance
import Talvoranex.LiveWindow

// One phase of the breadcrumb: a dark capsule while current, a check mark when done.
Item {
    id: root

    property string name
    // A Coaching.PhaseState.
    property int phaseState: Coaching.PhaseState.Muted
    property var frozenNow: null
    property var transitionAt: null
    property bool allowsTruncation: false

    readonly property bool isActive: root.phaseState === Coaching.PhaseState.Active
    readonly property bool isDone: root.phaseState === Coaching.PhaseState.Done
    readonly property real padV: root.isActive ? TalvoranexMetrics.warmCrumbActivePaddingVertical : TalvoranexMetrics.warmCrumbPlainPaddingVertical
    readonly property real padH: root.isActive ? TalvoranexMetrics.warmCrumbActivePaddingHorizontal : TalvoranexMetrics.warmCrumbPlainPaddingHorizontal
    property real frameTick: 0
    // Tests frameTick so that the compiled binding keeps it as a dependency.
    readonly property real pulseScale: root.isActive && root.frameTick >= 0 ? LiveWindowRules.crumbPulseScale(root.transitionAt, root.frozenNow) : 1

    // The natural size comes from the pieces' own: the row's follows the
    // crumb's width, which the compact row sets from this one.
    implicitWidth: (root.isDone ? check.implicitWidth + row.spacing : 0) + nameText.implicitWidth + 2 * root.padH
    implicitHeight: row.implicitHeight + 2 * root.padV
    scale: root.pulseScale
    Behavior on implicitWidth { NumberAnimation { duration: 350; easing.type: Easing.OutQuad } }

    Rectangle {
        objectName: "crumbCapsule"
        anchors.fill: parent
        radius: height / 2
        color: TalvoranexColors.warmChrome
        opacity: root.isActive ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.OutQuad } }
    }

    Row {
        id: row
        x: root.padH
        y: root.padV
        width: root.width - 2 * root.padH
        spacing: TalvoranexMetrics.warmCrumbCheckGap

        SymbolIcon {
            id: check
            objectName: "crumbCheck"
            visible: root.isDone
            anchors.verticalCenter: parent.verticalCenter
            symbol: "checkmark"
            size: TalvoranexMetrics.warmCrumbCheckSize * 0.8
            font.weight: Font.DemiBold
            color: TalvoranexColors.warmCrumbDone
        }
        TxText {
            id: nameText
            objectName: "crumbName"
            anchors.verticalCenter: parent.verticalCenter
            width: root.allowsTruncation ? Math.min(implicitWidth, row.width - (root.isDone ? TalvoranexMetrics.warmCrumbCheckSize + TalvoranexMetrics.warmCrumbCheckGap : 0)) : implicitWidth
            text: root.name
            elide: Text.ElideRight
            maximumLineCount: 1
            font: root.isActive ? TalvoranexFonts.warmCrumbActive : TalvoranexFonts.warmCrumbPlain
            color: root.isActive ? TalvoranexColors.warmSurface : root.isDone ? TalvoranexColors.warmCrumbDone : TalvoranexColors.warmCrumbUpcoming
        }
    }

    // Redraws per frame only during the 0.7 s swell after a transition: each
    // frame asks again whether the swell is over.
    FrameAnimation {
        running: root.isActive && !root.frozenNow && !!root.transitionAt && root.frameTick >= 0
                 && LiveWindowRules.crumbPulseScale(root.transitionAt, null) !== 1
        onTriggered: root.frameTick += 1
    }
}

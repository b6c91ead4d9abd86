import QtQuick
import Talvoranex.Design
import Talvoranex.LiveWindow

// The script's phases: every crumb when they fit, else the current one and its position.
Item {
    id: root

    // The hub's PhaseBreadcrumbViewModel.
    property var viewModel: null
    property var frozenNow: null

    readonly property var phases: root.viewModel ? root.viewModel.phases : null
    readonly property int phaseCount: root.phases ? root.phases.count : 0
    readonly property var transitionAt: root.viewModel ? root.viewModel.lastTransitionAt : null
    // Re-read whenever a row changes. The bindings test it: the QML compiler
    // drops an unused comma operand, and with it the dependency.
    property int revision: 0
    readonly property int currentRow: root.revision >= 0 ? LiveWindowRules.currentPhase(root.phases) : -1
    readonly property string position: root.revision >= 0 ? LiveWindowRules.positionLabel(root.phases) : ""
    readonly property bool fullRowFits: fullRow.implicitWidth <= root.width

    implicitHeight: Math.max(fullRow.implicitHeight, compactRow.implicitHeight, noScript.implicitHeight)

    Connections {
        target: root.phases
        function onDataChanged() { root.revision++ }
        function onCountChanged() { root.revision++ }
    }

    TxText {
        id: noScript
        objectName: "noScript"
        visible: root.phaseCount === 0
        anchors.verticalCenter: parent.verticalCenter
        text: "No script loaded"
        font: TalvoranexFonts.warmCrumbPlain
        color: TalvoranexColors.warmLabel
    }

    Row {
        id: fullRow
        objectName: "fullRow"
        visible: root.phaseCount > 0 && root.fullRowFits
        anchors.verticalCenter: parent.verticalCenter
        spacing: TalvoranexMetrics.warmBreadcrumbCrumbGap
        Repeater {
            // By position, so phases with equal ids keep their crumbs.
            model: root.phases
            PhaseCrumbView {
                anchors.verticalCenter: parent.verticalCenter
                name: model.name
                phaseState: model.state
                frozenNow: root.frozenNow
                transitionAt: root.transitionAt
            }
        }
    }

    Row {
        id: compactRow
        objectName: "compactRow"
        visible: root.phaseCount > 0 && !root.fullRowFits
        anchors.verticalCenter: parent.verticalCenter
        width: root.width
        spacing: TalvoranexMetrics.warmBreadcrumbCrumbGap
        PhaseCrumbView {
            objectName: "compactCrumb"
            visible: root.currentRow >= 0
            anchors.verticalCenter: parent.verticalCenter
            readonly property var item: root.currentRow >= 0 && root.revision >= 0 ? root.phases.get(root.currentRow) : null
            width: Math.min(implicitWidth, root.width - positionText.implicitWidth - TalvoranexMetrics.warmBreadcrumbCrumbGap)
            name: item ? item.name : ""
            phaseState: item ? item.state : 0
            frozenNow: root.frozenNow
            transitionAt: root.transitionAt
            allowsTruncation: true
        }
        TxText {
            id: positionText
            objectName: "positionLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.position
            font: TalvoranexFonts.warmCrumbPlain
            color: TalvoranexColors.warmCrumbUpcoming
        }
    }
}

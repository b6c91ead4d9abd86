import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// "Next up": at most four upcoming appointments, the next one first.
HomeActivityCard {
    id: root
    property var viewModel: null
    property var frozenNow: null
    readonly property var tile: viewModel ? viewModel.bookedAppointments : ({})
    readonly property var rows: viewModel && tile.state === "loaded" ? HomeTexts.appointmentRows(viewModel, frozenNow) : []
    readonly property bool empty: tile.state === "loaded" && rows.length === 0

    HomeCardHeader {
        title: "Next up"
        trailing: root.rows.length > 0 ? HomeTexts.appointmentCountText(root.rows.length) : ""
    }
    TxText {
        visible: root.tile.state !== "loaded" || root.empty
        Layout.fillWidth: true
        Layout.topMargin: TalvoranexMetrics.warmHomeRowPadding
        Layout.bottomMargin: TalvoranexMetrics.warmHomeRowPadding
        wrapMode: Text.Wrap
        text: root.empty ? "None yet — appointments you record on calls land here."
            : root.tile.state === "failed" ? root.tile.message : "Loading…"
        font: TalvoranexFonts.warmHomeRowMeta
        color: TalvoranexColors.warmLabel
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Repeater {
        model: root.rows
        HomeListRow {
            required property var modelData
            required property int index
            isLast: index === root.rows.length - 1
            TxText {
                text: modelData.timeText
                font: TalvoranexFonts.warmHomeRowTime
                color: index === 0 ? TalvoranexColors.warmAccentInk : TalvoranexColors.warmInkSecondary
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                TxText { Layout.fillWidth: true; elide: Text.ElideRight; text: modelData.title; font: TalvoranexFonts.warmHomeRowTitle; color: TalvoranexColors.warmInk }
                TxText { Layout.fillWidth: true; elide: Text.ElideRight; text: modelData.subtitle; font: TalvoranexFonts.warmHomeRowMeta; color: TalvoranexColors.warmLabel }
            }
            HomeTag {
                text: modelData.badgeText
                color: modelData.badgeKind === "positive" ? TalvoranexColors.warmPositiveTint
                     : modelData.badgeKind === "open" ? TalvoranexColors.warmOutcomeOpenTint : TalvoranexColors.warmChipNeutral
                foreground: modelData.badgeKind === "positive" ? TalvoranexColors.warmPositiveText
                          : modelData.badgeKind === "open" ? TalvoranexColors.warmOutcomeOpenText : TalvoranexColors.warmLabel
            }
        }
    }
    }
}

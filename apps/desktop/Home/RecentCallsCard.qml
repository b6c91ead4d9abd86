import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// The last calls: day and time, duration, score badge and state tag.
HomeActivityCard {
    id: root
    property var viewModel: null
    property var frozenNow: null
    readonly property var tile: viewModel ? viewModel.recentCalls : ({})
    readonly property var rows: viewModel && tile.state === "loaded" ? HomeTexts.recentCallRows(viewModel, frozenNow) : []
    readonly property bool empty: tile.state === "loaded" && rows.length === 0
    readonly property bool anyScore: rows.some(r => r.result === "scored")
    paddingVertical: empty ? TalvoranexMetrics.homeEmptyCardPaddingVertical : TalvoranexMetrics.warmHomeCardPaddingVertical
    centred: empty
    paddingBottom: empty ? null : TalvoranexMetrics.warmHomeListPaddingBottom

    HomeCardHeader {
        visible: !root.empty
        title: "Recent calls"
        trailing: root.rows.length > 0 ? HomeTexts.recentCallsCountText(root.rows.length) : ""
    }
    TxText {
        visible: root.tile.state !== "loaded"
        Layout.topMargin: TalvoranexMetrics.warmHomeRowPadding
        Layout.bottomMargin: TalvoranexMetrics.warmHomeRowPadding
        text: root.tile.state === "failed" ? root.tile.message : "Loading…"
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
            HomeBadge {
                color: TalvoranexColors.warmChipNeutral
                Accessible.name: modelData.result === "scored" ? "Recorded score " + modelData.score + ", unverified"
                               : modelData.result === "notScored" ? "Not scored" : ""
                TxText {
                    visible: modelData.result !== "other"
                    text: modelData.result === "scored" ? modelData.score : "—"
                    font: TalvoranexFonts.warmHomeScoreBadge
                    color: TalvoranexColors.warmInk
                }
                SymbolIcon { visible: modelData.result === "other"; symbol: "ellipsis"; size: 13; color: TalvoranexColors.warmLabel }
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                TxText { Layout.fillWidth: true; text: modelData.dateText; font: TalvoranexFonts.warmHomeRowTitle; color: TalvoranexColors.warmInk }
                TxText { Layout.fillWidth: true; text: modelData.durationText; font: TalvoranexFonts.warmHomeRowMeta; color: TalvoranexColors.warmLabel }
            }
            HomeTag {
                visible: modelData.tagText.length > 0
                text: modelData.tagText
                color: modelData.tagKind === "open" ? TalvoranexColors.warmOutcomeOpenTint
                     : modelData.tagKind === "error" ? TalvoranexColors.warmAccentTint : TalvoranexColors.warmChipNeutral
                foreground: modelData.tagKind === "open" ? TalvoranexColors.warmOutcomeOpenText
                          : modelData.tagKind === "error" ? TalvoranexColors.warmAccentInk : TalvoranexColors.warmLabel
            }
        }
        }
    }
    TxText {
        visible: root.anyScore
        Layout.fillWidth: true
        Layout.topMargin: 8
        wrapMode: Text.Wrap
        text: "Recorded scores are unverified and should not be compared between calls."
        font: TalvoranexFonts.warmHomeRowMeta
        color: TalvoranexColors.warmLabel
    }
    FontMetrics { id: emptyBodyMetrics; font: TalvoranexFonts.warmHomeRowMeta }
    ColumnLayout {
        objectName: "recentCallsEmpty"
        visible: root.empty
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignHCenter
        spacing: TalvoranexMetrics.homeEmptyCardGap
        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: TalvoranexMetrics.homeEmptyIconSize
            symbol: "clock.arrow.circlepath"; size: 20; color: TalvoranexColors.warmLabelOnDark
        }
        TxText { Layout.alignment: Qt.AlignHCenter; text: "No calls yet"; font: TalvoranexFonts.warmHomeCardTitle; color: TalvoranexColors.warmInk }
        TxText {
            objectName: "emptyBody"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: TalvoranexMetrics.homeEmptyBodyMaxWidth
            lineHeightMode: Text.FixedHeight
            lineHeight: emptyBodyMetrics.height + TalvoranexMetrics.homeEmptyBodyLineSpacing
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Your first coached call will show up here."
            font: TalvoranexFonts.warmHomeRowMeta
            color: TalvoranexColors.warmLabel
        }
    }
}

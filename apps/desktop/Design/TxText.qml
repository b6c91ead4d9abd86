import QtQuick

// The design system's text: plain text by default, so outside data (names,
// transcripts, backend messages) is never read as HTML.
Text {
    textFormat: Text.PlainText
}

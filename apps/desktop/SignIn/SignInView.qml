import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Shell
import Talvoranex.SignIn

// The sign-in screen: one white card centred on the warm canvas with the
// brand, the form of the current step, the error text and a footer. Its
// state is a fresh flow each time the screen is shown.
Item {
    id: root

    // The shared authentication client, handed down by the window.
    property QtObject client
    readonly property SignInFlow flow: flow

    implicitWidth: TalvoranexMetrics.signInWindowWidth
    implicitHeight: TalvoranexMetrics.signInWindowHeight

    SignInFlow {
        id: flow
        client: root.client
    }

    SignInWindowSizer {}

    Rectangle {
        anchors.fill: parent
        color: TalvoranexColors.warmCanvas
    }

    // Never laid out smaller than the onboarding minimum; centred in more.
    Item {
        id: content
        anchors.centerIn: parent
        width: Math.max(root.width, TalvoranexMetrics.onboardingWindowMinWidth)
        height: Math.max(root.height, TalvoranexMetrics.onboardingWindowMinHeight)

        Item {
            id: card
            objectName: "signInCard"
            readonly property real padding: TalvoranexMetrics.warmSignInCardPadding
            anchors.centerIn: parent
            width: Math.min(TalvoranexMetrics.warmSignInCardWidth, content.width - 4 * padding) + 2 * padding
            height: stack.implicitHeight + 2 * padding

            SignInShadow {
                anchors.fill: parent
                cornerRadius: TalvoranexMetrics.warmSignInCardCornerRadius
                color: Qt.rgba(TalvoranexColors.warmInk.r, TalvoranexColors.warmInk.g, TalvoranexColors.warmInk.b, 0.08)
                blurRadius: TalvoranexMetrics.warmSignInShadowRadius
                offsetY: TalvoranexMetrics.warmSignInShadowY
                fillColor: TalvoranexColors.warmSurface
            }
            Rectangle {
                anchors.fill: parent
                radius: TalvoranexMetrics.warmSignInCardCornerRadius
                color: TalvoranexColors.warmSurface
            }

            ColumnLayout {
                id: stack
                x: card.padding
                y: card.padding
                width: card.width - 2 * card.padding
                spacing: TalvoranexMetrics.warmSignInCardGap

                SignInBrand {
                    Layout.fillWidth: true
                }
                Loader {
                    id: currentForm
                    objectName: "currentForm"
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? item.implicitHeight : 0
                    sourceComponent: flow.needsSecondFactor ? mfaForm
                                                            : flow.needsVerification ? codeForm : passwordForm
                }
                TxText {
                    objectName: "errorText"
                    Layout.fillWidth: true
                    visible: flow.errorMessage !== ""
                    text: flow.errorMessage
                    font: TalvoranexFonts.warmSignInSubtitle
                    color: TalvoranexColors.warmAccentInk
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                TxText {
                    objectName: "footer"
                    Layout.fillWidth: true
                    text: "Trouble signing in? Ask your manager to resend the invite."
                    font: TalvoranexFonts.warmSignInFooter
                    color: TalvoranexColors.warmLabel
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: footerMetrics.height + 6
                    FontMetrics {
                        id: footerMetrics
                        font: TalvoranexFonts.warmSignInFooter
                    }
                }
            }
        }
    }

    Component {
        id: passwordForm
        SignInPasswordForm {
            email: flow.email
            password: flow.password
            isLoading: flow.isLoading
            onEmailEdited: text => flow.email = text
            onPasswordEdited: text => flow.password = text
            onSubmit: flow.performSignIn()
            onForgotPassword: {}
        }
    }
    Component {
        id: codeForm
        SignInCodeForm {
            email: flow.email
            code: flow.verificationCode
            isLoading: flow.isLoading
            onCodeEdited: code => flow.verificationCode = code
            onVerify: flow.performVerification()
            onBack: flow.backFromCode()
            onResend: flow.resendCode()
        }
    }
    Component {
        id: mfaForm
        SignInMFAForm {
            prompt: flow.secondFactorPrompt
            isBackupCode: flow.secondFactorType === SignInFlow.BackupCode
            code: flow.verificationCode
            isLoading: flow.isLoading
            onCodeEdited: code => flow.verificationCode = code
            onVerify: flow.performSecondFactorVerification()
            onBack: flow.backFromSecondFactor()
        }
    }
}

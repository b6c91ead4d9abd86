#pragma once

// The static QML modules of the whole application, imported once by each
// executable that shows its windows (the application, its tests and benchmarks).
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_GuidancePlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SessionPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_PreFlightPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_HomePlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_LiveWindowPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SummaryPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_AppPlugin)

#include "Design/BundledFontRegistrar.h"
#include "Design/DesignTokens.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>

// Takes the resource bundle out of the process (outside any namespace, as
// Qt's resource macros require).
void dropResourceBundle() { Q_CLEANUP_RESOURCE(design_resources); }

namespace {

using namespace tx;
using design::Face;
using design::FontModifier;
using design::FontSpec;

// Runs first in the binary: number tokens and the two system-font tokens
// must not set off the registration.
TEST(Fonts, NumbersAndSystemFontsRegisterNothing) {
    EXPECT_FALSE(BundledFontRegistrar::hasRun());
    (void)TalvoranexFonts::onboardingBody();
    (void)TalvoranexFonts::onboardingCaption();
    EXPECT_EQ(TalvoranexFonts::warmSuggestedPhraseSize, 22);
    EXPECT_NEAR(TalvoranexMetrics::warmPhraseLineSpacing, 7.26, 1e-12);
    EXPECT_FALSE(BundledFontRegistrar::hasRun());
    (void)TalvoranexFonts::warmEyebrow();
    EXPECT_TRUE(BundledFontRegistrar::hasRun());
}

struct FontCase {
    const char* name;
    FontSpec spec;
    QFont font;
};

std::vector<FontCase> allFontTokens() {
    std::vector<FontCase> cases;
#define TX_FONT_CASE(name, face, size, modifier) cases.push_back({#name, TalvoranexFonts::name##Spec, TalvoranexFonts::name()});
    TX_FONT_TOKENS(TX_FONT_CASE)
#undef TX_FONT_CASE
    return cases;
}

// The face a font really resolves to must be the shipped file of the token's
// face.
TEST(Fonts, EveryTokenResolvesToItsFace) {
    const auto cases = allFontTokens();
    ASSERT_EQ(cases.size(), 121u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QFontInfo info(c.font);
        const QString face = design::faceName(c.spec.face);
        if (face.isEmpty()) {
            EXPECT_EQ(info.weight(), QFont::Normal);
        } else {
            const bool jakarta = face.startsWith(QStringLiteral("PlusJakartaSans"));
            const bool tabular = jakarta && c.spec.modifier == FontModifier::MonospacedDigits;
            const QString family = !jakarta  ? QStringLiteral("JetBrains Mono")
                                   : tabular ? QStringLiteral("Plus Jakarta Sans Tabular")
                                             : QStringLiteral("Plus Jakarta Sans");
            EXPECT_EQ(info.family(), family);
            EXPECT_EQ(face.section(QLatin1Char('-'), 1), info.styleName().remove(QLatin1Char(' ')));
        }
        // The request keeps the exact size; Qt's Linux font engines render at
        // the nearest whole pixel.
        const double requested = c.font.pixelSize() > 0 ? c.font.pixelSize() : c.font.pointSizeF() * 96.0 / 72.0;
        EXPECT_DOUBLE_EQ(requested, c.spec.size);
        EXPECT_EQ(info.pixelSize(), qRound(c.spec.size));
        EXPECT_EQ(info.italic(), c.spec.modifier == FontModifier::Italic);
        if (c.spec.modifier == FontModifier::MonospacedDigits) {
            const QFontMetricsF metrics(c.font);
            for (char digit = '1'; digit <= '9'; ++digit)
                EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(QLatin1Char('0')));
        }
    }
}

// These tests run with no system fonts, so a face can only come from the
// bundle (fontconfig adds its generic aliases). Every family found is one
// that system copies are hidden of.
TEST(Fonts, OnlyTheBundledFamiliesAreInstalled) {
    (void)TalvoranexFonts::warmEyebrow();
    const QStringList bundled = BundledFontRegistrar::families();
    const QStringList generic{"Monospace", "Sans Serif", "Serif"};
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Plus Jakarta Sans")));
    for (const QString& family : families) {
        const bool fromBundle = std::ranges::any_of(bundled, [&](const QString& b) { return family.startsWith(b); });
        EXPECT_TRUE(fromBundle || generic.contains(family)) << family.toStdString();
    }
}

TEST(Fonts, JakartaMatchesTheTokenOfTheSameFaceAndSize) {
    EXPECT_EQ(TalvoranexFonts::jakarta(12, TalvoranexFonts::JakartaWeight::SemiBold), TalvoranexFonts::preFlightRowStatus());
    EXPECT_EQ(TalvoranexFonts::jakarta(12, TalvoranexFonts::JakartaWeight::Medium), TalvoranexFonts::warmCrumbPlain());
    EXPECT_EQ(QFontInfo(TalvoranexFonts::jakarta(12, TalvoranexFonts::JakartaWeight::Bold)).styleName(), QStringLiteral("Bold"));
}

TEST(Fonts, OtfFilesComeBeforeTtfFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.ttf", "a.ttf", "z.otf", "c.otf", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList names;
    for (const QString& path : BundledFontRegistrar::fontFilesInOrder(dir.path())) names.append(QFileInfo(path).fileName());
    EXPECT_EQ(names, QStringList({"c.otf", "z.otf", "a.ttf", "b.ttf"}));
}

TEST(Fonts, ResourceBundleLooksUpByNameAndExtension) {
    EXPECT_TRUE(ResourceBundle::url(QStringLiteral("PlusJakartaSans-Bold"), QStringLiteral("ttf"), QStringLiteral("Fonts")));
    EXPECT_FALSE(ResourceBundle::url(QStringLiteral("PlusJakartaSans-Bold"), QStringLiteral("otf"), QStringLiteral("Fonts")));
    EXPECT_FALSE(ResourceBundle::url(QStringLiteral("Missing"), QStringLiteral("png")));
    EXPECT_EQ(ResourceBundle::url(QStringLiteral("AppIcon-1024"), QStringLiteral("png")),
              QUrl(QStringLiteral("qrc:/Resources/AppIcon-1024.png")));
}

// A machine's own copy of a bundled family is hidden from fontconfig, so
// that Qt never picks it over the bundled face. In a child process: the
// check replaces the process's fontconfig configuration. The child has its
// QGuiApplication already, as the application has when it hides them.
TEST(Fonts, SystemCopiesOfTheBundledFamiliesAreHidden) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("fonts")));
    ASSERT_TRUE(QFile::copy(ResourceBundle::root() + QStringLiteral("/Fonts/MaterialIcons-Regular.ttf"),
                            dir.filePath(QStringLiteral("fonts/system-copy.ttf"))));
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(
        QStringLiteral("<fontconfig><dir>%1/fonts</dir><cachedir>%1/cache</cachedir></fontconfig>").arg(dir.path()).toUtf8());
    config.close();
    const auto copiesListed = [](FcConfig* fonts) {
        FcPattern* family = FcNameParse(reinterpret_cast<const FcChar8*>("Material Icons"));
        FcObjectSet* files = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* listed = FcFontList(fonts, family, files);
        const int count = listed ? listed->nfont : -1;
        if (listed) FcFontSetDestroy(listed);
        FcObjectSetDestroy(files);
        FcPatternDestroy(family);
        return count;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
            // The copy is there to hide: listed by the machine's configuration.
            const int before = copiesListed(FcInitLoadConfigAndFonts());
            BundledFontRegistrar::hideSystemCopies();
            const bool qtSeesIt = QFontDatabase::families().contains(QStringLiteral("Material Icons"));
            std::exit(before == 1 && copiesListed(nullptr) == 0 && !qtSeesIt ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Without the bundle the first font token on a shipped face stops the process.
TEST(Fonts, MissingResourceBundleStopsTheProcess) {
    // A fresh process, so the bundle has not been looked up before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            dropResourceBundle();
            (void)TalvoranexFonts::warmEyebrow();
        },
        "unable to find bundle named Talvoranex_Talvoranex");
}

}  // namespace
